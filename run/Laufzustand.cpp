/*
 * Empties the per-trial key records, sized to the number of trials, and returns the phase flags to
 * their starting values.
 */
#include "run/Laufzustand.h"

namespace korvelin {

void Laufzustand::Zuruecksetzen(std::uint8_t wiederholungen)
{
    Tastenprotokoll = std::vector<QString>(wiederholungen);
    for (auto& element : Tastenprotokoll)
        element = QString();
    Tastenzeiten = std::vector<std::vector<ErfassteTaste>>(wiederholungen);
    Testphase = false;
    Beendet = false;
    PunkteAufbau = true;
}

} // namespace korvelin
