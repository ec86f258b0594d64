#pragma once

#include <QString>
#include <cstdint>

namespace korvelin {

// The experiment settings. One instance lives for the whole program; only the Start click
// writes it (through EinstellungenUebernehmen), everything else reads it.
struct Schnittstelle {
    QString Proband;
    QString Sequenz;
    std::uint8_t TestIntervall = 0;
    std::uint8_t PausenIntervall = 0;
    std::uint8_t Wiederholungen = 0;
    QString Trennzeichen;
};

} // namespace korvelin
