/*
 * Checks which key codes the run logic acts on when it is ready, inside a test interval, in a
 * pause and after the end. A parameterised fixture drives a run to the wanted situation and
 * snapshots the state, the journal size and the tone count; each test then sends keys and compares
 * with that snapshot. The last test instead schedules keys across one whole run and looks at the
 * record written at its end. Code 13 starts a run and 107 leaves it, while other codes are answers
 * to be recorded.
 */
#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

enum class Lage { Bereit, Testintervall, Pause, Beendet };

std::string lageName(const ::testing::TestParamInfo<Lage>& info)
{
    switch (info.param) {
    case Lage::Bereit:
        return "Bereit";
    case Lage::Testintervall:
        return "Testintervall";
    case Lage::Pause:
        return "Pause";
    case Lage::Beendet:
        return "Beendet";
    }
    return "?";
}

// Two trials of 3 s with a pause of 5 s: test 0-3 s, pause 3-6.7 s, test 6.7-9.6 s.
class InJederLage : public ::testing::TestWithParam<Lage> {
protected:
    // The order matters: settings first, then activation, then ENTER at 0 ms, then letting time
    // pass. A failed ASSERT in here makes GoogleTest skip the test body, so no test runs from a
    // wrong situation.
    void SetUp() override
    {
        u.einstellungen.TestIntervall = 3;
        u.einstellungen.PausenIntervall = 5;
        u.einstellungen.Wiederholungen = 2;
        u.logik.aktivieren();
        switch (GetParam()) {
        case Lage::Bereit:
            break;
        case Lage::Testintervall:
            u.schleife.tastePlanen(ms(0), 13);
            // 1.5 s lies inside the first interval of 0 to 3 s, so the two keys typed next are
            // already recorded when the snapshot is taken.
            u.laufenBis(ms(1500));
            u.tasten(QStringLiteral("41"));
            ASSERT_TRUE(u.zustand().Testphase);
            break;
        case Lage::Pause:
            u.schleife.tastePlanen(ms(0), 13);
            u.laufenBis(ms(4500));
            ASSERT_FALSE(u.zustand().Testphase);
            ASSERT_TRUE(u.sperre.gesperrt());
            break;
        case Lage::Beendet:
            u.schleife.tastePlanen(ms(0), 13);
            u.bisRuhe();
            ASSERT_TRUE(u.zustand().Beendet);
            break;
        }
        // Taken last, so that it includes what the setup itself caused, such as the tones of a
        // finished run.
        vorher = u.zustand();
        journalVorher = u.journal.size();
        toeneVorher = u.ton.toene().size();
    }

    LaufUmgebung u;
    Laufzustand vorher;
    std::size_t journalVorher = 0;
    std::size_t toeneVorher = 0;
};

TEST_P(InJederLage, EnterStartsARunOnlyFromReady)
{
    // Whether the timer runs depends on the situation, so the value before the key is the
    // yardstick.
    const bool timerLiefVorher = u.timer.aktiv();
    u.taste(13);
    if (GetParam() == Lage::Bereit) {
        EXPECT_TRUE(u.zustand().Testphase);
        EXPECT_EQ(u.zustand().Durchgang, 1);
        EXPECT_EQ(u.zustand().Restzeit, 3);
        EXPECT_TRUE(u.timer.aktiv());
        ASSERT_EQ(u.ton.toene().size(), toeneVorher + 1);
        EXPECT_EQ(u.ton.toene().back().frequenzHz, 1000);
        return;
    }
    EXPECT_EQ(u.journal.size(), journalVorher) << "ENTER änderte etwas";
    EXPECT_EQ(u.ton.toene().size(), toeneVorher);
    EXPECT_EQ(u.timer.aktiv(), timerLiefVorher);
    EXPECT_EQ(u.zustand().Testphase, vorher.Testphase);
    EXPECT_EQ(u.zustand().Beendet, vorher.Beendet);
    EXPECT_EQ(u.zustand().Durchgang, vorher.Durchgang);
    EXPECT_EQ(u.zustand().Restzeit, vorher.Restzeit);
    EXPECT_EQ(u.zustand().Tastenprotokoll, vorher.Tastenprotokoll);
}

TEST_P(InJederLage, KeypadPlusLeavesAndNeverLeavesInputBlocked)
{
    // The period must survive the leaving, and the number of written records must not grow,
    // whether or not a finished run has already written one.
    const int periode = u.timer.periode();
    const std::size_t geschrieben = u.ablage.geschrieben().size();
    u.taste(107);
    EXPECT_FALSE(u.anzeige.fensterSichtbar());
    EXPECT_EQ(u.anzeige.verborgen(), 1);
    EXPECT_FALSE(u.timer.aktiv());
    EXPECT_EQ(u.timer.periode(), periode);
    EXPECT_FALSE(u.sperre.gesperrt());
    EXPECT_FALSE(u.zustand().Testphase);
    EXPECT_FALSE(u.zustand().Beendet);
    EXPECT_TRUE(u.zustand().PunkteAufbau);
    EXPECT_EQ(u.zustand().Tastenprotokoll, std::vector<QString>(2));
    EXPECT_EQ(u.ablage.geschrieben().size(), geschrieben);
    EXPECT_EQ(u.journal.back(), "Fenster verbergen");
    // Nothing more happens once the window is hidden.
    u.laufenBis(u.uhr.jetzt() + ms(60000));
    EXPECT_EQ(u.ton.toene().size(), toeneVorher);
}

TEST_P(InJederLage, OtherKeysCountOnlyInATestInterval)
{
    // After the setup's 41 these two make four recorded keys and four dots. Code 187 is recorded
    // as the character with that code, U+00BB, and unlike 107 it does not hide the window.
    u.taste('4');
    u.taste(187); // the main keyboard's plus key
    if (GetParam() == Lage::Testintervall) {
        EXPECT_EQ(u.zustand().protokoll(1), QStringLiteral("414\u00BB"));
        EXPECT_EQ(u.anzeige.punkteText(), QStringLiteral("...."));
        EXPECT_TRUE(u.anzeige.fensterSichtbar());
        return;
    }
    EXPECT_EQ(u.journal.size(), journalVorher);
    EXPECT_EQ(u.zustand().Tastenprotokoll, vorher.Tastenprotokoll);
    EXPECT_EQ(u.zustand().Eingabe, vorher.Eingabe);
    EXPECT_TRUE(u.anzeige.fensterSichtbar());
}

INSTANTIATE_TEST_SUITE_P(Lagen, InJederLage,
                         ::testing::Values(Lage::Bereit, Lage::Testintervall, Lage::Pause,
                                           Lage::Beendet),
                         lageName);

TEST(Tastenverteilung, KeysBeforeEnterDuringTheStartToneAndAfterTheEndAreNotRecorded)
{
    // ENTER at 1 s shifts the fixture's timetable by one second: trial 1 ends at 4 s, the pause at
    // 7.7 s and trial 2 at 10.6 s.
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 3;
    u.einstellungen.PausenIntervall = 5;
    u.einstellungen.Wiederholungen = 2;
    u.logik.aktivieren();
    u.schleife.tastePlanen(ms(500), 'A'); // before ENTER
    u.schleife.tastePlanen(ms(1000), 13);
    u.schleife.tastePlanen(ms(1400), 'B');  // start tone, input blocked
    u.schleife.tastePlanen(ms(2000), 'C');  // recorded
    u.schleife.tastePlanen(ms(5000), 'D');  // pause, blocked
    u.schleife.tastePlanen(ms(9000), 'E');  // trial 2
    u.schleife.tastePlanen(ms(20000), 'F'); // after the end
    u.bisRuhe();
    ASSERT_TRUE(u.zustand().Beendet);
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    EXPECT_EQ(u.ablage.geschrieben()[0].tastenprotokoll,
              (std::vector<QString>{QStringLiteral("C"), QStringLiteral("E")}));
    // B and D fall into blocked phases and are counted as discarded; A and F are not counted here,
    // yet the record lacks them too.
    EXPECT_EQ(u.schleife.verworfeneTasten(), 2u);
    // Only the two recorded keys were answered on the dot row.
    EXPECT_EQ(u.anzeige.punktreihen(),
              (std::vector<QString>{QStringLiteral("."), QStringLiteral(".")}));
    EXPECT_EQ(u.anzeige.bild(), FakeAnzeige::Bild::Ende);
}

} // namespace
} // namespace korvelin::test
