#pragma once

#include "platform/Eingabevorrang.h"
#include "platform/Systemsperre.h"

#include <QString>
#include <memory>

namespace korvelin {

// The platform's lock; needs a running QApplication.
std::unique_ptr<Systemsperre> systemsperreErzeugen();

// Makes sure that a way out of the program that skips the destructors (a signal, a crash)
// still releases every lock. False with a German message on failure.
bool freigabeBeiProgrammendeEinrichten(QString* fehler = nullptr);

// The rule on the event loop of this platform's window system.
std::unique_ptr<Systemvorrang> systemvorrangErzeugen();

} // namespace korvelin
