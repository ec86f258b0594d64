#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

TEST(Aktivierung, ShowsTheStartScreenWithTheCurrentSequence)
{
    LaufUmgebung u;
    u.logik.aktivieren();
    const auto& a = u.anzeige;
    EXPECT_EQ(a.bild(), FakeAnzeige::Bild::Start);
    EXPECT_EQ(a.sequenz(), QStringLiteral("41324"));
    EXPECT_EQ(u.zustand().Punkte, Punktreihe{});
    EXPECT_EQ(u.zustand().Tastenprotokoll, std::vector<QString>(12));
    EXPECT_TRUE(u.zustand().PunkteAufbau);
    EXPECT_FALSE(u.zustand().Testphase);
    EXPECT_FALSE(u.zustand().Beendet);
    // Neither the timer nor the input lock is touched.
    EXPECT_EQ(u.journal, Journal{"Start '41324'"});
}

TEST(Aktivierung, AfterAFinishedRunRestoresTheStartScreenButKeepsTheTimersPeriod)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.Wiederholungen = 1;
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();
    ASSERT_TRUE(u.zustand().Beendet);
    ASSERT_EQ(u.anzeige.bild(), FakeAnzeige::Bild::Ende);
    u.taste(107);
    const std::size_t sperrwechsel = u.sperre.wechsel().size();

    u.einstellungen.Sequenz = QStringLiteral("ABCDEFG");
    u.einstellungen.Wiederholungen = 3;
    u.anzeige.zeigen();
    u.logik.aktivieren();
    const auto& a = u.anzeige;
    EXPECT_EQ(a.bild(), FakeAnzeige::Bild::Start);
    EXPECT_EQ(a.sequenz(), QStringLiteral("ABCDEFG"));
    EXPECT_EQ(a.punkteText(), QString());
    EXPECT_EQ(u.zustand().Tastenprotokoll, std::vector<QString>(3));
    EXPECT_FALSE(u.timer.aktiv());
    EXPECT_EQ(u.timer.periode(), 100);
    EXPECT_EQ(u.sperre.wechsel().size(), sperrwechsel);
    // Left from the last run until the next start.
    EXPECT_EQ(u.zustand().Durchgang, 1);
    EXPECT_EQ(u.zustand().SequenzLaenge, 5);
}

} // namespace
} // namespace korvelin::test
