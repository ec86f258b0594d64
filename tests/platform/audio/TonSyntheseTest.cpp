#include "ton/TonSynthese.h"
#include "Signalanalyse.h"
#include "ton/SpscRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace korvelin;
using namespace korvelin::test;

namespace {

constexpr double rate = 44100.0;
constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t latenz = 10 * ms;
constexpr std::int64_t rampe = 176; // 4 ms
constexpr std::int64_t fenster = 2 * ms;

// A stream that always runs: buffers of `puffer` frames, the first frame of buffer k reaching
// the converter at k * puffer / rate seconds.
class Strom {
public:
    // `gang`: monotonic time per converter time; below 1 the converter's clock runs fast.
    explicit Strom(TonSynthese& s, unsigned long puffer = 64, int kanaele = 1, double gang = 1.0)
        : m_s(s), m_puffer(puffer), m_kanaele(kanaele), m_gang(gang)
    {
    }
    std::int64_t jetztNs() const { return nsVon(m_frames); }
    static std::int64_t nsVon(std::size_t frame)
    {
        return std::llround(static_cast<double>(frame) * 1e9 / rate);
    }
    // Renders until at least `bisNs` on the converter's timeline.
    void laufenBis(std::int64_t bisNs)
    {
        while (jetztNs() < bisNs) {
            std::vector<float> puffer(m_puffer * m_kanaele, 99.0f);
            m_s.fuellen(puffer.data(), m_kanaele, m_puffer,
                        std::llround(static_cast<double>(jetztNs()) * m_gang));
            for (float p : puffer)
                ASSERT_NE(p, 99.0f) << "a frame was left unwritten";
            alle.insert(alle.end(), puffer.begin(), puffer.end());
            m_frames += m_puffer;
        }
    }
    std::vector<double> kanal(int k) const
    {
        std::vector<double> x;
        for (std::size_t i = k; i < alle.size(); i += m_kanaele)
            x.push_back(alle[i]);
        return x;
    }
    std::vector<float> alle;

private:
    TonSynthese& m_s;
    unsigned long m_puffer;
    int m_kanaele;
    double m_gang;
    std::size_t m_frames = 0;
};

TonSynthese synthese()
{
    return TonSynthese(rate, latenz, rampe, fenster);
}

struct Probenzahl {
    double rate;
    int dauerMs;
    std::int64_t proben;
};

class ProbenzahlTest : public ::testing::TestWithParam<Probenzahl> {};

TEST_P(ProbenzahlTest, ToneLengthIsCountedExactlyFromTheSampleRate)
{
    const auto& f = GetParam();
    TonSynthese s(f.rate, latenz, rampe, fenster);
    EXPECT_EQ(s.probenFuer(f.dauerMs), f.proben);
}

INSTANTIATE_TEST_SUITE_P(Raten, ProbenzahlTest,
                         ::testing::Values(Probenzahl{44100, 900, 39690},
                                           Probenzahl{44100, 300, 13230},
                                           Probenzahl{48000, 900, 43200}, Probenzahl{22050, 1, 22},
                                           Probenzahl{44100, 0, 0}, Probenzahl{44100, -5, 0}));

// Everything below 1/1000 of full scale counts as silence; the ramps and a sine's first
// quarter reach it within a few samples, so a stretch is the tone's length within that.
std::vector<Abschnitt> toene(const std::vector<double>& x)
{
    return abschnitte(x, 1e-3, 10);
}

TEST(TonSynthese, ToneStartsItsFixedLatencyAfterTheCallAndKeepsItsLength)
{
    TonSynthese s = synthese();
    Strom strom(s);
    strom.laufenBis(50 * ms);
    const std::int64_t aufruf = strom.jetztNs() + 3 * ms;
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(900), aufruf}));
    strom.laufenBis(aufruf + 1000 * ms);

    const auto x = strom.kanal(0);
    const auto t = toene(x);
    ASSERT_EQ(t.size(), 1u);
    const double beginnNs = static_cast<double>(Strom::nsVon(t[0].beginn));
    EXPECT_NEAR(beginnNs, static_cast<double>(aufruf + latenz), 0.2 * ms);
    EXPECT_NEAR(static_cast<double>(t[0].laenge()), 39690.0, 0.5 * rate / 1000);
    EXPECT_NEAR(frequenz(x, t[0].beginn, t[0].ende, rate), 1000.0, 0.01);

    const auto beginn = s.beginnAbholen();
    ASSERT_TRUE(beginn.has_value());
    EXPECT_EQ(beginn->nummer, 1u);
    EXPECT_EQ(beginn->aufrufNs, aufruf);
    EXPECT_NEAR(static_cast<double>(beginn->dacNs), static_cast<double>(aufruf + latenz),
                1e9 / rate);
    EXPECT_FALSE(s.beschaeftigt());
}

TEST(TonSynthese, SamplesDoNotDependOnHowTheStreamCutsItsBuffers)
{
    std::vector<std::vector<float>> ergebnisse;
    for (unsigned long puffer : {1ul, 64ul, 441ul, 4096ul}) {
        TonSynthese s = synthese();
        Strom strom(s, puffer);
        // Requested at time 0 with a latency that is a whole number of frames.
        ASSERT_TRUE(s.einreihen({1, 300, s.probenFuer(300), 0}));
        ASSERT_TRUE(s.einreihen({2, 1000, s.probenFuer(50), 0}));
        strom.laufenBis(500 * ms);
        strom.alle.resize(static_cast<std::size_t>(rate / 2));
        ergebnisse.push_back(strom.alle);
    }
    for (std::size_t k = 1; k < ergebnisse.size(); ++k)
        EXPECT_EQ(ergebnisse[k], ergebnisse[0]) << "buffer layout " << k;
}

TEST(TonSynthese, RampsFadeBothEndsAndThePlateauHasFullAmplitude)
{
    TonSynthese s = synthese();
    Strom strom(s);
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(100), 0}));
    strom.laufenBis(200 * ms);
    const auto x = strom.kanal(0);
    const auto t = toene(x);
    ASSERT_EQ(t.size(), 1u);
    double spitze = 0, randSpitze = 0;
    for (std::size_t i = t[0].beginn; i < t[0].ende; ++i) {
        spitze = std::max(spitze, std::abs(x[i]));
        if (i < t[0].beginn + 10 || i + 10 >= t[0].ende)
            randSpitze = std::max(randSpitze, std::abs(x[i]));
    }
    EXPECT_NEAR(spitze, TonSynthese::amplitude, 0.01);
    EXPECT_LT(randSpitze, 0.02 * TonSynthese::amplitude);
    // No sample changes by more than a sine at full amplitude can: no click.
    const double steilste = 2 * std::numbers::pi * 1000 / rate * TonSynthese::amplitude;
    for (std::size_t i = 1; i < x.size(); ++i)
        ASSERT_LE(std::abs(x[i] - x[i - 1]), steilste * 1.01) << "at " << i;
}

struct Anschluss {
    const char* name;
    std::int64_t zweiterAufrufNachEnde; // relative to the end of the first tone's call window
    bool ohneLuecke;
};

class AnschlussTest : public ::testing::TestWithParam<Anschluss> {};

TEST_P(AnschlussTest, FollowingToneNeitherOverlapsNorCutsTheFirst)
{
    const auto& f = GetParam();
    TonSynthese s = synthese();
    Strom strom(s);
    strom.laufenBis(20 * ms);
    const std::int64_t aufruf1 = strom.jetztNs();
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(900), aufruf1}));
    const std::int64_t aufruf2 = aufruf1 + 900 * ms + f.zweiterAufrufNachEnde;
    // The second request reaches the queue when its call happens on the stream's timeline.
    strom.laufenBis(std::min(aufruf2, aufruf1 + 100 * ms));
    if (aufruf2 > strom.jetztNs())
        strom.laufenBis(aufruf2);
    ASSERT_TRUE(s.einreihen({2, 300, s.probenFuer(300), aufruf2}));
    strom.laufenBis(std::max(aufruf2, aufruf1 + 900 * ms) + 500 * ms);

    const auto x = strom.kanal(0);
    const auto t = toene(x);
    ASSERT_EQ(t.size(), 2u);
    // The first tone keeps every sample.
    EXPECT_NEAR(static_cast<double>(t[0].laenge()), 39690.0, 0.5 * rate / 1000);
    EXPECT_NEAR(static_cast<double>(t[1].laenge()), 13230.0, 0.5 * rate / 1000);
    const double luecke = static_cast<double>(t[1].beginn - t[0].ende) / rate * 1e9;
    if (f.ohneLuecke) {
        // Only the two ramps' quiet ends lie between them.
        EXPECT_LT(luecke, 1.0 * ms);
    } else {
        EXPECT_NEAR(static_cast<double>(Strom::nsVon(t[1].beginn)),
                    static_cast<double>(aufruf2 + latenz), 0.3 * ms);
    }
    EXPECT_NEAR(frequenz(x, t[0].beginn, t[0].ende, rate), 1000.0, 0.01);
    EXPECT_NEAR(frequenz(x, t[1].beginn, t[1].ende, rate), 300.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Faelle, AnschlussTest,
                         ::testing::Values(Anschluss{"RequestedWhileTheFirstPlays", -400 * ms,
                                                     true},
                                           Anschluss{"RequestedExactlyAtItsEnd", 0, true},
                                           Anschluss{"RequestedJustAfterItsEnd", 1 * ms, true},
                                           Anschluss{"RequestedWellAfterItsEnd", 30 * ms, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Geplant {
    const char* name;
    unsigned long puffer;
    std::int64_t faelligNs; // on the converter's timeline; requested at 100 ms
};

class GeplantTest : public ::testing::TestWithParam<Geplant> {};

// A planned tone does not wait for its call: its first sample is the one whose converter time
// is its due time, wherever the buffers are cut and whatever the target latency says.
TEST_P(GeplantTest, PlannedToneStartsAtTheSampleOfItsDueTime)
{
    const auto& f = GetParam();
    TonSynthese s = synthese();
    Strom strom(s, f.puffer);
    strom.laufenBis(100 * ms);
    const std::int64_t aufruf = strom.jetztNs();
    ASSERT_TRUE(s.einreihen({3, 300, s.probenFuer(300), aufruf, f.faelligNs}));
    strom.laufenBis(f.faelligNs + 500 * ms);
    const auto x = strom.kanal(0);
    const auto t = toene(x);
    ASSERT_EQ(t.size(), 1u);
    // A tone's sample 0 is sin(0); its sample 1 is the first one that is not silent.
    const auto erstes = std::find_if(x.begin(), x.end(), [](double p) { return p != 0.0; });
    ASSERT_NE(erstes, x.end());
    const auto soll = std::llround(static_cast<double>(f.faelligNs) * rate / 1e9);
    EXPECT_NEAR(static_cast<double>(erstes - x.begin() - 1), static_cast<double>(soll), 1.0);
    EXPECT_NEAR(static_cast<double>(t[0].laenge()), 13230.0, 0.5 * rate / 1000);
    const auto beginn = s.beginnAbholen();
    ASSERT_TRUE(beginn.has_value());
    EXPECT_EQ(beginn->faelligNs, f.faelligNs);
    EXPECT_NEAR(static_cast<double>(beginn->dacNs), static_cast<double>(f.faelligNs), 1e9 / rate);
}

INSTANTIATE_TEST_SUITE_P(Faelle, GeplantTest,
                         ::testing::Values(Geplant{"FarAheadSmallBuffers", 64, 800 * ms},
                                           Geplant{"FarAheadBuffersOfAQuantum", 1024, 812'345'678},
                                           Geplant{"WithinTheTargetLatency", 64, 103 * ms},
                                           Geplant{"OneFrameBuffers", 1, 345'678'901}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TonSynthese, PlannedTonesBackToBackStayOneSoundAndKeepTheirTimes)
{
    TonSynthese s = synthese();
    Strom strom(s, 441);
    strom.laufenBis(50 * ms);
    const std::int64_t erster = 400 * ms + 7;
    // The switch tone and the warning due at its end, both planned long before.
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(900), strom.jetztNs(), erster}));
    ASSERT_TRUE(s.einreihen({2, 300, s.probenFuer(300), strom.jetztNs(), erster + 900 * ms}));
    strom.laufenBis(erster + 1500 * ms);
    const auto x = strom.kanal(0);
    const auto t = toene(x);
    // Only the two ramps' quiet ends lie between them.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_LT(static_cast<double>(t[1].beginn - t[0].ende) / rate * 1e9, 1.0 * ms);
    EXPECT_NEAR(static_cast<double>(Strom::nsVon(t[0].beginn)), static_cast<double>(erster),
                0.2 * ms);
    EXPECT_NEAR(static_cast<double>(t[1].ende - t[0].beginn), 39690.0 + 13230.0, 0.5 * rate / 1000);
    const auto a = s.beginnAbholen();
    const auto b = s.beginnAbholen();
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(static_cast<double>(b->dacNs - a->dacNs), 900.0 * ms, 1e9 / rate);
}

class GangTest : public ::testing::TestWithParam<double> {};

// Warnings planned back to back on a converter whose clock runs apart from the monotonic one:
// each starts at its own due time, or right after the one before where that one ends later
// (a slow converter: the chain then lags by the clocks' difference over its length); a fast
// converter's chain never drifts, and no chain ever overlaps or breaks.
TEST_P(GangTest, ChainOfPlannedTonesKeepsItsDueTimes)
{
    const double gang = GetParam();
    TonSynthese s = synthese();
    Strom strom(s, 64, 1, gang);
    strom.laufenBis(50 * ms);
    constexpr int anzahl = 6;
    const std::int64_t erster = 200 * ms;
    for (int k = 0; k < anzahl; ++k)
        ASSERT_TRUE(s.einreihen({static_cast<std::uint64_t>(k + 1), 300, s.probenFuer(300),
                                 strom.jetztNs(), erster + k * 300 * ms}));
    strom.laufenBis(erster + (anzahl * 300 + 200) * ms);
    const double tonMonoton = 300.0 * ms * gang;
    double vorher = 0;
    for (int k = 0; k < anzahl; ++k) {
        SCOPED_TRACE(testing::Message() << "tone " << k + 1);
        const auto b = s.beginnAbholen();
        ASSERT_TRUE(b.has_value());
        const double soll = static_cast<double>(erster + k * 300 * ms);
        const double endeVorher = k == 0 ? 0.0 : vorher + tonMonoton;
        // At its due time, or at the end of the tone before when that is later.
        EXPECT_NEAR(static_cast<double>(b->dacNs), std::max(soll, endeVorher), 1e9 / rate);
        vorher = static_cast<double>(b->dacNs);
    }
    // Joined: no millisecond of silence anywhere inside the chain.
    const auto t = abschnitte(strom.kanal(0), 1e-3, static_cast<std::size_t>(rate / 1000));
    EXPECT_EQ(t.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Gaenge, GangTest, ::testing::Values(0.9995, 1.0, 1.0005));

TEST(TonSynthese, DroppedPlansNeverSoundButATonePlayingGoesOn)
{
    TonSynthese s = synthese();
    Strom strom(s);
    strom.laufenBis(50 * ms);
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(100), strom.jetztNs(), 100 * ms}));
    ASSERT_TRUE(s.einreihen({2, 300, s.probenFuer(300), strom.jetztNs(), 700 * ms}));
    ASSERT_TRUE(s.einreihen({3, 300, s.probenFuer(300), strom.jetztNs(), 1400 * ms}));
    strom.laufenBis(150 * ms); // the first one sounds
    s.verwerfenBis(3);
    strom.laufenBis(2000 * ms);
    const auto t = toene(strom.kanal(0));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(static_cast<double>(t[0].laenge()), 4410.0, 0.5 * rate / 1000);
    EXPECT_FALSE(s.beschaeftigt());
    // A tone after the dropped ones plays as asked.
    ASSERT_TRUE(s.einreihen({4, 300, s.probenFuer(300), strom.jetztNs(), 2300 * ms}));
    strom.laufenBis(3000 * ms);
    EXPECT_EQ(toene(strom.kanal(0)).size(), 2u);
}

TEST(TonSynthese, LateRequestStartsAtOnceInsteadOfBeingDropped)
{
    TonSynthese s = synthese();
    Strom strom(s, 4096); // buffers longer than the latency
    strom.laufenBis(200 * ms);
    const std::int64_t aufruf = strom.jetztNs() - 50 * ms;
    ASSERT_TRUE(s.einreihen({7, 1000, s.probenFuer(100), aufruf}));
    const std::int64_t pufferBeginn = strom.jetztNs();
    strom.laufenBis(pufferBeginn + 300 * ms);
    const auto t = toene(strom.kanal(0));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(static_cast<double>(Strom::nsVon(t[0].beginn)), static_cast<double>(pufferBeginn),
                0.2 * ms);
    EXPECT_NEAR(static_cast<double>(t[0].laenge()), 4410.0, 0.5 * rate / 1000);
    const auto beginn = s.beginnAbholen();
    ASSERT_TRUE(beginn.has_value());
    EXPECT_EQ(beginn->nummer, 7u);
}

TEST(TonSynthese, InaudibleFrequencyIsSilentButStillTakesItsTime)
{
    TonSynthese s = synthese();
    Strom strom(s);
    ASSERT_TRUE(s.einreihen({1, 0, s.probenFuer(100), 0}));
    ASSERT_TRUE(s.einreihen({2, 30000, s.probenFuer(100), 0}));
    ASSERT_TRUE(s.einreihen({3, 1000, s.probenFuer(100), 0}));
    strom.laufenBis(400 * ms);
    const auto t = toene(strom.kanal(0));
    ASSERT_EQ(t.size(), 1u);
    // The audible tone comes after the two silent ones' 200 ms.
    EXPECT_NEAR(static_cast<double>(Strom::nsVon(t[0].beginn)), 210.0 * ms, 0.2 * ms);
}

TEST(TonSynthese, EveryChannelCarriesTheSameSamples)
{
    TonSynthese s = synthese();
    Strom strom(s, 64, 2);
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(50), 0}));
    strom.laufenBis(100 * ms);
    EXPECT_EQ(strom.kanal(0), strom.kanal(1));
    EXPECT_EQ(toene(strom.kanal(0)).size(), 1u);
}

TEST(TonSynthese, BusyFromTheRequestUntilTheLastSampleIsWritten)
{
    TonSynthese s = synthese();
    Strom strom(s);
    EXPECT_FALSE(s.beschaeftigt());
    ASSERT_TRUE(s.einreihen({1, 1000, s.probenFuer(20), 0}));
    EXPECT_TRUE(s.beschaeftigt());
    strom.laufenBis(25 * ms);
    EXPECT_TRUE(s.beschaeftigt());
    strom.laufenBis(35 * ms);
    EXPECT_FALSE(s.beschaeftigt());
}

// The requester may ask at any moment of the audio thread's fill: a tone it queued counts as
// busy until its last sample is written, never in between.
TEST(TonSynthese, NeverIdleBetweenTheQueueAndTheAudioThread)
{
    TonSynthese s(rate, 0, 1, fenster);
    std::atomic<bool> fertig{false};
    std::thread audio([&] {
        float puffer[1];
        std::int64_t dac = 0;
        while (!fertig.load(std::memory_order_relaxed)) {
            s.fuellen(puffer, 1, 1, dac);
            dac += 22'676;
        }
    });
    int fehler = 0;
    for (std::uint64_t nummer = 1; nummer <= 20'000 && fehler == 0; ++nummer) {
        const std::int64_t endeVorher = s.letztesEndeNs();
        while (!s.einreihen({nummer, 1000, 2, 0})) {
        }
        // Idle only once this tone's end has been recorded.
        while (s.beschaeftigt()) {
        }
        if (s.letztesEndeNs() == endeVorher)
            ++fehler;
        while (s.beginnAbholen()) {
        }
    }
    fertig = true;
    audio.join();
    EXPECT_EQ(fehler, 0) << "reported idle while a queued tone was still being taken";
}

TEST(SpscRing, RefusesWhenFullAndKeepsOrder)
{
    SpscRing<int, 4> ring;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ring.hinein(i));
    EXPECT_FALSE(ring.hinein(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring.heraus(), i);
    EXPECT_FALSE(ring.heraus().has_value());
    EXPECT_TRUE(ring.leer());
}

TEST(SpscRing, NothingIsLostOrReorderedBetweenTwoThreads)
{
    SpscRing<std::uint64_t, 16> ring;
    constexpr std::uint64_t anzahl = 200'000;
    std::thread erzeuger([&] {
        for (std::uint64_t i = 1; i <= anzahl;)
            if (ring.hinein(i))
                ++i;
    });
    std::uint64_t erwartet = 1;
    while (erwartet <= anzahl) {
        if (const auto wert = ring.heraus()) {
            ASSERT_EQ(*wert, erwartet);
            ++erwartet;
        }
    }
    erzeuger.join();
    EXPECT_TRUE(ring.leer());
}

} // namespace
