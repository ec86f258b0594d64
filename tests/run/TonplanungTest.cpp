// Every tone of a run is placed ahead of its time, so that the audio side can have its first
// sample at the converter then: the start tone at the ENTER for the earliest moment the stream
// allows, every other one at the tick before its own for that tick's due time.
#include "tests/support/IdealerAblauf.h"
#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

struct Einstellung {
    const char* name;
    int test, pause, wiederholungen, geerbtePeriode;
};

class Tonplanung : public ::testing::TestWithParam<Einstellung> {};

TEST_P(Tonplanung, EveryToneIsPlannedAheadForItsTime)
{
    const Einstellung e = GetParam();
    LaufUmgebung u;
    u.einstellungen.TestIntervall = static_cast<std::uint8_t>(e.test);
    u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(e.pause);
    u.einstellungen.Wiederholungen = static_cast<std::uint8_t>(e.wiederholungen);
    u.timer.setzePeriode(e.geerbtePeriode);
    u.ton.vorlauf = ms(25);
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();

    const auto ideal = modell::IdealerAblauf::berechnen(ms(0), e.geerbtePeriode, e.test, e.pause,
                                                        e.wiederholungen, ms(25));
    const auto& toene = u.ton.toene();
    ASSERT_EQ(toene.size(), ideal.toene.size());
    // The ENTER cannot be foreseen: its tone is planned when it is handled, for the lead after.
    ASSERT_TRUE(toene[0].geplantFuer.has_value());
    EXPECT_EQ(alsMs(*toene[0].geplantFuer), 25);
    EXPECT_EQ(alsMs(*toene[0].geplantUm), 0);
    EXPECT_EQ(alsMs(toene[0].aufruf), 0) << "called ahead of its time";
    for (std::size_t i = 1; i < toene.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tone " << i + 1 << " at " << alsMs(toene[i].aufruf));
        ASSERT_TRUE(toene[i].geplantFuer.has_value());
        EXPECT_EQ(alsMs(*toene[i].geplantFuer), alsMs(ideal.toene[i].beginn));
        EXPECT_EQ(toene[i].frequenzHz, ideal.toene[i].hz);
        // Called at the time it was planned for, and planned by the tick before (or ENTER):
        // at least a warning tone's 300 ms ahead, whatever the device's latency.
        EXPECT_EQ(toene[i].aufruf, *toene[i].geplantFuer);
        Zeit vorigerTakt = ideal.enter;
        for (const auto& t : ideal.takte)
            if (t.zeit < ideal.toene[i].beginn)
                vorigerTakt = t.zeit;
        ASSERT_TRUE(toene[i].geplantUm.has_value());
        EXPECT_EQ(alsMs(*toene[i].geplantUm), alsMs(vorigerTakt));
        EXPECT_GE(*toene[i].geplantFuer - *toene[i].geplantUm, ms(300));
    }
    EXPECT_TRUE(u.ton.offenePlaene().empty()) << "a tone planned after the run's end";
}

INSTANTIATE_TEST_SUITE_P(
    Einstellungen, Tonplanung,
    ::testing::Values(Einstellung{"Standard", 30, 20, 3, 1000},
                      // Warnings that follow the switch tone and each other directly.
                      Einstellung{"KurzePause", 2, 4, 3, 1000},
                      Einstellung{"PauseFuenf", 3, 5, 3, 1000},
                      // The switch tone straight after the last switch tone.
                      Einstellung{"PauseEins", 1, 1, 4, 1000},
                      // The first tick right after the start tone.
                      Einstellung{"GeerbteHundert", 1, 6, 2, 100},
                      Einstellung{"EinDurchgang", 2, 20, 1, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// Left while a tone is planned: the tone never sounds, and a new run plans afresh.
TEST(Tonplanung, LeavingDropsThePlannedTone)
{
    struct Fall {
        const char* wo;
        long long abbruchMs;
    };
    // 29.5 s: the switch at 30 s is planned; 46.0 s: between two warnings of the pause.
    for (const Fall f : {Fall{"test interval", 29500}, Fall{"pause", 46000}}) {
        SCOPED_TRACE(f.wo);
        LaufUmgebung u;
        u.zeigenUndStarten(ms(0));
        u.laufenBis(ms(f.abbruchMs));
        ASSERT_FALSE(u.ton.offenePlaene().empty());
        u.taste(107);
        EXPECT_TRUE(u.ton.offenePlaene().empty());
        const std::size_t vorher = u.ton.toene().size();
        u.bisRuhe();
        EXPECT_EQ(u.ton.toene().size(), vorher) << "a tone after leaving";

        u.zeigenUndStarten(u.uhr.jetzt() + ms(2000));
        u.laufenBis(u.uhr.jetzt() + ms(40000));
        const auto& toene = u.ton.toene();
        ASSERT_GE(toene.size(), vorher + 2);
        ASSERT_TRUE(toene[vorher].geplantFuer.has_value()) << "the new start tone";
        EXPECT_EQ(toene[vorher].beginn, *toene[vorher].geplantFuer);
        ASSERT_TRUE(toene[vorher + 1].geplantFuer.has_value());
        EXPECT_EQ(toene[vorher + 1].aufruf, *toene[vorher + 1].geplantFuer);
    }
}

} // namespace
} // namespace korvelin::test
