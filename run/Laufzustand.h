#pragma once

#include "results/ErfassteTaste.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin {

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

    // Per trial, beside Tastenprotokoll: every recorded key with its time.
    std::vector<std::vector<ErfassteTaste>> Tastenzeiten;

    // Trial d, counted from 1; only called for d in 1..Wiederholungen.
    QString& protokoll(int d) { return Tastenprotokoll[static_cast<std::size_t>(d - 1)]; }
    const QString& protokoll(int d) const
    {
        return Tastenprotokoll[static_cast<std::size_t>(d - 1)];
    }

    void Zuruecksetzen(std::uint8_t wiederholungen);
};

} // namespace korvelin
