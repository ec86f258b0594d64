#pragma once

#include "platform/Tastenereignis.h"
#include "results/ErfassteTaste.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace korvelin {

// The dot row under the sequence: blanks, then dots. A growing attempt adds a dot at each key,
// its first key leaving a single one; a shrinking attempt blanks one dot at each key.
struct Punktreihe {
    int leer = 0;
    int punkte = 0;

    void aufbauen(bool ersteTaste);
    // The row keeps its length; only an empty row gains a place.
    void abbauen();
    QString text() const;
    bool operator==(const Punktreihe&) const = default;
};

// The run state of the trial window.
struct Laufzustand {
    std::uint8_t Durchgang = 0;
    std::uint8_t SequenzLaenge = 0;
    QString Eingabe;
    // Element d - 1 holds the keys of trial d.
    std::vector<QString> Tastenprotokoll;
    std::uint8_t Restzeit = 0;
    bool Testphase = false;
    bool Beendet = false;
    bool PunkteAufbau = false;
    // What the dot row shows in a test interval.
    Punktreihe Punkte;

    // Per trial, beside Tastenprotokoll: every recorded key with its time.
    std::vector<std::vector<ErfassteTaste>> Tastenzeiten;
    // For the keystroke-times file: when the run began, by the calendar (the ENTER) and on the
    // monotonic clock (the start tone's first sample, the run's zero), and when each trial
    // began; the attempt the next key belongs to, from 1.
    QDateTime Beginn;
    Zeit BeginnMonoton{};
    std::vector<Zeit> Durchgangsbeginn;
    int Versuch = 1;
    // Where a recorded key sits: trial index and place in that trial's keys.
    struct Stelle {
        std::size_t durchgang = 0;
        std::size_t taste = 0;
    };
    // Keys of the present test interval that are down, by key code.
    std::map<std::int16_t, Stelle> Gehalten;
    // The last release of each key code: a repeat press that follows shows it was the first
    // half of a repeat pair, which the platform could not tell when it delivered the release.
    std::map<std::int16_t, Stelle> Losgelassen;

    // Trial d, counted from 1; only called for d in 1..Wiederholungen.
    QString& protokoll(int d) { return Tastenprotokoll[static_cast<std::size_t>(d - 1)]; }
    const QString& protokoll(int d) const
    {
        return Tastenprotokoll[static_cast<std::size_t>(d - 1)];
    }

    // Also forgets which keys are held.
    void Zuruecksetzen(std::uint8_t wiederholungen);
    void halteVergessen();
};

} // namespace korvelin
