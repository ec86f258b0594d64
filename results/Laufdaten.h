#pragma once

#include "platform/Uhr.h"
#include "results/ErfassteTaste.h"
#include "settings/Einstellungspruefung.h"
#include "settings/Schnittstelle.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace korvelin {

// Everything a finished run leaves for the results files: a copy, so that the data stays
// whole until it has been saved somewhere, whatever the window does meanwhile.
struct Laufdaten {
    Schnittstelle einstellungen;
    std::vector<QString> tastenprotokoll;           // trial d at d - 1
    std::vector<std::vector<ErfassteTaste>> tasten; // trial d at d - 1
    QDateTime beginn;                               // local time of the ENTER
    Zeit beginnMonoton{};                           // the start tone's first sample
    std::vector<Zeit> durchgangsBeginn;             // trial d at d - 1
    // Set for a run that was interrupted: the trials that had ended, the only ones with a row.
    std::optional<int> abgeschlossen;
    // The run's crash journal, where it has one: named when its results could be saved nowhere.
    QString journal;
};

// The two files of a run.
enum class Dateien { Beide, Ergebnisdatei, Tastenzeiten };

struct Schreibergebnis {
    bool ok = true;
    // German, for the experimenter: which path failed and the system's reason.
    QString meldung;
    // After a failure: what is still to be saved (the other file was saved).
    Dateien fehlt = Dateien::Beide;
};

// Where the results of a finished run go.
class Auswertungsablage {
public:
    virtual ~Auswertungsablage() = default;
    virtual Schreibergebnis schreiben(const Laufdaten& daten) = 0;
    // Called with input released after `schreiben` failed; returns when the results are saved
    // elsewhere or the experimenter has knowingly discarded them (true), or when the program
    // is to end: true once an emergency copy is on disk, false when none could be written.
    virtual bool fehlschlagBehandeln(const Laufdaten& daten, const Schreibergebnis& fehler) = 0;
    // Where the files go and what the file system allows there, for the setup's name check.
    virtual Dateiablage dateiablage() const { return {}; }
    // The folder the results go to, for the experimenter; empty where there is none.
    virtual QString ablageordner() const { return {}; }
    // Why that folder is not beside the program, in German; empty where it is.
    virtual QString ablagegrund() const { return {}; }
};

} // namespace korvelin
