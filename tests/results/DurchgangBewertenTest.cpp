/*
 * Checks how a record of pressed keys is scored against a target sequence. Two tables of worked
 * cases pin the three totals from DurchgangBewerten and the mark per key from KorrekteTasten. A
 * random test then compares both with naivBewerten, a slow formulation written only for
 * comparison. The rule behind the numbers is one search from left to right without overlaps: with
 * l keys, a sequence of n keys and k matches, the errors are l - n * k, while the total is l / n
 * rounded half to even.
 */
#include "results/Durchgangswertung.h"
#include "tests/support/QtAusgabe.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace korvelin {
namespace {

QString mal(const char* stueck, int anzahl)
{
    return QString::fromUtf8(stueck).repeated(anzahl);
}

struct Bewertungsfall {
    const char* name;
    QString sequenz;
    QString protokoll;
    int l;
    int insgesamt;
    int korrekt;
    int fehler;
};

// GoogleTest finds this through the namespace of Bewertungsfall. A failing row is then shown by
// its name instead of by the raw bytes of the struct.
void PrintTo(const Bewertungsfall& f, std::ostream* os)
{
    *os << f.name;
}

class Bewertung : public ::testing::TestWithParam<Bewertungsfall> {};

TEST_P(Bewertung, ErgibtDieDreiZahlen)
{
    const auto& f = GetParam();
    // Checks the row, not the code under test: l is typed by hand, so a miscounted record stops
    // here instead of looking like a wrong score.
    ASSERT_EQ(f.protokoll.size(), f.l) << "table row is inconsistent";
    const Durchgangswertung w = DurchgangBewerten(f.protokoll, f.sequenz);
    EXPECT_EQ(w.SequenzenInsgesamt, f.insgesamt);
    EXPECT_EQ(w.KorrekteSequenzen, f.korrekt);
    EXPECT_EQ(w.Einzelfehler, f.fehler);
}

const QString kStandard = QStringLiteral("41324");

// Worked rows: 19 keys against 5 give 3.8, so 4 in total; two matches use 10 keys and leave 9
// errors. FuehrendeEinsVerschiebt has its match at offset 1, which cutting the record into blocks
// of five would miss. Exact halves go to the even number: 10 / 4 = 2.5 gives 2, 14 / 4 = 3.5 gives
// 4.
INSTANTIATE_TEST_SUITE_P(
    Beispiele, Bewertung,
    ::testing::Values(
        Bewertungsfall{"SechsMalRichtig", kStandard, mal("41324", 6), 30, 6, 6, 0},
        Bewertungsfall{"ZweiRichtigDazwischenFalsch", kStandard,
                       QStringLiteral("41324"
                                      "41334"
                                      "41324"
                                      "4132"),
                       19, 4, 2, 9},
        Bewertungsfall{"FuehrendeEinsVerschiebt", kStandard,
                       QStringLiteral("1"
                                      "41324"
                                      "1324"),
                       10, 2, 1, 5},
        Bewertungsfall{"RestUnvollstaendig", kStandard, QStringLiteral("41324413"), 8, 2, 1, 3},
        Bewertungsfall{"KuerzerAlsSequenzRundetAuf", kStandard, QStringLiteral("413"), 3, 1, 0, 3},
        Bewertungsfall{"KuerzerAlsSequenzRundetAb", kStandard, QStringLiteral("41"), 2, 0, 0, 2},
        Bewertungsfall{"Leer", kStandard, QString(), 0, 0, 0, 0},
        Bewertungsfall{"UeberlappendNurVonLinks", QStringLiteral("1212"), QStringLiteral("121212"),
                       6, 2, 1, 2},
        Bewertungsfall{"ZweieinhalbZurGeraden", QStringLiteral("1234"),
                       QStringLiteral("1234123412"), 10, 2, 2, 2},
        Bewertungsfall{"DreieinhalbZurGeraden", QStringLiteral("1234"),
                       QStringLiteral("12341234123412"), 14, 4, 3, 2},
        Bewertungsfall{"GrossKleinEgal", QStringLiteral("ABC"), QStringLiteral("abcAbC"), 6, 2, 2,
                       0}),
    [](const auto& info) { return std::string(info.param.name); });

// Numeric keypad keys are recorded as the characters of their key codes 96 to 105.
INSTANTIATE_TEST_SUITE_P(
    Randfaelle, Bewertung,
    ::testing::Values(Bewertungsfall{"ZiffernblockZaehltNicht", kStandard, QStringLiteral("dacbd"),
                                     5, 1, 0, 5},
                      Bewertungsfall{"UmlauteOhneGrossKlein", QStringLiteral("ÄÖÜÉ"),
                                     QStringLiteral("äöüéÄÖÜÉ"), 8, 2, 2, 0},
                      Bewertungsfall{"EszettIstKeinDoppelS", QStringLiteral("SS"),
                                     QStringLiteral("ßss"), 3, 2, 1, 1},
                      Bewertungsfall{"EinZeichenSequenz", QStringLiteral("A"),
                                     QStringLiteral("aAbA"), 4, 4, 3, 1},
                      Bewertungsfall{"GleicheZeichenUeberlappen", QStringLiteral("11"),
                                     QStringLiteral("11111"), 5, 2, 2, 1},
                      Bewertungsfall{"SequenzLaengerAlsProtokoll", QString(255, u'1'),
                                     QString(254, u'1'), 254, 1, 0, 254},
                      Bewertungsfall{"NichtBuchstabenExakt", QStringLiteral("1;"),
                                     QStringLiteral("1,1;"), 4, 2, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Which keys belong to counted correct sequences ----

struct Tastenfall {
    const char* name;
    QString sequenz;
    QString protokoll;
    const char* muster; // '+' for a key of a correct sequence, '-' for a single error
};

void PrintTo(const Tastenfall& f, std::ostream* os)
{
    *os << f.name;
}

class Tasten : public ::testing::TestWithParam<Tastenfall> {};

TEST_P(Tasten, MarkiertGenauDieGezaehltenSequenzen)
{
    const auto& f = GetParam();
    const std::vector<bool> korrekt = KorrekteTasten(f.protokoll, f.sequenz);
    std::string muster;
    for (const bool k : korrekt)
        muster += k ? '+' : '-';
    // Comparing text also checks the length, one mark per key, and a failure shows the two
    // patterns under each other.
    EXPECT_EQ(muster, f.muster);
}

// In Dazwischen the space counts as a key like any other: the tail "41 32" is five keys long,
// holds no match and yields five '-'.
INSTANTIATE_TEST_SUITE_P(
    Bewertung, Tasten,
    ::testing::Values(
        Tastenfall{"Leer", kStandard, QString(), ""},
        Tastenfall{"FuehrendeEins", kStandard, QStringLiteral("1413241324"), "-+++++----"},
        Tastenfall{"Dazwischen", kStandard, QStringLiteral("41324413344132441 32"),
                   "+++++-----+++++-----"},
        Tastenfall{"Ueberlappend", QStringLiteral("1212"), QStringLiteral("121212"), "++++--"},
        Tastenfall{"GrossKlein", QStringLiteral("ABC"), QStringLiteral("xabcAbC"), "-++++++"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Invariants on random records against a plain second formulation ----

struct Naiv {
    int insgesamt;
    int korrekt;
    std::vector<bool> tasten;
};

bool gleichOhneGrossKlein(QChar a, QChar b)
{
    // Compares single characters, so ß does not equal S or SS: its upper case needs two characters
    // and QChar leaves it as it is.
    return a == b || a.toUpper() == b.toUpper() || a.toLower() == b.toLower();
}

// Walk the record key by key: a match here is taken, else step one key on.
Naiv naivBewerten(const QString& p, const QString& s)
{
    // The sequence must not be empty, since n is the divisor below; the random test draws lengths
    // from 1.
    const int l = static_cast<int>(p.size());
    const int n = static_cast<int>(s.size());
    Naiv ergebnis{0, 0, std::vector<bool>(static_cast<std::size_t>(l), false)};
    // Half to even in whole numbers: compare twice the remainder with the divisor.
    const int q = l / n;
    const int r = l % n;
    // An exact half adds q % 2 and so lands on the even neighbour: l = 14, n = 4 gives q = 3, r =
    // 2 and 3 + 1 = 4; l = 10 gives q = 2 and stays 2.
    ergebnis.insgesamt = 2 * r > n ? q + 1 : 2 * r < n ? q : q + (q % 2);
    int i = 0;
    while (i + n <= l) {
        bool passt = true;
        for (int j = 0; j < n && passt; ++j)
            passt = gleichOhneGrossKlein(p.at(i + j), s.at(j));
        if (passt) {
            ++ergebnis.korrekt;
            for (int j = 0; j < n; ++j)
                ergebnis.tasten[static_cast<std::size_t>(i + j)] = true;
            // Skips the whole match so that no key counts twice: "1212" in "121212" matches at 0,
            // i becomes 4, and 4 + 4 > 6 ends the loop with two errors left.
            i += n;
        } else {
            ++i;
        }
    }
    return ergebnis;
}

TEST(Bewertung, StimmtAufZufallsprotokollenMitDerSchlichtenFassungUeberein)
{
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distributions may give other numbers with another one.
    std::mt19937 zufall(20240611);
    // Few distinct keys, so that sequences occur often and overlap.
    const QString zeichen = QStringLiteral("12aAbBäÄ ");
    const auto zufallstext = [&](int laenge) {
        QString t;
        std::uniform_int_distribution<int> wahl(0, static_cast<int>(zeichen.size()) - 1);
        for (int i = 0; i < laenge; ++i)
            t += zeichen.at(wahl(zufall));
        return t;
    };
    std::uniform_int_distribution<int> sequenzlaenge(1, 4);
    std::uniform_int_distribution<int> protokolllaenge(0, 80);
    int mitTreffern = 0;
    for (int runde = 0; runde < 20000; ++runde) {
        // The sequence is passed in upper case while the record keeps its mixed case, so many
        // matches depend on ignoring case.
        const QString sequenz = zufallstext(sequenzlaenge(zufall)).toUpper();
        const QString protokoll = zufallstext(protokolllaenge(zufall));
        const Durchgangswertung w = DurchgangBewerten(protokoll, sequenz);
        const Naiv soll = naivBewerten(protokoll, sequenz);
        const auto l = static_cast<int>(protokoll.size());
        const auto n = static_cast<int>(sequenz.size());
        SCOPED_TRACE(("Sequenz " + sequenz + " Protokoll " + protokoll).toStdString());

        ASSERT_EQ(w.SequenzenInsgesamt, soll.insgesamt);
        ASSERT_EQ(w.KorrekteSequenzen, soll.korrekt);
        ASSERT_EQ(KorrekteTasten(protokoll, sequenz), soll.tasten);
        ASSERT_GE(w.KorrekteSequenzen, 0);
        ASSERT_LE(w.KorrekteSequenzen, w.SequenzenInsgesamt);
        ASSERT_GE(w.Einzelfehler, 0);
        // Each key is either in a counted match or a single error, so the parts must add up: 5 * 2
        // + 9 = 19 in the table above.
        ASSERT_EQ(n * w.KorrekteSequenzen + w.Einzelfehler, l);
        mitTreffern += w.KorrekteSequenzen > 0;
    }
    // The sample must exercise the search, not only empty results.
    EXPECT_GT(mitTreffern, 2000);
}

TEST(Bewertung, SequenzenInsgesamtHaengtNurVonDerLaengeAb)
{
    // Both records have 35 keys, so the total is 7 for each, although the second holds no match
    // and counts 35 errors.
    const QString richtig = mal("41324", 7);
    const QString falsch = mal("99999", 7);
    EXPECT_EQ(DurchgangBewerten(richtig, kStandard).SequenzenInsgesamt,
              DurchgangBewerten(falsch, kStandard).SequenzenInsgesamt);
    EXPECT_EQ(DurchgangBewerten(falsch, kStandard).Einzelfehler, 35);
}

} // namespace
} // namespace korvelin
