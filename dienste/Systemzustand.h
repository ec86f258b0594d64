#pragma once

#include "platform/Systemauskunft.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvelin {

// How the display server and the kernel schedule, for the system check: what the laboratory's
// administrator can change when the dots or the tones fall behind under load.
std::optional<std::vector<Systemauskunft::Planung>> anzeigeserverPlanung();
std::optional<Systemauskunft::Vorrang> kernelvorrang();

// One line of /proc/<pid>/stat to its scheduling; nothing when it is not such a line.
std::optional<Systemauskunft::Planung> planungAusStat(const QString& zeile);

// The preemption model from what the kernel tells: the scheduler's debugfs file ("none
// voluntary (full)"), the kernel's command line, its build configuration, its version string
// (`uname -v`). Each may be empty where it cannot be read.
Systemauskunft::Vorrang vorrangAus(const QString& debugfs, const QString& befehlszeile,
                                   const QString& konfiguration, const QString& version);

} // namespace korvelin
