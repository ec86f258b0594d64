#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

// Two trials of 3 s with a pause of 2 s, ENTER at 2.5 s: trial 1 takes keys from 3.4 s to
// 5.5 s, its test interval ends at 5.5 s, the pause at 6.7 s; trial 2 takes keys from 7.6 s.
class Uebergabe : public ::testing::Test {
protected:
    void SetUp() override
    {
        u.einstellungen.TestIntervall = 3;
        u.einstellungen.PausenIntervall = 2;
        u.einstellungen.Wiederholungen = 2;
        u.uhr.setzeStart(QDateTime(QDate(2026, 3, 9), QTime(14, 30, 0)));
        u.zeigenUndStarten(ms(2500));
        // The digits below pair up with these times: six fall in trial 1, the last two in trial 2,
        // after its keys open at 7.6 s. Only the eighth key, at index 7, is flagged as a repeat.
        const long long zeiten[] = {3600, 3700, 3800, 3900, 4000, 4100, 7700, 7800};
        const char tasten[] = "41324479";
        for (int i = 0; i < 8; ++i)
            u.schleife.tastePlanen(ms(zeiten[i]), tasten[i], i == 7);
    }
    LaufUmgebung u;
};

TEST_F(Uebergabe, TheStoreGetsACopyOfEverythingTheRunRecorded)
{
    u.bisRuhe();
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    const Laufdaten& d = u.ablage.geschrieben()[0];
    EXPECT_EQ(d.einstellungen.Proband, QStringLiteral("Anna Müller"));
    EXPECT_EQ(d.einstellungen.Sequenz, QStringLiteral("41324"));
    EXPECT_EQ(d.einstellungen.Wiederholungen, 2);
    EXPECT_EQ(d.einstellungen.Trennzeichen, QStringLiteral(";"));
    EXPECT_EQ(d.tastenprotokoll,
              (std::vector<QString>{QStringLiteral("413244"), QStringLiteral("79")}));
    // The wall-clock start is 14:30:00 plus the 2500 ms at which ENTER came.
    EXPECT_EQ(d.beginn, QDateTime(QDate(2026, 3, 9), QTime(14, 30, 2, 500)));
    EXPECT_EQ(d.beginnMonoton, ms(2500));
    ASSERT_EQ(d.durchgangsBeginn.size(), 2u);
    EXPECT_EQ(d.durchgangsBeginn[0], ms(2500));
    EXPECT_EQ(d.durchgangsBeginn[1], ms(6700));

    ASSERT_EQ(d.tasten.size(), 2u);
    ASSERT_EQ(d.tasten[0].size(), 6u);
    // The sequence 41324 has five keys, so the sixth key opens attempt 2 at position 1.
    EXPECT_EQ(d.tasten[0][5].ereignis.zeit, ms(4100));
    EXPECT_EQ(d.tasten[0][5].versuch, 2);
    EXPECT_EQ(d.tasten[0][5].position, 1);
    ASSERT_EQ(d.tasten[1].size(), 2u);
    // Attempts count from 1 again in trial 2, and keys that do not fit the sequence are recorded
    // as well.
    EXPECT_EQ(d.tasten[1][0].ereignis.code, '7');
    EXPECT_EQ(d.tasten[1][0].versuch, 1);
    EXPECT_EQ(d.tasten[1][1].position, 2);
    EXPECT_TRUE(d.tasten[1][1].ereignis.wiederholung);
}

TEST_F(Uebergabe, AbortingTheNextRunDoesNotTouchTheDataHandedOver)
{
    u.bisRuhe();
    u.taste(107);
    u.zeigenUndStarten(u.uhr.jetzt() + ms(1000));
    u.laufenBis(u.uhr.jetzt() + ms(3000));
    u.tasten(QStringLiteral("1111"));
    u.taste(107);
    // Still one write: the run aborted with key 107 hands nothing to the store.
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    EXPECT_EQ(u.ablage.geschrieben()[0].tastenprotokoll[0], QStringLiteral("413244"));
    EXPECT_EQ(u.ablage.geschrieben()[0].tasten[0].size(), 6u);
}

class Schreibfehler : public Uebergabe,
                      public ::testing::WithParamInterface<FakeAblage::Verhalten> {};

TEST_P(Schreibfehler, LockIsReleasedBeforeTheFailureIsHandledAndTheRunStillEnds)
{
    u.ablage.setzeVerhalten(GetParam(), QStringLiteral("Kein Schreibrecht für /x"));
    u.bisRuhe();
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    ASSERT_EQ(u.ablage.behandelt().size(), 1u);
    EXPECT_EQ(u.ablage.gesperrtBeimSchreiben(), std::vector<bool>{false});
    EXPECT_EQ(u.ablage.gesperrtBeimBehandeln(), std::vector<bool>{false});
    EXPECT_EQ(u.ablage.behandelt()[0].tastenprotokoll, u.ablage.geschrieben()[0].tastenprotokoll);
    const Schreibergebnis& f = u.ablage.fehler()[0];
    EXPECT_FALSE(f.ok);
    if (GetParam() == FakeAblage::Verhalten::Scheitert)
        EXPECT_EQ(f.meldung, QStringLiteral("Kein Schreibrecht für /x"));
    else
        EXPECT_TRUE(f.meldung.contains(QStringLiteral("Datenträger entfernt")))
            << f.meldung.toStdString();

    const auto schreiben = std::find(u.journal.begin(), u.journal.end(), "Schreiben");
    ASSERT_NE(schreiben, u.journal.end());
    const Journal danach(schreiben, u.journal.end());
    EXPECT_EQ(danach, (Journal{"Schreiben", "Fehlschlag behandeln"}));
    EXPECT_EQ(u.anzeige.bild(), FakeAnzeige::Bild::Ende);
    EXPECT_FALSE(u.sperre.gesperrt());
    EXPECT_TRUE(u.zustand().Beendet);
    EXPECT_FALSE(u.timer.aktiv());
}

INSTANTIATE_TEST_SUITE_P(Arten, Schreibfehler,
                         ::testing::Values(FakeAblage::Verhalten::Scheitert,
                                           FakeAblage::Verhalten::Wirft),
                         [](const auto& info) {
                             return info.param == FakeAblage::Verhalten::Scheitert
                                        ? std::string("Scheitert")
                                        : std::string("Wirft");
                         });

} // namespace
} // namespace korvelin::test
