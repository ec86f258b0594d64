// How a table of the analysis becomes bytes: decimal mark, encoding, quoting, by column type.
#include "auswertung/Tabellen.h"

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
    Tabelle t;
    t.dateiname = QStringLiteral("T.csv");
    t.kopf = {QStringLiteral("Name"),   QStringLiteral("Zahl [ms]"), QStringLiteral("Anzahl"),
              QStringLiteral("Beginn"), QStringLiteral("ja"),        QStringLiteral("Größe")};
    t.typen = {Spaltentyp::Text,      Spaltentyp::Zahl,   Spaltentyp::Ganzzahl,
               Spaltentyp::Zeitpunkt, Spaltentyp::JaNein, Spaltentyp::Zahl};
    t.bedeutungen = QStringList(6, QStringLiteral("."));
    t.zeilen = {{QStringLiteral("1.5"), QStringLiteral("-0.250"), QStringLiteral("3"),
                 QStringLiteral("2026-12-21 20:15:01"), QStringLiteral("1"), QString()},
                {QStringLiteral("Jörg, M."), QStringLiteral("1234.5"), QStringLiteral("-2"),
                 QString(), QStringLiteral("0"), QStringLiteral("0.000")}};
    return t;
}

struct Fall {
    const char* name;
    Tabellenformat format;
    QByteArray erwartet;
};

class Schreiben : public testing::TestWithParam<Fall> {};

TEST_P(Schreiben, NumberCellsTakeTheDecimalMarkOfTheDelimiter)
{
    EXPECT_EQ(TabelleAlsText(jedeArt(), GetParam().format), GetParam().erwartet);
}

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

} // namespace
} // namespace korvelin::test
