#include "platform/TimerLogik.h"

#include <gtest/gtest.h>

#include <optional>

using namespace korvelin;
using std::chrono::microseconds;

namespace {

Zeit ms(double wert)
{
    return std::chrono::duration_cast<Zeit>(std::chrono::duration<double, std::milli>(wert));
}

// One tick: when it is delivered, when the last tone ended (if any), and which period the
// handler sets (if any). The next due time must not depend on how late the handler ran.
struct Fall {
    const char* name;
    int periode;
    double aktivAb;
    double zugestellt;
    std::optional<double> tonende;
    std::optional<int> neuePeriode;
    double naechsteFaelligkeit;
};

class TaktMoment : public ::testing::TestWithParam<Fall> {};

TEST_P(TaktMoment, NextTickCountsFromTheTicksOwnMoment)
{
    const Fall& f = GetParam();
    TimerLogik logik(f.periode);
    logik.setzeAktiv(true, ms(f.aktivAb));
    ASSERT_TRUE(logik.taktNehmen(ms(f.zugestellt), f.tonende ? ms(*f.tonende) : Zeit::min()));
    if (f.neuePeriode)
        logik.setzePeriode(*f.neuePeriode, ms(f.zugestellt + 0.4)); // the handler's own run time
    logik.taktBeendet();
    ASSERT_TRUE(logik.faellig());
    EXPECT_EQ(*logik.faellig(), ms(f.naechsteFaelligkeit));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, TaktMoment,
    ::testing::Values(
        // A tick on time whose handler sets a period: counted from the due time.
        Fall{"PuenktlichMitNeuerPeriode", 1000, 0, 1000.1, std::nullopt, 700, 1700},
        // The tick after a switch tone: it fell due during the tone and belongs to its end.
        Fall{"NachDemWechselton", 100, 30000, 30901.7, 30900.0, 1000, 31900},
        // A tone that ended before the tick fell due does not move the tick's moment.
        Fall{"TonVorDerFaelligkeit", 1000, 0, 1000.3, 300.0, 1000, 2000},
        // Without a new period the grid of the old one goes on; missed periods are dropped.
        Fall{"OhneNeuePeriodeBleibtDasRaster", 100, 0, 350.0, 300.0, std::nullopt, 400},
        Fall{"WarntonOhnePeriode", 700, 45900, 46600.2, 46200.0, std::nullopt, 47300},
        // Held up by something other than a tone: the late tick is not made up.
        Fall{"LangeAufgehalten", 100, 0, 620.0, 300.0, 1000, 1620},
        // Held up a little by a busy machine, after a tone or without one: the grid stays.
        Fall{"NachDemTonVonLastAufgehalten", 100, 30000, 30918.0, 30900.0, 1000, 31900},
        Fall{"VonLastAufgehalten", 1000, 0, 1012.0, std::nullopt, 1000, 2000},
        // Beyond that the tick is now.
        Fall{"UeberDieToleranz", 1000, 0, 1030.0, std::nullopt, 1000, 2030}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerLogik, APeriodSetOutsideATickStartsWhenItIsSet)
{
    TimerLogik logik(1000);
    logik.setzeAktiv(true, ms(0));
    ASSERT_TRUE(logik.taktNehmen(ms(1000)));
    logik.taktBeendet();
    logik.setzePeriode(100, ms(1234.5));
    EXPECT_EQ(*logik.faellig(), ms(1334.5));
}

TEST(TimerLogik, EnablingStartsAPeriodAndADisabledTimerKeepsItsPeriod)
{
    TimerLogik logik(1000);
    EXPECT_FALSE(logik.faellig());
    logik.setzePeriode(100, ms(5));
    EXPECT_FALSE(logik.faellig());
    EXPECT_EQ(logik.periode(), 100);
    logik.setzeAktiv(true, ms(10));
    EXPECT_EQ(*logik.faellig(), ms(110));
    // Enabling an enabled timer does not restart it.
    logik.setzeAktiv(true, ms(50));
    EXPECT_EQ(*logik.faellig(), ms(110));
    EXPECT_FALSE(logik.taktNehmen(ms(109.9)));
    EXPECT_TRUE(logik.taktNehmen(ms(110)));
    EXPECT_FALSE(logik.taktNehmen(ms(110)));
    logik.setzeAktiv(false, ms(120));
    EXPECT_FALSE(logik.taktNehmen(ms(1000)));
    EXPECT_EQ(logik.periode(), 100);
}

} // namespace

namespace {

struct AktivAbFall {
    const char* name;
    double ereignis;
    double jetzt;
    double faellig;
};

class AktivAb : public ::testing::TestWithParam<AktivAbFall> {};

// The run's start enables the timer: its first period counts from the key press, unless the
// stamp is stale, or from the start tone's first sample, which lies ahead.
TEST_P(AktivAb, FirstPeriodCountsFromAFreshEventStamp)
{
    const AktivAbFall& f = GetParam();
    TimerLogik logik(1000);
    logik.setzeAktivAb(ms(f.ereignis), ms(f.jetzt));
    ASSERT_TRUE(logik.aktiv());
    EXPECT_EQ(*logik.faellig(), ms(f.faellig));
}

INSTANTIATE_TEST_SUITE_P(Faelle, AktivAb,
                         ::testing::Values(AktivAbFall{"Frisch", 100.0, 100.8, 1100.0},
                                           // ENTER handled late by a busy machine
                                           AktivAbFall{"SpaetBehandelt", 100.0, 120.0, 1100.0},
                                           AktivAbFall{"Veraltet", 100.0, 140.0, 1140.0},
                                           AktivAbFall{"InDerZukunft", 130.0, 120.0, 1130.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
