// Keys typed during a tone, under a real window system: the real trial window, timer, input lock
// and event loop, keys sent from outside the program (XTest on X11, SendInput on Windows). The tone
// holds the GUI thread by sleeping for its duration, so X events pile up in Qt's queue as they do
// behind a real tone.
#include "dienste/QtZeitgeber.h"
#include "dienste/Systemdienste.h"
#include "dienste/Systemtasten.h"
#include "platform/Eingabevorrang.h"
#include "platform/Systemsperre.h"
#include "tests/gui/Tipper.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/SchlafTon.h"
#include "trial_window/VersuchsForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

using namespace korvelin;

namespace {

void schlafenBis(Zeit zeit)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(zeit)));
}

using test::Gesendet;
using test::Tipper;

TEST(TastenVorTakt, KeysOfEveryToneAreNotRecordedAndTestKeysStayInTheirTrial)
{
    // Pause of 1 s: the tick that falls due during the tone that opens the pause already ends
    // it, so a key from that tone handled after the tick would land in trial 2.
    const Schnittstelle einstellungen{QStringLiteral("Vorrang"), QStringLiteral("41324"), 2, 1, 2,
                                      QStringLiteral(";")};
    SchlafTon ton;
    const auto systemsperre = systemsperreErzeugen();
    Systemsperre& sperre = *systemsperre;
    FakeAblage ablage(&sperre);
    SystemUhr uhr;
    // As the program wires them: the timer lets the waiting input go first, the tone tells it
    // each tone's end.
    const auto vorrang = systemvorrangErzeugen();
    TonendeMelden tonMitEnde(ton, *vorrang);
    QtZeitgeber timer(1000, [&ton] { return ton.letztesTonende(); });
    timer.setzeEingabevorrang(vorrang.get());
    const Systemtasten tasten{};
    VersuchsForm form(
        einstellungen, ablage,
        Laufdienste{
            .ton = tonMitEnde, .sperre = sperre, .uhr = uhr, .timer = timer, .tasten = tasten});
    form.setGeometry(QGuiApplication::primaryScreen()->geometry());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    sperre.setzeFenster(form.windowHandle());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Tones: 0 start (locked), 1 end of trial 1 (open), 2 start of trial 2 (locked), 3 end.
    struct Plan {
        std::size_t ton;
        Millisekunden ab;
        char zeichen;
        bool imTon;
    };
    const std::vector<Plan> plan{
        {0, Millisekunden(300), '9', true},   {0, Millisekunden(1100), '1', false},
        {1, Millisekunden(300), '2', true},   {2, Millisekunden(300), '3', true},
        {2, Millisekunden(1100), '4', false}, {3, Millisekunden(300), '5', true}};
    std::vector<Gesendet> gesendet;
    std::vector<std::pair<Zeit, Zeit>> toene;
    bool senderOk = true;
    std::thread sender([&] {
        Tipper tipper;
        if (!tipper.verbunden()) {
            senderOk = false;
            return;
        }
        tipper.tippen('\r');
        for (const Plan& p : plan) {
            const auto t = ton.warteAufTon(p.ton, std::chrono::seconds(20));
            if (!t) {
                senderOk = false;
                return;
            }
            if (toene.size() <= p.ton)
                toene.push_back(*t);
            schlafenBis(t->first + p.ab);
            gesendet.push_back(tipper.tippen(p.zeichen));
        }
    });
    const bool fertig = QTest::qWaitFor([&] { return !ablage.geschrieben().empty(); }, 30000);
    sender.join();
    ASSERT_TRUE(senderOk);
    ASSERT_TRUE(fertig);
    ASSERT_EQ(gesendet.size(), plan.size());

    // Each key reached the server where it was meant to: inside its tone or after it.
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto& [beginn, ende] = toene[plan[i].ton];
        if (plan[i].imTon) {
            EXPECT_GE(gesendet[i].vor, beginn) << plan[i].zeichen;
            EXPECT_LE(gesendet[i].nach, ende) << plan[i].zeichen << " kam nach dem Ton";
        } else {
            EXPECT_GE(gesendet[i].vor, ende) << plan[i].zeichen;
        }
    }
    const Laufdaten& d = ablage.geschrieben()[0];
    ASSERT_EQ(d.tastenprotokoll.size(), 2u);
    EXPECT_EQ(d.tastenprotokoll[0], QStringLiteral("1"));
    EXPECT_EQ(d.tastenprotokoll[1], QStringLiteral("4"));
    for (std::size_t i = 0; i < d.tasten.size(); ++i) {
        for (const ErfassteTaste& t : d.tasten[i])
            EXPECT_GE(t.ereignis.zeit, d.durchgangsBeginn[i]) << "Durchgang " << i + 1;
    }
    EXPECT_GT(vorrang->zurueckgekehrt(), 0u);
    // On X11 the ticks held by tones 1 and 2 waited for the markers sent at those tones' ends,
    // not for round trips of their own; the keys above still landed where they belong.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_GE(vorrang->vomTonende(), 1u);
    }
    EXPECT_FALSE(sperre.gesperrt());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
