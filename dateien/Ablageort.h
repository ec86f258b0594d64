#pragma once

#include "platform/Dateidienste.h"

#include <QString>

namespace korvelin {

// Where the folder Auswertungen lives.
struct Ablageort {
    enum class Art {
        // Beside the program: a portable folder the user can write to.
        Programmordner,
        // In the user's documents: an installed program, whose folder is the system's.
        Dokumente,
    };
    Art art = Art::Programmordner;
    // The folder that holds Auswertungen.
    QString ordner;
    // Why the program's folder is not used, for the experimenter; empty beside the program.
    QString grund;
};

// Picks the place for the results of a program started from `programmordner`: beside the
// program when that folder is writable, otherwise `dokumente`/Korvelin. An installed
// program's folder (among the system's program folders, /usr/bin and the like) counts as not
// writable also for root. A build folder (one that holds CMakeCache.txt, or lies inside one)
// never holds results, because a clean rebuild deletes it: its program also writes into the
// documents.
Ablageort AblageortWaehlen(const QString& programmordner, const QString& dokumente);

// The same for the running program, with the user's documents folder from the XDG user
// directories (~/Dokumente on a German desktop). Needs a QCoreApplication.
Ablageort AblageortDesProgramms();

// True for a folder inside a CMake build tree.
bool istBauordner(const QString& ordner);

} // namespace korvelin
