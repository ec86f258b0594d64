/*
 * Steps the dot row key by key and returns the run state to its blank start.
 */
#include "run/Laufzustand.h"

namespace korvelin {

void Punktreihe::aufbauen(bool ersteTaste)
{
    if (ersteTaste)
        *this = {0, 1};
    else
        ++punkte;
}

// From {0, 2} the row goes to {1, 1}, then {2, 0}, and stays there; {0, 0} becomes {1, 0}.
void Punktreihe::abbauen()
{
    if (punkte > 0) {
        ++leer;
        --punkte;
    } else if (leer == 0) {
        leer = 1;
    }
}

QString Punktreihe::text() const
{
    return QString(leer, QLatin1Char(' ')) + QString(punkte, QLatin1Char('.'));
}

void Laufzustand::Zuruecksetzen(std::uint8_t wiederholungen)
{
    Tastenprotokoll = std::vector<QString>(wiederholungen);
    for (auto& element : Tastenprotokoll)
        element = QString();
    Tastenzeiten = std::vector<std::vector<ErfassteTaste>>(wiederholungen);
    Testphase = false;
    Beendet = false;
    PunkteAufbau = true;
    // Held positions index into the Tastenzeiten just replaced, so they must go too.
    halteVergessen();
}

void Laufzustand::halteVergessen()
{
    Gehalten.clear();
    Losgelassen.clear();
}

} // namespace korvelin
