// The tone on PipeWire (run under tests/support/mit_pipewire.sh, its null sink at a fixed
// quantum): the stream is the server's own, not PortAudio's way through ALSA and the PulseAudio
// emulation, and the converter times it reports follow the samples' count, which is what a
// planned tone's place rests on.
#include "ton/PortAudioTon.h"
#include "ton/Strommessung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace korvelin;
using namespace std::chrono_literals;

namespace {

TEST(PipeWireTon, PlaysOnTheServersOwnStreamAtItsRate)
{
    ASSERT_TRUE(qEnvironmentVariable("KORVELIN_AUDIO").startsWith(QStringLiteral("PipeWire")))
        << "run under tests/support/mit_pipewire.sh";
    PortAudioTon ton;
    ASSERT_TRUE(ton.hoerbar()) << ton.hinweis().toStdString();
    EXPECT_TRUE(ton.hinweis().isEmpty());
    // The sink's own description, as the system check shows it.
    EXPECT_EQ(ton.geraet().toStdString(), "Nullsenke (PipeWire)");
    // The graph's rate: nothing resamples the stream.
    EXPECT_EQ(ton.abtastrate(), 48000.0);
}

TEST(PipeWireTon, ConverterTimesOfSuccessiveBuffersFollowTheirSamples)
{
    Strommessung messung;
    PortAudioTon ton(&messung);
    ASSERT_TRUE(ton.hoerbar()) << ton.hinweis().toStdString();
    // Until the stream has flowed long enough to fix the tones' latency (bounded), then a
    // second more of buffers.
    const auto grenze = std::chrono::steady_clock::now() + 10s;
    while (!ton.stromzeiten().gelernt && std::chrono::steady_clock::now() < grenze)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(ton.stromzeiten().gelernt) << "the stream did not flow";
    const auto vorher = messung.werte();
    ton.beep(1000, 1000);
    const auto z = messung.werte();
    ASSERT_TRUE(ton.stromzeiten().wandlerzeitGemeldet);
    // At least one cycle of the largest quantum (21 ms) in each 50 ms of the second.
    const auto rueckrufe = z.rueckrufe - vorher.rueckrufe;
    EXPECT_GE(rueckrufe, 20);
    // Through ALSA's PulseAudio plugin and the emulation, buffers' reports wandered from the
    // samples' count by 2 to 25 ms over seconds; the server's own clock is the samples'. A
    // cycle the graph played without our buffer (this machine's threads wake late now and
    // then) leaves a gap, which is counted instead; a report that wandered would be nothing
    // but gaps.
    EXPECT_LT(z.abweichungMax * 1e3, 0.05);
    EXPECT_LE((z.unterlaeufe - vorher.unterlaeufe) * 10, rueckrufe);
}

} // namespace
