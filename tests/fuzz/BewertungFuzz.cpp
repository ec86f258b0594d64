// Arbitrary records against arbitrary sequences: the scores keep their invariants and agree
// with a plain left-to-right scan.
#include "Eingabetexte.h"
#include "results/Durchgangswertung.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using namespace korvelin;

[[noreturn]] void Fehler(const char* was, qsizetype l, qsizetype n)
{
    std::fprintf(stderr, "Verletzt: %s (L=%lld, n=%lld)\n", was, static_cast<long long>(l),
                 static_cast<long long>(n));
    std::abort();
}

#define PRUEFEN(bedingung)                                                                         \
    do {                                                                                           \
        if (!(bedingung))                                                                          \
            Fehler(#bedingung, protokoll.size(), sequenz.size());                                  \
    } while (false)

// Units compared one by one, each folded on its own; only for texts without surrogates,
// where that is all a case-insensitive comparison can mean.
bool GleichOhneFall(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool TrifftEinzeln(const QString& protokoll, qsizetype ab, const QString& sequenz)
{
    for (qsizetype i = 0; i < sequenz.size(); ++i)
        if (!GleichOhneFall(protokoll.at(ab + i), sequenz.at(i)))
            return false;
    return true;
}

bool TrifftQt(const QString& protokoll, qsizetype ab, const QString& sequenz)
{
    return QStringView(protokoll).mid(ab, sequenz.size()).compare(sequenz, Qt::CaseInsensitive) ==
           0;
}

// Leftmost occurrence first, then on after its end.
template <typename Trifft>
std::vector<bool> Schlicht(const QString& protokoll, const QString& sequenz, Trifft trifft)
{
    std::vector<bool> markiert(static_cast<std::size_t>(protokoll.size()), false);
    qsizetype p = 0;
    while (p + sequenz.size() <= protokoll.size()) {
        if (trifft(protokoll, p, sequenz)) {
            for (qsizetype i = 0; i < sequenz.size(); ++i)
                markiert[static_cast<std::size_t>(p + i)] = true;
            p += sequenz.size();
        } else {
            ++p;
        }
    }
    return markiert;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 2)
        return 0;
    const std::uint8_t schalter = daten[0];
    const bool utf16 = schalter & 1;
    // Small alphabets make occurrences, overlaps and case differences frequent.
    const bool kleinesAlphabet = schalter & 2;
    const int wiederholen = (schalter & 4) ? 1 + daten[1] * 2 : 1;
    const auto t = fuzz::TexteAus(daten + 2, groesse - 2, utf16, 2);
    QString sequenz = t[0];
    QString protokoll = t[1];
    if (kleinesAlphabet) {
        static const QString alphabet = QStringLiteral("1234aAbB");
        for (QString* text : {&sequenz, &protokoll})
            for (QChar& c : *text)
                c = alphabet.at(c.unicode() % alphabet.size());
    }
    if (sequenz.isEmpty())
        return 0;
    // Just past the 16-bit limit of the total with a one-key sequence, and no further.
    protokoll = protokoll.repeated(
        std::min<qsizetype>(wiederholen, 34'000 / std::max<qsizetype>(1, protokoll.size())));

    const Durchgangswertung w = DurchgangBewerten(protokoll, sequenz);
    const std::vector<bool> korrekt = KorrekteTasten(protokoll, sequenz);
    const qsizetype l = protokoll.size();
    const qsizetype n = sequenz.size();
    const double quotient = static_cast<double>(l) / static_cast<double>(n);

    PRUEFEN(w.KorrekteSequenzen >= 0);
    PRUEFEN(w.Einzelfehler >= 0);
    PRUEFEN(n * w.KorrekteSequenzen + w.Einzelfehler == l);
    PRUEFEN(w.KorrekteSequenzen <= l / n);
    // The total is a 16-bit value: beyond 32767 sequences it stays at the top, and only below
    // that does "correct <= total" hold.
    if (quotient < 32767.5) {
        PRUEFEN(w.SequenzenInsgesamt == std::nearbyint(quotient));
        PRUEFEN(w.KorrekteSequenzen <= w.SequenzenInsgesamt);
    } else {
        PRUEFEN(w.SequenzenInsgesamt == std::numeric_limits<std::int16_t>::max());
    }

    PRUEFEN(korrekt.size() == static_cast<std::size_t>(l));
    qsizetype markiert = 0;
    for (const bool k : korrekt)
        markiert += k ? 1 : 0;
    PRUEFEN(markiert == n * w.KorrekteSequenzen);

    // The scan is quadratic; very long repeated records only get the checks above.
    if (l * n > 250'000)
        return 0;
    const std::vector<bool> nachQt = Schlicht(protokoll, sequenz, TrifftQt);
    if (!fuzz::HatSurrogat(protokoll) && !fuzz::HatSurrogat(sequenz)) {
        PRUEFEN(korrekt == nachQt);
        PRUEFEN(korrekt == Schlicht(protokoll, sequenz, TrifftEinzeln));
    } else {
        // A surrogate pair folds as one character inside the search, which a unit-by-unit
        // scan cannot follow at the edges of a match; the counted keys must still match.
        for (qsizetype p = 0; p < l; p += 1) {
            if (korrekt[static_cast<std::size_t>(p)]) {
                PRUEFEN(p + n <= l);
                PRUEFEN(TrifftQt(protokoll, p, sequenz));
                p += n - 1;
            }
        }
    }
    return 0;
}
