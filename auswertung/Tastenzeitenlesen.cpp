/*
 * Turns the bytes of one keystroke-times file into Tastendaten, or into a message saying why it is
 * refused. Encoding comes first, then the delimiter, then the header, then one record after
 * another, because each step reads the bytes by what the step before found. The helpers sort out a
 * single row, while TastenzeitenLesen carries what spans rows: the run named by the first row, the
 * trial order and the key names met so far. The first fault ends the reading.
 */
#include "auswertung/Datensaetze.h"
#include "auswertung/Einlesen.h"
#include "auswertung/Programmdatei.h"
#include "results/Tastenzeitenformat.h"

#include <QHash>
#include <optional>
#include <string>
#include <string_view>

// The keystroke-times file: a header, then one row per recorded key.
namespace korvelin::auswertung {

namespace {

// The header of a keystroke-times file: the columns of the definition in their order, those
// added later only where the file has them.
bool kopfStimmt(const std::vector<std::string_view>& felder)
{
    // Compares by position, so a file may lack columns at the end of the definition but not in the
    // middle. The size check comes first and keeps the index below within `spalten`.
    const auto& spalten = tastenzeitenformat::spalten;
    if (felder.size() < tastenzeitenformat::pflichtspalten() || felder.size() > spalten.size())
        return false;
    for (std::size_t i = 0; i < felder.size(); ++i) {
        if (felder[i] != spalten[i].kopf)
            return false;
    }
    return true;
}

// The fields that name the run, from the first row; every later row must repeat them.
struct Laufangaben {
    // Copies instead of views, so they outlast the record, which the next read refills.
    std::string proband;
    std::string sequenz;
    std::string beginn;
};

// Stores the field in the first row and compares byte for byte afterwards; a difference in case or
// spacing already counts as another run.
bool laufFeld(std::string& gelesen, std::string_view feld, bool ersteZeile)
{
    if (ersteZeile) {
        gelesen = feld;
        return true;
    }
    return feld == gelesen;
}

// Parses as a number of type Zahl and leaves `wert` untouched unless the result is 0 or 1; a 2
// fails just like a word.
template <typename Zahl> bool nullOderEins(std::string_view feld, bool& wert)
{
    Zahl zahl = 0;
    if (!ZahlLesen(feld, zahl) || (zahl != 0 && zahl != 1))
        return false;
    wert = zahl == 1;
    return true;
}

// What a row turned out to be. The two failures stay apart because the caller words them
// differently: AndererLauf as a foreign file, KeineZahl as a damaged one.
enum class Zeilenbefund { Gelesen, AndererLauf, KeineZahl };

// The longest a run can last: 255 trials of a 255 s test interval and a 255 s pause, with
// room for the tones that hold the clock at every switch. A test interval likewise.
constexpr long long laengstesIntervallMs = (255 + 5) * 1000LL;
// 255 * 2 * 260000 = 132600000 ms, a little under 37 hours.
constexpr long long laengsterLaufMs = 255 * 2 * laengstesIntervallMs;

// One row of as many fields as the header has columns; the key's name goes to `taste`.
Zeilenbefund tastenzeileLesen(const std::vector<std::string_view>& felder, bool ersteZeile,
                              Laufangaben& lauf, Tastenzeile& z, std::string_view& taste)
{
    using tastenzeitenformat::Spalte;
    // Two separate flags, and no early return on a bad number: a row that both names another run
    // and holds a bad number is reported as another run, whichever column comes first.
    bool gleicherLauf = true;
    bool zahlen = true;
    for (std::size_t i = 0; i < felder.size(); ++i) {
        const std::string_view f = felder[i];
        switch (tastenzeitenformat::spalten[i].spalte) {
        case Spalte::Proband:
            gleicherLauf = laufFeld(lauf.proband, f, ersteZeile) && gleicherLauf;
            break;
        case Spalte::Sequenz:
            gleicherLauf = laufFeld(lauf.sequenz, f, ersteZeile) && gleicherLauf;
            break;
        case Spalte::Beginn:
            gleicherLauf = laufFeld(lauf.beginn, f, ersteZeile) && gleicherLauf;
            break;
        case Spalte::Durchgang:
            // Once `zahlen` is false the later number fields are no longer parsed, so `z` is
            // complete only when the result is Gelesen.
            zahlen = zahlen && ZahlLesen(f, z.durchgang) && z.durchgang >= 1 && z.durchgang <= 255;
            break;
        case Spalte::Taste:
            taste = f;
            break;
        case Spalte::Tastencode:
            zahlen = zahlen && ZahlLesen(f, z.code) && z.code >= 0;
            break;
        case Spalte::ZeitSeitStart:
            zahlen = zahlen && ZahlLesen(f, z.seitStart) && z.seitStart >= 0 &&
                     z.seitStart <= laengsterLaufMs;
            break;
        case Spalte::ZeitImDurchgang:
            // Bounded by one interval, unlike the time since the start: 260000 passes, 260001 does
            // not.
            zahlen = zahlen && ZahlLesen(f, z.imDurchgang) && z.imDurchgang >= 0 &&
                     z.imDurchgang <= laengstesIntervallMs;
            break;
        case Spalte::Wiederholung:
            zahlen = zahlen && nullOderEins<int>(f, z.wiederholung);
            break;
        case Spalte::Versuch:
            zahlen = zahlen && ZahlLesen(f, z.versuch) && z.versuch >= 1;
            break;
        case Spalte::Position:
            zahlen = zahlen && ZahlLesen(f, z.position) && z.position >= 0;
            break;
        case Spalte::Korrekt:
            zahlen = zahlen && nullOderEins<int>(f, z.korrekt);
            break;
        case Spalte::Haltedauer:
            // Empty for a repeat and a key still held at the end of the interval.
            zahlen = zahlen && (f.empty() || (ZahlLesen(f, z.halten) && z.halten >= 0 &&
                                              z.halten <= laengsterLaufMs));
            break;
        }
    }
    if (!gleicherLauf)
        return Zeilenbefund::AndererLauf;
    return zahlen ? Zeilenbefund::Gelesen : Zeilenbefund::KeineZahl;
}

} // namespace

// `ok` becomes true only at the very end. After a refusal `daten` can already hold the rows before
// the fault, so callers must look at `ok` first.
Gelesen<Tastendaten> TastenzeitenLesen(const QByteArray& bytes, const QString& pfad)
{
    Gelesen<Tastendaten> r;
    Tastendaten& d = r.daten;
    d.pfad = pfad;
    const Textkodierung kodierung = KodierungErkennen(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (kodierung.zeichensatz == Zeichensatz::Utf16) {
        r.meldung = Utf16Meldung(pfad);
        return r;
    }
    const std::string_view b = kodierung.inhalt;
    const std::string_view anfang = tastenzeitenformat::spalten.front().kopf;
    // Tries the delimiters on the first line alone; without a line break that is the whole text.
    // Asking for more than one field rules out a delimiter that does not split the line.
    const std::optional<char> trenner = TrennzeichenErkennen(
        b.substr(0, b.find('\n')), ";,",
        [&](const std::vector<std::string_view>& f) { return f.size() > 1 && f[0] == anfang; });
    if (!trenner) {
        r.meldung = Fremd(pfad, QStringLiteral("die Kopfzeile der Tastenzeiten fehlt."));
        return r;
    }
    const char t = *trenner;
    d.trennzeichen = QString(QLatin1Char(t));
    Datensatzleser leser(b, t, Lesart::Streng);
    Datensatz satz;
    // A reference into `satz`, so it shows the new fields after each call of naechster.
    const std::vector<std::string_view>& felder = satz.felder;
    if (!leser.naechster(satz) || !kopfStimmt(felder)) {
        r.meldung = Fremd(pfad, QStringLiteral("die Kopfzeile nennt nicht die Spalten der "
                                               "Tastenzeiten."));
        return r;
    }
    const std::size_t spalten = felder.size();
    // kopfStimmt accepted nothing but a leading part of the defined columns, so the count alone
    // tells whether this one is there.
    d.mitHaltedauer = spalten > tastenzeitenformat::nummer(tastenzeitenformat::Spalte::Haltedauer);
    Laufangaben lauf;
    QHash<int, bool> bekannt;
    while (true) {
        // False means either the end of the text or an unclosed quotation mark; fehler() tells
        // them apart.
        if (!leser.naechster(satz)) {
            if (leser.fehler() == Datensatzleser::Fehler::Keiner)
                break;
            r.meldung = Fremd(pfad, QStringLiteral("Zeile %1: ein Anführungszeichen ist nicht "
                                                   "geschlossen.")
                                        .arg(leser.fehlerZeile()));
            return r;
        }
        const std::size_t zeile = satz.zeile;
        // A lone empty field at the end is what a final line break leaves, not a row. An empty
        // record elsewhere goes on to the field count below.
        if (felder.size() == 1 && felder[0].empty() && leser.amEnde())
            break;
        if (felder.size() != spalten) {
            r.meldung = Fremd(pfad, QStringLiteral("Zeile %1 hat %2 statt %3 Felder.")
                                        .arg(zeile)
                                        .arg(felder.size())
                                        .arg(spalten));
            return r;
        }
        Tastenzeile z;
        std::string_view taste;
        // No row stored yet means this is the first one: every accepted row is appended and every
        // refused one ends the function.
        const Zeilenbefund befund = tastenzeileLesen(felder, d.zeilen.empty(), lauf, z, taste);
        if (befund == Zeilenbefund::AndererLauf) {
            r.meldung = Fremd(pfad, QStringLiteral("Zeile %1 gehört zu einem anderen Lauf als die "
                                                   "Zeilen davor.")
                                        .arg(zeile));
            return r;
        }
        if (befund == Zeilenbefund::KeineZahl) {
            r.meldung = Beschaedigt(pfad, QStringLiteral("Zeile %1: ein Zahlenfeld ist keine Zahl "
                                                         "oder liegt außerhalb dessen, was ein "
                                                         "Lauf schreiben kann.")
                                              .arg(zeile));
            return r;
        }
        // Equal numbers and gaps are fine: 1, 1, 3 passes, 3, 2 does not.
        if (!d.zeilen.empty() && z.durchgang < d.zeilen.back().durchgang) {
            r.meldung = Fremd(pfad, QStringLiteral("Zeile %1: die Durchgänge sind nicht "
                                                   "aufsteigend.")
                                        .arg(zeile));
            return r;
        }
        // The first name met for a key code stays, and the names keep the order in which their
        // codes first appear. The map serves as a set; its bool is not read.
        if (!bekannt.contains(z.code)) {
            bekannt.insert(z.code, true);
            d.tastennamen.emplace_back(z.code, kodierung.text(taste));
        }
        d.zeilen.push_back(z);
    }
    // Decoded once, after all rows were compared as raw bytes. A file with a header and no rows
    // gets here too, with these three empty, and still counts as read.
    d.proband = kodierung.text(lauf.proband);
    d.sequenz = kodierung.text(lauf.sequenz);
    d.beginn = kodierung.text(lauf.beginn);
    if (kodierung.utf8())
        r.hinweise.append(KodierungsHinweis(kodierung, pfad));
    r.ok = true;
    return r;
}

} // namespace korvelin::auswertung
