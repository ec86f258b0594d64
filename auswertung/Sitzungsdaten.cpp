#include "auswertung/Sitzungsdaten.h"

#include <algorithm>

namespace korvelin::auswertung {

QString Tastendaten::tastenname(std::int16_t code) const
{
    for (const auto& [c, name] : tastennamen) {
        if (c == code)
            return name;
    }
    return {};
}

QString Sitzung::sequenz() const
{
    if (ergebnis)
        return ergebnis->sequenz;
    return tasten ? tasten->sequenz : QString();
}

int Sitzung::wiederholungen() const
{
    if (ergebnis && unterbrochen)
        return static_cast<int>(ergebnis->durchgaenge.size());
    if (ergebnis)
        return ergebnis->wiederholungen;
    int w = 0;
    if (tasten) {
        for (const Tastenzeile& z : tasten->zeilen)
            w = std::max(w, static_cast<int>(z.durchgang));
    }
    return w;
}

} // namespace korvelin::auswertung
