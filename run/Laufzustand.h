#pragma once

#include "platform/Tastenereignis.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin {

// A recorded key with what the keystroke-times file needs beside its character.
struct ErfassteTaste {
    Tastenereignis ereignis;
    int versuch = 0;  // attempt within the trial, from 1
    int position = 0; // place of the key within its attempt, from 1
    // The time stamp of the key's release; empty for a repeat and for a key still held when
    // the test interval ended.
    std::optional<Zeit> losgelassen;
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
