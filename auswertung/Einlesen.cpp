/*
 * Reads result folders into sessions: OrdnerLesen lists each folder, pairs a results file with the
 * keystroke file of the same file name, and has both decoded, parsed and checked against the
 * ranges a run can produce. The parsers work on string views into the loaded bytes, so the byte
 * array must outlive the parsing; text becomes QString where it is stored. A parser stops at the
 * first fault in its file and returns a message, while the folder level collects these messages
 * and goes on. A single error leaves the whole result not ok.
 */
#include "auswertung/Einlesen.h"

#include "platform/Systemgrund.h"
#include "platform/Windows1252.h"
#include "results/Ergebnisformat.h"
#include "results/Tastenzeitenformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <array>
#include <charconv>
#include <deque>
#include <limits>
#include <string_view>

namespace korvelin::auswertung {

namespace {

const QString OrdnerTastenzeiten = QStringLiteral("Tastenzeiten");
const QString OrdnerUnterbrochen = QStringLiteral("Unterbrochen");

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

// Latin-1 and Windows-1252 differ only in the bytes 0x80 to 0x9F, so the Latin-1 conversion
// handles the rest and those few are replaced in place. Byte 0x80, the euro sign in Windows-1252,
// would otherwise come out as a control character.
QString ausWindows1252(std::string_view bytes)
{
    QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80 && c <= 0x9f)
            text[i] = zeichenAusWindows1252(static_cast<unsigned char>(c));
    }
    return text;
}

// How a file's text is decoded: the program writes Windows-1252, an editor may have saved the
// file again as UTF-8, with or without a byte-order mark.
struct Kodierung {
    // Stays false for a text of pure ASCII, which reads the same either way and so brings no note
    // about its encoding.
    bool utf8 = false;
    // Set only together with `utf8`. It does not affect decoding, just the wording of the note.
    bool bom = false;
    QString operator()(std::string_view bytes) const
    {
        if (!utf8)
            return ausWindows1252(bytes);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
};

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

// UTF-8 when a byte-order mark says so or when the text holds bytes above 127 and all of them
// form valid UTF-8 (Windows-1252 text almost never does); the mark is cut off `bytes`.
Kodierung kodierungErkennen(std::string_view& bytes)
{
    Kodierung k;
    if (bytes.substr(0, utf8Bom.size()) == utf8Bom) {
        bytes.remove_prefix(utf8Bom.size());
        k.utf8 = k.bom = true;
        return k;
    }
    bool nurAscii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            nurAscii = false;
            break;
        }
    }
    if (nurAscii)
        return k;
    // Stateless makes a character cut off at the end of the data count as an error; without it the
    // decoder would keep the partial bytes and wait for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The text itself is not used: converting to QString is what runs the decoder, and hasError()
    // says nothing before that. An "ü" saved as UTF-8 (C3 BC) passes, while the single
    // Windows-1252 byte FC can never occur in UTF-8 and leaves the file as Windows-1252.
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    k.utf8 = !utf8.hasError();
    return k;
}

QString kodierungsHinweis(const Kodierung& k, const QString& pfad)
{
    return QStringLiteral("Hinweis: „%1“ ist in UTF-8 gespeichert%2, nicht in Windows-1252 wie "
                          "vom Programm geschrieben (wohl von einem Editor); sie wird als UTF-8 "
                          "gelesen.")
        .arg(QDir::toNativeSeparators(pfad),
             k.bom ? QStringLiteral(" (mit Byte-Order-Mark)") : QString());
}

std::string_view ohneRand(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Accepts a number only when it fills the whole field apart from spaces at the edges: " 12 " gives
// 12, while "12x" and an empty field fail. A value too large for `Zahl` fails as well, so callers
// need to check only the narrower ranges of their own.
template <typename Zahl> bool zahlLesen(std::string_view s, Zahl& wert)
{
    s = ohneRand(s);
    if (s.empty())
        return false;
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    return fehler == std::errc() && ende == s.data() + s.size();
}

// The lines of a file, without their line ends (CRLF, or LF from an editor).
std::vector<std::string_view> zeilenVon(std::string_view alles)
{
    // A line end at the end of the data adds no empty line, so "a\r\nb\r\n" gives two lines, but
    // empty lines in between are kept because the position of a line carries meaning in the
    // results file. The views point into `alles`.
    std::vector<std::string_view> zeilen;
    std::size_t ab = 0;
    while (ab < alles.size()) {
        std::size_t ende = alles.find('\n', ab);
        const bool letzte = ende == std::string_view::npos;
        if (letzte)
            ende = alles.size();
        std::string_view zeile = alles.substr(ab, ende - ab);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        zeilen.push_back(zeile);
        ab = ende + 1;
    }
    return zeilen;
}

// Gives one field more than there are delimiters: "1;;3" gives three fields with the middle one
// empty, and an empty line gives one empty field. Quotes have no meaning here; records that may be
// quoted go through datensatzLesen.
std::vector<std::string_view> teilen(std::string_view zeile, char t)
{
    std::vector<std::string_view> felder;
    std::size_t ab = 0;
    while (true) {
        const std::size_t ende = zeile.find(t, ab);
        if (ende == std::string_view::npos) {
            felder.push_back(zeile.substr(ab));
            return felder;
        }
        felder.push_back(zeile.substr(ab, ende - ab));
        ab = ende + 1;
    }
}

// Reads one record of a delimiter-separated file at `pos` (RFC 4180 quoting, a quoted field
// may hold line breaks). Quoted fields are unquoted into `speicher`. False at the end of the
// data or, with `kaputt` set, at an unclosed quote.
bool datensatzLesen(std::string_view b, std::size_t& pos, char t,
                    std::vector<std::string_view>& felder, std::deque<std::string>& speicher,
                    bool& kaputt)
{
    felder.clear();
    // The fields of the previous record may point into `speicher`, so they end here: whatever a
    // caller needs beyond the next call has to be copied. A deque is used because adding a string
    // to its end leaves the earlier ones where they are; a vector could move them and leave views
    // dangling.
    speicher.clear();
    kaputt = false;
    if (pos >= b.size())
        return false;
    while (true) {
        if (pos < b.size() && b[pos] == '"') {
            std::string& f = speicher.emplace_back();
            ++pos;
            while (true) {
                const std::size_t q = b.find('"', pos);
                if (q == std::string_view::npos) {
                    kaputt = true;
                    return false;
                }
                f.append(b.substr(pos, q - pos));
                pos = q + 1;
                // A doubled quote inside a quoted field stands for one quote, and the field goes
                // on: "a""b" in quotes becomes a"b. A single quote ends the field.
                if (pos < b.size() && b[pos] == '"') {
                    f.push_back('"');
                    ++pos;
                    continue;
                }
                break;
            }
            felder.emplace_back(f);
        } else {
            std::size_t ende = pos;
            while (ende < b.size() && b[ende] != t && b[ende] != '\r' && b[ende] != '\n')
                ++ende;
            felder.push_back(b.substr(pos, ende - pos));
            pos = ende;
        }
        // Data that end without a line end still give a complete record. After a trailing
        // delimiter the loop runs once more at the end of the data and adds an empty field, so
        // "a;" has two fields.
        if (pos >= b.size())
            return true;
        if (b[pos] == t) {
            ++pos;
            continue;
        }
        if (b[pos] == '\r')
            ++pos;
        // A CR counts as a line end together with the LF after it, or as the very last byte of the
        // data. Anywhere else outside quotes it makes the record broken.
        if (pos < b.size() && b[pos] == '\n') {
            ++pos;
            return true;
        }
        if (pos >= b.size())
            return true;
        kaputt = true; // text right after a closing quote
        return false;
    }
}

// For a file whose form does not match what the program writes; beschaedigt is for one of the
// right form whose values are impossible.
QString fremd(const QString& pfad, const QString& grund)
{
    return QStringLiteral("„%1“ ist keine Datei von Korvelin: %2").arg(anzeige(pfad), grund);
}

// A file of the program with a value no run can have written.
QString beschaedigt(const QString& pfad, const QString& grund)
{
    return QStringLiteral("„%1“ ist beschädigt: %2").arg(anzeige(pfad), grund);
}

// UTF-16, as some editors save "Unicode": said, not taken for a foreign file without a word.
bool utf16(std::string_view bytes)
{
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

QString utf16Meldung(const QString& pfad)
{
    return QStringLiteral("„%1“ ist in UTF-16 gespeichert (so speichern manche Editoren "
                          "„Unicode“); bitte wieder als Windows-1252 oder UTF-8 speichern.")
        .arg(anzeige(pfad));
}

QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The settings lines: the first gives the delimiter `t`, each value is the rest of its line
// (a name may hold the delimiter).
bool einstellungenLesen(const std::vector<std::string_view>& z, const QString& pfad,
                        const Kodierung& kodierung, Ergebnisdaten& e, char& t, QString& meldung)
{
    using ergebnisformat::Einstellung;
    const auto& einstellungen = ergebnisformat::einstellungen;
    const std::string_view erste = einstellungen.front().bezeichnung;
    // The size is compared before the character after the label is looked at, since a line holding
    // just the label has none. That character fixes the delimiter for the whole file, and the
    // remaining settings lines must use the same one.
    if (z.empty() || z[0].substr(0, erste.size()) != erste || z[0].size() <= erste.size() ||
        (z[0][erste.size()] != ';' && z[0][erste.size()] != ',')) {
        meldung = fremd(
            pfad, QStringLiteral("die erste Zeile beginnt nicht mit „%1“.").arg(latin1(erste)));
        return false;
    }
    t = z[0][erste.size()];
    e.trennzeichen = QString(QLatin1Char(t));
    // Filled completely before any value is interpreted, so a missing settings line is reported
    // ahead of a bad number. The views point into the lines of the file.
    std::array<std::string_view, ergebnisformat::einstellungen.size()> werte;
    for (std::size_t i = 0; i < einstellungen.size(); ++i) {
        const std::string_view text = einstellungen[i].bezeichnung;
        if (i >= z.size() || z[i].substr(0, text.size()) != text || z[i].size() <= text.size() ||
            z[i][text.size()] != t) {
            meldung = fremd(pfad, QStringLiteral("die Einstellungen in den Zeilen 2 bis %1 fehlen.")
                                      .arg(einstellungen.size()));
            return false;
        }
        // Everything after the first delimiter belongs to the value: with ";" as delimiter, a line
        // of the label followed by ";A;B" gives the value "A;B".
        werte[i] = z[i].substr(text.size() + 1);
    }
    // Once one number has failed, the `&&` chains skip the later ones. The single message after
    // the loop covers all numeric settings, while the two texts are still decoded.
    bool zahlen = true;
    for (std::size_t i = 0; i < einstellungen.size(); ++i) {
        const std::string_view w = werte[i];
        switch (einstellungen[i].einstellung) {
        case Einstellung::Proband:
            e.proband = kodierung(w);
            break;
        case Einstellung::Sequenz:
            e.sequenz = kodierung(w);
            break;
        case Einstellung::TestIntervall:
            zahlen = zahlen && zahlLesen(w, e.testIntervall) && e.testIntervall >= 0 &&
                     e.testIntervall <= 255;
            break;
        case Einstellung::PausenIntervall:
            zahlen = zahlen && zahlLesen(w, e.pausenIntervall) && e.pausenIntervall >= 0 &&
                     e.pausenIntervall <= 255;
            break;
        case Einstellung::Wiederholungen:
            zahlen = zahlen && zahlLesen(w, e.wiederholungen) && e.wiederholungen >= 0 &&
                     e.wiederholungen <= 255;
            break;
        }
    }
    if (!zahlen) {
        meldung = fremd(pfad, QStringLiteral("eine Einstellung ist keine Zahl von 0 bis 255."));
        return false;
    }
    // The length of the sequence later bounds the single errors of a trial in wertungImBereich, so
    // an empty one is refused before any trial is read.
    if (e.sequenz.isEmpty()) {
        meldung = fremd(pfad, QStringLiteral("die Sequenz ist leer."));
        return false;
    }
    return true;
}

// Index of a line, counted from 0.
constexpr std::size_t zeilenindex(int zeile)
{
    // `zeile` must be at least 1; 0 would wrap round to the largest std::size_t.
    return static_cast<std::size_t>(zeile - 1);
}

// The range is checked on the wide value before it is narrowed, so 40000 sequences are refused
// rather than wrapped into a negative 16-bit number. The trial number has no place in `d`:
// durchgaengeLesen compares it itself and does not pass that column on.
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
    // For a sequence of 5 keys and 20 sequences in total, up to 20 may be correct and up to 5 * 21
    // = 105 single errors are accepted.
    return d.KorrekteSequenzen <= insgesamt && d.Einzelfehler <= laenge * (insgesamt + 1);
}

// The header line after an empty line, then one row per trial, numbered from 1.
bool durchgaengeLesen(const std::vector<std::string_view>& z, char t, const QString& pfad,
                      Ergebnisdaten& e, QString& meldung, bool unterbrochen)
{
    // The settings must have been read before: they supply the delimiter, the number of trials and
    // the sequence whose length bounds the errors.
    const std::size_t kopf = zeilenindex(ergebnisformat::kopfzeile);
    if (z.size() <= kopf || !z[kopf - 1].empty() ||
        ausWindows1252(z[kopf]) != ergebnisformat::Kopfzeile(QString(QLatin1Char(t)))) {
        meldung = fremd(pfad, QStringLiteral("die Kopfzeile der Durchgänge fehlt (Zeile %1).")
                                  .arg(ergebnisformat::kopfzeile));
        return false;
    }
    // A complete run must hold exactly as many rows as its settings announce. With 0 repetitions
    // no row is read and the header alone is enough.
    auto w = static_cast<std::size_t>(e.wiederholungen);
    if (unterbrochen) {
        // The rows up to the empty line before the sums.
        std::size_t n = 0;
        // An interrupted run may have fewer rows than planned, but not more: with 12 planned and
        // an empty line after the fourth row, 4 are read. The settings value in `e.wiederholungen`
        // stays at 12, and Sitzung::wiederholungen counts the rows instead.
        while (n < w && kopf + n + 1 < z.size() && !z[kopf + n + 1].empty())
            ++n;
        w = n;
    }
    for (std::size_t i = 1; i <= w; ++i) {
        const std::size_t zeile = kopf + i;
        if (zeile >= z.size()) {
            meldung = fremd(pfad, QStringLiteral("die Zeile des Durchgangs %1 fehlt.").arg(i));
            return false;
        }
        const auto felder = teilen(z[zeile], t);
        bool stimmt = felder.size() == ergebnisformat::spalten.size();
        Durchgangswertung d;
        // `stimmt` ends the loop at the first bad field, and also keeps it from starting when the
        // number of fields is wrong, so `spalten[s]` stays within its bounds.
        for (std::size_t s = 0; stimmt && s < felder.size(); ++s) {
            const ergebnisformat::Spalte spalte = ergebnisformat::spalten[s].spalte;
            if (spalte == ergebnisformat::Spalte::Durchgang) {
                std::size_t nummer = 0;
                // Rows must be numbered 1, 2, 3 without a gap, so a deleted, doubled or moved row
                // is noticed here and not read as a different trial.
                stimmt = zahlLesen(felder[s], nummer) && nummer == i;
            } else {
                long long wert = 0;
                stimmt = zahlLesen(felder[s], wert) && wertSetzen(d, spalte, wert);
            }
        }
        if (!stimmt) {
            meldung = fremd(pfad, QStringLiteral("Zeile %1 ist keine Zeile des Durchgangs %2.")
                                      .arg(zeile + 1)
                                      .arg(i));
            return false;
        }
        if (!wertungImBereich(d, e.sequenz.size())) {
            meldung = beschaedigt(pfad, QStringLiteral("Zeile %1: %2/%3/%4 sind keine Werte, "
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
bool summenzeileStimmt(const std::vector<std::string_view>& z, char t, int wiederholungen)
{
    // With 12 trials, the empty line stands 12 lines below the first trial row and the sums one
    // line further down. A mismatch does not refuse the file: ergebnisdateiLesen just records it
    // in `summenZeileStimmt`.
    const std::size_t leer = zeilenindex(ergebnisformat::ersteDurchgangszeile) +
                             static_cast<std::size_t>(wiederholungen);
    const std::size_t summen = leer + 1;
    if (z.size() <= summen || !z[leer].empty() ||
        ausWindows1252(z[summen]) !=
            ergebnisformat::Summenzeile(QString(QLatin1Char(t)), wiederholungen))
        return false;
    for (std::size_t i = summen + 1; i < z.size(); ++i) {
        if (!z[i].empty())
            return false;
    }
    return true;
}

// The header of a keystroke-times file: the columns of the definition in their order, those
// added later only where the file has them.
bool kopfStimmt(const std::vector<std::string_view>& felder)
{
    const auto& spalten = tastenzeitenformat::spalten;
    // A file may leave out columns only from the end of the definition, down to the required ones.
    // Since names and order must match from the front, the position of a field is enough for
    // tastenzeileLesen to know its column.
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
    // Raw bytes, decoded once after the last row. They are copies, not views, because the fields
    // of the first row may lie in storage that is cleared when the next record is read.
    std::string proband;
    std::string sequenz;
    std::string beginn;
};

bool laufFeld(std::string& gelesen, std::string_view feld, bool ersteZeile)
{
    if (ersteZeile) {
        gelesen = feld;
        return true;
    }
    return feld == gelesen;
}

// Reads through a number type because std::from_chars has no overload for bool. Values such as 2
// are refused, and `wert` is left as it was on failure.
template <typename Zahl> bool nullOderEins(std::string_view feld, bool& wert)
{
    Zahl zahl = 0;
    if (!zahlLesen(feld, zahl) || (zahl != 0 && zahl != 1))
        return false;
    wert = zahl == 1;
    return true;
}

// The two failures lead to different messages: a row of another run makes the file a foreign one,
// a bad number makes it a damaged one.
enum class Zeilenbefund { Gelesen, AndererLauf, KeineZahl };

// The longest a run can last: 255 trials of a 255 s test interval and a 255 s pause, with
// room for the tones that hold the clock at every switch. A test interval likewise.
constexpr long long laengstesIntervallMs = (255 + 5) * 1000LL;
// 255 trials with two intervals of 260,000 ms each give 132,600,000 ms, a little under 37 hours.
constexpr long long laengsterLaufMs = 255 * 2 * laengstesIntervallMs;

// One row of as many fields as the header has columns; the key's name goes to `taste`.
Zeilenbefund tastenzeileLesen(const std::vector<std::string_view>& felder, bool ersteZeile,
                              Laufangaben& lauf, Tastenzeile& z, std::string_view& taste)
{
    using tastenzeitenformat::Spalte;
    bool gleicherLauf = true;
    bool zahlen = true;
    for (std::size_t i = 0; i < felder.size(); ++i) {
        const std::string_view f = felder[i];
        // The column comes from the definition by position, which kopfStimmt has made valid for
        // the header; the caller has compared the number of fields with it. Columns absent from
        // the file leave their members in `z` at their initial values.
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
            zahlen = zahlen && zahlLesen(f, z.durchgang) && z.durchgang >= 1 && z.durchgang <= 255;
            break;
        // Handed out undecoded, as a view that holds only until the next record is read; most rows
        // repeat a key already known, whose name need not be decoded again.
        case Spalte::Taste:
            taste = f;
            break;
        case Spalte::Tastencode:
            zahlen = zahlen && zahlLesen(f, z.code) && z.code >= 0;
            break;
        case Spalte::ZeitSeitStart:
            zahlen = zahlen && zahlLesen(f, z.seitStart) && z.seitStart >= 0 &&
                     z.seitStart <= laengsterLaufMs;
            break;
        case Spalte::ZeitImDurchgang:
            zahlen = zahlen && zahlLesen(f, z.imDurchgang) && z.imDurchgang >= 0 &&
                     z.imDurchgang <= laengstesIntervallMs;
            break;
        case Spalte::Wiederholung:
            zahlen = zahlen && nullOderEins<int>(f, z.wiederholung);
            break;
        case Spalte::Versuch:
            zahlen = zahlen && zahlLesen(f, z.versuch) && z.versuch >= 1;
            break;
        case Spalte::Position:
            zahlen = zahlen && zahlLesen(f, z.position) && z.position >= 0;
            break;
        case Spalte::Korrekt:
            zahlen = zahlen && nullOderEins<int>(f, z.korrekt);
            break;
        case Spalte::Haltedauer:
            // Empty for a repeat and a key still held at the end of the interval.
            zahlen = zahlen && (f.empty() || (zahlLesen(f, z.halten) && z.halten >= 0 &&
                                              z.halten <= laengsterLaufMs));
            break;
        }
    }
    // The other run is reported first even if a number is bad too, since a row that belongs
    // elsewhere makes its numbers irrelevant.
    if (!gleicherLauf)
        return Zeilenbefund::AndererLauf;
    return zahlen ? Zeilenbefund::Gelesen : Zeilenbefund::KeineZahl;
}

Gelesen<QByteArray> dateiLesen(const QString& pfad)
{
    // A link whose target is gone (a disconnected share) is reported, a device or pipe is
    // never opened (it could block).
    const QFileInfo info(pfad);
    // exists() follows the link, so a link that does not exist is one whose target is gone. This
    // must come before the isFile() check, which would also fail here but give the less helpful
    // message.
    if (info.isSymLink() && !info.exists()) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: die Verknüpfung zeigt auf „%2“, "
                               "das es nicht gibt.")
                    .arg(anzeige(pfad), anzeige(info.symLinkTarget())),
                {}};
    }
    if (!info.isFile()) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: keine gewöhnliche Datei.")
                    .arg(anzeige(pfad)),
                {}};
    }
    QFile datei(pfad);
    // Opened without text mode, so the bytes arrive unchanged; the parsers deal with CRLF and LF
    // themselves.
    if (!datei.open(QIODevice::ReadOnly)) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                    .arg(anzeige(pfad), SystemGrund(datei.errorString())),
                {}};
    }
    QByteArray bytes = datei.readAll();
    // readAll() returns what it got without signalling a failure, so a read broken off half way
    // shows only in error(). Without this check a truncated file would go on to the parser.
    if (datei.error() != QFileDevice::NoError) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                    .arg(anzeige(pfad), SystemGrund(datei.errorString())),
                {}};
    }
    return {true, {}, std::move(bytes)};
}

} // namespace

// Searches the list that TastenzeitenLesen builds, one entry per key code; a code that did not
// occur in the file gives an empty name.
QString Tastendaten::tastenname(std::int16_t code) const
{
    for (const auto& [c, name] : tastennamen) {
        if (c == code)
            return name;
    }
    return {};
}

// The results file takes precedence where a session has both files; with neither, the sequence is
// empty.
QString Sitzung::sequenz() const
{
    if (ergebnis)
        return ergebnis->sequenz;
    return tasten ? tasten->sequenz : QString();
}

// An interrupted run counts the trials it really has, a complete one takes its setting. With
// keystrokes alone the highest trial number stands in: keys in trials 1, 2 and 5 give 5, and no
// rows give 0. Trials without a key after the last one recorded cannot be seen this way.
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

namespace {

Gelesen<Ergebnisdaten> ergebnisdateiLesen(const QByteArray& bytes, const QString& pfad,
                                          bool unterbrochen)
{
    Gelesen<Ergebnisdaten> r;
    r.daten.pfad = pfad;
    std::string_view b(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Tested before the encoding is detected, because bytes that are not valid UTF-8 would be
    // taken for Windows-1252 there and end in a misleading message about a missing first line.
    if (utf16(b)) {
        r.meldung = utf16Meldung(pfad);
        return r;
    }
    // Cuts a byte-order mark off `b`, so it must run before the lines are split: the first label
    // is compared from the very first byte.
    const Kodierung kodierung = kodierungErkennen(b);
    const std::vector<std::string_view> z = zeilenVon(b);
    char t = 0;
    // The order matters: the settings fill in the delimiter `t` and the number of trials that the
    // second call works with. `ok` is set at the very end, so a return on the way leaves the
    // message and whatever was read so far.
    if (!einstellungenLesen(z, pfad, kodierung, r.daten, t, r.meldung) ||
        !durchgaengeLesen(z, t, pfad, r.daten, r.meldung, unterbrochen))
        return r;
    // Uses the number of rows actually read, not the one in the settings, so the sums row of an
    // interrupted run is looked for right after its last trial.
    r.daten.summenZeileStimmt =
        summenzeileStimmt(z, t, static_cast<int>(r.daten.durchgaenge.size()));
    if (kodierung.utf8)
        r.hinweise.append(kodierungsHinweis(kodierung, pfad));
    r.ok = true;
    return r;
}

} // namespace

Gelesen<Ergebnisdaten> ErgebnisdateiLesen(const QByteArray& bytes, const QString& pfad)
{
    return ergebnisdateiLesen(bytes, pfad, false);
}

Gelesen<Ergebnisdaten> UnterbrochenLesen(const QByteArray& bytes, const QString& pfad)
{
    return ergebnisdateiLesen(bytes, pfad, true);
}

Gelesen<Tastendaten> TastenzeitenLesen(const QByteArray& bytes, const QString& pfad)
{
    Gelesen<Tastendaten> r;
    Tastendaten& d = r.daten;
    d.pfad = pfad;
    std::string_view b(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (utf16(b)) {
        r.meldung = utf16Meldung(pfad);
        return r;
    }
    const Kodierung kodierung = kodierungErkennen(b);
    const std::string_view anfang = tastenzeitenformat::spalten.front().kopf;
    // The delimiter must be known before a record can be split, so it is taken from the character
    // that follows the first column name.
    if (b.substr(0, anfang.size()) != anfang || b.size() <= anfang.size() ||
        (b[anfang.size()] != ';' && b[anfang.size()] != ',')) {
        r.meldung = fremd(pfad, QStringLiteral("die Kopfzeile der Tastenzeiten fehlt."));
        return r;
    }
    const char t = b[anfang.size()];
    d.trennzeichen = QString(QLatin1Char(t));
    std::size_t pos = 0;
    std::vector<std::string_view> felder;
    std::deque<std::string> speicher;
    bool kaputt = false;
    // The header goes through the record reader too, which leaves `pos` at the first data row and
    // gives the number of fields that each later row must have.
    datensatzLesen(b, pos, t, felder, speicher, kaputt);
    const std::size_t spalten = felder.size();
    if (!kopfStimmt(felder)) {
        r.meldung = fremd(pfad, QStringLiteral("die Kopfzeile nennt nicht die Spalten der "
                                               "Tastenzeiten."));
        return r;
    }
    // Column indexes count from 0, so the column at index n exists only in a file with more than n
    // columns.
    d.mitHaltedauer = spalten > tastenzeitenformat::nummer(tastenzeitenformat::Spalte::Haltedauer);
    Laufangaben lauf;
    QHash<int, bool> bekannt;
    // Counts records, the header being 1, for use in the messages. A quoted field with a line
    // break in it does not raise the count.
    std::size_t zeile = 1;
    while (true) {
        const bool da = datensatzLesen(b, pos, t, felder, speicher, kaputt);
        ++zeile;
        if (kaputt) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1: ein Anführungszeichen ist nicht "
                                                   "geschlossen.")
                                        .arg(zeile));
            return r;
        }
        if (!da)
            break;
        // One empty line at the end of the file is tolerated. An empty line with anything after it
        // is a record of one field and fails the count below.
        if (felder.size() == 1 && felder[0].empty() && pos >= b.size())
            break;
        if (felder.size() != spalten) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1 hat %2 statt %3 Felder.")
                                        .arg(zeile)
                                        .arg(felder.size())
                                        .arg(spalten));
            return r;
        }
        Tastenzeile z;
        std::string_view taste;
        // An empty `d.zeilen` marks the first row, which sets the run that the others are compared
        // with. This holds because a row is either stored or ends the reading.
        const Zeilenbefund befund = tastenzeileLesen(felder, d.zeilen.empty(), lauf, z, taste);
        if (befund == Zeilenbefund::AndererLauf) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1 gehört zu einem anderen Lauf als die "
                                                   "Zeilen davor.")
                                        .arg(zeile));
            return r;
        }
        if (befund == Zeilenbefund::KeineZahl) {
            r.meldung = beschaedigt(pfad, QStringLiteral("Zeile %1: ein Zahlenfeld ist keine Zahl "
                                                         "oder liegt außerhalb dessen, was ein "
                                                         "Lauf schreiben kann.")
                                              .arg(zeile));
            return r;
        }
        // Equal numbers are fine, as a trial has many keystrokes, and gaps are too: 1, 1, 3
        // passes, while 2 after 3 is refused.
        if (!d.zeilen.empty() && z.durchgang < d.zeilen.back().durchgang) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1: die Durchgänge sind nicht "
                                                   "aufsteigend.")
                                        .arg(zeile));
            return r;
        }
        // The first name seen for a code is kept, in order of appearance; a different name in a
        // later row for the same code is ignored.
        if (!bekannt.contains(z.code)) {
            bekannt.insert(z.code, true);
            d.tastennamen.emplace_back(z.code, kodierung(taste));
        }
        d.zeilen.push_back(z);
    }
    // Without any rows these three stay empty, and sitzungLesen then falls back to the file name.
    d.proband = kodierung(lauf.proband);
    d.sequenz = kodierung(lauf.sequenz);
    d.beginn = kodierung(lauf.beginn);
    if (kodierung.utf8)
        r.hinweise.append(kodierungsHinweis(kodierung, pfad));
    r.ok = true;
    return r;
}

namespace {

// The file names of one Auswertungen folder: its results files and those in Tastenzeiten.
struct Ordnerinhalt {
    QDir ordner;
    QDir tastenOrdner;
    QStringList ergebnisse;
    QStringList tasten;
};

bool ordnerAuflisten(const QString& o, Ordnerinhalt& inhalt, QString& meldung)
{
    if (!QFileInfo(o).isDir()) {
        meldung = QStringLiteral("„%1“ ist kein Ordner.").arg(anzeige(o));
        return false;
    }
    inhalt.ordner = QDir(o);
    // QDir::System also lists links whose target is gone and special files. They would otherwise
    // be missing without a word; this way dateiLesen gets to report them.
    inhalt.ergebnisse =
        inhalt.ordner.entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::System, QDir::Name);
    inhalt.tastenOrdner = QDir(inhalt.ordner.filePath(OrdnerTastenzeiten));
    // A missing Tastenzeiten folder is no error, just an empty list, and a folder holding
    // keystroke files alone is accepted as well. Only when both lists are empty is the folder
    // refused.
    inhalt.tasten = inhalt.tastenOrdner.exists()
                        ? inhalt.tastenOrdner.entryList({QStringLiteral("*.csv")},
                                                        QDir::Files | QDir::System, QDir::Name)
                        : QStringList();
    if (inhalt.ergebnisse.isEmpty() && inhalt.tasten.isEmpty()) {
        meldung = QStringLiteral("In „%1“ liegt weder eine Ergebnisdatei noch eine "
                                 "Tastenzeiten-Datei.")
                      .arg(anzeige(o));
        // The program's folder given instead of the results folder beside the program.
        const QString auswertungen = inhalt.ordner.filePath(QStringLiteral("Auswertungen"));
        if (QFileInfo(auswertungen).isDir())
            meldung += QStringLiteral(" Gemeint ist wohl „%1“.").arg(anzeige(auswertungen));
        return false;
    }
    return true;
}

// What reading the folders found wrong, every file of it, and the notes on the files read.
struct Befunde {
    QStringList fehler;
    QStringList hinweise;
};

// Shared by both kinds of file; `Daten` follows from the reader passed in. On failure `ziel` stays
// empty and the message goes to `befunde`, and notes are taken over only from files that were
// read.
template <typename Daten>
void dateiEinlesen(const QString& pfad, Gelesen<Daten> (*lesen)(const QByteArray&, const QString&),
                   std::optional<Daten>& ziel, Befunde& befunde)
{
    const auto bytes = dateiLesen(pfad);
    if (!bytes.ok) {
        befunde.fehler.append(bytes.meldung);
        return;
    }
    auto gelesen = lesen(bytes.daten, pfad);
    if (!gelesen.ok) {
        befunde.fehler.append(gelesen.meldung);
        return;
    }
    befunde.hinweise.append(gelesen.hinweise);
    ziel = std::move(gelesen.daten);
}

// The results file and the keystroke-times file of one file name, as far as there are; false
// when one of them could not be read.
bool sitzungLesen(const Ordnerinhalt& inhalt, const QString& dateiname, Sitzung& s,
                  Befunde& befunde)
{
    // Success is judged by whether the list of errors has grown. The second file is read even when
    // the first has failed, so one pass reports the faults of both.
    const qsizetype vorher = befunde.fehler.size();
    // `s.unterbrochen` must already be set by the caller, since it decides whether fewer rows than
    // planned are accepted.
    if (inhalt.ergebnisse.contains(dateiname))
        dateiEinlesen(inhalt.ordner.filePath(dateiname),
                      s.unterbrochen ? &UnterbrochenLesen : &ErgebnisdateiLesen, s.ergebnis,
                      befunde);
    if (inhalt.tasten.contains(dateiname))
        dateiEinlesen(inhalt.tastenOrdner.filePath(dateiname), &TastenzeitenLesen, s.tasten,
                      befunde);
    if (befunde.fehler.size() != vorher)
        return false;
    // The name as the run stored it; a keystroke file without rows only has its file name.
    if (s.ergebnis)
        s.name = s.ergebnis->proband;
    else if (s.tasten && !s.tasten->zeilen.empty())
        s.name = s.tasten->proband;
    else
        s.name = QFileInfo(dateiname).completeBaseName();
    // Appended before the caller checks for duplicates, so it is the name with its suffix that has
    // to be unique.
    if (s.unterbrochen)
        s.name += UnterbrochenZusatz;
    return true;
}

// The sessions of one folder; `herkunft` knows every name read so far and the file it came from.
// What cannot be read, and a name read twice, goes to `befunde`.
void ordnerSitzungen(const Ordnerinhalt& inhalt, const QString& o, bool unterbrochen,
                     QHash<QString, QString>& herkunft, std::vector<Sitzung>& sitzungen,
                     Befunde& befunde)
{
    // Starts with the results files and adds the keystroke files that have no partner, so a pair
    // makes one session and a single file of either kind makes one too.
    QStringList namen = inhalt.ergebnisse;
    for (const QString& n : inhalt.tasten) {
        if (!namen.contains(n))
            namen.append(n);
    }
    for (const QString& dateiname : namen) {
        Sitzung s;
        s.ordner = o;
        s.unterbrochen = unterbrochen;
        if (!sitzungLesen(inhalt, dateiname, s, befunde))
            continue;
        // One of the two is present here: the name came from one of the lists, and sitzungLesen
        // returned true only because each file listed under it was read.
        const QString pfad = s.ergebnis ? s.ergebnis->pfad : s.tasten->pfad;
        // The map spans all folders of one call, so giving the same folder twice reports its
        // sessions as duplicates. The first one read is kept.
        if (herkunft.contains(s.name)) {
            befunde.fehler.append(QStringLiteral("Der Name „%1“ kommt zweimal vor: in „%2“ und in "
                                                 "„%3“. Bitte nur einen der Ordner angeben.")
                                      .arg(s.name, anzeige(herkunft.value(s.name)), anzeige(pfad)));
            continue;
        }
        herkunft.insert(s.name, pfad);
        sitzungen.push_back(std::move(s));
    }
}

} // namespace

Gelesen<std::vector<Sitzung>> OrdnerLesen(const QStringList& ordner)
{
    Gelesen<std::vector<Sitzung>> r;
    Befunde befunde;
    QHash<QString, QString> herkunft; // name -> file that brought it
    for (const QString& o : ordner) {
        // A folder named Unterbrochen that is given directly is read as interrupted runs, and no
        // further subfolder is looked for in it.
        const bool selbst = QFileInfo(o).fileName() == OrdnerUnterbrochen;
        Ordnerinhalt inhalt;
        QString meldung;
        if (!ordnerAuflisten(o, inhalt, meldung)) {
            befunde.fehler.append(meldung);
            continue;
        }
        ordnerSitzungen(inhalt, o, selbst, herkunft, r.daten, befunde);
        // Interrupted runs beside the complete ones, when there are any.
        const QString u = QDir(o).filePath(OrdnerUnterbrochen);
        QString leer;
        Ordnerinhalt unterbrochen;
        // An Unterbrochen folder without any files is normal, so the message in `leer` is dropped.
        // The files in it are still checked as strictly as the others and share `herkunft` with
        // them.
        if (!selbst && QFileInfo(u).isDir() && ordnerAuflisten(u, unterbrochen, leer))
            ordnerSitzungen(unterbrochen, u, true, herkunft, r.daten, befunde);
    }
    // Passed on even when reading fails, so the notes on readable files are not lost.
    r.hinweise = befunde.hinweise;
    // A single error is shown as it stands, without the counting line used for several. In both
    // cases `r.daten` may hold the sessions that could be read, but `ok` is not set.
    if (befunde.fehler.size() == 1) {
        r.meldung = befunde.fehler.front();
        return r;
    }
    if (!befunde.fehler.isEmpty()) {
        // All of them at once: one run of the program finds every file to mend.
        r.meldung = QStringLiteral("%1 Dateien oder Ordner können nicht ausgewertet werden:\n  ")
                        .arg(befunde.fehler.size()) +
                    befunde.fehler.join(QStringLiteral("\n  "));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace korvelin::auswertung
