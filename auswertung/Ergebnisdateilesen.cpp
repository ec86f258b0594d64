/*
 * Turns the bytes of a results file into Ergebnisdaten by checking its fixed layout from top to
 * bottom. Once the encoding is known and the lines are cut, einstellungenLesen finds the
 * delimiter, the sequence and the number of repetitions, which durchgaengeLesen needs to read and
 * check the trial rows. summenzeileStimmt comes last, because the place of the sums row follows
 * from the rows read. A fault in settings or rows ends with a message and `ok` false, whereas a
 * sums row that does not match only leaves its flag false.
 */
#include "auswertung/Datensaetze.h"
#include "auswertung/Einlesen.h"
#include "auswertung/Programmdatei.h"
#include "results/Ergebnisformat.h"

#include <array>
#include <limits>
#include <optional>
#include <string_view>

// The results file: its settings lines, one row per trial and the sums row.
namespace korvelin::auswertung {

namespace {

// Maps each byte to the character of the same number, so it needs no Textkodierung; used for the
// label in the message.
QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The settings lines: the first gives the delimiter `t`, each value is the rest of its line
// (a name may hold the delimiter).
bool einstellungenLesen(const std::vector<std::string_view>& z, const QString& pfad,
                        const Textkodierung& kodierung, Ergebnisdaten& e, char& t, QString& meldung)
{
    using ergebnisformat::Einstellung;
    const auto& einstellungen = ergebnisformat::einstellungen;
    const std::string_view erste = einstellungen.front().bezeichnung;
    // The label must be the whole first field. In a line "<label>,a;b" the cut at ";" gives
    // "<label>,a", which does not match, so "," is taken although the value holds a ";". A line
    // without a delimiter is a single field and fails the size test.
    const std::optional<char> trenner =
        z.empty() ? std::nullopt
                  : TrennzeichenErkennen(z[0], ";,", [&](const std::vector<std::string_view>& f) {
                        return f.size() > 1 && f[0] == erste;
                    });
    if (!trenner) {
        meldung = Fremd(
            pfad, QStringLiteral("die erste Zeile beginnt nicht mit „%1“.").arg(latin1(erste)));
        return false;
    }
    t = *trenner;
    e.trennzeichen = QString(QLatin1Char(t));
    std::array<std::string_view, ergebnisformat::einstellungen.size()> werte;
    for (std::size_t i = 0; i < einstellungen.size(); ++i) {
        const std::string_view text = einstellungen[i].bezeichnung;
        // The length is tested before the character behind the label is read. Comparing that
        // character with `t` also refuses a longer label that merely begins the same way.
        if (i >= z.size() || z[i].substr(0, text.size()) != text || z[i].size() <= text.size() ||
            z[i][text.size()] != t) {
            meldung = Fremd(pfad, QStringLiteral("die Einstellungen in den Zeilen 2 bis %1 fehlen.")
                                      .arg(einstellungen.size()));
            return false;
        }
        // Everything behind the first delimiter, which may be nothing: an empty name passes, an
        // empty sequence is refused below.
        werte[i] = z[i].substr(text.size() + 1);
    }
    // Gathers the outcome of all three numbers for one message; after the first failure the &&
    // skips the remaining conversions.
    bool zahlen = true;
    for (std::size_t i = 0; i < einstellungen.size(); ++i) {
        const std::string_view w = werte[i];
        switch (einstellungen[i].einstellung) {
        case Einstellung::Proband:
            e.proband = kodierung.text(w);
            break;
        case Einstellung::Sequenz:
            e.sequenz = kodierung.text(w);
            break;
        case Einstellung::TestIntervall:
            zahlen = zahlen && ZahlLesen(w, e.testIntervall) && e.testIntervall >= 0 &&
                     e.testIntervall <= 255;
            break;
        case Einstellung::PausenIntervall:
            zahlen = zahlen && ZahlLesen(w, e.pausenIntervall) && e.pausenIntervall >= 0 &&
                     e.pausenIntervall <= 255;
            break;
        case Einstellung::Wiederholungen:
            // The lower bound matters beyond the message: durchgaengeLesen converts this count to
            // an unsigned type, where a negative one would become huge.
            zahlen = zahlen && ZahlLesen(w, e.wiederholungen) && e.wiederholungen >= 0 &&
                     e.wiederholungen <= 255;
            break;
        }
    }
    if (!zahlen) {
        meldung = Fremd(pfad, QStringLiteral("eine Einstellung ist keine Zahl von 0 bis 255."));
        return false;
    }
    // The length of the sequence bounds the single errors of a trial in wertungImBereich, so it
    // must not be 0.
    if (e.sequenz.isEmpty()) {
        meldung = Fremd(pfad, QStringLiteral("die Sequenz ist leer."));
        return false;
    }
    return true;
}

// Index of a line, counted from 0.
constexpr std::size_t zeilenindex(int zeile)
{
    return static_cast<std::size_t>(zeile - 1);
}

// Checks the range before narrowing, so that 32768 sequences are refused instead of turning into a
// negative int16. The trial number is no score and is compared by the caller, hence false for it
// here.
bool wertSetzen(Durchgangswertung& d, ergebnisformat::Spalte spalte, long long wert)
{
    switch (spalte) {
    case ergebnisformat::Spalte::Durchgang:
        return false;
    case ergebnisformat::Spalte::SequenzenInsgesamt:
        if (wert < 0 || wert > std::numeric_limits<std::int16_t>::max())
            return false;
        d.SequenzenInsgesamt = static_cast<std::int16_t>(wert);
        return true;
    case ergebnisformat::Spalte::KorrekteSequenzen:
        if (wert < 0 || wert > std::numeric_limits<std::int32_t>::max())
            return false;
        d.KorrekteSequenzen = static_cast<std::int32_t>(wert);
        return true;
    case ergebnisformat::Spalte::Einzelfehler:
        if (wert < 0 || wert > std::numeric_limits<std::int32_t>::max())
            return false;
        d.Einzelfehler = static_cast<std::int32_t>(wert);
        return true;
    }
    return false;
}

// Counts that fit one trial of a sequence of `laenge` keys: no more correct sequences than
// sequences, no more single errors than the keys of one more sequence than the total. Whether
// the three agree exactly is the check line's question, not the reader's.
bool wertungImBereich(const Durchgangswertung& d, qsizetype laenge)
{
    const long long insgesamt = d.SequenzenInsgesamt;
    if (insgesamt == std::numeric_limits<std::int16_t>::max())
        return true; // held at the top: the keys behind it are not bounded by it
    // With 5 keys and 10 sequences, up to 10 correct ones and 5 * 11 = 55 single errors pass; 56
    // are refused.
    return d.KorrekteSequenzen <= insgesamt && d.Einzelfehler <= laenge * (insgesamt + 1);
}

// The header line after an empty line, then one row per trial, numbered from 1.
bool durchgaengeLesen(const std::vector<std::string_view>& z, char t,
                      const Textkodierung& kodierung, const QString& pfad, Ergebnisdaten& e,
                      QString& meldung, bool unterbrochen)
{
    const std::size_t kopf = zeilenindex(ergebnisformat::kopfzeile);
    // The size test comes first, as it guards both accesses. The header must match as a whole,
    // which is what lets the rows below be read by position in ergebnisformat::spalten.
    if (z.size() <= kopf || !z[kopf - 1].empty() ||
        kodierung.text(z[kopf]) != ergebnisformat::Kopfzeile(QString(QLatin1Char(t)))) {
        meldung = Fremd(pfad, QStringLiteral("die Kopfzeile der Durchgänge fehlt (Zeile %1).")
                                  .arg(ergebnisformat::kopfzeile));
        return false;
    }
    auto w = static_cast<std::size_t>(e.wiederholungen);
    if (unterbrochen) {
        // The rows up to the empty line before the sums.
        std::size_t n = 0;
        // With 12 repetitions set and an empty line after 5 rows, n ends at 5; a file that breaks
        // off without an empty line stops the count at its end. No row at all is accepted too.
        while (n < w && kopf + n + 1 < z.size() && !z[kopf + n + 1].empty())
            ++n;
        w = n;
    }
    Datensatz satz;
    for (std::size_t i = 1; i <= w; ++i) {
        const std::size_t zeile = kopf + i;
        if (zeile >= z.size()) {
            meldung = Fremd(pfad, QStringLiteral("die Zeile des Durchgangs %1 fehlt.").arg(i));
            return false;
        }
        // A reader for each line, so a quote left open is a fault of this row and cannot swallow
        // the next one.
        Datensatzleser leser(z[zeile], t, Lesart::Streng);
        const std::vector<std::string_view>& felder = satz.felder;
        // The number of fields is settled before the loop, which indexes ergebnisformat::spalten
        // with the same s.
        bool stimmt = leser.naechster(satz) && felder.size() == ergebnisformat::spalten.size();
        Durchgangswertung d;
        for (std::size_t s = 0; stimmt && s < felder.size(); ++s) {
            const ergebnisformat::Spalte spalte = ergebnisformat::spalten[s].spalte;
            if (spalte == ergebnisformat::Spalte::Durchgang) {
                std::size_t nummer = 0;
                // The number must be the row's own place, so missing, doubled or swapped rows are
                // found: 1, 2, 4 fails at the third row.
                stimmt = ZahlLesen(felder[s], nummer) && nummer == i;
            } else {
                long long wert = 0;
                stimmt = ZahlLesen(felder[s], wert) && wertSetzen(d, spalte, wert);
            }
        }
        if (!stimmt) {
            meldung = Fremd(pfad, QStringLiteral("Zeile %1 ist keine Zeile des Durchgangs %2.")
                                      .arg(zeile + 1)
                                      .arg(i));
            return false;
        }
        // The layout is right at this point, so values that cannot be are reported as damage and
        // not as a foreign file.
        if (!wertungImBereich(d, e.sequenz.size())) {
            meldung = Beschaedigt(pfad, QStringLiteral("Zeile %1: %2/%3/%4 sind keine Werte, "
                                                       "die ein Durchgang ergeben kann.")
                                            .arg(zeile + 1)
                                            .arg(d.SequenzenInsgesamt)
                                            .arg(d.KorrekteSequenzen)
                                            .arg(d.Einzelfehler));
            return false;
        }
        e.durchgaenge.push_back(d);
    }
    return true;
}

// The sums row as the writer writes it for `wiederholungen` trials, after an empty line; only
// line ends may follow it.
bool summenzeileStimmt(const std::vector<std::string_view>& z, char t,
                       const Textkodierung& kodierung, int wiederholungen)
{
    // Index of the empty line behind the rows: if the first row had index 7, 12 trials would fill
    // 7 to 18, the empty line would be 19 and the sums row 20.
    const std::size_t leer = zeilenindex(ergebnisformat::ersteDurchgangszeile) +
                             static_cast<std::size_t>(wiederholungen);
    const std::size_t summen = leer + 1;
    // Compared as text with the row Summenzeile makes for this count, so a different spelling of
    // the same content does not match.
    if (z.size() <= summen || !z[leer].empty() ||
        kodierung.text(z[summen]) !=
            ergebnisformat::Summenzeile(QString(QLatin1Char(t)), wiederholungen))
        return false;
    for (std::size_t i = summen + 1; i < z.size(); ++i) {
        if (!z[i].empty())
            return false;
    }
    return true;
}

Gelesen<Ergebnisdaten> ergebnisdateiLesen(const QByteArray& bytes, const QString& pfad,
                                          bool unterbrochen)
{
    // `ok` starts as false, so every early return below is a refusal with the message set by then.
    Gelesen<Ergebnisdaten> r;
    r.daten.pfad = pfad;
    const Textkodierung kodierung = KodierungErkennen(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Must come before the lines are cut: in UTF-16 a character takes at least two bytes, so a
    // search for single line feed and delimiter bytes would cut characters apart.
    if (kodierung.zeichensatz == Zeichensatz::Utf16) {
        r.meldung = Utf16Meldung(pfad);
        return r;
    }
    const std::vector<std::string_view> z = ZeilenVon(kodierung.inhalt);
    char t = 0;
    if (!einstellungenLesen(z, pfad, kodierung, r.daten, t, r.meldung) ||
        !durchgaengeLesen(z, t, kodierung, pfad, r.daten, r.meldung, unterbrochen))
        return r;
    // Takes the rows read, not the repetitions set: in an interrupted run they can be fewer, in a
    // complete one both are equal here.
    r.daten.summenZeileStimmt =
        summenzeileStimmt(z, t, kodierung, static_cast<int>(r.daten.durchgaenge.size()));
    if (kodierung.utf8())
        r.hinweise.append(KodierungsHinweis(kodierung, pfad));
    r.ok = true;
    return r;
}

} // namespace

// Demands a row for every repetition the settings name.
Gelesen<Ergebnisdaten> ErgebnisdateiLesen(const QByteArray& bytes, const QString& pfad)
{
    return ergebnisdateiLesen(bytes, pfad, false);
}

// Accepts fewer rows than the settings name; `wiederholungen` keeps the number set, so the trials
// done are counted by `durchgaenge`.
Gelesen<Ergebnisdaten> UnterbrochenLesen(const QByteArray& bytes, const QString& pfad)
{
    return ergebnisdateiLesen(bytes, pfad, true);
}

} // namespace korvelin::auswertung
