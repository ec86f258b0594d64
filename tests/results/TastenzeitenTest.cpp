/*
 * Checks the file of single key presses that TastenzeitenSchreiben makes from a run, along with
 * the quoting and key names that appear in it. Most tests build a run with test::lauf, change
 * single stamps, codes or releases, write it and compare the lines. CsvFeld and Tastenname are
 * also tested directly with tables of cases. One test sets the marks in the file against the count
 * from DurchgangBewerten, so that both agree on what a correct sequence is.
 */
#include "dateien/Textdatei.h"
#include "results/Durchgangswertung.h"
#include "results/Ergebnisdatei.h"
#include "results/Tastennamen.h"
#include "tests/support/FehlerGeraet.h"
#include "tests/support/Testlauf.h"
#include <QDir>

#include <QBuffer>
#include <gtest/gtest.h>

namespace korvelin {
namespace {

using test::zeilen;

QByteArray tastenzeiten(const Laufdaten& daten)
{
    return test::geschrieben(TastenzeitenSchreiben, daten);
}

TEST(Tastenzeiten, KopfUndZeilenInDerReihenfolgeDerTasten)
{
    auto daten = test::lauf(QStringLiteral("Anna"), {QStringLiteral("413"), QStringLiteral("2")});
    daten.tasten[0][1].ereignis.wiederholung = true;
    // A key read late: the time still comes from its own stamp.
    daten.tasten[1][0].ereignis.zeit = daten.durchgangsBeginn[1] + std::chrono::microseconds(1600);
    // Hold times from the key's own stamps, rounded as the other times; a repeat has none even
    // when a release was noted for it, a key held at the interval's end has none.
    daten.tasten[0][0].losgelassen =
        daten.tasten[0][0].ereignis.zeit + std::chrono::microseconds(87400);
    daten.tasten[0][1].losgelassen =
        daten.tasten[0][1].ereignis.zeit + std::chrono::milliseconds(40);
    daten.tasten[1][0].losgelassen =
        daten.tasten[1][0].ereignis.zeit + std::chrono::microseconds(112600);
    const auto z = zeilen(tastenzeiten(daten));
    ASSERT_EQ(z.size(), 5);
    EXPECT_EQ(z[0], "Proband;Sequenz;Beginn;Durchgang;Taste;Tastencode;Zeit seit Start [ms];"
                    "Zeit im Durchgang [ms];Wiederholung;Versuch;Position;korrekt;Haltedauer [ms]");
    // Keys come 250 ms apart, and this one was held for 87.4 ms, written as 87. korrekt is 0
    // because neither trial contains 41324.
    EXPECT_EQ(z[1], "Anna;41324;2024-03-05 09:07:01;1;4;52;250;250;0;1;1;0;87");
    EXPECT_EQ(z[2], "Anna;41324;2024-03-05 09:07:01;1;1;49;500;500;1;1;2;0;");
    EXPECT_EQ(z[3], "Anna;41324;2024-03-05 09:07:01;1;3;51;750;750;0;1;3;0;");
    // The second trial begins 50 s into the run, so a key 1.6 ms later gives 50001.6 and 1.6,
    // rounded to 50002 and 2; truncating would give 50001 and 1. The hold of 112.6 ms becomes 113.
    // Versuch and Position start again at 1.
    EXPECT_EQ(z[4], "Anna;41324;2024-03-05 09:07:01;2;2;50;50002;2;0;1;1;0;113");
}

TEST(TastenzeitenDeathTest, KeineZeileVorDemBeginnIhresDurchgangs)
{
    auto daten = test::lauf(QStringLiteral("Anna"), {QStringLiteral("4"), QStringLiteral("1")});
    daten.tasten[1][0].ereignis.zeit = daten.durchgangsBeginn[1] - std::chrono::milliseconds(1);
    // Checked in debug builds (the sanitizer build of the test command); elsewhere written as is.
    EXPECT_DEBUG_DEATH(tastenzeiten(daten), "vor dem Beginn ihres Durchgangs");
}

TEST(Tastenzeiten, LaufOhneTastenHatNurDenKopf)
{
    // Trials without keys add no rows, so the header is all that remains.
    const auto z = zeilen(tastenzeiten(test::lauf(QStringLiteral("P"), {QString(), QString()})));
    ASSERT_EQ(z.size(), 1);
    EXPECT_TRUE(z[0].startsWith("Proband;"));
}

// One case for CsvFeld. name becomes part of the test's name, so it must be unique and consist of
// letters, digits or underscores.
struct Quotefall {
    const char* name;
    QString feld;
    QString trennzeichen;
    QString erwartet;
};

class CsvQuoting : public testing::TestWithParam<Quotefall> {};

TEST_P(CsvQuoting, NurWoNoetig)
{
    EXPECT_EQ(CsvFeld(GetParam().feld, GetParam().trennzeichen), GetParam().erwartet);
}

// Quoting depends on the separator in use: "Müller, Anna" stays bare with ";" and is quoted with
// ",". A quote inside is doubled and the field enclosed. A line feed or carriage return forces
// quotes although it is no separator. An empty field stays empty and does not become a pair of
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Faelle, CsvQuoting,
    testing::Values(Quotefall{"Schlicht", QStringLiteral("Anna Beispiel"), QStringLiteral(";"),
                              QStringLiteral("Anna Beispiel")},
                    Quotefall{"AnderesTrennzeichen", QStringLiteral("Müller, Anna"),
                              QStringLiteral(";"), QStringLiteral("Müller, Anna")},
                    Quotefall{"KommaBeiKomma", QStringLiteral("Müller, Anna"), QStringLiteral(","),
                              QStringLiteral("\"Müller, Anna\"")},
                    Quotefall{"SemikolonBeiSemikolon", QStringLiteral("a;b"), QStringLiteral(";"),
                              QStringLiteral("\"a;b\"")},
                    Quotefall{"Anfuehrungszeichen", QStringLiteral("Anna \"A\""),
                              QStringLiteral(";"), QStringLiteral("\"Anna \"\"A\"\"\"")},
                    Quotefall{"Zeilenumbruch", QStringLiteral("a\nb"), QStringLiteral(";"),
                              QStringLiteral("\"a\nb\"")},
                    Quotefall{"Wagenruecklauf", QStringLiteral("a\rb"), QStringLiteral(","),
                              QStringLiteral("\"a\rb\"")},
                    Quotefall{"Leer", QString(), QStringLiteral(","), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tastenzeiten, NamenMitTrennzeichenWerdenGequotet)
{
    auto daten =
        test::lauf(QStringLiteral("Müller, Anna"), {QStringLiteral("4")}, QStringLiteral(","));
    daten.tasten[0][0].ereignis.code = 110; // "Num ,"
    const auto z = zeilen(tastenzeiten(daten));
    ASSERT_EQ(z.size(), 2);
    // \xFC is ü as a single byte, so the text is not UTF-8 here. The key name "Num ," contains the
    // separator and needs quotes too. The last comma is followed by the empty hold time.
    EXPECT_EQ(z[1],
              QByteArray("\"M\xFCller, Anna\",41324,2024-03-05 09:07:01,1,\"Num ,\",110,250,250,0,"
                         "1,1,0,"));
}

TEST(Tastenzeiten, KorrektMarkiertDieGezaehltenSequenzen)
{
    // Each record with the keys of its counted sequences marked by hand: the leftmost
    // occurrence first, none overlapping another.
    struct Durchgang {
        QString protokoll;
        // One character per key, so as long as protokoll; 1 marks a key that belongs to a counted
        // sequence.
        QByteArray korrekt;
        int sequenzen;
    };
    // In the second trial, keys 1 to 5 and 11 to 15 spell 41324. Keys 6 to 10 spell 41334, so all
    // five get 0, and the 4132 at the end is incomplete.
    const std::vector<Durchgang> durchgaenge = {
        {QStringLiteral("41324").repeated(6), QByteArray(30, '1'), 6},
        {QStringLiteral("4132441334413244132"), "1111100000111110000", 2},
        {QStringLiteral("1413241324"), "0111110000", 1},
        {QStringLiteral("41324413"), "11111000", 1},
        {QStringLiteral("413"), "000", 0},
        {QString(), "", 0},
        {QStringLiteral("4413244132441324"), "0111111111111111", 3},
        // Overlapping occurrences count once: 41324 then 1324... starts inside the first.
        {QStringLiteral("413241324"), "111110000", 1},
    };
    QStringList protokolle;
    for (const Durchgang& d : durchgaenge)
        protokolle.append(d.protokoll);
    const auto z = zeilen(tastenzeiten(test::lauf(QStringLiteral("P"), protokolle)));
    std::vector<QByteArray> markiert(durchgaenge.size());
    for (qsizetype i = 1; i < z.size(); ++i) {
        // Splitting at ";" works because neither the name P nor the digit keys need quotes.
        const QList<QByteArray> felder = z[i].split(';');
        ASSERT_EQ(felder.size(), 13);
        // Durchgang counts from 1. A value of 0 would wrap to a huge index, which the ASSERT_LT
        // catches before markiert is touched.
        const auto d = static_cast<std::size_t>(felder[3].toInt() - 1);
        ASSERT_LT(d, durchgaenge.size());
        // Rows come in key order, so the korrekt column adds up to one string per trial. A trial
        // without keys has no rows and keeps its empty string.
        markiert[d] += felder[11];
    }
    for (std::size_t d = 0; d < durchgaenge.size(); ++d) {
        EXPECT_EQ(markiert[d], durchgaenge[d].korrekt) << "Durchgang " << d + 1;
        // The results file counts the same sequences.
        EXPECT_EQ(
            DurchgangBewerten(durchgaenge[d].protokoll, QStringLiteral("41324")).KorrekteSequenzen,
            durchgaenge[d].sequenzen)
            << "Durchgang " << d + 1;
    }
    // The leading 1 of trial 3 is a single error, the next five keys are correct.
    const auto d3 = QList<QByteArray>(z.begin() + 1 + 30 + 19, z.begin() + 1 + 30 + 19 + 10);
    // d3 skips the header, the 30 rows of trial 1 and the 19 of trial 2. No release was set, so
    // each row ends in an empty hold time and the digit before the last ";" is korrekt.
    EXPECT_TRUE(d3[0].endsWith(";0;"));
    EXPECT_TRUE(d3[1].endsWith(";1;"));
    EXPECT_TRUE(d3[5].endsWith(";1;"));
    EXPECT_TRUE(d3[6].endsWith(";0;"));
    EXPECT_TRUE(d3[9].endsWith(";0;"));
}

TEST(Tastenzeiten, GeraetVollMeldetFehler)
{
    const auto daten = test::lauf(QStringLiteral("P"), test::beispielProtokolle());
    // The device takes 500 bytes and then fails, so the example run has to produce more than that.
    test::FehlerGeraet geraet(500);
    Textschreiber aus(geraet, QStringLiteral("Tastenzeiten/P.csv"));
    EXPECT_FALSE(TastenzeitenSchreiben(aus, daten));
    EXPECT_TRUE(aus.ergebnis().meldung.contains(
        QDir::toNativeSeparators(QStringLiteral("Tastenzeiten/P.csv"))));
    EXPECT_EQ(geraet.inhalt().size(), 500);
}

struct Namensfall {
    int code;
    QString name;
};

class Tastennamen : public testing::TestWithParam<Namensfall> {};

TEST_P(Tastennamen, LesbarerName)
{
    EXPECT_EQ(Tastenname(GetParam().code), GetParam().name);
}

// The codes include both ends of the digit, letter, number pad and function key ranges, such as 48
// and 57 or 112 and 123, where an error by one would show. 1, 300 and -5 have no name of their own
// and fall back to "Taste" and the number.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, Tastennamen,
    testing::Values(
        Namensfall{48, QStringLiteral("0")}, Namensfall{52, QStringLiteral("4")},
        Namensfall{57, QStringLiteral("9")}, Namensfall{65, QStringLiteral("A")},
        Namensfall{90, QStringLiteral("Z")}, Namensfall{8, QStringLiteral("Rücktaste")},
        Namensfall{9, QStringLiteral("Tab")}, Namensfall{13, QStringLiteral("Eingabe")},
        Namensfall{16, QStringLiteral("Umschalt")}, Namensfall{17, QStringLiteral("Strg")},
        Namensfall{18, QStringLiteral("Alt")}, Namensfall{27, QStringLiteral("Esc")},
        Namensfall{32, QStringLiteral("Leertaste")}, Namensfall{37, QStringLiteral("Pfeil links")},
        Namensfall{38, QStringLiteral("Pfeil oben")},
        Namensfall{39, QStringLiteral("Pfeil rechts")},
        Namensfall{40, QStringLiteral("Pfeil unten")}, Namensfall{46, QStringLiteral("Entf")},
        Namensfall{96, QStringLiteral("Num 0")}, Namensfall{100, QStringLiteral("Num 4")},
        Namensfall{105, QStringLiteral("Num 9")}, Namensfall{106, QStringLiteral("Num *")},
        Namensfall{107, QStringLiteral("Num +")}, Namensfall{109, QStringLiteral("Num -")},
        Namensfall{110, QStringLiteral("Num ,")}, Namensfall{111, QStringLiteral("Num /")},
        Namensfall{112, QStringLiteral("F1")}, Namensfall{123, QStringLiteral("F12")},
        Namensfall{186, QStringLiteral("Ü")}, Namensfall{187, QStringLiteral("+")},
        Namensfall{219, QStringLiteral("ß")}, Namensfall{226, QStringLiteral("<")},
        Namensfall{1, QStringLiteral("Taste 1")}, Namensfall{300, QStringLiteral("Taste 300")},
        Namensfall{-5, QStringLiteral("Taste -5")}));

} // namespace
} // namespace korvelin
