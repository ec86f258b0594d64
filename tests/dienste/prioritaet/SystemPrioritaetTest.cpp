// The scheduling policy that the system really gives the program's threads: raised while
// raised, exactly as before afterwards, and nothing changed where nothing is granted.
#include "dienste/SystemPrioritaet.h"

#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvelin {
namespace {

struct Stand {
    int politik;
    int prioritaet;
    int nice;
    bool operator==(const Stand&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Stand& s)
{
    return os << "{Politik " << (s.politik & ~SCHED_RESET_ON_FORK) << ", Priorität " << s.prioritaet
              << ", nice " << s.nice << "}";
}

Stand standVon(Fadenkennung faden)
{
    const auto tid = static_cast<pid_t>(faden);
    sched_param p{};
    sched_getparam(tid, &p);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return {sched_getscheduler(tid), p.sched_priority, nice};
}

// A second thread that waits until the test lets it go, standing in for the audio callback.
class Nebenfaden {
public:
    Nebenfaden()
        : m_faden([this] {
              m_kennung = aktuellerFaden();
              std::unique_lock sperre(m_mutex);
              m_bereit.notify_all();
              m_bereit.wait(sperre, [this] { return m_ende; });
          })
    {
        std::unique_lock sperre(m_mutex);
        m_bereit.wait(sperre, [this] { return m_kennung.load() != 0; });
    }
    ~Nebenfaden()
    {
        {
            std::lock_guard sperre(m_mutex);
            m_ende = true;
        }
        m_bereit.notify_all();
        m_faden.join();
    }
    Fadenkennung kennung() const { return m_kennung; }

private:
    std::mutex m_mutex;
    std::condition_variable m_bereit;
    std::atomic<Fadenkennung> m_kennung{0};
    bool m_ende = false;
    std::thread m_faden;
};

bool echtzeitErlaubt()
{
    rlimit grenze{};
    getrlimit(RLIMIT_RTPRIO, &grenze);
    return geteuid() == 0 || grenze.rlim_cur > 0;
}

TEST(SystemPrioritaet, RaisesBothThreadsToRealTimeAndRestoresWhatTheyHad)
{
    if (!echtzeitErlaubt())
        GTEST_SKIP() << "Echtzeit-Planung ist hier nicht erlaubt (kein root, RLIMIT_RTPRIO 0)";
    Nebenfaden audio;
    const Fadenkennung gui = aktuellerFaden();
    // A nice value of its own must come back as it was.
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(audio.kennung()), 3), 0);
    const Stand guiVorher = standVon(gui), audioVorher = standVon(audio.kennung());

    SystemPrioritaet p;
    p.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung, [gui] { return std::optional(gui); });
    p.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio,
                       [&audio] { return std::optional(audio.kennung()); });
    for (int lauf = 0; lauf < 2; ++lauf) {
        p.anheben();
        EXPECT_TRUE(p.angehoben());
        EXPECT_EQ(p.stufe(), Laufprioritaet::Stufe::Echtzeit) << p.beschreibung().toStdString();
        EXPECT_EQ(standVon(gui).politik & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
        EXPECT_EQ(standVon(audio.kennung()).politik & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
        // The audio callback above the GUI thread.
        EXPECT_GT(standVon(audio.kennung()).prioritaet, standVon(gui).prioritaet);
        // PulseAudio's own real-time threads run at 5: a sound server never waits for us.
        EXPECT_LT(standVon(audio.kennung()).prioritaet, 5);
        EXPECT_TRUE(p.beschreibung().startsWith(QStringLiteral("Echtzeit")));
        EXPECT_TRUE(p.beschreibung().contains(QStringLiteral("Audio: SCHED_FIFO")))
            << p.beschreibung().toStdString();
        // A second raise changes nothing.
        p.anheben();
        p.absenken();
        EXPECT_FALSE(p.angehoben());
        EXPECT_EQ(standVon(gui), guiVorher);
        EXPECT_EQ(standVon(audio.kennung()), audioVorher);
    }
    // Raised again and destroyed: the destructor lowers.
    {
        SystemPrioritaet q;
        q.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung,
                           [gui] { return std::optional(gui); });
        q.anheben();
        ASSERT_EQ(standVon(gui).politik & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
    }
    EXPECT_EQ(standVon(gui), guiVorher);
}

TEST(SystemPrioritaet, AThreadNotThereIsLeftOutAndNamed)
{
    const Fadenkennung gui = aktuellerFaden();
    const Stand vorher = standVon(gui);
    SystemPrioritaet p;
    p.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio, [] { return std::nullopt; });
    p.anheben();
    EXPECT_EQ(p.stufe(), Laufprioritaet::Stufe::Normal);
    EXPECT_TRUE(p.beschreibung().contains(QStringLiteral("Audio: nicht vorhanden")))
        << p.beschreibung().toStdString();
    p.absenken();
    EXPECT_EQ(standVon(gui), vorher);
}

// Without root, without RLIMIT_RTPRIO and without a RealtimeKit the program works unchanged.
TEST(SystemPrioritaet, WhereNothingIsGrantedTheThreadStaysAsItIs)
{
    const pid_t kind = fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        const rlimit keine{0, 0};
        setrlimit(RLIMIT_RTPRIO, &keine);
        setrlimit(RLIMIT_NICE, &keine);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // No system bus here: the service cannot be reached.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvelin-bus", 1);
        const Fadenkennung gui = aktuellerFaden();
        const Stand vorher = standVon(gui);
        SystemPrioritaet p;
        p.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung,
                           [gui] { return std::optional(gui); });
        p.anheben();
        if (p.stufe() != Laufprioritaet::Stufe::Normal || !p.angehoben())
            _exit(11);
        if (!(standVon(gui) == vorher))
            _exit(12);
        if (!p.beschreibung().startsWith(QStringLiteral("normal, nicht gewährt")) ||
            !p.beschreibung().contains(QStringLiteral("kein RealtimeKit")))
            _exit(13);
        p.absenken();
        _exit(standVon(gui) == vorher ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 Rechte, 11 Stufe, 12 verändert, 13 Text, 14 danach";
}

// The run logic with the real priority: the GUI thread is real-time during the run's tones
// and back to normal once the run has ended or been left.
TEST(SystemPrioritaet, TheGuiThreadIsRealTimeWhileARunLasts)
{
    if (!echtzeitErlaubt())
        GTEST_SKIP() << "Echtzeit-Planung ist hier nicht erlaubt (kein root, RLIMIT_RTPRIO 0)";
    const Fadenkennung gui = aktuellerFaden();
    const Stand vorher = standVon(gui);
    test::LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.PausenIntervall = 5;
    u.einstellungen.Wiederholungen = 2;
    SystemPrioritaet echt;
    echt.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung, [gui] { return std::optional(gui); });
    VersuchsLogik logik(u.einstellungen, u.anzeige, u.timer, u.ton, u.sperre, u.ablage, u.uhr,
                        &echt);
    u.schleife.setzeTastenHandler([&](const Tastenereignis& t) { logik.tasteGedrueckt(t); });
    std::vector<int> politikBeimTon;
    u.ton.beimTon = [&] { politikBeimTon.push_back(standVon(gui).politik & ~SCHED_RESET_ON_FORK); };
    std::optional<Stand> beimSchreiben;
    u.ablage.setzeBeobachter([&](const QString& was) {
        if (was == QStringLiteral("Schreiben"))
            beimSchreiben = standVon(gui);
    });

    u.anzeige.zeigen();
    logik.aktivieren();
    u.schleife.tastePlanen(test::ms(1000), 13);
    u.bisRuhe();
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    // Start, switch, four warnings, switch, the end's switch.
    EXPECT_EQ(politikBeimTon, std::vector<int>(8, SCHED_FIFO));
    // The files are written at the thread's normal priority, after the run's timing is over.
    ASSERT_TRUE(beimSchreiben);
    EXPECT_EQ(*beimSchreiben, vorher);
    EXPECT_EQ(standVon(gui), vorher);

    // A second run left with the keypad's plus key, typed during the tone that ends its
    // test interval.
    logik.tasteGedrueckt({107, false, u.uhr.jetzt()});
    politikBeimTon.clear();
    logik.aktivieren();
    u.schleife.tastePlanen(u.uhr.jetzt() + test::ms(500), 13);
    u.schleife.tastePlanen(u.uhr.jetzt() + test::ms(2500), 107);
    u.laufenBis(u.uhr.jetzt() + test::ms(1500));
    EXPECT_EQ(standVon(gui).politik & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
    u.laufenBis(u.uhr.jetzt() + test::ms(3000));
    EXPECT_EQ(politikBeimTon, std::vector<int>(2, SCHED_FIFO));
    EXPECT_EQ(standVon(gui), vorher);
}

// Two threads of one role stay apart in the description: the audio callback and the sound
// server client's loop, each named once even where neither is there.
TEST(SystemPrioritaet, TwoThreadsOfOneRoleAreNamedApart)
{
    SystemPrioritaet p;
    programmFaedenEintragen(p, [] { return std::nullopt; });
    p.anheben();
    const QString text = p.beschreibung();
    EXPECT_EQ(text.count(QStringLiteral("Audio: ")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Tonserver-Schleife: nicht vorhanden")), 1)
        << text.toStdString();
    // What the administrator can do is said exactly where real time was not obtained.
    EXPECT_EQ(p.abhilfe().isEmpty(), p.stufe() == Laufprioritaet::Stufe::Echtzeit)
        << p.abhilfe().toStdString();
    if (p.stufe() != Laufprioritaet::Stufe::Echtzeit) {
        EXPECT_TRUE(p.abhilfe().contains(QStringLiteral("/etc/security/limits.d/")));
    }
}

} // namespace
} // namespace korvelin
