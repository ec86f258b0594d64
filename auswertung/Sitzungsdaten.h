#pragma once

#include "results/Durchgangswertung.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin::auswertung {

// A results file as read back.
struct Ergebnisdaten {
    QString pfad;
    QString trennzeichen;
    QString proband;
    QString sequenz;
    int testIntervall = 0;
    int pausenIntervall = 0;
    int wiederholungen = 0;
    std::vector<Durchgangswertung> durchgaenge; // trial d at d - 1
    // The sums row as the writer would have written it for this number of trials.
    bool summenZeileStimmt = true;
};

// One row of a keystroke-times file, in the form the evaluation needs (times in ms).
struct Tastenzeile {
    std::int32_t durchgang = 0;
    std::int16_t code = 0;
    bool wiederholung = false;
    bool korrekt = false;
    std::int32_t versuch = 0;
    std::int32_t position = 0;
    long long seitStart = 0;
    long long imDurchgang = 0;
    long long halten = -1; // -1: empty
};

// A keystroke-times file as read back.
struct Tastendaten {
    QString pfad;
    QString trennzeichen;
    bool mitHaltedauer = false;
    // From the rows; all rows of one file name the same run. Empty without rows.
    QString proband;
    QString sequenz;
    QString beginn;
    std::vector<Tastenzeile> zeilen;
    // The "Taste" text of every code that occurs.
    std::vector<std::pair<std::int16_t, QString>> tastennamen;
    QString tastenname(std::int16_t code) const;
};

// One session: the results file and the keystroke-times file of one name.
struct Sitzung {
    QString name;
    QString ordner; // the Auswertungen folder it came from
    // From the subfolder Unterbrochen: the trials a run completed before it was interrupted.
    // Its name carries UnterbrochenZusatz, so that it never meets the complete session.
    bool unterbrochen = false;
    std::optional<Ergebnisdaten> ergebnis;
    std::optional<Tastendaten> tasten;

    QString sequenz() const;
    QString beginn() const { return tasten ? tasten->beginn : QString(); }
    // The trials it has: as set, or those an interrupted run completed.
    int wiederholungen() const;
    // Beginn as local time; empty without one.
    std::optional<QDateTime> beginnZeit() const;
    // The end of its last test interval: the start plus LaufdauerMs of its trials; empty
    // without a start time or a results file.
    std::optional<QDateTime> ende() const;
};

// From the ENTER to the end of the last of `durchgaenge` test intervals, as the interval clock
// runs them: a later test interval lasts 0.1 s less than set, a pause of 5 s or more 1.3 s less.
// (A run started after another in the same window inherits a short period: its first test
// interval too lasts 0.1 s less.)
qint64 LaufdauerMs(int testIntervall, int pausenIntervall, int durchgaenge);

// Hours from the end of one session to the start of another; empty without both.
std::optional<double> StundenZwischen(const Sitzung& frueher, const Sitzung& spaeter);

// What the analysis adds to the name of an interrupted session.
inline const QString UnterbrochenZusatz = QStringLiteral(" (unterbrochen)");

} // namespace korvelin::auswertung
