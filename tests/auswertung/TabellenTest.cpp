// How a table of the analysis becomes bytes: decimal mark, encoding, quoting, by column type.
#include "auswertung/Tabellen.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

using auswertung::Spaltentyp;
using auswertung::Tabelle;
using auswertung::TabelleAlsText;
using auswertung::Tabellenformat;
using auswertung::Tabellenkodierung;

// One column of every type; a text and a time that look like numbers keep their points.
Tabelle jedeArt()
{
    // kopf, typen, bedeutungen and the cells of each row belong together by position, so a seventh
    // column needs an entry in all of them.
    Tabelle t;
    t.dateiname = QStringLiteral("T.csv");
    t.kopf = {QStringLiteral("Name"),   QStringLiteral("Zahl [ms]"), QStringLiteral("Anzahl"),
              QStringLiteral("Beginn"), QStringLiteral("ja"),        QStringLiteral("Größe")};
    t.typen = {Spaltentyp::Text,      Spaltentyp::Zahl,   Spaltentyp::Ganzzahl,
               Spaltentyp::Zeitpunkt, Spaltentyp::JaNein, Spaltentyp::Zahl};
    t.bedeutungen = QStringList(6, QStringLiteral("."));
    // "1.5" stands in a text column and must come out unchanged, while -0.250 beside it becomes
    // -0,250 under a semicolon. The two empty cells check that a missing number or time stays
    // empty.
    t.zeilen = {{QStringLiteral("1.5"), QStringLiteral("-0.250"), QStringLiteral("3"),
                 QStringLiteral("2026-12-21 20:15:01"), QStringLiteral("1"), QString()},
                {QStringLiteral("Jörg, M."), QStringLiteral("1234.5"), QStringLiteral("-2"),
                 QString(), QStringLiteral("0"), QStringLiteral("0.000")}};
    return t;
}

struct Fall {
    const char* name;
    Tabellenformat format;
    // The complete output, byte order mark and line ends included, so a change in a single byte
    // fails the case.
    QByteArray erwartet;
};

class Schreiben : public testing::TestWithParam<Fall> {};

TEST_P(Schreiben, NumberCellsTakeTheDecimalMarkOfTheDelimiter)
{
    EXPECT_EQ(TabelleAlsText(jedeArt(), GetParam().format), GetParam().erwartet);
}

// The empty format of Vorgabe stands for the defaults: semicolon, decimal comma and UTF-8 with a
// byte order mark. "Jörg, M." is quoted only where the comma separates the columns, and
// Windows-1252 has no mark. The literal is split before the e of "Größe" because e is a hex digit
// and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Tabellen, Schreiben,
    testing::Values(Fall{"Vorgabe",
                         {},
                         "\xEF\xBB\xBFName;Zahl [ms];Anzahl;Beginn;ja;Gr\xC3\xB6\xC3\x9F"
                         "e\r\n"
                         "1.5;-0,250;3;2026-12-21 20:15:01;1;\r\n"
                         "J\xC3\xB6rg, M.;1234,5;-2;;0;0,000\r\n"},
                    Fall{"Komma",
                         {QStringLiteral(","), Tabellenkodierung::Utf8MitBom},
                         "\xEF\xBB\xBFName,Zahl [ms],Anzahl,Beginn,ja,Gr\xC3\xB6\xC3\x9F"
                         "e\r\n"
                         "1.5,-0.250,3,2026-12-21 20:15:01,1,\r\n"
                         "\"J\xC3\xB6rg, M.\",1234.5,-2,,0,0.000\r\n"},
                    Fall{"Windows1252",
                         {QStringLiteral(";"), Tabellenkodierung::Windows1252},
                         "Name;Zahl [ms];Anzahl;Beginn;ja;Gr\xF6\xDF"
                         "e\r\n"
                         "1.5;-0,250;3;2026-12-21 20:15:01;1;\r\n"
                         "J\xF6rg, M.;1234,5;-2;;0;0,000\r\n"}),
    [](const testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

TEST(Tabellen, WithMachineHeadersOnlyTheHeaderChanges)
{
    Tabellenformat format;
    // Everything else keeps its default, so the decimal comma in the first row shows that the
    // cells are written as before.
    format.maschinenkoepfe = true;
    const QByteArray text = TabelleAlsText(jedeArt(), format);
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBFname;zahl_ms;anzahl;beginn;ja;groesse\r\n1.5;-0,250;"))
        << text.toStdString();
}

struct Kopf {
    const char* deutsch;
    const char* maschine;
};

class Maschinenkopf : public testing::TestWithParam<Kopf> {};

TEST_P(Maschinenkopf, FromTheGermanHeader)
{
    // Both sides are decoded as UTF-8, which some cases rely on by spelling a letter out in bytes.
    const QString k = auswertung::Maschinenkopf(QString::fromUtf8(GetParam().deutsch));
    EXPECT_EQ(k, QString::fromUtf8(GetParam().maschine));
    // What every program takes as a name: ASCII, a letter first, no space or sign.
    static const QRegularExpression bezeichner(QStringLiteral("^[a-z][a-z0-9_]*$"));
    EXPECT_TRUE(bezeichner.match(k).hasMatch()) << k.toStdString();
}

// A run of blanks and signs becomes one underscore and disappears at either end, as in "
// Schlafdauer  [h] ". An umlaut becomes two letters, other accents are dropped, and % is spelled
// out. A leading digit gets an x in front, so "2. Nacht" gives "x2_nacht", and a header of which
// nothing is left becomes "spalte".
INSTANTIATE_TEST_SUITE_P(
    Tabellen, Maschinenkopf,
    testing::Values(Kopf{"Name", "name"}, Kopf{"N", "n"},
                    Kopf{"Sequenzdauer Mittelwert [ms]", "sequenzdauer_mittelwert_ms"},
                    Kopf{"Offline-Gewinn 1-2 letzte N [%]", "offline_gewinn_1_2_letzte_n_prozent"},
                    Kopf{"95 %-KI unten", "x95_prozent_ki_unten"},
                    Kopf{"Zuwachs letzte N - erste N", "zuwachs_letzte_n_erste_n"},
                    Kopf{"Steigung [korrekte Sequenzen je Durchgang]",
                         "steigung_korrekte_sequenzen_je_durchgang"},
                    Kopf{"Übergang", "uebergang"},
                    Kopf{"Sitzung 1 Durchgänge", "sitzung_1_durchgaenge"}, Kopf{"Größe", "groesse"},
                    Kopf{"ÄRGER", "aerger"}, Kopf{"Tastenzeiten-Datei", "tastenzeiten_datei"},
                    Kopf{"  Schlafdauer  [h] ", "schlafdauer_h"},
                    Kopf{"José García", "jose_garcia"},
                    // e and a combining acute accent: one letter, as the precomposed é
                    Kopf{"Jose\xCC\x81", "jose"}, Kopf{"Σ-Wert", "s_wert"},
                    Kopf{"Müdigkeit (KSS, 1–9)", "muedigkeit_kss_1_9"}, Kopf{"%", "prozent"},
                    Kopf{"", "spalte"}, Kopf{"→ ?", "spalte"}, Kopf{"2. Nacht", "x2_nacht"}));

TEST(Tabellen, MachineHeadersAreDistinctWithinATable)
{
    // A header met again gets the first suffix that no header of the table has, so a header
    // that is "a_2" by itself keeps it.
    EXPECT_EQ(
        auswertung::Maschinenkoepfe({"Alter", "alter", "Alter [J]", "ALTER", "a", "a", "a 2"}),
        (QStringList{"alter", "alter_2", "alter_j", "alter_3", "a", "a_3", "a_2"}));
    EXPECT_EQ(auswertung::Maschinenkoepfe({"?", "!", "Spalte"}),
              (QStringList{"spalte", "spalte_2", "spalte_3"}));
}

// The dictionary names every column's machine header, its own included, as the tables write it.
TEST(Tabellen, TheDictionaryHoldsTheMachineHeaders)
{
    const Tabelle t = jedeArt();
    const Tabelle woerterbuch = auswertung::SpaltenTabelle({t});
    // Stops here if the column has moved: value(5) gives an empty string beyond the end of a row,
    // and the lists below would compare the wrong cells.
    ASSERT_EQ(woerterbuch.kopf.value(5), QStringLiteral("Maschinenkopf"));
    QStringList fuerT, fuerSelbst;
    // The first cell tells which table a row describes. Only t was handed in, so the rows that do
    // not carry its file name are taken to be the dictionary's description of itself.
    for (const QStringList& z : woerterbuch.zeilen)
        (z.value(0) == t.dateiname ? fuerT : fuerSelbst).append(z.value(5));
    // Compares the order too: the dictionary must list the columns as the table has them, or
    // suffixes such as "_2" could end up at the wrong one.
    EXPECT_EQ(fuerT, auswertung::Maschinenkoepfe(t.kopf));
    EXPECT_EQ(fuerSelbst,
              (QStringList{"tabelle", "spalte", "typ", "einheit", "bedeutung", "maschinenkopf"}));
}

} // namespace
} // namespace korvelin::test
