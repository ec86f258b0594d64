// The input lock on a real X server: what a second client can grab and which real key and
// mouse events reach the program while and after the lock holds.
#include "TestFenster.h"
#include "XTestHilfe.h"

#include "dienste/linux/X11Eingabesperre.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace korvelin;
using std::chrono::milliseconds;

namespace {

// X keycodes, not the codes the window records: 38 arrives there as 65 and 56 as 66.
constexpr unsigned KcA = 38;
constexpr unsigned KcB = 56;

// Gives each test its own X connection, visible window and lock. A failed ASSERT in SetUp skips
// the test body, so no test runs without a window or with a keyboard that is already taken.
class EchteSperre : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.verbunden());
        ASSERT_TRUE(fenster.zeigen());
        // Later clicks land where the pointer rests, so it must be over the window before a test
        // counts them.
        x.mausNach(100, 100);
        sperre.setzeFenster(&fenster);
        // Here xgriff tries the grab as another client: 0 means it got the keyboard, 1 that
        // somebody else holds it.
        ASSERT_EQ(XTestHilfe::xgriff(0), 0) << "die Tastatur ist schon vor dem Test gegriffen";
        fenster.tasten.clear();
    }
    // Lets Qt handle what the server has delivered, for a short while.
    static void verarbeiten(int ms = 150) { QTest::qWait(ms); }

    // Destroyed in reverse order, so the lock goes before the window it points to.
    XTestHilfe x;
    TestFenster fenster;
    X11Eingabesperre sperre;
};

TEST_F(EchteSperre, GesperrtKannKeinAndererGreifenUndNichtsKommtAn)
{
    sperre.blockInput(true);
    EXPECT_TRUE(sperre.systemweitGesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(), 1);
    // The exit code proves that the keys were sent; otherwise the empty list below could just mean
    // that nothing was typed.
    ASSERT_EQ(
        XTestHilfe::xdotool({QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("b")}), 0);
    x.klicken();
    verarbeiten();
    EXPECT_TRUE(fenster.tasten.empty());
    EXPECT_EQ(fenster.mausKlicks, 0);

    sperre.blockInput(false);
    EXPECT_FALSE(sperre.systemweitGesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
    ASSERT_EQ(XTestHilfe::xdotool({QStringLiteral("key"), QStringLiteral("a")}), 0);
    x.klicken();
    ASSERT_TRUE(fenster.warteAufTasten(1));
    EXPECT_EQ(fenster.tasten.front().code, 65);
    // The counter was still 0 under the lock, so the 1 comes from the click after the release.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fenster.mausKlicks == 1; }, 2000));
}

TEST_F(EchteSperre, WaehrendDesTonsGedruecktKommtNachDerFreigabeNichtAn)
{
    sperre.blockInput(true);
    // The GUI thread sits in a tone: the server stamps the keys, Qt reads them only later.
    x.tippen(KcA);
    x.tippen(KcB);
    // Sleeping instead of qWait keeps the event loop still, so both keys are unread when the lock
    // ends and are handled only afterwards.
    std::this_thread::sleep_for(milliseconds(300));
    sperre.blockInput(false);
    verarbeiten();
    EXPECT_TRUE(fenster.tasten.empty());

    x.tippen(KcB);
    ASSERT_TRUE(fenster.warteAufTasten(1));
    // One entry with code 66 shows that the earlier A and B were dropped, not just delayed;
    // otherwise 65 would come first.
    ASSERT_EQ(fenster.tasten.size(), 1u);
    EXPECT_EQ(fenster.tasten.front().code, 66);
}

TEST_F(EchteSperre, VorDerSperreGedruecktKommtNochAn)
{
    // A key typed during the tone that ends a test interval, handled once the lock holds.
    x.tippen(KcA);
    // The pause puts the key's time before the lock's start, again without the event loop, so the
    // key is handled under a lock that began after it.
    std::this_thread::sleep_for(milliseconds(5));
    sperre.blockInput(true);
    verarbeiten();
    ASSERT_EQ(fenster.tasten.size(), 1u);
    EXPECT_EQ(fenster.tasten.front().code, 65);
    sperre.blockInput(false);
}

TEST_F(EchteSperre, DestruktorUndAlleFreigebenLassenLos)
{
    {
        X11Eingabesperre zweite;
        zweite.setzeFenster(&fenster);
        zweite.blockInput(true);
        ASSERT_EQ(XTestHilfe::xgriff(0), 1);
    }
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);

    sperre.blockInput(true);
    ASSERT_EQ(XTestHilfe::xgriff(0), 1);
    // A static call without an instance must still reach the fixture's lock and clear its locked
    // state along with the grab.
    X11Eingabesperre::alleFreigeben();
    EXPECT_FALSE(sperre.gesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
}

TEST_F(EchteSperre, VerweigerterGriffWirdNachgeholt)
{
    // The helper connection takes the keyboard first, so the lock is on inside the program but has
    // no grab yet.
    ASSERT_TRUE(x.tastaturGreifen());
    sperre.blockInput(true);
    EXPECT_TRUE(sperre.gesperrt());
    EXPECT_FALSE(sperre.systemweitGesperrt());
    x.tastaturLoslassen();
    // Nobody calls blockInput again; the lock has to fetch the grab itself while qWaitFor runs the
    // event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sperre.systemweitGesperrt(); }, 2000));
    EXPECT_EQ(XTestHilfe::xgriff(0), 1);
    sperre.blockInput(false);
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
}

TEST_F(EchteSperre, FensterErstNachDerSperreSichtbar)
{
    TestFenster spaeter;
    X11Eingabesperre eigene;
    eigene.setzeFenster(&spaeter);
    eigene.blockInput(true);
    // X grants no keyboard grab on a window that is not viewable, so the lock has to wait until
    // the window shows.
    EXPECT_FALSE(eigene.systemweitGesperrt());
    ASSERT_TRUE(spaeter.zeigen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return eigene.systemweitGesperrt(); }, 2000));
    EXPECT_EQ(XTestHilfe::xgriff(0), 1);
    eigene.blockInput(false);
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
}

TEST_F(EchteSperre, OhneFensterNurDerFilter)
{
    X11Eingabesperre nurFilter;
    nurFilter.blockInput(true);
    EXPECT_FALSE(nurFilter.systemweitGesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
    // The key goes to the fixture's window, which this lock was never given, and must be filtered
    // all the same.
    x.tippen(KcA);
    verarbeiten();
    EXPECT_TRUE(fenster.tasten.empty());
    nurFilter.blockInput(false);
}

TEST_F(EchteSperre, EntwicklerschalterLaesstDenGriffWegAberFiltert)
{
    qputenv("KORVELIN_KEINE_SPERRE", "1");
    X11Eingabesperre ohneGriff;
    // Removed straight after construction, so the switch has to be read in the constructor, and
    // locks built later grab as usual.
    qunsetenv("KORVELIN_KEINE_SPERRE");
    ohneGriff.setzeFenster(&fenster);
    ohneGriff.blockInput(true);
    EXPECT_FALSE(ohneGriff.systemweitGesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
    x.tippen(KcA);
    verarbeiten();
    EXPECT_TRUE(fenster.tasten.empty());
    ohneGriff.blockInput(false);
}

TEST_F(EchteSperre, FreigabeBeimBeendenDerAnwendung)
{
    sperre.blockInput(true);
    ASSERT_EQ(XTestHilfe::xgriff(0), 1);
    // The signal is private to Qt, so it is invoked by name; the direct connection runs its slots
    // before the call returns, and the application itself goes on for the next tests.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_FALSE(sperre.gesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);
}

struct SignalFall {
    const char* name;
    int signal;
};

class SignalWaehrendDerSperre : public ::testing::TestWithParam<SignalFall> {};

// A separate program holds the lock; after the signal it stays connected to the X server, so a
// free keyboard shows its own orderly release, not the server's cleanup after a dead client.
TEST_P(SignalWaehrendDerSperre, GibtGeordnetFreiUndBeendet)
{
    QProcess helfer;
    // Error output goes to the test's own, which leaves standard output to the lines read below.
    helfer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helfer.start(QStringLiteral(HELFER_PFAD), {});
    ASSERT_TRUE(helfer.waitForStarted(5000));
    ASSERT_TRUE(helfer.waitForReadyRead(10000));
    // The signal may go out only after this line, or it could hit the helper before it holds the
    // lock.
    ASSERT_EQ(helfer.readLine().trimmed(), QByteArray("gesperrt"));
    EXPECT_EQ(XTestHilfe::xgriff(0), 1);

    ::kill(static_cast<pid_t>(helfer.processId()), GetParam().signal);
    ASSERT_TRUE(helfer.waitForReadyRead(10000));
    EXPECT_EQ(helfer.readLine().trimmed(), QByteArray("beendet"));
    EXPECT_EQ(XTestHilfe::xgriff(0), 0);

    // End of input lets the helper finish; until then it stays alive, so the grab check above ran
    // against a living client.
    helfer.closeWriteChannel();
    ASSERT_TRUE(helfer.waitForFinished(10000));
    EXPECT_EQ(helfer.exitStatus(), QProcess::NormalExit);
    // SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130. NormalExit means that the helper
    // exited by itself with this code and was not killed by the signal.
    EXPECT_EQ(helfer.exitCode(), 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Signale, SignalWaehrendDerSperre,
                         ::testing::Values(SignalFall{"SIGTERM", SIGTERM},
                                           SignalFall{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
