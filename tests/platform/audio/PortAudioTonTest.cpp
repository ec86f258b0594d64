// The tone on the real audio path: a private PulseAudio server with a null sink, whose
// monitor is recorded while the tones play, and the recording measured.
#include "platform/audio/PortAudioTon.h"
#include "Signalanalyse.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

using namespace korvelin;
using namespace korvelin::test;
using namespace std::chrono_literals;

namespace {

using Uhrzeit = std::chrono::steady_clock;

double millis(Uhrzeit::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Gespielt {
    int hz;
    int ms;
    double aufrufMs; // the call, since the first call
    double aufrufDauerMs;
    double amWandlerMs; // first sample at the converter, as the stream reported it
};

// One recording for the whole suite: a switch tone, a warning tone right after it, and two
// more warning tones on the 700 ms grid of the last seconds of a pause.
class PortAudioTonAufnahme : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "portaudioton_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            static QCoreApplication app(argc, argv);

        const QString ordner = qEnvironmentVariable("KORVELIN_PULSE_DIR");
        ASSERT_FALSE(ordner.isEmpty()) << "run under tests/support/mit_pulse.sh";
        // Under wine the recorder, a Linux program, is started from outside and records into
        // the file this names while the test runs.
        const QString vonAussen = qEnvironmentVariable("KORVELIN_AUFNAHME");
        const QString datei = !vonAussen.isEmpty()
                                  ? vonAussen
                                  : QDir(ordner).filePath(QStringLiteral("aufnahme.wav"));

        auto ton = std::make_unique<PortAudioTon>();
        hoerbar = ton->hoerbar();
        hinweis = ton->hinweis();
        ASSERT_TRUE(hoerbar) << hinweis.toStdString();

        QProcess parec;
        if (vonAussen.isEmpty())
            parec.start(QStringLiteral("parec"),
                        {QStringLiteral("-d"), QStringLiteral("nullsink.monitor"),
                         QStringLiteral("--latency-msec=10"), QStringLiteral("--file-format=wav"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                         QStringLiteral("--rate=44100"), datei});
        ASSERT_TRUE(!vonAussen.isEmpty() || parec.waitForStarted(5000));
        // An idle null sink sleeps in blocks of two seconds; the recorder keeps it awake.
        std::this_thread::sleep_for(2500ms);

        std::optional<Uhrzeit::time_point> erster;
        auto spielen = [&](int hz, int ms) {
            const auto t0 = Uhrzeit::now();
            if (!erster)
                erster = t0;
            ton->beep(hz, ms);
            const auto messung = ton->letzteMessung();
            gespielt.push_back({hz, ms, millis(t0 - *erster), millis(Uhrzeit::now() - t0),
                                messung ? millis(messung->erstesProbeAmWandler) : -1.0});
        };
        spielen(1000, 900);
        spielen(300, 300);
        std::this_thread::sleep_for(400ms);
        spielen(300, 300);
        std::this_thread::sleep_for(400ms);
        spielen(300, 300);
        ton.reset(); // lets the last tone play out
        std::this_thread::sleep_for(300ms);

        if (vonAussen.isEmpty()) {
            parec.terminate();
            ASSERT_TRUE(parec.waitForFinished(5000));
        } else {
            // What the recorder has written so far, the last tone included.
            std::this_thread::sleep_for(500ms);
        }
        const auto a = wavLesen(datei);
        ASSERT_TRUE(a.has_value()) << "no readable recording";
        aufnahme = *a;
    }

    static inline bool hoerbar = false;
    static inline QString hinweis;
    static inline std::vector<Gespielt> gespielt;
    static inline Aufnahme aufnahme;

    std::vector<Abschnitt> toene() const
    {
        // A tenth of the tone's amplitude; a split needs a quiet stretch of 1 ms.
        return abschnitte(aufnahme.proben, 0.1 * TonSynthese::amplitude,
                          static_cast<std::size_t>(aufnahme.abtastrate / 1000));
    }
    double dauerMs(const Abschnitt& a) const
    {
        return static_cast<double>(a.laenge()) * 1000.0 / aufnahme.abtastrate;
    }
    double beginnMs(const Abschnitt& a) const
    {
        return static_cast<double>(a.beginn) * 1000.0 / aufnahme.abtastrate;
    }
};

TEST_F(PortAudioTonAufnahme, OpensTheDeviceWithoutAHint)
{
    EXPECT_TRUE(hoerbar);
    EXPECT_TRUE(hinweis.isEmpty());
}

TEST_F(PortAudioTonAufnahme, EveryToneHasItsFrequencyAndDuration)
{
    ASSERT_EQ(aufnahme.abtastrate, 44100.0);
    const auto t = toene();
    ASSERT_EQ(t.size(), gespielt.size()) << "dropouts in the recording?";
    // The ramps lie partly below the threshold: a little of each end is not counted.
    const double rampenVerlust = 2 * 0.004 * 0.2;
    for (std::size_t k = 0; k < t.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "tone " << k + 1);
        EXPECT_NEAR(dauerMs(t[k]) / 1000.0 + rampenVerlust, gespielt[k].ms / 1000.0, 0.002);
        // The plateau, away from the ramps.
        const auto rand = static_cast<std::size_t>(0.01 * aufnahme.abtastrate);
        EXPECT_NEAR(
            frequenz(aufnahme.proben, t[k].beginn + rand, t[k].ende - rand, aufnahme.abtastrate),
            gespielt[k].hz, 1.0);
    }
}

TEST_F(PortAudioTonAufnahme, ToneRequestedRightAfterAnotherFollowsWithoutGap)
{
    // Split only at a millisecond of near silence: gap-free, the first two tones are one
    // unbroken sound of their summed length.
    const auto t = abschnitte(aufnahme.proben, 1e-3 * TonSynthese::amplitude,
                              static_cast<std::size_t>(aufnahme.abtastrate / 1000));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(dauerMs(t[0]), 900.0 + 300.0, 2.0);
    // The stream's own report of when each tone reached the converter says the same, within
    // the jitter of the times a loaded machine's stream reports for its buffers.
    ASSERT_GE(gespielt.size(), 2u);
    EXPECT_NEAR(gespielt[1].amWandlerMs - gespielt[0].amWandlerMs, 900.0, 10.0)
        << "the second tone did not start right after the last sample of the first";
}

TEST_F(PortAudioTonAufnahme, TonesStartTheSameTimeAfterTheirCall)
{
    const auto t = toene();
    ASSERT_EQ(t.size(), 4u);
    // Called about 700 ms apart (300 ms tone, 400 ms sleep, longer on a loaded machine):
    // heard as far apart as they were called. The stream's buffer times jitter by a few
    // milliseconds on a busy machine; the precision itself is measured by bench_ton.
    ASSERT_EQ(gespielt.size(), 4u);
    for (std::size_t k = 2; k < 4; ++k)
        EXPECT_NEAR(beginnMs(t[k]) - beginnMs(t[k - 1]),
                    gespielt[k].aufrufMs - gespielt[k - 1].aufrufMs, 10.0)
            << "tone " << k + 1;
}

TEST_F(PortAudioTonAufnahme, BeepHoldsTheCallerForTheToneDuration)
{
    ASSERT_FALSE(gespielt.empty());
    // A tone asked for right after another counts from that one's end, so it may return up
    // to the join window (5 ms) earlier than its duration after its own call.
    for (std::size_t k = 0; k < gespielt.size(); ++k) {
        const auto& g = gespielt[k];
        EXPECT_GE(g.aufrufDauerMs, k == 1 ? g.ms - 5.0 : g.ms) << k;
        EXPECT_LT(g.aufrufDauerMs, g.ms + 20.0) << k;
    }
}

} // namespace
