/*
 * Turns the scores of a session and its keystroke rows into figures and compares the two sources
 * on the way. KennwerteBerechnen checks the session as a whole, then walks the trials with one
 * cursor over the rows; each trial with keystrokes is re-scored, compared and timed. The list of
 * differences and the running mean of the intervals are handed through the helpers by reference,
 * so they gather over all trials. Slope, gain and error share read the finished list of trials and
 * come last. The pair functions work on plain lists, and an empty optional stands for a figure
 * that cannot be given.
 */
#include "auswertung/Kennwerte.h"

#include "platform/Windows1252.h"
#include "results/Durchgangswertung.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace korvelin::auswertung {

namespace {

// All three figures must agree: 12/11/3 against 12/11/4 already counts as a difference.
bool gleich(const Durchgangswertung& a, const Durchgangswertung& b)
{
    return a.SequenzenInsgesamt == b.SequenzenInsgesamt &&
           a.KorrekteSequenzen == b.KorrekteSequenzen && a.Einzelfehler == b.Einzelfehler;
}

// Total, correct sequences and errors in this order, such as 12/11/3, so that the messages can set
// two scores side by side.
QString wertungText(const Durchgangswertung& w)
{
    return QStringLiteral("%1/%2/%3")
        .arg(w.SequenzenInsgesamt)
        .arg(w.KorrekteSequenzen)
        .arg(w.Einzelfehler);
}

} // namespace

QString Pruefung::standText() const
{
    // The switch has no default label, so a compiler can point out a new Stand that still lacks a
    // text; the empty return serves a value outside the enum.
    switch (stand) {
    case Stand::Uebereinstimmend:
        return QStringLiteral("stimmt überein");
    case Stand::Abweichend:
        return QStringLiteral("weicht ab");
    case Stand::ErgebnisdateiFehlt:
        return QStringLiteral("Ergebnisdatei fehlt");
    case Stand::TastenzeitenFehlt:
        return QStringLiteral("Tastenzeiten-Datei fehlt");
    }
    return {};
}

std::optional<double> Mittelwert(const std::vector<double>& werte)
{
    // No values give an empty optional rather than the 0/0 of the division below; callers that
    // dereference the result at once must know that their list has values.
    if (werte.empty())
        return std::nullopt;
    // The start value 0.0 makes accumulate add in double; an integer 0 would cut each partial sum
    // to a whole number.
    return std::accumulate(werte.begin(), werte.end(), 0.0) / static_cast<double>(werte.size());
}

// The 0.975 quantile leaves 2.5 % above it and, as the distribution is symmetric, 2.5 % below its
// negative, so plus and minus this value enclose 95 %. It is about 12.71 for 1 degree of freedom
// and about 2.26 for 9.
double TQuantil95(double freiheitsgrade)
{
    const boost::math::students_t verteilung(freiheitsgrade);
    return boost::math::quantile(verteilung, 0.975);
}

// For 2, 4 and 6 the mean is 4 and the squares add up to 8, so sd is 2 and se about 1.155; with t
// about 4.303 for 2 degrees of freedom the interval runs from about -0.97 to 8.97.
Streuung StreuungBerechnen(const std::vector<double>& werte)
{
    Streuung s;
    s.n = werte.size();
    s.mittel = Mittelwert(werte);
    // The mean is set before this return, so a single value still has one. Going on would divide
    // by n - 1 = 0 or, for an empty list, dereference an empty mean.
    if (s.n < 2)
        return s;
    double quadrate = 0;
    for (const double w : werte)
        quadrate += (w - *s.mittel) * (w - *s.mittel);
    s.sd = std::sqrt(quadrate / static_cast<double>(s.n - 1));
    s.se = *s.sd / std::sqrt(static_cast<double>(s.n));
    const double halb = TQuantil95(static_cast<double>(s.n - 1)) * *s.se;
    s.kiUnten = *s.mittel - halb;
    s.kiOben = *s.mittel + halb;
    return s;
}

// The list is taken by value because nth_element reorders it; the caller's values keep their trial
// order.
std::optional<double> Median(std::vector<double> werte)
{
    if (werte.empty())
        return std::nullopt;
    const std::size_t mitte = werte.size() / 2;
    // Afterwards the element at `mitte` is the one a full sort would put there, and none before it
    // is larger. The rest stays unsorted, which is all the median needs.
    std::nth_element(werte.begin(), werte.begin() + static_cast<std::ptrdiff_t>(mitte),
                     werte.end());
    const double oben = werte[mitte];
    if (werte.size() % 2 == 1)
        return oben;
    // With an even count the lower middle value is the largest of the front part. For 4, 1, 3, 2
    // `mitte` is 2 and `oben` 3, the front holds 1 and 2, and the median is 2.5. The front is not
    // empty, as an even count here is at least 2.
    const double unten =
        *std::max_element(werte.begin(), werte.begin() + static_cast<std::ptrdiff_t>(mitte));
    return (unten + oben) / 2;
}

std::optional<double> Steigung(const std::vector<double>& werte)
{
    const std::size_t n = werte.size();
    // A single value lies at its own mean, so sxx would be 0 and the slope 0/0.
    if (n < 2)
        return std::nullopt;
    // The mean of 1 to n is (n + 1) / 2, for four trials 2.5. For the values 2, 4, 6 the distances
    // from the middle are -1, 0, 1, which gives sxy = 4, sxx = 2 and a slope of 2 per trial.
    const double mx = (static_cast<double>(n) + 1) / 2;
    const double my = *Mittelwert(werte);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = static_cast<double>(i + 1) - mx;
        sxy += dx * (werte[i] - my);
        sxx += dx * dx;
    }
    return sxy / sxx;
}

namespace {

void abweichen(Pruefung& p, const QString& text)
{
    // Only agreement is lowered to a difference. A state that names a missing file stays as it is,
    // although details may still be added under it.
    if (p.stand == Pruefung::Stand::Uebereinstimmend)
        p.stand = Pruefung::Stand::Abweichend;
    p.einzelheiten.append(text);
}

// Whether the scoring can give these three figures: the total is the keys over the sequence's
// length, halves to the even neighbour, held at 32767.
bool wertungStimmig(const Durchgangswertung& w, qsizetype laenge)
{
    // Without a sequence length the division below has no meaning, so such a score counts as
    // impossible.
    if (laenge <= 0)
        return false;
    const double tasten = static_cast<double>(laenge) * w.KorrekteSequenzen + w.Einzelfehler;
    // nearbyint follows the current rounding mode, by default to the nearest with halves to even.
    // With a length of 4, two sequences and two errors are 10 keys, 2.5 sequences and so a total
    // of 2; 14 keys are 3.5 and give 4.
    const double insgesamt =
        std::min(std::nearbyint(tasten / static_cast<double>(laenge)),
                 static_cast<double>(std::numeric_limits<std::int16_t>::max()));
    // The signs are tested on their own because a negative count can still fit the total: with a
    // length of 5, three sequences and -1 errors give 14 / 5 = 2.8, rounded to 3.
    return w.KorrekteSequenzen >= 0 && w.Einzelfehler >= 0 && insgesamt == w.SequenzenInsgesamt;
}

// The keys in the order the run recorded them: the time since the start never goes back, and
// within a trial it stays the trial's start plus the time in the trial (to the rounding of
// either). The first key out of order is named, with how many there are.
void zeitfolgePruefen(const std::vector<Tastenzeile>& zeilen, Pruefung& p)
{
    int rueckwaerts = 0;
    int versetzt = 0;
    std::size_t ersteRueckwaerts = 0;
    std::size_t ersteVersetzt = 0;
    for (std::size_t i = 1; i < zeilen.size(); ++i) {
        const Tastenzeile& vor = zeilen[i - 1];
        const Tastenzeile& z = zeilen[i];
        // The count goes up inside the condition, after the time test, so it rises only for a key
        // out of order and the index is kept for the first one alone.
        if (z.seitStart < vor.seitStart && rueckwaerts++ == 0)
            ersteRueckwaerts = i;
        // Time since the start minus time in the trial is the trial's start as this row sees it.
        // 12000 and 2000 give 10000, a next row of 12351 and 2350 gives 10001, and this 1 is
        // allowed as rounding. As each row is compared with the one before, a single shifted key
        // counts twice, on leaving the common start and on returning to it.
        if (z.durchgang == vor.durchgang &&
            std::llabs((z.seitStart - z.imDurchgang) - (vor.seitStart - vor.imDurchgang)) > 1 &&
            versetzt++ == 0)
            ersteVersetzt = i;
    }
    // Rows of the file: the header is row 1.
    if (rueckwaerts > 0)
        abweichen(p, QStringLiteral("Tastenzeiten: Tasten früher als die Taste davor: %1, zuerst "
                                    "Zeile %2 (Durchgang %3)")
                         .arg(rueckwaerts)
                         .arg(ersteRueckwaerts + 2)
                         .arg(zeilen[ersteRueckwaerts].durchgang));
    if (versetzt > 0)
        abweichen(p, QStringLiteral("Tastenzeiten: Tasten, bei denen „Zeit seit Start“ und "
                                    "„Zeit im Durchgang“ nicht zusammenpassen: %1, zuerst Zeile "
                                    "%2 (Durchgang %3)")
                         .arg(versetzt)
                         .arg(ersteVersetzt + 2)
                         .arg(zeilen[ersteVersetzt].durchgang));
}

// What the two files say of the session as a whole: a missing file, a sums row changed by hand,
// another name, sequence or number of trials.
Pruefung sitzungPruefen(const Sitzung& s)
{
    Pruefung p;
    // When both files are missing, the state names the results file.
    if (!s.ergebnis)
        p.stand = Pruefung::Stand::ErgebnisdateiFehlt;
    else if (!s.tasten)
        p.stand = Pruefung::Stand::TastenzeitenFehlt;
    if (s.ergebnis && !s.ergebnis->summenZeileStimmt)
        abweichen(p, QStringLiteral("Summenzeile der Ergebnisdatei verändert"));
    // back() below needs at least one row. A keystroke file without rows is therefore not compared
    // by name or sequence either.
    if (s.ergebnis && s.tasten && !s.tasten->zeilen.empty()) {
        if (s.tasten->proband != s.ergebnis->proband)
            abweichen(p, QStringLiteral("Name in den Tastenzeiten „%1“").arg(s.tasten->proband));
        // Both texts go into one arg call. In two chained calls a %2 inside the first text would
        // be taken for the place of the second.
        if (s.tasten->sequenz != s.ergebnis->sequenz)
            abweichen(p, QStringLiteral("Sequenz in den Tastenzeiten „%1“, in der Ergebnisdatei "
                                        "„%2“")
                             .arg(s.tasten->sequenz, s.ergebnis->sequenz));
        // The last row stands for the highest trial, which holds as long as the rows are in trial
        // order. Only trials beyond the results file are reported here; one without rows is
        // re-scored from an empty record later on.
        if (s.tasten->zeilen.back().durchgang > s.wiederholungen())
            abweichen(p, QStringLiteral("Tastenzeiten bis Durchgang %1, Ergebnisdatei hat %2")
                             .arg(s.tasten->zeilen.back().durchgang)
                             .arg(s.wiederholungen()));
    }
    // With keystrokes the re-scoring compares every row; without them a row can only be
    // checked against itself.
    if (s.ergebnis && !s.tasten) {
        for (std::size_t i = 0; i < s.ergebnis->durchgaenge.size(); ++i) {
            const Durchgangswertung& w = s.ergebnis->durchgaenge[i];
            if (!wertungStimmig(w, s.ergebnis->sequenz.size()))
                abweichen(p, QStringLiteral("Durchgang %1: Ergebnisdatei %2 kann die Bewertung "
                                            "nicht ergeben")
                                 .arg(i + 1)
                                 .arg(wertungText(w)));
        }
    }
    if (s.tasten)
        zeitfolgePruefen(s.tasten->zeilen, p);
    return p;
}

// Mean and sum of squared deviations, one value at a time (Welford).
struct Laufmittel {
    int n = 0;
    double mittel = 0;
    double quadrate = 0;
    // The product uses the deviation from the mean before and from the mean after the new value,
    // so the old mean has to be kept first. For 2, 4, 6 the mean goes 2, 3, 4 and the sum 0, 2, 8,
    // the same as from a stored list.
    void dazu(double x)
    {
        ++n;
        const double vorher = mittel;
        mittel += (x - vorher) / n;
        quadrate += (x - vorher) * (x - mittel);
    }
};

// The keystroke rows of one trial, in file order.
struct Durchgangszeilen {
    // Points into the session's row vector and owns nothing, so that vector must stay alive and
    // unchanged meanwhile. With `anzahl` 0 there is no row behind the pointer, and callers keep
    // their index below `anzahl`.
    const Tastenzeile* anfang;
    std::size_t anzahl;
    const Tastenzeile& operator[](std::size_t i) const { return anfang[i]; }
};

// The record as the run kept it: each key's character from its code.
QString protokollAus(const Durchgangszeilen& zeilen)
{
    QString protokoll;
    protokoll.reserve(static_cast<qsizetype>(zeilen.anzahl));
    for (std::size_t i = 0; i < zeilen.anzahl; ++i) {
        const int code = zeilen[i].code;
        // A code outside 0 to 255 becomes the replacement character instead of being dropped. The
        // record thus has one character per row, and mark i of the scoring belongs to row i.
        protokoll.append(code >= 0 && code <= 255
                             ? zeichenAusWindows1252(static_cast<unsigned char>(code))
                             : QChar(0xfffd));
    }
    return protokoll;
}

// The trial re-scored from its keys against the results file's row and the keys' own marks.
void durchgangPruefen(const Sitzung& s, int d, const Durchgangszeilen& zeilen,
                      const Durchgangswertung& neu, const std::vector<bool>& korrekt, Pruefung& p)
{
    if (s.ergebnis) {
        // Trials count from 1, the stored scores from 0.
        const Durchgangswertung& alt = s.ergebnis->durchgaenge[static_cast<std::size_t>(d - 1)];
        if (!gleich(alt, neu))
            abweichen(p, QStringLiteral("Durchgang %1: Ergebnisdatei %2, Tastenzeiten neu "
                                        "bewertet %3")
                             .arg(d)
                             .arg(wertungText(alt), wertungText(neu)));
    }
    // Wrong marks are counted first and reported in one line per trial, not one per key. `korrekt`
    // must hold a mark for each row.
    int falschMarkiert = 0;
    for (std::size_t i = 0; i < zeilen.anzahl; ++i)
        falschMarkiert += zeilen[i].korrekt != korrekt[i] ? 1 : 0;
    if (falschMarkiert > 0)
        abweichen(p, QStringLiteral("Durchgang %1: %2 Tasten mit anderem „korrekt“")
                         .arg(d)
                         .arg(falschMarkiert));
}

// Correct sequences: blocks of `laenge` keys marked by the scoring, from the left.
std::vector<std::size_t> sequenzAnfaenge(const std::vector<bool>& korrekt, std::size_t laenge)
{
    std::vector<std::size_t> anfaenge;
    // With a length of 0 the index would stand still at a marked key and the loop would not end,
    // hence the test in the condition.
    for (std::size_t i = 0; laenge > 0 && i < korrekt.size();) {
        if (korrekt[i]) {
            // A jump over the whole block keeps adjoining sequences apart. With a length of 3 and
            // the marks 0 1 1 1 1 1 1 0 the starts are 1 and 4. This relies on the marks covering
            // whole sequences.
            anfaenge.push_back(i);
            i += laenge;
        } else {
            ++i;
        }
    }
    return anfaenge;
}

// The durations of the correct sequences and the intervals of each transition, into `dk` and
// one entry per transition into `uebergaenge`.
void zeitenBerechnen(const Durchgangszeilen& zeilen, const std::vector<bool>& korrekt,
                     const QString& sequenz, Durchgangskennwerte& dk,
                     std::vector<Uebergangskennwerte>& uebergaenge, Laufmittel& innen)
{
    const auto laenge = static_cast<std::size_t>(sequenz.size());
    const std::vector<std::size_t> anfaenge = sequenzAnfaenge(korrekt, laenge);
    std::vector<double> dauern;
    // Index j holds the step from key j to key j + 1 of the sequence; the last index holds the
    // step into the next sequence.
    std::vector<std::vector<double>> intervalle(laenge);
    const auto zeit = [&](std::size_t i) { return static_cast<double>(zeilen[i].seitStart); };
    for (std::size_t a = 0; a < anfaenge.size(); ++a) {
        const std::size_t b = anfaenge[a];
        // Keys of a sequence at 1000, 1200, 1390, 1600 and 1810 give a duration of 810 and the
        // intervals 200, 190, 210 and 210.
        dauern.push_back(zeit(b + laenge - 1) - zeit(b));
        for (std::size_t j = 0; j + 1 < laenge; ++j) {
            intervalle[j].push_back(zeit(b + j + 1) - zeit(b + j));
            innen.dazu(intervalle[j].back());
        }
        // Only a sequence that starts right after this one gives a step between sequences; with a
        // stray key in between the gap is not such a step. These steps stay out of `innen`, which
        // pools the intervals inside sequences.
        if (a + 1 < anfaenge.size() && anfaenge[a + 1] == b + laenge)
            intervalle[laenge - 1].push_back(zeit(b + laenge) - zeit(b + laenge - 1));
    }
    const auto negativ = [](double x) { return x < 0; };
    // Durations and intervals are counted alike, so one key out of order can add more than one to
    // the number.
    dk.negativeIntervalle = static_cast<int>(std::count_if(dauern.begin(), dauern.end(), negativ));
    for (const auto& liste : intervalle)
        dk.negativeIntervalle +=
            static_cast<int>(std::count_if(liste.begin(), liste.end(), negativ));
    dk.dauerMittel = Mittelwert(dauern);
    dk.dauerMedian = Median(dauern);
    std::vector<double> halten;
    for (std::size_t i = 0; i < zeilen.anzahl; ++i) {
        // Rows marked as repeats and negative hold times are left out, so the means rest on
        // presses with a hold time only.
        if (!zeilen[i].wiederholung && zeilen[i].halten >= 0)
            halten.push_back(static_cast<double>(zeilen[i].halten));
    }
    dk.haltenMittel = Mittelwert(halten);
    dk.haltenMedian = Median(halten);
    // Each position gets an entry even when it has no interval; its count is then 0 and its mean
    // and median are empty. A trial with a keystroke file thus adds exactly `laenge` entries.
    for (std::size_t j = 0; j < laenge; ++j) {
        Uebergangskennwerte u;
        u.durchgang = dk.durchgang;
        u.stelle = static_cast<int>(j + 1);
        u.zwischenSequenzen = j + 1 == laenge;
        // The remainder leads the last position back to the first key: for the sequence 41324
        // position 4 is "2-4" and position 5 is "4-4".
        u.uebergang = QString(sequenz.at(static_cast<qsizetype>(j))) + QLatin1Char('-') +
                      sequenz.at(static_cast<qsizetype>((j + 1) % laenge));
        u.anzahl = static_cast<int>(intervalle[j].size());
        u.mittel = Mittelwert(intervalle[j]);
        u.median = Median(intervalle[j]);
        uebergaenge.push_back(u);
    }
}

// One trial of a session with its keystroke rows.
Durchgangskennwerte durchgangBerechnen(const Sitzung& s, int d, const Durchgangszeilen& zeilen,
                                       Sitzungskennwerte& k, Laufmittel& innen)
{
    Durchgangskennwerte dk;
    dk.durchgang = d;
    const QString sequenz = s.sequenz();
    const QString protokoll = protokollAus(zeilen);
    const Durchgangswertung neu = DurchgangBewerten(protokoll, sequenz);
    const std::vector<bool> korrekt = KorrekteTasten(protokoll, sequenz);
    durchgangPruefen(s, d, zeilen, neu, korrekt, k.pruefung);
    // The stored score is kept even where the check has just found a difference, so the figures
    // follow the results file and the difference shows only in the check. The new score steps in
    // when there is no results file.
    dk.wertung = s.ergebnis ? s.ergebnis->durchgaenge[static_cast<std::size_t>(d - 1)] : neu;
    dk.tasten = static_cast<int>(zeilen.anzahl);
    // The length of the test interval is known only from the results file, and 0 would divide by
    // zero; the rate stays empty in both cases.
    if (s.ergebnis && s.ergebnis->testIntervall > 0)
        dk.tastenProSekunde =
            static_cast<double>(zeilen.anzahl) / static_cast<double>(s.ergebnis->testIntervall);
    zeitenBerechnen(zeilen, korrekt, sequenz, dk, k.uebergaenge, innen);
    // Must follow zeitenBerechnen, which sets this count.
    if (dk.negativeIntervalle > 0)
        abweichen(k.pruefung, QStringLiteral("Durchgang %1: negative Intervalle oder "
                                             "Sequenzdauern: %2")
                                  .arg(d)
                                  .arg(dk.negativeIntervalle));
    return dk;
}

// The slope over all trials and the gain from the first n to the last n.
void verlaufBerechnen(Sitzungskennwerte& k, int n)
{
    std::vector<double> korrekteSequenzen;
    for (const auto& dk : k.durchgaenge)
        korrekteSequenzen.push_back(dk.wertung.KorrekteSequenzen);
    k.steigung = Steigung(korrekteSequenzen);
    // An n below 1 is taken as 1, so both means below have at least one value.
    const auto nn = static_cast<std::size_t>(std::max(n, 1));
    // The two windows may overlap when there are fewer than 2n trials: 10, 12, 14, 16 with n = 3
    // gives 14 - 12 = 2. With fewer than n trials the gain stays empty.
    if (korrekteSequenzen.size() >= nn) {
        const std::vector<double> erste(
            korrekteSequenzen.begin(), korrekteSequenzen.begin() + static_cast<std::ptrdiff_t>(nn));
        const std::vector<double> letzte(korrekteSequenzen.end() - static_cast<std::ptrdiff_t>(nn),
                                         korrekteSequenzen.end());
        k.zuwachs = *Mittelwert(letzte) - *Mittelwert(erste);
    }
}

// The errors as a share of the keys and per trial, from the trials' scores.
void fehlerBerechnen(Sitzungskennwerte& k, qsizetype laenge)
{
    double fehler = 0;
    double tasten = 0;
    for (const auto& dk : k.durchgaenge) {
        fehler += dk.wertung.Einzelfehler;
        // The keys are worked out from the scores, not counted from rows, so the share exists
        // without a keystroke file too. Ten sequences of 5 keys and 4 errors are 54 keys, a share
        // of about 0.074.
        tasten +=
            static_cast<double>(laenge) * dk.wertung.KorrekteSequenzen + dk.wertung.Einzelfehler;
    }
    if (tasten > 0)
        k.fehleranteil = fehler / tasten;
    if (!k.durchgaenge.empty())
        k.fehlerJeDurchgang = fehler / static_cast<double>(k.durchgaenge.size());
}

} // namespace

Sitzungskennwerte KennwerteBerechnen(const Sitzung& s, int n)
{
    Sitzungskennwerte k;
    k.pruefung = sitzungPruefen(s);
    const int w = s.wiederholungen();
    std::size_t zeile = 0;
    Laufmittel innen;
    const std::vector<Tastenzeile> leer;
    // Both choices are const vectors, so the reference binds to one of them without a copy and the
    // row pointers handed out below stay valid.
    const std::vector<Tastenzeile>& alle = s.tasten ? s.tasten->zeilen : leer;
    for (int d = 1; d <= w; ++d) {
        const std::size_t von = zeile;
        // Takes the run of rows that carry this trial's number, which needs the rows in trial
        // order. With rows of trials 1, 1, 3 trial 1 gets two rows, trial 2 an empty range that
        // leaves the cursor where it is, and trial 3 the last row.
        while (zeile < alle.size() && alle[zeile].durchgang == d)
            ++zeile;
        if (s.tasten) {
            k.durchgaenge.push_back(
                durchgangBerechnen(s, d, {alle.data() + von, zeile - von}, k, innen));
        } else {
            // Without keystrokes the score is all a trial has; its key count, durations and hold
            // times stay empty and no transitions are added.
            Durchgangskennwerte dk;
            dk.durchgang = d;
            dk.wertung = s.ergebnis->durchgaenge[static_cast<std::size_t>(d - 1)];
            k.durchgaenge.push_back(dk);
        }
    }
    verlaufBerechnen(k, n);
    fehlerBerechnen(k, s.sequenz().size());
    k.intervalle = innen.n;
    if (innen.n > 0)
        k.intervallMittel = innen.mittel;
    // The n - 1 needs two intervals; a single one has a mean but no deviation.
    if (innen.n > 1)
        k.intervallSd = std::sqrt(innen.quadrate / (innen.n - 1));
    return k;
}

Paarkennwerte PaarBerechnen(const std::vector<double>& training, const std::vector<double>& retest,
                            int n)
{
    Paarkennwerte p;
    p.n = n;
    const auto nn = static_cast<std::size_t>(n);
    // n is tested first, because a negative n has become a huge `nn` by now. When either session
    // has fewer than n trials, no mean is given, not even for the longer one.
    if (n < 1 || training.size() < nn || retest.size() < nn)
        return p;
    const auto mitte = static_cast<std::ptrdiff_t>(nn);
    p.trainingLetzte = Mittelwert({training.end() - mitte, training.end()});
    // Sorted as a copy, since the last trials depend on the order in time. For training 15, 10,
    // 12, 14, retest 16, 17 and n = 2 the last mean is 13, the best 14.5 and the retest 16.5, so
    // the gains are 3.5 and 2.
    std::vector<double> sortiert = training;
    std::sort(sortiert.begin(), sortiert.end(), std::greater<>());
    p.trainingBeste = Mittelwert({sortiert.begin(), sortiert.begin() + mitte});
    p.retestErste = Mittelwert({retest.begin(), retest.begin() + mitte});
    p.gewinnLetzte = *p.retestErste - *p.trainingLetzte;
    p.gewinnBeste = *p.retestErste - *p.trainingBeste;
    // A mean of 0 has no percentage; the gain in sequences is still given.
    if (*p.trainingLetzte != 0)
        p.gewinnLetzteProzent = *p.gewinnLetzte / *p.trainingLetzte * 100;
    if (*p.trainingBeste != 0)
        p.gewinnBesteProzent = *p.gewinnBeste / *p.trainingBeste * 100;
    return p;
}

std::vector<std::optional<double>> Sequenzdauern(const Sitzungskennwerte& k)
{
    std::vector<std::optional<double>> dauern;
    // Trials without a duration keep their place as empty entries, so that a position in the list
    // still means the trial.
    for (const auto& d : k.durchgaenge)
        dauern.push_back(d.dauerMittel);
    return dauern;
}

Dauerrand DauerrandBerechnen(const std::vector<std::optional<double>>& dauern, int n)
{
    Dauerrand r;
    const auto nn = static_cast<std::size_t>(std::max(n, 1));
    // Unlike the gain within a session, an n below 1 gives no result here.
    if (n < 1 || dauern.size() < nn)
        return r;
    const auto mittel = [](auto von, auto bis) -> std::optional<double> {
        std::vector<double> da;
        for (auto i = von; i != bis; ++i) {
            // An empty duration is skipped but still fills its place among the n trials: 900,
            // empty, 800, 700 with n = 3 gives (900 + 800) / 2 = 850 for the first, and 700 is not
            // drawn in.
            if (*i)
                da.push_back(**i);
        }
        return Mittelwert(da);
    };
    const auto m = static_cast<std::ptrdiff_t>(nn);
    r.erste = mittel(dauern.begin(), dauern.begin() + m);
    r.letzte = mittel(dauern.end() - m, dauern.end());
    return r;
}

void DauergewinnBerechnen(const std::vector<std::optional<double>>& training,
                          const std::vector<std::optional<double>>& retest, int n, Paarkennwerte& p)
{
    p.dauerTraining = DauerrandBerechnen(training, n).letzte;
    p.dauerRetest = DauerrandBerechnen(retest, n).erste;
    // The two means are already stored, so one of them may be set while the gain stays empty.
    if (!p.dauerTraining || !p.dauerRetest)
        return;
    p.dauerGewinn = *p.dauerRetest - *p.dauerTraining;
    // From 1000 to 900 the gain is -100, or -10 %.
    if (*p.dauerTraining != 0)
        p.dauerGewinnProzent = *p.dauerGewinn / *p.dauerTraining * 100;
}

} // namespace korvelin::auswertung
