#include "dienste/QtZeitgeber.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace korvelin;
using namespace std::chrono_literals;

namespace {

// Real time with short periods: times are checked against generous upper bounds only; the
// lower bound (a tick never comes before its due time) is exact.
constexpr Zeit spielraum = 40ms;

Zeit jetzt()
{
    return SystemUhr().jetzt();
}

class QtZeitgeberTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "qtzeitgeber_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    void SetUp() override
    {
        timer.setzeTaktHandler([this] {
            takte.push_back(jetzt());
            if (beiTakt)
                beiTakt(takte.size());
        });
    }

    // Runs the event loop for `dauer`, then returns; `danach` runs once after `nach`.
    void laufen(Zeit dauer, Zeit nach = Zeit::max(), const std::function<void()>& danach = {})
    {
        QEventLoop schleife;
        QTimer ende;
        ende.setSingleShot(true);
        ende.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ende, &QTimer::timeout, &schleife, &QEventLoop::quit);
        ende.start(static_cast<int>(std::chrono::duration_cast<Millisekunden>(dauer).count()));
        QTimer zwischendurch;
        if (danach) {
            zwischendurch.setSingleShot(true);
            zwischendurch.setTimerType(Qt::PreciseTimer);
            QObject::connect(&zwischendurch, &QTimer::timeout, danach);
            zwischendurch.start(
                static_cast<int>(std::chrono::duration_cast<Millisekunden>(nach).count()));
        }
        schleife.exec();
    }

    QtZeitgeber timer{1000};
    std::vector<Zeit> takte;
    std::function<void(std::size_t)> beiTakt;
};

TEST_F(QtZeitgeberTest, StartsDisabledWithItsInitialPeriod)
{
    EXPECT_FALSE(timer.aktiv());
    EXPECT_EQ(timer.periode(), 1000);
    QtZeitgeber anders(250);
    EXPECT_EQ(anders.periode(), 250);
}

TEST_F(QtZeitgeberTest, EnablingStartsAPeriodAndTicksStayOnTheGridWithoutDrift)
{
    timer.setzePeriode(30);
    const Zeit start = jetzt();
    timer.setzeAktiv(true);
    laufen(30ms * 10 + 15ms);
    timer.setzeAktiv(false);

    ASSERT_GE(takte.size(), 8u);
    ASSERT_LE(takte.size(), 10u);
    for (std::size_t k = 0; k < takte.size(); ++k) {
        const Zeit faellig = start + 30ms * static_cast<int>(k + 1);
        EXPECT_GE(takte[k], faellig) << "tick " << k + 1 << " came early";
        // Lateness does not add up from tick to tick.
        EXPECT_LT(takte[k] - faellig, spielraum) << "tick " << k + 1;
    }
}

struct PeriodenWechsel {
    const char* name;
    int periodeAnfang;
    Zeit wechselNach;
    int periodeNeu;
};

class QtZeitgeberWechselTest : public QtZeitgeberTest,
                               public ::testing::WithParamInterface<PeriodenWechsel> {};

TEST_P(QtZeitgeberWechselTest, SettingThePeriodWhileEnabledStartsANewPeriod)
{
    const auto& fall = GetParam();
    timer.setzePeriode(fall.periodeAnfang);
    const Zeit start = jetzt();
    timer.setzeAktiv(true);
    Zeit gewechselt{};
    laufen(fall.wechselNach + Millisekunden(fall.periodeNeu) + 20ms, fall.wechselNach, [&] {
        gewechselt = jetzt();
        timer.setzePeriode(fall.periodeNeu);
    });
    timer.setzeAktiv(false);

    ASSERT_NE(gewechselt, Zeit{});
    // Ticks of the old period only before the change, then the first one a new period later.
    std::vector<Zeit> danach;
    for (const Zeit t : takte) {
        if (t < gewechselt)
            EXPECT_GE(t, start + Millisekunden(fall.periodeAnfang));
        else
            danach.push_back(t);
    }
    ASSERT_EQ(danach.size(), 1u);
    EXPECT_GE(danach[0], gewechselt + Millisekunden(fall.periodeNeu));
    EXPECT_LT(danach[0] - (gewechselt + Millisekunden(fall.periodeNeu)), spielraum);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, QtZeitgeberWechselTest,
    ::testing::Values(PeriodenWechsel{"SamePeriodBeforeFirstTick", 150, 100ms, 150},
                      PeriodenWechsel{"LongerPeriodBeforeFirstTick", 100, 70ms, 200},
                      PeriodenWechsel{"ShorterPeriodAfterSomeTicks", 40, 100ms, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtZeitgeberTest, DisabledTimerDoesNotTickAndKeepsItsPeriod)
{
    timer.setzePeriode(30);
    timer.setzeAktiv(true);
    laufen(10ms);
    timer.setzeAktiv(false);
    timer.setzePeriode(40);
    laufen(150ms);
    EXPECT_TRUE(takte.empty());
    EXPECT_FALSE(timer.aktiv());
    EXPECT_EQ(timer.periode(), 40);

    // Enabling again starts a whole new period of the kept value.
    const Zeit start = jetzt();
    timer.setzeAktiv(true);
    laufen(40ms + 25ms);
    ASSERT_EQ(takte.size(), 1u);
    EXPECT_GE(takte[0], start + 40ms);
}

TEST_F(QtZeitgeberTest, EnablingAnEnabledTimerDoesNotRestartIt)
{
    timer.setzePeriode(100);
    const Zeit start = jetzt();
    timer.setzeAktiv(true);
    laufen(150ms, 60ms, [&] { timer.setzeAktiv(true); });
    timer.setzeAktiv(false);
    ASSERT_EQ(takte.size(), 1u);
    EXPECT_LT(takte[0] - (start + 100ms), spielraum);
}

TEST_F(QtZeitgeberTest, BusyHandlerGetsOneCatchUpTickAndMissedPeriodsAreNotMadeUp)
{
    Zeit handlerEnde{};
    beiTakt = [&](std::size_t n) {
        if (n == 1) {
            std::this_thread::sleep_for(170ms); // more than eight periods
            handlerEnde = jetzt();
        }
    };
    timer.setzePeriode(20);
    const Zeit start = jetzt();
    timer.setzeAktiv(true);
    laufen(20ms + 170ms + 50ms);
    timer.setzeAktiv(false);

    ASSERT_GE(takte.size(), 3u);
    EXPECT_GE(takte[0], start + 20ms);
    // One tick right after the busy handler, not one per missed period.
    EXPECT_GE(takte[1], handlerEnde);
    EXPECT_LT(takte[1] - handlerEnde, spielraum);
    // The next one waits for the first boundary of the period grid after the catch-up tick,
    // not for a period made up right away.
    const Zeit grenze = start + 20ms * ((takte[1] - start) / Zeit(20ms) + 1);
    EXPECT_GE(takte[2], grenze);
    EXPECT_LT(takte[2] - grenze, spielraum);
    // About 50 ms after the handler at 20 ms: the catch-up tick plus at most three more.
    EXPECT_LE(takte.size(), 1u + 1u + 3u);
}

// The interval clock's pattern: a tick sets a short period and holds the thread with a tone;
// the tick due meanwhile comes once right after, sets the long period, and the next comes a
// long period after that.
TEST_F(QtZeitgeberTest, ShortPeriodSetBeforeATonePassesOneTickRightAfterTheTone)
{
    Zeit toneEnde{};
    beiTakt = [&](std::size_t n) {
        if (n == 1) {
            timer.setzePeriode(10);
            std::this_thread::sleep_for(90ms);
            toneEnde = jetzt();
        } else if (n == 2) {
            timer.setzePeriode(100);
        }
    };
    timer.setzePeriode(50);
    timer.setzeAktiv(true);
    laufen(50ms + 90ms + 100ms + 30ms);
    timer.setzeAktiv(false);

    ASSERT_EQ(takte.size(), 3u);
    EXPECT_GE(takte[1], toneEnde);
    EXPECT_LT(takte[1] - toneEnde, spielraum);
    EXPECT_GE(takte[2] - takte[1], 100ms);
    EXPECT_LT(takte[2] - takte[1], 100ms + spielraum);
}

TEST_F(QtZeitgeberTest, DisablingInsideTheHandlerStopsTheTicks)
{
    beiTakt = [&](std::size_t n) {
        if (n == 2)
            timer.setzeAktiv(false);
    };
    timer.setzePeriode(20);
    timer.setzeAktiv(true);
    laufen(200ms);
    EXPECT_EQ(takte.size(), 2u);
    EXPECT_FALSE(timer.aktiv());
}

} // namespace
