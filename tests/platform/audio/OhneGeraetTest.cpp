// The tone without an output device: silent, but every call still takes its time, the
// experimenter gets a German hint, and nothing is printed or crashes.
#include "platform/audio/PortAudioTon.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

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
