// The tone on a fake output stream: the test asks for the buffers with the converter times it
// chooses, and sees where the samples land, what the learner fixed and what the measurement saw.
#include "dienste/Feinwarten.h"
#include "platform/Tonprotokoll.h"
#include "tests/support/FakeAusgabestrom.h"
#include "ton/PortAudioTon.h"
#include "ton/Strommessung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace korvelin;

namespace {

constexpr std::int64_t ms = 1'000'000;

std::int64_t jetztNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Attrappenstrom : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto strom = std::make_unique<FakeAusgabestrom>();
        m_strom = strom.get();
        ton = std::make_unique<PortAudioTon>(std::move(strom), QString(), &messung);
        ASSERT_TRUE(ton->hoerbar());
        ASSERT_TRUE(m_strom->gestartet());
        m_jetzt = jetztNs();
    }
    void TearDown() override
    {
        // The tone waits on its way out for what it still plays: the stream plays it out.
        ton->planVerwerfen();
        fliessen(50 * ms, 10 * ms);
        ton.reset();
    }
    // Steady buffers, each `vorausNs` ahead of the converter, for `fuerNs` of virtual time.
    void fliessen(std::int64_t fuerNs, std::int64_t vorausNs)
    {
        for (const std::int64_t ende = m_jetzt + fuerNs; m_jetzt < ende;
             m_jetzt += m_strom->pufferNs())
            m_strom->puffer(m_jetzt, vorausNs);
    }
    // The converter time of the first sample at or above `schwelle` from `ab` on.
    std::optional<std::int64_t> einsatz(std::int64_t ab, float schwelle = 1e-6f) const
    {
        for (const auto& p : m_strom->proben())
            if (p.dacNs >= ab && std::abs(p.wert) >= schwelle)
                return p.dacNs;
        return std::nullopt;
    }

    Strommessung messung;
    std::unique_ptr<PortAudioTon> ton;
    FakeAusgabestrom* m_strom = nullptr;
    std::int64_t m_jetzt = 0;
};

TEST_F(Attrappenstrom, APlannedToneStartsAtItsDueTimeAtTheConverter)
{
    namespace tp = tonprotokoll;
    fliessen(600 * ms, 10 * ms);
    const std::int64_t faellig = m_jetzt + 100 * ms;
    ton->planen(tp::WarntonHz, tp::WarntonMs, Zeit(faellig));
    fliessen(100 * ms + tp::WarntonMs * ms + 20 * ms, 10 * ms);
    const auto beginn = einsatz(m_jetzt - 500 * ms);
    ASSERT_TRUE(beginn.has_value()) << "no sound";
    // Within a sample of its due time, by the reports it was placed by.
    EXPECT_NEAR(static_cast<double>(*beginn - faellig), 0.0, 1e9 / 48000.0);
    // The call at its due time takes the planned tone and holds the thread until its end.
    feinWartenBis(Zeit(faellig));
    ton->beep(tp::WarntonHz, tp::WarntonMs);
    EXPECT_GE(jetztNs(), faellig + tp::WarntonMs * ms);
    const auto m = ton->letzteMessung();
    ASSERT_TRUE(m.has_value());
    ASSERT_TRUE(m->faellig.has_value());
    EXPECT_EQ(m->faellig->count(), faellig);
    // The ramp's first sample is silent: the sound is heard from the next one.
    EXPECT_NEAR(static_cast<double>(m->erstesProbeAmWandler.count() - faellig), 0.0, 1e9 / 48000.0);
    EXPECT_GT(*beginn, m->erstesProbeAmWandler.count());
    EXPECT_LE(*beginn - m->erstesProbeAmWandler.count(), 21 * 1000);
}

TEST_F(Attrappenstrom, TheLearnerFixesTheLatencyFromTheBuffersAndTheMeasurementSeesThem)
{
    EXPECT_FALSE(ton->stromzeiten().gelernt);
    EXPECT_FALSE(ton->audioFaden().has_value());
    fliessen(600 * ms, 10 * ms);
    const auto z = ton->stromzeiten();
    ASSERT_TRUE(z.gelernt);
    EXPECT_TRUE(z.eingeschwungen);
    EXPECT_TRUE(z.wandlerzeitGemeldet);
    EXPECT_TRUE(ton->audioFaden().has_value());
    // The furthest lead, one buffer and a following tone's delay, and the allowance.
    const double puffer = static_cast<double>(m_strom->pufferNs()) / 1e9;
    EXPECT_NEAR(z.zielLatenz, 0.010 + puffer + 0.006 + 0.0005, 1e-9);

    // One report 0.2 ms off the samples' count, then an underflow.
    m_strom->puffer(m_jetzt, 10 * ms + ms / 5);
    m_jetzt += m_strom->pufferNs();
    m_strom->puffer(m_jetzt, 10 * ms, tonPufferFrames, true);
    m_jetzt += m_strom->pufferNs();
    const auto w = messung.werte();
    EXPECT_EQ(w.rueckrufe, static_cast<std::int64_t>(m_strom->proben().size() / tonPufferFrames));
    EXPECT_EQ(w.unterlaeufe, 1);
    EXPECT_NEAR(w.vorausMin, 0.010, 1e-9);
    EXPECT_NEAR(w.vorausMax, 0.0102, 1e-9);
    EXPECT_NEAR(w.abstandMax, puffer, 1e-9);
    EXPECT_NEAR(w.abweichungMax, 0.0002, 1e-6);
}

TEST(AttrappenstromOhneStart, AStreamThatDoesNotStartLeavesTheToneSilentWithItsReason)
{
    FakeAusgabestrom::Einstellung e;
    e.startFehler = QStringLiteral("Gerät belegt");
    PortAudioTon ton(std::make_unique<FakeAusgabestrom>(e), QString());
    EXPECT_FALSE(ton.hoerbar());
    EXPECT_EQ(ton.hinweis(), QStringLiteral("Gerät belegt"));
    EXPECT_EQ(ton.ausgabeLatenz(), 0.0);
    EXPECT_FALSE(ton.stromzeiten().gelernt);
    // Silent, a tone still holds the thread for its duration.
    const auto vorher = std::chrono::steady_clock::now();
    ton.beep(1000, 20);
    EXPECT_GE(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(20));
}

} // namespace
