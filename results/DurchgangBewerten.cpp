/*
 * Scores one trial by searching the typed record for the target sequence, and marks the keys that
 * belong to a hit with the same search, so that scores and marks agree.
 */
#include "results/Durchgangswertung.h"

#include "settings/Runden.h"

#include <algorithm>
#include <limits>

namespace korvelin {

namespace {

// Start positions of the counted correct sequences: leftmost first, never overlapping,
// letter case ignored character by character.
std::vector<qsizetype> Fundstellen(const QString& protokoll, const QString& sequenz)
{
    std::vector<qsizetype> stellen;
    if (sequenz.isEmpty())
        return stellen;
    qsizetype ab = 0;
    // The search goes on behind each hit. For the sequence "aba" in "ababa" the hit at 0 moves ab
    // to 3, and 3 + 3 > 5 ends the loop; the overlapping one at 2 is not counted.
    while (ab + sequenz.size() <= protokoll.size()) {
        const qsizetype stelle = protokoll.indexOf(sequenz, ab, Qt::CaseInsensitive);
        if (stelle < 0)
            break;
        stellen.push_back(stelle);
        ab = stelle + sequenz.size();
    }
    return stellen;
}

} // namespace

Durchgangswertung DurchgangBewerten(const QString& protokoll, const QString& sequenz)
{
    Durchgangswertung wertung;
    const qsizetype l = protokoll.size();
    const qsizetype n = sequenz.size();
    if (n == 0) {
        // Cannot happen after the settings check; every key then counts as an error.
        wertung.Einzelfehler = static_cast<std::int32_t>(
            std::min<qsizetype>(l, std::numeric_limits<std::int32_t>::max()));
        return wertung;
    }
    const double insgesamt = halbZurGeraden(static_cast<double>(l) / static_cast<double>(n));
    // Capped at 32767, because converting a larger double to this type would be undefined.
    wertung.SequenzenInsgesamt = static_cast<std::int16_t>(
        std::min(insgesamt, static_cast<double>(std::numeric_limits<std::int16_t>::max())));
    const auto korrekt = static_cast<qsizetype>(Fundstellen(protokoll, sequenz).size());
    wertung.KorrekteSequenzen = static_cast<std::int32_t>(korrekt);
    // Not negative, since hits do not overlap: 12 keys with two hits of a 5-key sequence leave 12
    // - 5 * 2 = 2 errors.
    wertung.Einzelfehler = static_cast<std::int32_t>(l - n * korrekt);
    return wertung;
}

std::vector<bool> KorrekteTasten(const QString& protokoll, const QString& sequenz)
{
    std::vector<bool> korrekt(static_cast<std::size_t>(protokoll.size()), false);
    for (const qsizetype stelle : Fundstellen(protokoll, sequenz))
        std::fill_n(korrekt.begin() + stelle, sequenz.size(), true);
    return korrekt;
}

} // namespace korvelin
