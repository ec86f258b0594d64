#include "ton/Wandleruhr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

using namespace korvelin;

namespace {

constexpr double rate = 44100.0;
constexpr std::int64_t frames = 64;
constexpr double ms = 1e6;

// A device that plays its frames at its own steady rate, a callback that runs when it asks for
// the next buffer but now and then is held up, and reports that wander about the truth.
struct Strom {
    const char* name;
    double gangPpm;        // how much faster than nominal the device plays
    double driftPpm;       // how fast the reports walk away from the truth
    double welleMs;        // amplitude of a slow wave in the reports (period 7 s)
    double vorausSprungMs; // from 20 s on the device plays this much later, for good
    bool unterlaufBei15s;  // the stream runs dry once
};

class WandleruhrTest : public ::testing::TestWithParam<Strom> {};

TEST_P(WandleruhrTest, BuffersLieWhereTheDevicePlaysThem)
{
    const Strom& s = GetParam();
    Wandleruhr uhr(rate);
    std::mt19937 zufall(7);
    std::uniform_real_distribution<double> wenig(0.0, 0.05 * ms);
    std::uniform_real_distribution<double> rauschen(-0.3 * ms, 0.3 * ms);
    const double nsProFrame = 1e9 / rate / (1.0 + s.gangPpm * 1e-6);
    const double beginn = 5e12;
    const double voraus = 20 * ms;
    double gehalten = 0.0; // a callback held up: those after it come right behind it
    double letzter = 0.0;
    std::int64_t zaehler = 0; // the stream's own count, which starts again after running dry
    double modellMax = 0.0, meldungMax = 0.0;
    // The lead is only as right as the reports it was learnt from; after that it stays put.
    double lernfehler = 0.0;
    double abMin = 1e300, abMax = -1e300;
    bool leer = false;
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(40 * rate); n += frames) {
        double wahr = beginn + static_cast<double>(n) * nsProFrame;
        const double t = wahr - beginn;
        if (s.vorausSprungMs != 0 && t >= 20e9)
            wahr += s.vorausSprungMs * ms;
        // Held up for 8 ms every quarter second.
        double jetzt = wahr - voraus + wenig(zufall);
        if (std::fmod(t, 250 * ms) < static_cast<double>(frames) * nsProFrame)
            gehalten = jetzt + 8 * ms;
        jetzt = std::max({jetzt, gehalten, letzter + 1000.0});
        letzter = jetzt;
        const double fehler =
            s.driftPpm * 1e-6 * t + s.welleMs * ms * std::sin(t / 7e9 * 6.283) + rauschen(zufall);
        const bool trocken = s.unterlaufBei15s && !leer && t >= 15e9;
        leer = leer || trocken;
        const auto ist =
            uhr.zeit(zaehler, std::llround(jetzt), std::llround(wahr + fehler), !trocken && n > 0);
        zaehler += frames;
        meldungMax = std::max(meldungMax, std::abs(fehler));
        // Two seconds for the line, one to learn the lead; the same again after a change.
        const bool lernt = t < 3.5e9 || (s.unterlaufBei15s && t >= 15e9 && t < 18.5e9) ||
                           (s.vorausSprungMs != 0 && t >= 20e9 && t < 24.5e9);
        if (lernt) {
            if (abMin <= abMax) {
                EXPECT_LT(abMax - abMin, 0.3 * ms) << "spread before " << t / 1e9 << " s";
                abMin = 1e300;
                abMax = -1e300;
                lernfehler = 0.0;
            }
            lernfehler = std::max(lernfehler, std::abs(fehler));
            continue;
        }
        const double abweichung = static_cast<double>(ist) - wahr;
        modellMax = std::max(modellMax, std::abs(abweichung));
        abMin = std::min(abMin, abweichung);
        abMax = std::max(abMax, abweichung);
        ASSERT_LT(std::abs(abweichung), lernfehler + 0.2 * ms)
            << "at " << t / 1e9 << " s the buffer lay " << abweichung / ms << " ms off, its report "
            << fehler / ms << " ms";
    }
    EXPECT_LT(abMax - abMin, 0.3 * ms) << "spread at the end";
    EXPECT_TRUE(uhr.bereit());
    std::printf("%s: Meldung bis %.2f ms daneben, Uhr bis %.3f ms, Spanne %.3f ms\n", s.name,
                meldungMax / ms, modellMax / ms, (abMax - abMin) / ms);
}

INSTANTIATE_TEST_SUITE_P(
    Stroeme, WandleruhrTest,
    ::testing::Values(
        // Reports that walk 7 ms away in 30 s, as through a sound server that resamples.
        Strom{"WandernderBericht", 0.0, -260.0, 0.0, 0.0, false},
        Strom{"WelleImBericht", 0.0, 0.0, 2.0, 0.0, false},
        // A device whose clock runs apart from the monotonic one, reports right.
        Strom{"SchnellesGeraet", 180.0, 0.0, 0.0, 0.0, false},
        Strom{"LangsamesGeraetWandernderBericht", -120.0, 150.0, 1.0, 0.0, false},
        // The device's lead changes for good: a third of a second on, the reports count again.
        Strom{"NeuerVorlauf", 0.0, 0.0, 0.0, 10.0, false},
        Strom{"Unterlauf", 50.0, -100.0, 0.0, 0.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
