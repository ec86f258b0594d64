// The tone without an output device: silent, but every call still takes its time, the
// experimenter gets a German hint, and nothing is printed or crashes.
#include "ton/PortAudioTon.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace korvelin;

namespace {

struct OhneGeraet {
    const char* name;
    const char* alsaKonfiguration;
};

class OhneGeraetTest : public ::testing::TestWithParam<OhneGeraet> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ordner.isValid());
        QFile konf(m_ordner.filePath(QStringLiteral("asound.conf")));
        ASSERT_TRUE(konf.open(QIODevice::WriteOnly));
        konf.write(GetParam().alsaKonfiguration);
        konf.close();
        QFile client(m_ordner.filePath(QStringLiteral("client.conf")));
        ASSERT_TRUE(client.open(QIODevice::WriteOnly));
        client.write("autospawn = no\n");
        client.close();
        // A server address where nothing listens, and no server may be started.
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_ordner.filePath("tot")));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(client.fileName()));
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(konf.fileName()));
        qputenv("HOME", QFile::encodeName(m_ordner.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_ordner.path()));
        // No PipeWire either, nor its configuration files, as where only its library is.
        qputenv("PIPEWIRE_RUNTIME_DIR", QFile::encodeName(m_ordner.path()));
        qputenv("PIPEWIRE_CONFIG_DIR", QFile::encodeName(m_ordner.filePath("keine")));
    }

    QTemporaryDir m_ordner;
};

TEST_P(OhneGeraetTest, TonesAreSilentButTakeTheirTimeAndTheExperimenterIsTold)
{
    testing::internal::CaptureStderr();
    {
        PortAudioTon ton;
        EXPECT_FALSE(ton.hoerbar());
        EXPECT_EQ(ton.hinweis(), QStringLiteral("Kein Audioausgabegerät gefunden: die Töne sind "
                                                "nicht zu hören."));
        EXPECT_EQ(ton.ausgabeLatenz(), 0.0);

        const auto t0 = std::chrono::steady_clock::now();
        ton.beep(1000, 150);
        const auto t1 = std::chrono::steady_clock::now();
        ton.beep(300, 0);
        const auto t2 = std::chrono::steady_clock::now();
        EXPECT_GE(t1 - t0, std::chrono::milliseconds(150));
        EXPECT_LT(t1 - t0, std::chrono::milliseconds(150 + 50));
        EXPECT_LT(t2 - t1, std::chrono::milliseconds(5));
        EXPECT_FALSE(ton.letzteMessung().has_value());
    }
    // The sound system's start-up chatter does not reach the terminal.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, OhneGeraetTest,
    ::testing::Values(OhneGeraet{"DefaultOnADeadPulseServer",
                                 "pcm.!default { type pulse }\nctl.!default { type pulse }\n"},
                      OhneGeraet{"NoDefaultAtAll", "pcm.anders { type hw card 9 }\n"},
                      OhneGeraet{
                          "DefaultNamesAMissingCard",
                          "pcm.!default { type hw card 7 }\nctl.!default { type hw card 7 }\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A tone asked for right after the previous one ended is counted from that end, so that the
// event loop's delay before the call does not add up along a chain of tones; a later one is
// counted from its call.
TEST(TonKette, AToneRightAfterAnotherIsCountedFromItsEnd)
{
    QTemporaryDir ordner;
    ASSERT_TRUE(ordner.isValid());
    QFile konf(ordner.filePath(QStringLiteral("asound.conf")));
    ASSERT_TRUE(konf.open(QIODevice::WriteOnly));
    konf.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    konf.close();
    QFile client(ordner.filePath(QStringLiteral("client.conf")));
    ASSERT_TRUE(client.open(QIODevice::WriteOnly));
    client.write("autospawn = no\n");
    client.close();
    // Silent on purpose: the chain is a matter of the clock, not of the sound.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(ordner.filePath("tot")));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(client.fileName()));
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(konf.fileName()));
    PortAudioTon ton;
    EXPECT_EQ(ton.letztesTonende(), Zeit::min());

    // A tone called within the chain's few milliseconds of the last one's end starts at that
    // end. On a loaded machine this thread may be held up between the two calls: such a pair
    // may only start the second tone anew, and the chain must show in a pair called in time.
    bool verkettet = false;
    for (int versuch = 0; versuch < 10 && !verkettet; ++versuch) {
        ton.beep(300, 100);
        const Zeit erstesEnde = ton.letztesTonende();
        const Zeit vorDemZweiten = SystemUhr().jetzt();
        EXPECT_GE(vorDemZweiten, erstesEnde);
        ton.beep(300, 100);
        const Zeit zweitesEnde = ton.letztesTonende();
        verkettet = zweitesEnde == erstesEnde + Millisekunden(100);
        if (!verkettet) {
            EXPECT_GE(zweitesEnde, vorDemZweiten + Millisekunden(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(verkettet) << "no tone of ten pairs was chained to the one before";

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Zeit aufruf = SystemUhr().jetzt();
    ton.beep(300, 100);
    EXPECT_GE(ton.letztesTonende(), aufruf + Millisekunden(100));
}
