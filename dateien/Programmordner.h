#pragma once

#include <QString>

namespace korvelin {

// The folder that holds the running program file, symbolic links resolved, without a
// trailing separator except at the root. Needs a QCoreApplication.
QString Programmordner();

// The folder that holds the file at `programmdatei`, symbolic links resolved, without a
// trailing separator except at the root; empty when the file does not exist.
QString OrdnerDerDatei(const QString& programmdatei);

} // namespace korvelin
