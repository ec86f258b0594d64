/*
 * Runs the result-file writer on made-up test runs and compares the bytes it produces with
 * expected CSV content. Most tests build a Laufdaten with test::lauf, pass it through the local
 * helper ergebnisdatei and then check either the whole byte string or single lines split off by
 * zeilen. Line positions are fixed: five settings, a blank line, the column headings, the trial
 * rows, another blank line and the sums. The last group swaps the memory target for a device that
 * stops accepting data, to pin down how a write error is reported.
 */
#include "results/Ergebnisdatei.h"
#include "dateien/Textdatei.h"
#include "tests/support/FehlerGeraet.h"
#include "tests/support/Testlauf.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace korvelin {
namespace {

using test::zeilen;

// Returns encoded bytes rather than text, so the comparisons also cover line endings and the
// character set.
QByteArray ergebnisdatei(const Laufdaten& daten)
{
    return test::geschrieben(ErgebnisdateiSchreiben, daten);
}

struct Trennfall {
    // Becomes part of the generated test name, so it must be unique within the suite and free of
    // spaces and punctuation.
    const char* name;
    QString trennzeichen;
    QByteArray datei;
};

class VollstaendigesBeispiel : public testing::TestWithParam<Trennfall> {};

TEST_P(VollstaendigesBeispiel, ByteFuerByte)
{
    const auto daten = test::lauf(QStringLiteral("Anna Beispiel"), test::beispielProtokolle(),
                                  GetParam().trennzeichen);
    EXPECT_EQ(ergebnisdatei(daten), GetParam().datei);
}

// Both files differ only in the delimiter. The formulas start at B8 because seven lines precede
// the first trial, and two trials therefore end in row 9.
INSTANTIATE_TEST_SUITE_P(Trennzeichen, VollstaendigesBeispiel,
                         testing::Values(Trennfall{"Semikolon", QStringLiteral(";"),
                                                   "Proband:;Anna Beispiel\r\n"
                                                   "Sequenz:;41324\r\n"
                                                   "Dauer des Testintervalls:; 30\r\n"
                                                   "Dauer des Pausenintervalls:; 20\r\n"
                                                   "Anzahl der Wiederholungen:; 2\r\n"
                                                   "\r\n"
                                                   "Durchgang;Sequenzen insgesamt;korrekte "
                                                   "Sequenzen;Einzelfehler\r\n"
                                                   " 1; 6; 6; 0\r\n"
                                                   " 2; 4; 2; 9\r\n"
                                                   "\r\n"
                                                   "Summen:;=Summe(B8:B9);=Summe(C8:C9);=Summe(D8:"
                                                   "D9)\r\n"},
                                         Trennfall{"Komma", QStringLiteral(","),
                                                   "Proband:,Anna Beispiel\r\n"
                                                   "Sequenz:,41324\r\n"
                                                   "Dauer des Testintervalls:, 30\r\n"
                                                   "Dauer des Pausenintervalls:, 20\r\n"
                                                   "Anzahl der Wiederholungen:, 2\r\n"
                                                   "\r\n"
                                                   "Durchgang,Sequenzen insgesamt,korrekte "
                                                   "Sequenzen,Einzelfehler\r\n"
                                                   " 1, 6, 6, 0\r\n"
                                                   " 2, 4, 2, 9\r\n"
                                                   "\r\n"
                                                   "Summen:,=Summe(B8:B9),=Summe(C8:C9),=Summe(D8:"
                                                   "D9)\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds literal expectations next to the computed ones in the loop, so a mistake in the loop's
// arithmetic can't confirm itself.
struct Umfang {
    int durchgaenge;
    QByteArray letzteZeile;
    QByteArray summen;
};

class Durchgangszahl : public testing::TestWithParam<Umfang> {};

TEST_P(Durchgangszahl, ZeilenUndSummenformeln)
{
    const int w = GetParam().durchgaenge;
    QStringList protokolle;
    // Row lengths cycle through 3, 8, 13 up to 33 keys, since i % 7 full sequences precede the
    // incomplete "413".
    for (int i = 0; i < w; ++i)
        protokolle.append(QStringLiteral("41324").repeated(i % 7) + QStringLiteral("413"));
    const auto z = zeilen(ergebnisdatei(test::lauf(QStringLiteral("P"), protokolle)));
    // Must abort on a mismatch, because the indexing below would run past the end of a shorter
    // list. Nine lines surround the w trials: seven above, two below.
    ASSERT_EQ(z.size(), w + 9);
    EXPECT_EQ(z[4], "Anzahl der Wiederholungen:; " + QByteArray::number(w));
    for (int i = 1; i <= w; ++i) {
        // The trial number i counts from 1 but the list was filled from 0. For i = 12, k is 11 % 7
        // = 4, giving 23 keys and the row " 12; 5; 4; 3".
        const int k = (i - 1) % 7;
        // 5k + 3 keys: k correct sequences, 3 single errors, (5k + 3) / 5 rounds to k + 1.
        EXPECT_EQ(z[6 + i], " " + QByteArray::number(i) + "; " + QByteArray::number(k + 1) + "; " +
                                QByteArray::number(k) + "; 3")
            << "Zeile " << 7 + i;
    }
    EXPECT_EQ(z[6 + w], GetParam().letzteZeile);
    EXPECT_TRUE(z[7 + w].isEmpty());
    EXPECT_EQ(z[8 + w], GetParam().summen);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Durchgangszahl,
    testing::Values(
        Umfang{1, " 1; 1; 0; 3", "Summen:;=Summe(B8:B8);=Summe(C8:C8);=Summe(D8:D8)"},
        Umfang{12, " 12; 5; 4; 3", "Summen:;=Summe(B8:B19);=Summe(C8:C19);=Summe(D8:D19)"},
        Umfang{255, " 255; 3; 2; 3", "Summen:;=Summe(B8:B262);=Summe(C8:C262);=Summe(D8:D262)"}),
    [](const auto& info) { return std::to_string(info.param.durchgaenge); });

// An empty trial keeps its row and number, so later trials don't move up. The third one has two
// keys: 2 / 5 rounds to 0 sequences, and both keys count as single errors.
TEST(Ergebnisdatei, LeererDurchgangGibtDreiNullen)
{
    const auto z = zeilen(ergebnisdatei(test::lauf(
        QStringLiteral("P"), {QStringLiteral("41324"), QString(), QStringLiteral("41")})));
    ASSERT_EQ(z.size(), 12);
    EXPECT_EQ(z[7], " 1; 1; 1; 0");
    EXPECT_EQ(z[8], " 2; 0; 0; 0");
    EXPECT_EQ(z[9], " 3; 0; 0; 2");
}

TEST(Ergebnisdatei, NameMitUmlautenInWindows1252UndNameUngeaendert)
{
    // The expected bytes are written as hex escapes, which swallow any hex digits that follow.
    // Here each is followed by a character that is not one.
    const auto z =
        zeilen(ergebnisdatei(test::lauf(QStringLiteral(" Jörg Müßig, ä;Ü "), {QString()})));
    // Neither trimmed nor quoted: the delimiter in the name spreads over two cells.
    EXPECT_EQ(z[0], QByteArray("Proband:; J\xF6rg M\xFC\xDFig, \xE4;\xDC "));
}

TEST(Ergebnisdatei, SequenzMitBuchstabenUndAnfangstext)
{
    // Keys match regardless of case: "abcAbC" against "ABC" gives 6 / 3 = 2 sequences, both
    // correct. The placeholder name is written out like any other.
    auto daten = test::lauf(QStringLiteral("bitte Namen eingeben"), {QStringLiteral("abcAbC")},
                            QStringLiteral(","), QStringLiteral("ABC"));
    const auto z = zeilen(ergebnisdatei(daten));
    EXPECT_EQ(z[0], "Proband:,bitte Namen eingeben");
    EXPECT_EQ(z[1], "Sequenz:,ABC");
    EXPECT_EQ(z[7], " 1, 2, 2, 0");
}

// The single space is a prefix, not padding to a width, so longer numbers simply grow. It is the
// same space seen after the delimiters in the files above.
TEST(Zahltext, EinLeerzeichenVorDenZiffern)
{
    EXPECT_EQ(Zahltext(0), QStringLiteral(" 0"));
    EXPECT_EQ(Zahltext(7), QStringLiteral(" 7"));
    EXPECT_EQ(Zahltext(255), QStringLiteral(" 255"));
    EXPECT_EQ(Zahltext(123456), QStringLiteral(" 123456"));
}

// The parameter is the number of bytes the device takes before failing. The complete example file
// has 279 bytes, so a limit must stay below that for the write to fail. 40 ends exactly after the
// second line and 200 after the column headings, so the next byte refused opens a new line; 260
// falls within the sums.
class ErgebnisdateiGeraetVoll : public testing::TestWithParam<int> {};

TEST_P(ErgebnisdateiGeraetVoll, MeldetDenFehlerUndHaeltAn)
{
    const auto daten = test::lauf(QStringLiteral("Anna Beispiel"), test::beispielProtokolle());
    test::FehlerGeraet geraet(GetParam());
    Textschreiber aus(geraet, QStringLiteral("/labor/Auswertungen/Anna Beispiel.csv"));
    EXPECT_FALSE(ErgebnisdateiSchreiben(aus, daten));
    EXPECT_FALSE(aus.ok());
    EXPECT_TRUE(aus.ergebnis().meldung.contains(QStringLiteral("Anna Beispiel.csv")));
    // Exactly the accepted bytes arrive: the part that still fits is kept, and nothing is added
    // after the failure.
    EXPECT_EQ(geraet.inhalt().size(), GetParam());
}

// Inside the settings, inside a trial row, inside the sums row.
INSTANTIATE_TEST_SUITE_P(Grenzen, ErgebnisdateiGeraetVoll, testing::Values(0, 40, 200, 260));

} // namespace
} // namespace korvelin
