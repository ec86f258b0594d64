// The latency learner in virtual time: buffers with the converter times a stream would report.
#include "ton/Latenzlerner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

using namespace korvelin;

namespace {

constexpr std::int64_t ms = 1'000'000;

// Feeds the learner buffers in virtual time; `ziel` follows the latency it asks for, as the
// synthesis' does.
struct Fuetterung {
    Fuetterung(Latenzlerner& l, std::int64_t& z) : lerner(l), ziel(z) {}
    Latenzlerner& lerner;
    std::int64_t& ziel;
    std::int64_t jetzt = 0;
    int aenderungen = 0;

    void puffer(std::int64_t abstandNs, std::int64_t vorausNs, std::int64_t dauerNs,
                bool beschaeftigt = false)
    {
        jetzt += abstandNs;
        if (const auto neu =
                lerner.puffer(abstandNs, vorausNs, jetzt, dauerNs, ziel, beschaeftigt)) {
            ziel = *neu;
            ++aenderungen;
        }
    }
    void fliessen(std::int64_t fuerNs, std::int64_t abstandNs, std::int64_t vorausNs,
                  std::int64_t dauerNs)
    {
        for (const std::int64_t ende = jetzt + fuerNs; jetzt + abstandNs <= ende;)
            puffer(abstandNs, vorausNs, dauerNs);
    }
};

struct Strom {
    const char* name;
    std::int64_t pufferNs; // asked for
    std::int64_t dauerNs;  // what each callback delivers
    std::int64_t abstandNs;
    std::int64_t vorausNs;
    std::int64_t kleinsterVorausNs;
};

class LatenzlernerStrom : public ::testing::TestWithParam<Strom> {};

// What the learner must fix: the reach (gap plus lead) or the furthest lead (none below 0)
// plus the longest buffer plus the delay of a following tone, whichever is more, and the
// allowance.
std::int64_t erwartet(const Strom& s)
{
    return std::max(s.abstandNs + s.vorausNs, std::max<std::int64_t>(s.vorausNs, 0) +
                                                  std::max(s.pufferNs, s.dauerNs) +
                                                  Latenzlerner::anschlussVorlaufNs) +
           Latenzlerner::reserveNs;
}

TEST_P(LatenzlernerStrom, FixesTheLatencyAfterHalfASecondOfFlow)
{
    const Strom s = GetParam();
    Latenzlerner lerner(s.pufferNs, s.kleinsterVorausNs);
    std::int64_t ziel = lerner.anfangsziel(20 * ms);
    EXPECT_EQ(ziel, 20 * ms + s.pufferNs + Latenzlerner::anschlussVorlaufNs);
    Fuetterung f{lerner, ziel};
    // The first callback has no gap before it: the watch starts with the second.
    f.puffer(0, s.vorausNs, s.dauerNs);
    f.fliessen(Latenzlerner::beobachtungNs, s.abstandNs, s.vorausNs, s.dauerNs);
    EXPECT_FALSE(lerner.gelernt()) << "fixed before the watch was over";
    f.fliessen(2 * s.abstandNs, s.abstandNs, s.vorausNs, s.dauerNs);
    ASSERT_TRUE(lerner.gelernt());
    EXPECT_EQ(ziel, erwartet(s));
    // A steady stream asks for nothing more.
    f.fliessen(2'000 * ms, s.abstandNs, s.vorausNs, s.dauerNs);
    EXPECT_EQ(f.aenderungen, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stroeme, LatenzlernerStrom,
    ::testing::Values(
        // PortAudio through ALSA, 64 frames at 44.1 kHz, the buffers 20 ms ahead.
        Strom{"PortAudio64", 1'451'247, 1'451'247, 1'451'247, 20 * ms, 1},
        // PipeWire's own stream at a quantum of 1024: longer buffers than asked for, and a
        // null sink's converter time just before the callback.
        Strom{"PipeWire1024", 1'333'333, 21'333'333, 21'333'333, -2 * ms, -50 * ms},
        // A host that calls rarely, with long buffers and a short lead: the reach decides.
        Strom{"Selten", 1'333'333, 40 * ms, 48 * ms, 1 * ms, 1}),
    [](const ::testing::TestParamInfo<Strom>& i) { return i.param.name; });

class LatenzlernerTest : public ::testing::Test {
protected:
    static constexpr std::int64_t puffer = 1'333'333;
    Latenzlerner lerner{puffer, 1};
    std::int64_t ziel = lerner.anfangsziel(10 * ms);
    Fuetterung f{lerner, ziel};
};

TEST_F(LatenzlernerTest, APauseOfTheStreamStartsTheWatchAgain)
{
    f.fliessen(400 * ms, puffer, 10 * ms, puffer);
    // The server holds the stream for 60 ms: not flowing.
    f.puffer(60 * ms, 10 * ms, puffer);
    f.fliessen(400 * ms, puffer, 10 * ms, puffer);
    EXPECT_FALSE(lerner.gelernt()) << "the 800 ms around the pause counted as one watch";
    f.fliessen(150 * ms, puffer, 10 * ms, puffer);
    EXPECT_TRUE(lerner.gelernt());
}

TEST_F(LatenzlernerTest, ALeadOfZeroIsNoReport)
{
    // PortAudio tells no converter time as 0: such buffers never count as flowing.
    f.fliessen(1'000 * ms, puffer, 0, puffer);
    EXPECT_FALSE(lerner.gelernt());
    EXPECT_EQ(f.aenderungen, 0);
}

TEST_F(LatenzlernerTest, BurstsWithPausesBetweenThemAreNoFlow)
{
    // Bursts of 5 buffers, then 40 ms of nothing: each gap is short enough to count, but the
    // buffers deliver a quarter of the time that passes.
    for (int i = 0; i < 100; ++i) {
        f.puffer(40 * ms, 10 * ms, puffer);
        for (int k = 0; k < 4; ++k)
            f.puffer(puffer, 10 * ms, puffer);
    }
    EXPECT_FALSE(lerner.gelernt());
}

TEST_F(LatenzlernerTest, AfterLearningALongerLeadRaisesTheLatencyOnlyBetweenTones)
{
    f.fliessen(600 * ms, puffer, 10 * ms, puffer);
    ASSERT_TRUE(lerner.gelernt());
    const std::int64_t gelernt = ziel;
    // A shorter lead never lowers it.
    f.fliessen(100 * ms, puffer, 5 * ms, puffer);
    EXPECT_EQ(ziel, gelernt);
    // The server buffers more once sound plays: not while a tone plays or waits...
    f.puffer(puffer, 25 * ms, puffer, true);
    EXPECT_EQ(ziel, gelernt);
    // ...but at the next buffer between tones, with the allowance twice.
    f.puffer(puffer, 10 * ms, puffer, false);
    EXPECT_EQ(ziel,
              25 * ms + puffer + Latenzlerner::anschlussVorlaufNs + 2 * Latenzlerner::reserveNs);
}

} // namespace
