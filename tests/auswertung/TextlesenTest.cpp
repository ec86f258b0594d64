// How the analysis reads text: the one decoder (what the bytes are and their text), the one
// record reader (RFC 4180 quotes, strict for the program's files, lenient for a hand-made
// sheet), the one delimiter rule, and what the readers of every file make of them.
#include "auswertung/Auswertung.h"
#include "auswertung/Datensaetze.h"
#include "auswertung/Einlesen.h"
#include "auswertung/Studienaufbau.h"
#include "auswertung/Textkodierung.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvelin::auswertung {
namespace {

// The view borrows the array's bytes without copying them, so the array has to outlive the view
// and everything cut from it. The tests therefore keep the bytes in the test parameter or in a
// named local variable.
std::string_view ansicht(const QByteArray& b)
{
    // The size of a QByteArray is signed. Without the cast the braces would reject the narrowing
    // conversion.
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// The length is passed in because several cases contain zero bytes, and a QByteArray built from
// the pointer alone would stop at the first of them.
QByteArray bytes(const char* text, std::size_t laenge)
{
    return QByteArray(text, static_cast<qsizetype>(laenge));
}
// sizeof counts the terminating zero that the compiler adds, hence the minus one: BYTES("A\0") has
// an array of 3 chars and yields 2 bytes, the A and its zero. It works for string literals only,
// since for a pointer sizeof would give the size of the pointer.
#define BYTES(s) bytes(s, sizeof(s) - 1)

// ---- The decoder ----

struct Kodierfall {
    // Becomes the last part of the test's name, so it has to be unique in its table and made of
    // letters and digits, without blanks or hyphens.
    const char* name;
    QByteArray bytes;
    Zeichensatz zeichensatz;
    QString text; // ignored for UTF-16
};

// googletest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as a dump of the object's raw memory.
void PrintTo(const Kodierfall& f, std::ostream* os)
{
    *os << f.name;
}

// The parameterized cases run as the suite Faelle/Decoder. The plain TEST further down that also
// says Decoder is therefore a suite of its own and does not clash with this fixture class.
class Decoder : public testing::TestWithParam<Kodierfall> {};

TEST_P(Decoder, FindsTheEncodingAndTheText)
{
    const Textkodierung k = KodierungErkennen(ansicht(GetParam().bytes));
    EXPECT_EQ(k.zeichensatz, GetParam().zeichensatz);
    // UTF-16 only has to be recognised, not decoded: the readers refuse such a file, so there is
    // no text to compare and those cases leave it empty.
    if (GetParam().zeichensatz != Zeichensatz::Utf16) {
        EXPECT_EQ(k.text(), GetParam().text) << k.text().toStdString();
    }
}

// Empty input counts as ASCII, a lone mark as UTF-8 with empty text. Without a mark, UTF-16 shows
// in where the zero bytes lie: at odd offsets for N\0a\0, at even ones for \0N\0a, whereas four
// zeros before ab lie at both and stay ASCII. Some literals are split in two because a hex escape
// takes in every hex digit that follows: \xBF directly before a;b would be read as \xBFa.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Decoder,
    testing::Values(
        Kodierfall{"Leer", QByteArray(), Zeichensatz::Ascii, QString()},
        Kodierfall{"Ascii", BYTES("Proband:;Anna\r\n"), Zeichensatz::Ascii,
                   QStringLiteral("Proband:;Anna\r\n")},
        Kodierfall{"Utf8OhneBom", BYTES("J\xC3\xBCrgen \xE2\x82\xAC"), Zeichensatz::Utf8,
                   QStringLiteral("J\u00fcrgen \u20ac")},
        Kodierfall{"Utf8MitBom", BYTES("\xEF\xBB\xBFJ\xC3\xBCrgen"), Zeichensatz::Utf8MitBom,
                   QStringLiteral("J\u00fcrgen")},
        Kodierfall{"NurBom", BYTES("\xEF\xBB\xBF"), Zeichensatz::Utf8MitBom, QString()},
        Kodierfall{"AsciiMitBom",
                   BYTES("\xEF\xBB\xBF"
                         "a;b"),
                   Zeichensatz::Utf8MitBom, QStringLiteral("a;b")},
        Kodierfall{"Windows1252", BYTES("J\xFCrgen \x80 \x84x\x93"), Zeichensatz::Windows1252,
                   QStringLiteral("J\u00fcrgen \u20ac \u201ex\u201c")},
        // The five bytes Windows-1252 leaves undefined: the control characters of their number.
        Kodierfall{"Windows1252Undefiniert", BYTES("a\x81\x8D\x8F\x90\x9D"),
                   Zeichensatz::Windows1252, QStringLiteral("a\u0081\u008d\u008f\u0090\u009d")},
        // Invalid UTF-8 falls back to Windows-1252: a sequence cut off at the end, an overlong
        // form, a lone continuation byte.
        Kodierfall{"Utf8AbgeschnittenAmEnde", BYTES("ab\xC3"), Zeichensatz::Windows1252,
                   QStringLiteral("ab\u00c3")},
        Kodierfall{"Utf8Ueberlang", BYTES("\xC0\xAF"), Zeichensatz::Windows1252,
                   QStringLiteral("\u00c0\u00af")},
        Kodierfall{"Utf8Fortsetzungsbyte", BYTES("J\xC3\xBCrgen \xBC"), Zeichensatz::Windows1252,
                   QStringLiteral("J\u00c3\u00bcrgen \u00bc")},
        // A byte-order mark is trusted: what is not UTF-8 behind it is replaced.
        Kodierfall{"BomVorUngueltigem",
                   BYTES("\xEF\xBB\xBFM\xFC"
                         "de"),
                   Zeichensatz::Utf8MitBom,
                   QStringLiteral("M\ufffd"
                                  "de")},
        Kodierfall{"Utf16LeMitBom", BYTES("\xFF\xFEN\0a\0"), Zeichensatz::Utf16, {}},
        Kodierfall{"Utf16BeMitBom", BYTES("\xFE\xFF\0N\0a"), Zeichensatz::Utf16, {}},
        Kodierfall{
            "Utf16LeOhneBom", BYTES("N\0a\0m\0e\0;\0\xFC\0\r\0\n\0"), Zeichensatz::Utf16, {}},
        Kodierfall{"Utf16BeOhneBom", BYTES("\0N\0a\0m\0e\0;\0\xFC"), Zeichensatz::Utf16, {}},
        Kodierfall{"Utf16LeOhneBomEinZeichen", BYTES("A\0"), Zeichensatz::Utf16, {}},
        // Zero bytes on both sides are no UTF-16 of Latin text.
        Kodierfall{"NullbytesBeidseits", BYTES("\0\0\0\0ab"), Zeichensatz::Ascii,
                   QString(QByteArray("\0\0\0\0ab", 6))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoder, APieceDecodesAsWithinTheWhole)
{
    // The d and e at the end are written as \x64\x65 because, as plain letters, they would be read
    // as part of the escape \xBC.
    const QByteArray b = BYTES("\xEF\xBB\xBFJ\xC3\xBCrgen;M\xC3\xBC\x64\x65");
    const Textkodierung k = KodierungErkennen(ansicht(b));
    // Cutting the bytes before decoding cannot split a character, since in UTF-8 the byte of a
    // semicolon does not occur inside a multi-byte sequence.
    const std::vector<std::string_view> felder = Teilen(k.inhalt, ';');
    ASSERT_EQ(felder.size(), 2u);
    // Teilen drops the delimiter, so it is put back before the comparison. The sum also shows that
    // the mark turns up in neither piece.
    EXPECT_EQ(k.text(felder[0]) + QLatin1Char(';') + k.text(felder[1]), k.text());
    EXPECT_EQ(k.text(felder[1]), QStringLiteral("M\u00fcde"));
}

// ---- The record reader ----

struct Satzfall {
    const char* name;
    QByteArray bytes;
    char trenner;
    Lesart lesart;
    // The fields are joined without escaping: "1:||" is a record of three empty fields, and "2:"
    // stands for a blank line.
    std::vector<std::string> saetze; // "line:field|field"
    // Cases that name no fault expect the reader to get through to the end of the input.
    Datensatzleser::Fehler fehler = Datensatzleser::Fehler::Keiner;
    std::size_t fehlerZeile = 0;
};

void PrintTo(const Satzfall& f, std::ostream* os)
{
    *os << f.name;
}

class Datensaetze : public testing::TestWithParam<Satzfall> {};

// naechster() returns false both at the end of the input and at a fault, so the loop alone cannot
// tell them apart; fehler() and amEnde() are asked afterwards. Records read before a fault still
// count and have to match.
TEST_P(Datensaetze, FieldsLinesAndFaults)
{
    const Satzfall& f = GetParam();
    Datensatzleser leser(ansicht(f.bytes), f.trenner, f.lesart);
    // One object serves all calls, so each record is turned into a string before the next call
    // fills it again.
    Datensatz satz;
    std::vector<std::string> gelesen;
    while (leser.naechster(satz)) {
        std::string s = std::to_string(satz.zeile);
        s.push_back(':');
        for (std::size_t i = 0; i < satz.felder.size(); ++i) {
            if (i > 0)
                s.push_back('|');
            s.append(satz.felder[i]);
        }
        gelesen.push_back(s);
    }
    EXPECT_EQ(gelesen, f.saetze);
    EXPECT_EQ(leser.fehler(), f.fehler);
    if (f.fehler != Datensatzleser::Fehler::Keiner) {
        EXPECT_EQ(leser.fehlerZeile(), f.fehlerZeile);
    } else {
        EXPECT_TRUE(leser.amEnde());
    }
}

using F = Datensatzleser::Fehler;
constexpr Lesart streng = Lesart::Streng;
constexpr Lesart nachsichtig = Lesart::Nachsichtig;

INSTANTIATE_TEST_SUITE_P(
    Faelle, Datensaetze,
    testing::Values(
        Satzfall{"Crlf", BYTES("a;b\r\nc;d\r\n"), ';', streng, {"1:a|b", "2:c|d"}},
        Satzfall{"LfOhneLetztesZeilenende", BYTES("a,b\nc,d"), ',', streng, {"1:a|b", "2:c|d"}},
        Satzfall{"CrAmEnde", BYTES("a;b\r"), ';', streng, {"1:a|b"}},
        Satzfall{
            "LeereFelderUndLeereZeile", BYTES(";;\n\nx\n"), ';', streng, {"1:||", "2:", "3:x"}},
        Satzfall{"TrennzeichenInAnfuehrung", BYTES("\"a;b\";c\n"), ';', streng, {"1:a;b|c"}},
        Satzfall{"VerdoppelteAnfuehrung",
                 BYTES("\"sagt \"\"ja\"\"\";\"\"\n"),
                 ';',
                 streng,
                 {"1:sagt \"ja\"|"}},
        Satzfall{"ZeilenumbruchInAnfuehrung",
                 BYTES("\"a\r\nb\";c\r\n\"x\ny\nz\"\r\nd;e"),
                 ';',
                 streng,
                 {"1:a\r\nb|c", "3:x\ny\nz", "6:d|e"}},
        Satzfall{"AnfuehrungMittenImFeld", BYTES("a\"b;c\"\n"), ';', streng, {"1:a\"b|c\""}},
        Satzfall{"TabulatorInAnfuehrung", BYTES("\"a\tb\"\tc\n"), '\t', streng, {"1:a\tb|c"}},
        Satzfall{"OffeneAnfuehrungAmEnde",
                 BYTES("a;b\nc;\"d;e\nf"),
                 ';',
                 streng,
                 {"1:a|b"},
                 F::OffeneAnfuehrung,
                 2},
        Satzfall{"OffeneAnfuehrungNachmehrzeiligemFeld",
                 BYTES("\"a\nb\";c\n\"d"),
                 ';',
                 nachsichtig,
                 {"1:a\nb|c"},
                 F::OffeneAnfuehrung,
                 3},
        Satzfall{"TextNachAnfuehrungStreng",
                 BYTES("x\n\"a\"b;c\n"),
                 ';',
                 streng,
                 {"1:x"},
                 F::TextNachAnfuehrung,
                 2},
        Satzfall{
            "TextNachAnfuehrungNachsichtig", BYTES("\"a\"b c;d\n"), ';', nachsichtig, {"1:ab c|d"}},
        Satzfall{"LeerzeichenVorAnfuehrungStreng", BYTES(" \"a;b\""), ';', streng, {"1: \"a|b\""}},
        Satzfall{"LeerzeichenVorAnfuehrungNachsichtig",
                 BYTES("x; \t\"a;b\" ;c"),
                 ';',
                 nachsichtig,
                 {"1:x|a;b |c"}},
        Satzfall{"EinzelnerWagenruecklaufStreng",
                 BYTES("a\rb;c\n"),
                 ';',
                 streng,
                 {},
                 F::EinzelnerWagenruecklauf,
                 1},
        Satzfall{"EinzelnerWagenruecklaufNachsichtig",
                 BYTES("a\rb;\"c\"\rd\n"),
                 ';',
                 nachsichtig,
                 {"1:ab|cd"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Datensaetze, TheRecordsRawTextIsItsLineWithoutTheLineEnd)
{
    const QByteArray b = BYTES("\"a\nb\";c\r\nd;e");
    Datensatzleser leser(ansicht(b), ';', streng);
    Datensatz satz;
    ASSERT_TRUE(leser.naechster(satz));
    // The raw text keeps the quotes and the line feed inside them; only the CRLF that ends the
    // record is gone.
    EXPECT_EQ(satz.roh, "\"a\nb\";c");
    EXPECT_TRUE(satz.begonnen);
    ASSERT_TRUE(leser.naechster(satz));
    EXPECT_EQ(satz.roh, "d;e");
    // The last record has no line end and is still delivered, and no empty record follows it.
    EXPECT_FALSE(leser.naechster(satz));
}

// ---- The delimiter rule ----

TEST(Trennzeichen, TheFirstCandidateThatFitsElseTheMostFrequentElseTheFallback)
{
    const auto zwei = [](const std::vector<std::string_view>& f) { return f.size() == 2; };
    // The size is checked too because a line without the delimiter comes back whole as one field:
    // "Name" alone would otherwise fit the first candidate.
    const auto ersterIstName = [](const std::vector<std::string_view>& f) {
        return f.size() > 1 && f[0] == "Name";
    };
    // The order of the candidates decides, not how often each occurs.
    EXPECT_EQ(TrennzeichenErkennen("a=b;c;d", "=\t;,", zwei), '=');
    // Split at the semicolon the first field is "Name,x", which does not fit, so the comma gets
    // its turn.
    EXPECT_EQ(TrennzeichenErkennen("Name,x;y", ";,", ersterIstName), ',');
    EXPECT_EQ(TrennzeichenErkennen("Name;x,y", ";,", ersterIstName), ';');
    // The semicolon does occur here, but without a fallback argument frequency does not count: if
    // no candidate fits, there is no result.
    EXPECT_EQ(TrennzeichenErkennen("Vorname;x", ";,", ersterIstName), std::nullopt);
    EXPECT_EQ(TrennzeichenErkennen("Name", ";,", ersterIstName), std::nullopt);
    // No candidate gives two fields, as the comma gives three. With a fallback given, the most
    // frequent candidate wins, here the comma with two occurrences; the fallback itself is left
    // for lines such as "abc" that contain none.
    EXPECT_EQ(TrennzeichenErkennen("a,b,c", "\t;,", zwei, ';'), ',');
    EXPECT_EQ(TrennzeichenErkennen("a\tb,c", "\t;,", zwei, ';'), '\t');
    EXPECT_EQ(TrennzeichenErkennen("abc", "\t;,", zwei, ';'), ';');
}

// ---- What the readers make of it, where they read differently before they shared it ----

QByteArray utf16Le(const QString& text, bool bom)
{
    QByteArray b = bom ? QByteArray("\xFF\xFE") : QByteArray();
    for (const QChar c : text) {
        b.append(static_cast<char>(c.unicode() & 0xff));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return b;
}

QByteArray utf16Be(const QString& text, bool bom)
{
    QByteArray b = bom ? QByteArray("\xFE\xFF") : QByteArray();
    for (const QChar c : text) {
        b.append(static_cast<char>(c.unicode() >> 8));
        b.append(static_cast<char>(c.unicode() & 0xff));
    }
    return b;
}

const char* const ergebnisdatei =
    "Proband:;Anna\r\nSequenz:;41324\r\n"
    "Dauer des Testintervalls:; 30\r\n"
    "Dauer des Pausenintervalls:; 20\r\n"
    "Anzahl der Wiederholungen:; 2\r\n\r\n"
    "Durchgang;Sequenzen insgesamt;korrekte Sequenzen;Einzelfehler\r\n"
    " 1; 25; 24; 4\r\n 2; 24; 21; 14\r\n\r\n"
    "Summen:;=Summe(B8:B9);=Summe(C8:C9);=Summe(D8:D9)\r\n";

const char* const tastenKopf = "Proband;Sequenz;Beginn;Durchgang;Taste;Tastencode;"
                               "Zeit seit Start [ms];Zeit im Durchgang [ms];Wiederholung;"
                               "Versuch;Position;korrekt\r\n";

TEST(Lesen, Utf16WithAndWithoutAMarkIsRefusedByEveryReader)
{
    const QString text = QString::fromLatin1(ergebnisdatei);
    for (const QByteArray& b :
         {utf16Le(text, true), utf16Le(text, false), utf16Be(text, true), utf16Be(text, false)}) {
        const auto e = ErgebnisdateiLesen(b, QStringLiteral("e.csv"));
        EXPECT_FALSE(e.ok);
        EXPECT_TRUE(e.meldung.contains(QStringLiteral("„e.csv“ ist in UTF-16 gespeichert")))
            << e.meldung.toStdString();
        const auto t = TastenzeitenLesen(b, QStringLiteral("t.csv"));
        EXPECT_TRUE(t.meldung.contains(QStringLiteral("„t.csv“ ist in UTF-16 gespeichert")))
            << t.meldung.toStdString();
    }
    const QString bogen = QStringLiteral("Name;Proband;Sitzung\r\nP\u00fc1 A;P\u00fc1;A\r\n");
    for (const QByteArray& b : {utf16Le(bogen, true), utf16Be(bogen, false)}) {
        const BogenGelesen g = StudienbogenLesen(b);
        EXPECT_FALSE(g.ok);
        // The whole list is compared, so the refusal has to be the only error, with no complaints
        // about single rows after it.
        EXPECT_EQ(g.fehler, QStringList{QStringLiteral(
                                "Der Studienbogen ist in UTF-16 gespeichert (so speichern manche "
                                "Editoren „Unicode“); bitte wieder als Windows-1252 oder UTF-8 "
                                "speichern.")});
        std::vector<Paar> paare;
        QString fehler;
        EXPECT_FALSE(PaarDateiLesen(b, paare, fehler));
        // PaarDateiLesen is not given a file name, so its message starts with "Sie" where the
        // other readers name the file.
        EXPECT_TRUE(fehler.startsWith(QStringLiteral("Sie ist in UTF-16 gespeichert")))
            << fehler.toStdString();
    }
}

TEST(Lesen, APairsFileTakesQuotesAndAnyDelimiterOnEachLine)
{
    std::vector<Paar> paare;
    QString fehler;
    // The heading and the line of blanks yield no pair, which leaves three. Each of them uses
    // another delimiter, semicolon, equals sign and tab, and the line ends are mixed as well.
    ASSERT_TRUE(PaarDateiLesen(BYTES("\xEF\xBB\xBF"
                                     "Training;Retest\r\n\"P01 Abend\";\"P01 Morgen\"\r\n  \r\n"
                                     "P02 Abend=P02 Morgen\nM\xC3\xBCller 1\tM\xC3\xBCller 2\n"),
                               paare, fehler))
        << fehler.toStdString();
    ASSERT_EQ(paare.size(), 3u);
    EXPECT_EQ(paare[0].training, QStringLiteral("P01 Abend"));
    EXPECT_EQ(paare[0].retest, QStringLiteral("P01 Morgen"));
    EXPECT_EQ(paare[1].retest, QStringLiteral("P02 Morgen"));
    EXPECT_EQ(paare[2].training, QStringLiteral("M\u00fcller 1"));
    EXPECT_FALSE(PaarDateiLesen(BYTES("a;b\r\n\"c;d\r\n"), paare, fehler));
    EXPECT_EQ(fehler, QStringLiteral("Zeile 2 nennt nicht genau zwei Namen: „\"c;d“"));
}

TEST(Lesen, AQuotedCountInAResultsRowIsRead)
{
    QByteArray b(ergebnisdatei);
    // replace() changes nothing if it does not find the text, so the pattern has to match the
    // constant above down to the blanks. Otherwise the count would be read unquoted and the check
    // would pass without a quote in the file.
    b.replace(" 2; 24; 21; 14", "2;\"24\"; 21; 14");
    const auto e = ErgebnisdateiLesen(b, QStringLiteral("e.csv"));
    ASSERT_TRUE(e.ok) << e.meldung.toStdString();
    EXPECT_EQ(e.daten.durchgaenge.at(1).SequenzenInsgesamt, 24);
    b.replace("\"24\"", "\"24");
    EXPECT_EQ(ErgebnisdateiLesen(b, QStringLiteral("e.csv")).meldung,
              QStringLiteral("„e.csv“ ist keine Datei von Korvelin: Zeile 9 ist keine Zeile des "
                             "Durchgangs 2."));
}

// A line number in a message is the line an editor shows, also behind a field of two lines.
TEST(Lesen, AKeystrokeMessageNamesTheLineNotTheRecord)
{
    QByteArray b(tastenKopf);
    b += "\"Anna\nB\";41324;2026-12-22 08:00:01;1;4;52;1996;1996;0;1;1;1\r\n";
    b += "\"Anna\nB\";41324;2026-12-22 08:00:01;1;1;49;2232;2232;0;1\r\n";
    const auto t = TastenzeitenLesen(b, QStringLiteral("t.csv"));
    EXPECT_EQ(t.meldung, QStringLiteral("„t.csv“ ist keine Datei von Korvelin: Zeile 4 hat 10 "
                                        "statt 12 Felder."));
    QByteArray offen(tastenKopf);
    offen += "\"Anna\nB\";41324;2026-12-22 08:00:01;1;4;52;1996;1996;0;1;1;1\r\n\"Anna";
    EXPECT_EQ(TastenzeitenLesen(offen, QStringLiteral("t.csv")).meldung,
              QStringLiteral("„t.csv“ ist keine Datei von Korvelin: Zeile 4: ein "
                             "Anführungszeichen ist nicht geschlossen."));
}

TEST(Lesen, AStudySheetWithAMarkIsUtf8EvenWithAStrayByte)
{
    const BogenGelesen g = StudienbogenLesen(BYTES("\xEF\xBB\xBFName;Proband;Sitzung\n"
                                                   "J\xFCrgen A;J;A\n"));
    ASSERT_TRUE(g.ok) << g.fehler.join('\n').toStdString();
    EXPECT_EQ(g.bogen.zeilen.at(0).name, QStringLiteral("J\ufffdrgen A"));
    EXPECT_EQ(g.hinweise, QStringList{QStringLiteral("Der Studienbogen wurde als UTF-8 gelesen.")});
}

} // namespace
} // namespace korvelin::auswertung
