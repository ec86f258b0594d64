#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

// A run that is in its first test interval, 2 s after ENTER.
class Tastenerfassung : public ::testing::Test {
protected:
    void SetUp() override
    {
        u.zeigenUndStarten(ms(0));
        u.laufenBis(ms(2000));
        ASSERT_TRUE(u.zustand().Testphase);
    }
    QString punkte() const { return u.anzeige.punkteText(); }
    LaufUmgebung u;
};

struct Schritt {
    // How many keys of elfTasten are typed, not a key code.
    int taste;
    const char* punkte;
    int eingabe;
    // True while the next key adds a dot, false while it blanks one from the left.
    bool aufbau;
};

class BeispielElfTasten : public Tastenerfassung, public ::testing::WithParamInterface<Schritt> {};

// Eleven keys of mixed right and wrong digits for the sequence "41324".
constexpr char elfTasten[] = "41324413244";

// Each case starts a fresh run and types the first n keys. With five keys to an attempt, keys 1 to
// 5 build the row up, and the fifth empties Eingabe and turns the direction. Keys 6 to 10 blank
// the dots one by one, and key 11 starts a new row. Wrong digits count like right ones.
TEST_P(BeispielElfTasten, DotRowAfterEachKey)
{
    const Schritt s = GetParam();
    u.tasten(QString::fromLatin1(elfTasten, s.taste));
    EXPECT_EQ(punkte(), QString::fromLatin1(s.punkte));
    EXPECT_EQ(u.zustand().Eingabe.size(), s.eingabe);
    EXPECT_EQ(u.zustand().PunkteAufbau, s.aufbau);
    EXPECT_EQ(u.zustand().protokoll(1), QString::fromLatin1(elfTasten, s.taste));
}

INSTANTIATE_TEST_SUITE_P(
    Tabelle, BeispielElfTasten,
    ::testing::Values(Schritt{1, ".", 1, true}, Schritt{2, "..", 2, true},
                      Schritt{3, "...", 3, true}, Schritt{4, "....", 4, true},
                      Schritt{5, ".....", 0, false}, Schritt{6, " ....", 1, false},
                      Schritt{7, "  ...", 2, false}, Schritt{8, "   ..", 3, false},
                      Schritt{9, "    .", 4, false}, Schritt{10, "     ", 0, true},
                      Schritt{11, ".", 1, true}));

TEST_F(Tastenerfassung, FirstKeyOfAGrowingAttemptReplacesTheBlanks)
{
    u.tasten(QStringLiteral("41324413244"));
    // One row a key: the blanks give way to the single dot at once.
    const auto& reihen = u.anzeige.punktreihen();
    ASSERT_EQ(reihen.size(), 11u);
    EXPECT_EQ(reihen[9], QStringLiteral("     "));
    EXPECT_EQ(reihen[10], QStringLiteral("."));
    EXPECT_EQ(u.zustand().Punkte, (Punktreihe{0, 1}));
}

TEST_F(Tastenerfassung, RecordsAttemptAndPlaceOfEveryKey)
{
    u.tasten(QStringLiteral("4132441"));
    u.taste('3', true);
    const auto& tasten = u.zustand().Tastenzeiten[0];
    ASSERT_EQ(tasten.size(), 8u);
    // Seven presses and one repeat: the first five fill attempt 1, the other three take places 1
    // to 3 of attempt 2.
    const int versuch[] = {1, 1, 1, 1, 1, 2, 2, 2};
    const int position[] = {1, 2, 3, 4, 5, 1, 2, 3};
    for (std::size_t i = 0; i < tasten.size(); ++i) {
        EXPECT_EQ(tasten[i].versuch, versuch[i]) << "Taste " << i + 1;
        EXPECT_EQ(tasten[i].position, position[i]) << "Taste " << i + 1;
    }
    EXPECT_EQ(tasten[0].ereignis.code, '4');
    // SetUp stopped the clock at 2000 ms, and typing did not move it.
    EXPECT_EQ(tasten[0].ereignis.zeit, ms(2000));
    EXPECT_TRUE(tasten[7].ereignis.wiederholung);
    EXPECT_EQ(u.zustand().protokoll(1), QStringLiteral("41324413"));
}

TEST_F(Tastenerfassung, HeldKeyRepeatsAreRecordedLikePresses)
{
    for (int i = 0; i < 7; ++i)
        u.taste('A', i > 0);
    EXPECT_EQ(u.zustand().protokoll(1), QStringLiteral("AAAAAAA"));
    // Five of the seven end the first attempt; the remaining two blank two of its dots.
    EXPECT_EQ(punkte(), QStringLiteral("  ..."));
}

struct Tastencode {
    std::int16_t code;
    char16_t zeichen;
};

class Tastentext : public Tastenerfassung, public ::testing::WithParamInterface<Tastencode> {};

TEST_P(Tastentext, KeyIsRecordedAsTheCharacterOfItsCode)
{
    u.taste(GetParam().code);
    EXPECT_EQ(u.zustand().protokoll(1), QString(QChar(GetParam().zeichen)));
    EXPECT_EQ(punkte(), QStringLiteral("."));
}

// Codes map to characters as in Windows-1252, which differs from Latin-1 at 128, the euro sign;
// 129 has no character there and stays U+0081. Code 107 cannot be listed, since that key leaves
// the run.
INSTANTIATE_TEST_SUITE_P(Codes, Tastentext,
                         ::testing::Values(Tastencode{65, u'A'}, Tastencode{90, u'Z'},
                                           Tastencode{48, u'0'}, Tastencode{57, u'9'},
                                           Tastencode{96, u'`'}, Tastencode{97, u'a'},
                                           Tastencode{100, u'd'}, Tastencode{105, u'i'},
                                           Tastencode{32, u' '}, Tastencode{16, u'\x10'},
                                           Tastencode{8, u'\x08'}, Tastencode{187, u'\u00BB'},
                                           Tastencode{128, u'\u20AC'}, Tastencode{129, u'\x81'},
                                           Tastencode{196, u'\u00C4'}, Tastencode{255, u'\u00FF'}));

TEST_F(Tastenerfassung, KeypadDigitsOfTheSequenceAreRecordedAsLetters)
{
    // These are the keypad's codes for 4, 1, 3, 2, 4. They are recorded as letters, yet the five
    // keys still complete an attempt, so the direction turns.
    for (const std::int16_t code : {100, 97, 99, 98, 100})
        u.taste(code);
    EXPECT_EQ(u.zustand().protokoll(1), QStringLiteral("dacbd"));
    EXPECT_FALSE(u.zustand().PunkteAufbau);
}

TEST_F(Tastenerfassung, CodesOutsideAByteAreNotRecorded)
{
    // Both lie just outside 0 to 255. Cut down to a byte they would become 0 and 255 and be
    // recorded as keys.
    u.taste(256);
    u.taste(-1);
    EXPECT_TRUE(u.zustand().protokoll(1).isEmpty());
    EXPECT_TRUE(punkte().isEmpty());
    EXPECT_TRUE(u.zustand().Eingabe.isEmpty());
}

TEST_F(Tastenerfassung, KeysGoToTheCurrentTrial)
{
    u.tasten(QStringLiteral("12"));
    u.laufenBis(ms(50000)); // trial 2 began at 48.7 s, typing is possible from 49.6 s
    u.tasten(QStringLiteral("345"));
    EXPECT_EQ(u.zustand().Durchgang, 2);
    EXPECT_EQ(u.zustand().protokoll(1), QStringLiteral("12"));
    EXPECT_EQ(u.zustand().protokoll(2), QStringLiteral("345"));
    EXPECT_EQ(u.zustand().Tastenzeiten[1].size(), 3u);
    // The two keys left unfinished in trial 1 do not carry over: attempt and place start at 1
    // again.
    EXPECT_EQ(u.zustand().Tastenzeiten[1][0].versuch, 1);
    EXPECT_EQ(u.zustand().Tastenzeiten[1][0].position, 1);
}

TEST(EinZeichen, EveryKeyEndsAnAttemptAndTheRowAlternates)
{
    LaufUmgebung u;
    u.einstellungen.Sequenz = QStringLiteral("X");
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(1500));
    const char* erwartet[] = {".", " ", ".", " ", "."};
    for (int i = 0; i < 5; ++i) {
        u.taste('X');
        EXPECT_EQ(u.anzeige.punkteText(), QString::fromLatin1(erwartet[i])) << "Taste " << i + 1;
        EXPECT_TRUE(u.zustand().Eingabe.isEmpty());
        EXPECT_EQ(u.zustand().PunkteAufbau, i % 2 == 1);
        EXPECT_EQ(u.zustand().Tastenzeiten[0].back().versuch, i + 1);
    }
}

// Keys left in Eingabe by a run that was left mid-attempt count for the next run.
struct Rest {
    int uebrig;          // keys typed before leaving
    const char* sequenz; // sequence of the next run
    int tasten;          // keys typed in the next run
    const char* punkte;  // dot row afterwards
    int eingabe;         // characters in Eingabe afterwards
    bool aufbau;         // PunkteAufbau afterwards
};

class UebrigeTasten : public ::testing::TestWithParam<Rest> {};

TEST_P(UebrigeTasten, CountForTheFirstAttemptOfTheNextRun)
{
    const Rest r = GetParam();
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(2000));
    for (int i = 0; i < r.uebrig; ++i)
        u.taste('7');
    u.taste(107);
    ASSERT_EQ(u.zustand().Eingabe.size(), r.uebrig);

    u.einstellungen.Sequenz = QString::fromLatin1(r.sequenz);
    u.zeigenUndStarten(u.uhr.jetzt() + ms(1000));
    u.laufenBis(u.uhr.jetzt() + ms(3000));
    ASSERT_TRUE(u.zustand().Testphase);
    for (int i = 0; i < r.tasten; ++i)
        u.taste('1');
    EXPECT_EQ(u.anzeige.punkteText(), QString::fromLatin1(r.punkte));
    EXPECT_EQ(u.zustand().Eingabe.size(), r.eingabe);
    EXPECT_EQ(u.zustand().PunkteAufbau, r.aufbau);
    EXPECT_EQ(u.zustand().protokoll(1), QString(r.tasten, QLatin1Char('1')));
}

INSTANTIATE_TEST_SUITE_P(
    Tabelle, UebrigeTasten,
    ::testing::Values(Rest{2, "41324", 3, "...", 0, false}, // ends after 3 keys
                      Rest{2, "41324", 4, " ..", 1, false}, Rest{4, "41324", 1, ".", 0, false},
                      Rest{3, "123", 4, "....", 7, true}, // never ends before the pause
                      Rest{4, "123", 2, "..", 6, true}));

TEST(UebrigeTastenPause, FirstPauseEmptiesThemAndTheNextTrialIsNormal)
{
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(2000));
    u.tasten(QStringLiteral("1234"));
    u.taste(107);
    u.einstellungen.Sequenz = QStringLiteral("12");
    u.zeigenUndStarten(u.uhr.jetzt() + ms(1000));
    u.laufenBis(ms(40000));
    EXPECT_FALSE(u.zustand().Testphase);
    EXPECT_TRUE(u.zustand().Eingabe.isEmpty());
    u.laufenBis(ms(55000));
    ASSERT_TRUE(u.zustand().Testphase);
    u.tasten(QStringLiteral("12"));
    EXPECT_EQ(u.anzeige.punkteText(), QStringLiteral(".."));
    EXPECT_FALSE(u.zustand().PunkteAufbau);
}

} // namespace
} // namespace korvelin::test
