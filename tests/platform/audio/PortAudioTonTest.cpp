// The tone on the real audio path: a private sound server (PulseAudio, or PipeWire with its
// PulseAudio bridge) with a null sink, whose monitor is recorded while the tones play, and the
// recording measured. With KORVELIN_AUFNAHME_LAST=1 every core is kept busy meanwhile.
#include "ton/PortAudioTon.h"
#include "Signalanalyse.h"
#include "dienste/Feinwarten.h"
#include "dienste/SystemPrioritaet.h"
#include "tests/support/Dauerlast.h"
#include "tests/support/IdealerAblauf.h"
#include "ton/Latenzlerner.h"
#include "ton/Strommessung.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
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

// Until the stream flows and the callbacks have fixed the tones' latency (bounded).
void bereitWarten(const PortAudioTon& ton)
{
    const auto grenze = Uhrzeit::now() + 15s;
    for (auto z = ton.stromzeiten(); !(z.gelernt && z.eingeschwungen) && Uhrzeit::now() < grenze;
         z = ton.stromzeiten())
        std::this_thread::sleep_for(20ms);
}

QStringList parecArgumente(const QString& datei)
{
    return {QStringLiteral("-d"),
            QStringLiteral("nullsink.monitor"),
            QStringLiteral("--latency-msec=10"),
            QStringLiteral("--file-format=wav"),
            QStringLiteral("--format=s16le"),
            QStringLiteral("--channels=1"),
            QStringLiteral("--rate=44100"),
            datei};
}

// The sound server's log (mit_pulse.sh keeps it at debug level), from where it stood when
// this was made: the server notes there every time a client's stream ran dry and it played
// silence in its place, which the client itself is never told of. Absent (PipeWire), it
// knows nothing.
class Serverprotokoll {
public:
    Serverprotokoll()
        : m_datei(QDir(qEnvironmentVariable("KORVELIN_PULSE_DIR"))
                      .filePath(QStringLiteral("pulse.log")))
    {
        m_anfang = QFileInfo(m_datei).size();
    }
    // Underruns of playback streams since then.
    std::optional<int> unterlaeufe() const
    {
        QFile f(m_datei);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_anfang))
            return std::nullopt;
        int n = 0;
        while (!f.atEnd())
            if (f.readLine().contains("underrun of '"))
                ++n;
        return n;
    }

private:
    QString m_datei;
    qint64 m_anfang = 0;
};

// The threads of this test's own sound server (started by mit_pulse.sh or mit_pipewire.sh
// with the folder in XDG_RUNTIME_DIR): on a desktop the audio server has its real-time threads
// too, and the ones that carry a client's data must not be starved by the test's load either.
std::vector<Fadenkennung> serverFaeden()
{
    std::vector<Fadenkennung> faeden;
    const QByteArray ordner =
        QByteArrayLiteral("XDG_RUNTIME_DIR=") + qgetenv("KORVELIN_PULSE_DIR") + '\0';
    const QStringList namen{QStringLiteral("pulseaudio"), QStringLiteral("pipewire"),
                            QStringLiteral("pipewire-pulse")};
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        QFile umgebung(proc.filePath(pid + QStringLiteral("/environ")));
        if (!comm.open(QIODevice::ReadOnly) ||
            !namen.contains(QString::fromUtf8(comm.readAll()).trimmed()) ||
            !umgebung.open(QIODevice::ReadOnly) || !umgebung.readAll().contains(ordner))
            continue;
        const QDir aufgaben(proc.filePath(pid + QStringLiteral("/task")));
        for (const QString& tid : aufgaben.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            faeden.push_back(tid.toLongLong());
    }
    return faeden;
}

// Raised as during a run: this thread stands for the GUI thread; the recorder and the sound
// server too, so that other work on the machine cannot starve the measurement.
std::unique_ptr<SystemPrioritaet> wieImLauf(const PortAudioTon& ton, const QProcess& recorder)
{
    auto p = std::make_unique<SystemPrioritaet>();
    const Fadenkennung ich = aktuellerFaden();
    const auto aufnahme = static_cast<Fadenkennung>(recorder.processId());
    p->fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung, [ich] { return std::optional(ich); });
    p->fadenHinzufuegen(SystemPrioritaet::Rolle::Audio, [&ton] { return ton.audioFaden(); });
    p->fadenHinzufuegen(SystemPrioritaet::Rolle::Audio,
                        [] { return fadenNamens(QStringLiteral("threaded-ml")); });
    p->fadenHinzufuegen(SystemPrioritaet::Rolle::Audio,
                        [aufnahme] { return std::optional(aufnahme); });
    for (const Fadenkennung f : serverFaeden())
        p->fadenHinzufuegen(SystemPrioritaet::Rolle::Audio, [f] { return std::optional(f); });
    p->anheben();
    return p;
}

struct Gespielt {
    int hz;
    int ms;
    double aufrufMs; // the call, since the first call
    double aufrufDauerMs;
    double amWandlerMs; // first sample at the converter, as the stream reported it
    // Planned tones: the due time since the first call, and the first sample at the converter
    // against it as the stream reported it; NaN for a tone played at its call.
    double faelligMs = std::nan("");
    double amWandlerGegenFaelligMs = std::nan("");
    bool verkettet = false; // due at the end of the tone before (or called right after it)
};

bool unterWine()
{
#ifdef _WIN32
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// One recording for the whole suite, twice the same four tones: a switch tone, a warning tone
// right after it, and two more warning tones on the 700 ms grid of the last seconds of a
// pause; first played at their calls (as the start tone is), then planned as a run plans them.
constexpr std::size_t ungeplant = 4;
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
            parec.start(QStringLiteral("parec"), parecArgumente(datei));
        ASSERT_TRUE(!vonAussen.isEmpty() || parec.waitForStarted(5000));
        // An idle null sink sleeps in blocks of two seconds; the recorder keeps it awake.
        std::this_thread::sleep_for(2500ms);
        bereitWarten(*ton);
        const auto prioritaet = wieImLauf(*ton, parec);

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
        gespielt.back().verkettet = true;
        std::this_thread::sleep_for(400ms);
        spielen(300, 300);
        std::this_thread::sleep_for(400ms);
        spielen(300, 300);

        // Each planned at the tick before its own, and called at its due time.
        const SystemUhr uhr;
        const Zeit d0 = uhr.jetzt() + 700ms;
        struct Plan {
            int hz, ms;
            Zeit faellig;
        };
        const Plan plaene[] = {{1000, 900, d0},
                               {300, 300, d0 + 900ms},
                               {300, 300, d0 + 1600ms},
                               {300, 300, d0 + 2300ms}};
        ton->planen(plaene[0].hz, plaene[0].ms, plaene[0].faellig);
        for (std::size_t i = 0; i < std::size(plaene); ++i) {
            feinWartenBis(plaene[i].faellig);
            if (i + 1 < std::size(plaene))
                ton->planen(plaene[i + 1].hz, plaene[i + 1].ms, plaene[i + 1].faellig);
            spielen(plaene[i].hz, plaene[i].ms);
            Gespielt& g = gespielt.back();
            g.faelligMs = millis(plaene[i].faellig - Zeit(erster->time_since_epoch()));
            g.verkettet = i == 1;
            if (const auto m = ton->letzteMessung(); m && m->faellig)
                g.amWandlerGegenFaelligMs = millis(m->erstesProbeAmWandler - *m->faellig);
        }
        wandlerzeitGemeldet = ton->stromzeiten().wandlerzeitGemeldet;
        ton.reset(); // lets the last tone play out
        prioritaet->absenken();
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
    static inline bool wandlerzeitGemeldet = false;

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
    ASSERT_EQ(t.size(), 6u);
    EXPECT_NEAR(dauerMs(t[0]), 900.0 + 300.0, 2.0);
    // The planned warning due at the planned switch tone's end.
    EXPECT_NEAR(dauerMs(t[3]), 900.0 + 300.0, 2.0);
    // The stream's own report of when each tone reached the converter says the same, within
    // the jitter of the times a loaded machine's stream reports for its buffers.
    ASSERT_GE(gespielt.size(), 2u);
    EXPECT_NEAR(gespielt[1].amWandlerMs - gespielt[0].amWandlerMs, 900.0, 10.0)
        << "the second tone did not start right after the last sample of the first";
}

TEST_F(PortAudioTonAufnahme, TonesStartTheSameTimeAfterTheirCall)
{
    const auto t = toene();
    ASSERT_EQ(t.size(), 2 * ungeplant);
    // Called about 700 ms apart (300 ms tone, 400 ms sleep, longer on a loaded machine):
    // heard as far apart as they were called. The stream's buffer times jitter by a few
    // milliseconds on a busy machine; the precision itself is measured by bench_ton.
    ASSERT_EQ(gespielt.size(), 2 * ungeplant);
    for (std::size_t k = 2; k < ungeplant; ++k)
        EXPECT_NEAR(beginnMs(t[k]) - beginnMs(t[k - 1]),
                    gespielt[k].aufrufMs - gespielt[k - 1].aufrufMs, 10.0)
            << "tone " << k + 1;
}

TEST_F(PortAudioTonAufnahme, BeepHoldsTheCallerForTheToneDuration)
{
    ASSERT_FALSE(gespielt.empty());
    // A tone asked for right after another counts from that one's end, so it may return up
    // to the join window (5 ms) earlier than its duration after its own call; a planned one
    // holds until its due time plus its duration.
    for (std::size_t k = 0; k < gespielt.size(); ++k) {
        const auto& g = gespielt[k];
        const double rueckkehr = g.aufrufMs + g.aufrufDauerMs;
        const double soll = !std::isnan(g.faelligMs) ? g.faelligMs + g.ms
                            : g.verkettet            ? g.aufrufMs + g.ms - 5.0
                                                     : g.aufrufMs + g.ms;
        EXPECT_GE(rueckkehr, soll) << k;
        EXPECT_LT(rueckkehr, soll + 20.0) << k;
    }
}

// In the recording, the planned tones lie as far apart as their due times, whatever their
// calls did; the first of them is the reference, as the recording's own start is unknown.
TEST_F(PortAudioTonAufnahme, PlannedTonesLieAsFarApartAsTheirDueTimes)
{
    const auto t = toene();
    ASSERT_EQ(t.size(), 2 * ungeplant);
    ASSERT_EQ(gespielt.size(), 2 * ungeplant);
    for (std::size_t k = ungeplant + 1; k < 2 * ungeplant; ++k)
        EXPECT_NEAR(beginnMs(t[k]) - beginnMs(t[ungeplant]),
                    gespielt[k].faelligMs - gespielt[ungeplant].faelligMs, 3.0)
            << "tone " << k + 1;
}

// The stream's account: each planned tone's first sample went to the converter at its due
// time; one due at the end of the one before follows that directly.
TEST_F(PortAudioTonAufnahme, TheStreamPlacedEachPlannedToneAtItsDueTime)
{
    if (!wandlerzeitGemeldet)
        GTEST_SKIP() << "the audio path reports no converter times; where the first sample "
                        "reaches the converter only a real device, recorded, can show";
    ASSERT_EQ(gespielt.size(), 2 * ungeplant);
    // Wine's converter times for successive buffers jitter by more than a buffer, so a tone
    // lands in the buffer before or after its own; the recording bounds it there as well.
    const double toleranz = unterWine() ? 3.0 : 0.02;
    for (std::size_t k = ungeplant; k < 2 * ungeplant; ++k) {
        ASSERT_FALSE(std::isnan(gespielt[k].amWandlerGegenFaelligMs)) << "tone " << k + 1;
        EXPECT_NEAR(gespielt[k].amWandlerGegenFaelligMs, 0.0,
                    gespielt[k].verkettet ? std::max(1.0, toleranz) : toleranz)
            << "tone " << k + 1;
    }
}

// Many tones as a run plays them, recorded: the timeline of a run with test intervals of 1 s
// and pauses of 5 s, whose switch tones follow each other directly and whose first warning
// follows the switch tone directly. The start tone answers an ENTER of now, placed at the
// earliest moment the stream allows, from which the timeline counts; each later tone is
// planned at the tick before its own, as the run logic does, and called at its due time. Each
// tone's inside is searched for dropouts, and each onset, the start tone's included, is
// compared with its due time. KORVELIN_AUFNAHME_DURCHGAENGE sets the number of trials
// (default 7: 38 tones in 33 s; the benchmark records 51: 302 tones).
class VieleToene : public ::testing::Test {
protected:
    static int durchgaenge()
    {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("KORVELIN_AUFNAHME_DURCHGAENGE", &ok);
        return ok && n >= 2 && n <= 255 ? n : 7;
    }
    struct Ruf {
        int hz, ms;
        bool verkettet;     // due at the end of the tone before
        Zeit faellig;       // on the monotonic clock
        double amWandlerMs; // as the stream reported it, from the due time; NaN when unknown
    };

    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "portaudioton_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            static QCoreApplication app(argc, argv);
        const QString ordner = qEnvironmentVariable("KORVELIN_PULSE_DIR");
        ASSERT_FALSE(ordner.isEmpty()) << "run under tests/support/mit_pulse.sh";
        const QString datei = QDir(ordner).filePath(QStringLiteral("viele.wav"));
        last = qEnvironmentVariable("KORVELIN_AUFNAHME_LAST") == QStringLiteral("1");

        Strommessung messung;
        auto ton = std::make_unique<PortAudioTon>(&messung);
        ASSERT_TRUE(ton->hoerbar()) << ton->hinweis().toStdString();
        QProcess parec;
        parec.start(QStringLiteral("parec"), parecArgumente(datei));
        ASSERT_TRUE(parec.waitForStarted(5000));
        std::this_thread::sleep_for(2500ms);
        bereitWarten(*ton);

        const auto prioritaet = wieImLauf(*ton, parec);
        std::printf("Priorität: %s\n", prioritaet->beschreibung().toUtf8().constData());
        const Serverprotokoll protokoll;

        Dauerlast belegt(last);

        const SystemUhr uhr;
        std::this_thread::sleep_for(500ms);
        // As the run logic starts: the ENTER of now, the zero where the stream can place the
        // start tone's first sample, the start tone planned there before the first tick's tone.
        const Zeit enter = uhr.jetzt();
        const Zeit null = ton->fruehesterBeginn(enter);
        vorlaufMs = millis(null - enter);
        const auto ablauf =
            modell::IdealerAblauf::berechnen(enter, 1000, 1, 5, durchgaenge(), null - enter);
        Zeit ende = Zeit::min();
        for (const auto& t : ablauf.toene) {
            rufe.push_back({t.hz, t.dauerMs, t.beginn == ende, t.beginn, std::nan("")});
            ende = t.ende();
        }
        ton->planen(rufe[0].hz, rufe[0].ms, rufe[0].faellig);
        for (std::size_t i = 0; i < rufe.size(); ++i) {
            Ruf& r = rufe[i];
            if (i > 0)
                feinWartenBis(r.faellig);
            if (i + 1 < rufe.size())
                ton->planen(rufe[i + 1].hz, rufe[i + 1].ms, rufe[i + 1].faellig);
            if (i == 0)
                ton->beepAb(r.hz, r.ms, r.faellig);
            else
                ton->beep(r.hz, r.ms);
            if (const auto m = ton->letzteMessung(); m && m->faellig)
                r.amWandlerMs =
                    std::chrono::duration<double, std::milli>(m->erstesProbeAmWandler - *m->faellig)
                        .count();
        }
        belegt.beenden();
        zeiten = ton->stromzeiten();
        unterlaeufe = messung.werte().unterlaeufe;
        ton.reset();
        prioritaet->absenken();
        std::this_thread::sleep_for(300ms);
        serverUnterlaeufe = protokoll.unterlaeufe();
        parec.terminate();
        ASSERT_TRUE(parec.waitForFinished(5000));
        const auto a = wavLesen(datei);
        ASSERT_TRUE(a.has_value()) << "no readable recording";
        aufnahme = *a;
    }
    static std::string serverBericht()
    {
        return serverUnterlaeufe ? "; the sound server ran out of the stream's samples " +
                                       std::to_string(*serverUnterlaeufe) + " times"
                                 : std::string("; the sound server keeps no log of underruns");
    }

    // The sounds heard: a tone and the one that follows it directly make one, with the two
    // tones' ramps meeting at the join.
    struct Klang {
        std::size_t erster; // index into rufe
        double dauerMs;
        std::vector<double> fugenMs; // joins, from the sound's start
    };
    static std::vector<Klang> erwartet()
    {
        std::vector<Klang> k;
        for (std::size_t i = 0; i < rufe.size(); ++i) {
            if (rufe[i].verkettet && !k.empty()) {
                k.back().fugenMs.push_back(k.back().dauerMs);
                k.back().dauerMs += rufe[i].ms;
            } else {
                k.push_back({i, static_cast<double>(rufe[i].ms), {}});
            }
        }
        return k;
    }
    // Split only at a millisecond of near silence, so joined tones stay one sound.
    std::vector<Abschnitt> klaenge() const
    {
        return abschnitte(aufnahme.proben, 1e-3 * TonSynthese::amplitude,
                          static_cast<std::size_t>(aufnahme.abtastrate / 1000));
    }
    double ms(std::size_t proben) const
    {
        return static_cast<double>(proben) * 1000.0 / aufnahme.abtastrate;
    }

    static inline bool last = false;
    // From the ENTER to the start tone's first sample as the tone placed it.
    static inline double vorlaufMs = 0;
    static inline std::vector<Ruf> rufe;
    static inline Aufnahme aufnahme;
    static inline PortAudioTon::Stromzeiten zeiten;
    static inline std::int64_t unterlaeufe = 0;
    static inline std::optional<int> serverUnterlaeufe;
};

// The recorder cannot lose samples unnoticed: PulseAudio keeps what the recorder has not read
// yet in a queue of 4 MiB (47 s of this recording's format, longer than the recording) and
// drops only when that is full. Silence inside a sound is therefore silence that reached the
// sink, and the sink plays silence where a client's stream ran dry, which its log tells.
TEST_F(VieleToene, TheSoundServerNeverRanOutOfTheStreamsSamples)
{
    if (!serverUnterlaeufe)
        GTEST_SKIP() << "the sound server keeps no log of underruns";
    EXPECT_EQ(*serverUnterlaeufe, 0)
        << "the stream's samples reached the server too late: it played silence instead";
}

TEST_F(VieleToene, EverySoundIsWholeWithoutADropoutInside)
{
    const auto k = klaenge();
    const auto e = erwartet();
    std::string liste;
    // Piece by piece: a concatenation of temporaries trips GCC 12's -Wrestrict at -O3.
    for (const auto& a : k) {
        liste += ' ';
        liste += std::to_string(static_cast<int>(ms(a.beginn)));
        liste += '+';
        liste += std::to_string(ms(a.laenge()));
    }
    if (k.size() != e.size())
        std::printf("%zu Klänge gehört statt %zu%s: Aussetzer von 1 ms und mehr\n", k.size(),
                    e.size(), last ? " (alle Kerne belegt)" : "");
    ASSERT_EQ(k.size(), e.size()) << "a sound split by a dropout, or one missing; heard (ms):"
                                  << liste << "; the stream reported " << unterlaeufe
                                  << " underflows" << serverBericht();
    const auto rand = static_cast<std::size_t>(0.006 * aufnahme.abtastrate);
    // A sine crosses 5 % of its amplitude within 0.2 ms even at 300 Hz; 0.25 ms of quiet
    // inside a tone is a dropout.
    const auto still = static_cast<std::size_t>(0.00025 * aufnahme.abtastrate);
    int mitLuecke = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sound " << i + 1 << " at " << ms(k[i].beginn) << " ms");
        EXPECT_NEAR(ms(k[i].laenge()), e[i].dauerMs, 2.0);
        // The inside of each tone, away from its ramps and from the joins.
        std::vector<std::pair<std::size_t, std::size_t>> stuecke;
        std::size_t von = k[i].beginn + rand;
        for (const double fuge : e[i].fugenMs) {
            const auto bei =
                k[i].beginn + static_cast<std::size_t>(fuge / 1000.0 * aufnahme.abtastrate);
            stuecke.emplace_back(von, bei - rand);
            von = bei + rand;
        }
        stuecke.emplace_back(von, k[i].ende - rand);
        bool luecke = false;
        for (const auto& [a, b] : stuecke)
            for (const auto& g :
                 luecken(aufnahme.proben, a, b, 0.05 * TonSynthese::amplitude, still)) {
                luecke = true;
                ADD_FAILURE() << "dropout of " << ms(g.laenge()) << " ms, "
                              << ms(g.beginn - k[i].beginn) << " ms into the sound";
            }
        mitLuecke += luecke ? 1 : 0;
    }
    std::printf("%zu Klänge aus %zu Tönen%s, %d mit Lücke; der Strom meldete %lld Unterläufe, "
                "der Server %s\n",
                k.size(), rufe.size(), last ? " (alle Kerne belegt)" : "", mitLuecke,
                static_cast<long long>(unterlaeufe),
                serverUnterlaeufe ? std::to_string(*serverUnterlaeufe).c_str() : "keine Angabe");
}

TEST_F(VieleToene, EveryOnsetLiesAtItsDueTime)
{
    const auto k = klaenge();
    const auto e = erwartet();
    ASSERT_EQ(k.size(), e.size());
    // The recording's own start is unknown, and the null sink's clock runs a little apart
    // from the monotonic one: onsets are compared with their due times through a straight line.
    std::vector<double> soll, versatz;
    for (std::size_t i = 0; i < k.size(); ++i) {
        soll.push_back(millis(rufe[e[i].erster].faellig - rufe[0].faellig));
        versatz.push_back(ms(k[i].beginn) - soll.back());
    }
    const double n = static_cast<double>(versatz.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < versatz.size(); ++i) {
        sx += soll[i];
        sy += versatz[i];
        sxx += soll[i] * soll[i];
        sxy += soll[i] * versatz[i];
    }
    const double steigung = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double achse = (sy - steigung * sx) / n;
    double quadrate = 0;
    for (std::size_t i = 0; i < versatz.size(); ++i) {
        versatz[i] -= achse + steigung * soll[i];
        quadrate += versatz[i] * versatz[i];
    }
    const auto [lo, hi] = std::minmax_element(versatz.begin(), versatz.end());
    std::printf("Einsatz gegen Fälligkeit: Spanne %.2f ms, SD %.3f ms über %zu Klänge (Gang der "
                "Senke %.0f ppm)%s\n",
                *hi - *lo, std::sqrt(quadrate / n), versatz.size(), steigung * 1e6,
                last ? " (alle Kerne belegt)" : "");
    // The goal is an SD of 0.2 ms (the benchmark reports it); this bounds what the jitter of
    // the times a loaded machine's stream reports for its buffers adds.
    std::string liste;
    for (std::size_t i = 0; i < versatz.size(); ++i) {
        char teil[48];
        std::snprintf(teil, sizeof teil, " %.0f:%+.2f", soll[i], versatz[i]);
        liste += teil;
    }
    EXPECT_LT(*hi - *lo, 3.0) << "onset against the line (due ms:off ms):" << liste;
}

// As the participant hears it: every sound's onset against the run's timeline counted from the
// start tone's onset in the recording. The null sink's clock runs a little apart from the
// monotonic one; its rate comes from the tones after the start tone alone, so that an offset of
// the start tone cannot hide in it.
TEST_F(VieleToene, EveryOnsetLiesOnTheTimelineFromTheStartTonesOnset)
{
    const auto k = klaenge();
    const auto e = erwartet();
    ASSERT_EQ(k.size(), e.size());
    ASSERT_GE(k.size(), 3u);
    ASSERT_EQ(e[0].erster, 0u) << "the start tone joined to another";
    std::vector<double> soll, ist;
    for (std::size_t i = 0; i < k.size(); ++i) {
        soll.push_back(millis(rufe[e[i].erster].faellig - rufe[0].faellig));
        ist.push_back(ms(k[i].beginn) - ms(k[0].beginn));
    }
    // The sink's rate: the slope of the onsets after the start tone against their due times.
    const double n = static_cast<double>(k.size() - 1);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 1; i < k.size(); ++i) {
        sx += soll[i];
        sy += ist[i];
        sxx += soll[i] * soll[i];
        sxy += soll[i] * ist[i];
    }
    const double rate = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    // Where the start tone lies against the line through the others' onsets.
    const double startAbseits = -(sy - rate * sx) / n;
    double maxBetrag = 0, quadrate = 0;
    std::size_t schlimmster = 0;
    std::string liste;
    for (std::size_t i = 1; i < k.size(); ++i) {
        const double fehler = ist[i] - rate * soll[i];
        quadrate += fehler * fehler;
        if (std::abs(fehler) > maxBetrag) {
            maxBetrag = std::abs(fehler);
            schlimmster = i;
        }
        char teil[48];
        std::snprintf(teil, sizeof teil, " %.0f:%+.2f", soll[i], fehler);
        liste += teil;
    }
    std::printf("Einsatz ab dem Startton: %zu Klänge (Startton eingeschlossen), max |Fehler| "
                "%.3f ms (bei %.0f ms), SD %.3f ms; Startton gegen die Linie der übrigen %+.3f "
                "ms; Gang der Senke %.0f ppm; Startton %.2f ms nach dem ENTER%s\n",
                k.size(), maxBetrag, soll[schlimmster], std::sqrt(quadrate / n), startAbseits,
                (rate - 1.0) * 1e6, vorlaufMs, last ? " (alle Kerne belegt)" : "");
    // The goal is 1 ms (the benchmark reports it); this bounds the jitter of the times a loaded
    // machine's stream reports for its buffers.
    EXPECT_LT(maxBetrag, 3.0) << "onset against the timeline from the start tone (due ms:off ms):"
                              << liste;
}

// The stream's own account: every tone's first sample went to the converter at its due time,
// none late because its plan or its buffer came too late. A tone due at the end of the one
// before starts right after its last sample instead, which the sink's clock (a few hundred ppm
// apart from the monotonic one over a sound of up to 2 s) and the mapping of that sound's first
// buffer may have moved by a fraction of a millisecond.
TEST_F(VieleToene, TheStreamPlacedEveryToneAtItsDueTime)
{
    ASSERT_TRUE(zeiten.wandlerzeitGemeldet) << "the stream tells no converter times";
    for (std::size_t i = 0; i < rufe.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tone " << i + 1);
        ASSERT_FALSE(std::isnan(rufe[i].amWandlerMs)) << "no report of its first sample";
        // Half a sample at 44.1 kHz is 0.011 ms. The start tone's moment rests on the learned
        // lead: on a busy machine the stream may have filled a little past it, and the tone
        // sounds that much after the run's zero (0.065 ms seen under ASan on two cores), within
        // the system check's goal of 0.5 ms.
        const double toleranz = i == 0 ? 0.5 : rufe[i].verkettet ? 1.0 : 0.02;
        EXPECT_NEAR(rufe[i].amWandlerMs, 0.0, toleranz);
    }
}

// The start tone answers the ENTER: it is placed at the earliest moment the stream allows, the
// stream's lead after the key's moment as far as the lead leaves room for it (else after the
// call), so that the handler's work before the call shifts neither its sound nor its hold; the
// run counts from that moment.
TEST(TonAufEreignis, StartsTheLeadAfterTheEventWhileTheLeadLeavesRoom)
{
    static int argc = 1;
    static char name[] = "portaudioton_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
    PortAudioTon ton;
    ASSERT_TRUE(ton.hoerbar()) << ton.hinweis().toStdString();
    bereitWarten(ton);
    const SystemUhr uhr;
    // The lead the stream aims at, read at each call: a sound server may raise its latency
    // after an underrun on a busy machine, and the tone follows it.
    const auto vorlaufJetzt = [&ton] {
        return Zeit(static_cast<Zeit::rep>(ton.stromzeiten().zielLatenz * 1e9));
    };
    ASSERT_GT(vorlaufJetzt(), Zeit::zero());
    struct Fall {
        const char* wie;
        Zeit zurueck;
        bool vomEreignis;
    };
    for (const Fall f : {Fall{"handled 4 ms after the key", 4ms, true},
                         Fall{"handled 40 ms after the key", 40ms, false}}) {
        SCOPED_TRACE(f.wie);
        const Zeit vorher = uhr.jetzt();
        const Zeit ereignis = vorher - f.zurueck;
        const Zeit vorlaufVorher = vorlaufJetzt();
        const Zeit beginn = ton.fruehesterBeginn(ereignis);
        const Zeit danach = uhr.jetzt();
        const Zeit vorlaufNachher = vorlaufJetzt();
        const Zeit kurz = std::min(vorlaufVorher, vorlaufNachher);
        const Zeit lang = std::max(vorlaufVorher, vorlaufNachher);
        // Which case it was is what the test itself saw: a busy machine may hold it past the
        // window in which the event still counts, and then the call counts.
        if (f.vomEreignis && danach - ereignis <= Zeit(Latenzlerner::anschlussVorlaufNs)) {
            EXPECT_GE(beginn, ereignis + kurz);
            EXPECT_LE(beginn, ereignis + lang);
        } else {
            EXPECT_GE(beginn, (f.vomEreignis ? ereignis : vorher) + kurz);
            EXPECT_LE(beginn, danach + lang);
        }
        // Placed as a run places it: planned, then called for ahead of its time.
        ton.planen(1000, 60, beginn);
        ton.beepAb(1000, 60, beginn);
        const Zeit nachher = uhr.jetzt();
        EXPECT_EQ(ton.letztesTonende(), beginn + 60ms);
        EXPECT_GE(nachher, beginn + 60ms);
        const auto messung = ton.letzteMessung();
        ASSERT_TRUE(messung.has_value()) << "the stream reported no start of the tone";
        ASSERT_TRUE(messung->faellig.has_value());
        EXPECT_EQ(*messung->faellig, beginn);
        if (ton.stromzeiten().wandlerzeitGemeldet && !unterWine()) {
            const std::chrono::duration<double, std::milli> daneben =
                messung->erstesProbeAmWandler - beginn;
            EXPECT_NEAR(daneben.count(), 0.0, 0.02);
        }
        // Not joined to the next.
        std::this_thread::sleep_for(100ms);
    }
}

} // namespace
