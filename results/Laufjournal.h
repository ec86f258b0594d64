#pragma once

#include "platform/Uhr.h"
#include "results/ErfassteTaste.h"
#include "settings/Schnittstelle.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <vector>

namespace korvelin {

// A trial as the journal keeps it once its test interval has ended.
struct Journaldurchgang {
    int nummer = 0; // from 1
    Zeit beginn{};
    QString protokoll;
    std::vector<ErfassteTaste> tasten;
};

// Where a running run leaves its completed trials, so that a crash, a kill or a power cut
// loses no trial that has ended. Every call comes from the GUI thread and returns at once:
// whatever touches the disk happens elsewhere, and nothing is called between a key and its dot.
class Laufjournal {
public:
    virtual ~Laufjournal() = default;
    // ENTER: a new journal for this run. One still open belongs to a run that never closed it
    // (its results were not saved): it stays on disk for the next start.
    virtual void beginnen(const Schnittstelle& einstellungen, const QDateTime& beginn,
                          Zeit beginnMonoton) = 0;
    // The test interval of a trial has ended (again with the same number when a key of it
    // changed afterwards: the later record counts).
    virtual void durchgangBeendet(const Journaldurchgang& durchgang) = 0;
    // The run needs its journal no more: both files are in place (or an emergency copy, or
    // they were knowingly discarded), or the run was left with the keypad's plus key. A no-op
    // without an open journal.
    virtual void schliessen() = 0;
    // Where the open journal lies, for messages; empty where there is none.
    virtual QString pfad() const { return {}; }
    // Before a run: empty when a journal can be kept for it, else why not, in German. Waits at
    // most `frist` for the disk; one that does not answer within it is a reason too.
    virtual QString bereitschaft(std::chrono::milliseconds frist)
    {
        (void)frist;
        return {};
    }
    // Why the journal of the latest run failed (it could not be made, written or synced), in
    // German; empty while it has kept every trial handed to it.
    virtual QString stoerung() const { return {}; }
};

} // namespace korvelin
