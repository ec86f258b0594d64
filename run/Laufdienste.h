#pragma once

#include "platform/Eingabesperre.h"
#include "platform/Laufprioritaet.h"
#include "platform/Tastatur.h"
#include "platform/Tongeber.h"
#include "platform/Uhr.h"
#include "platform/Zeitgeber.h"
#include "results/Laufjournal.h"

namespace korvelin {

// Every service a run uses, made once by the program (real) or by a test (fakes) and handed to
// the setup window, the trial window and the run logic, which make none themselves.
struct Laufdienste {
    // The tone as the run plays it; in the program it tells the input order each tone's end.
    Tongeber& ton;
    Eingabesperre& sperre;
    const Uhr& uhr;
    // The trial window's timer, the interval clock's ticks. One serves every showing: the setup
    // window makes its trial window once and keeps it.
    Zeitgeber& timer;
    // The system's key codes and time stamps of Qt's key events.
    const Tastenuebersetzung& tasten;
    // Raised from ENTER to the end of the run's last tone; may be absent.
    Laufprioritaet* prioritaet = nullptr;
    // The run's crash journal beside the results; absent where there is no results folder.
    Laufjournal* journal = nullptr;
};

} // namespace korvelin
