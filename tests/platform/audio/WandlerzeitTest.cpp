#include "ton/Wandlerzeit.h"

#include <gtest/gtest.h>

#include <optional>

using namespace korvelin;

namespace {

constexpr std::int64_t ms = 1'000'000;
// The monotonic and the wall clock as one callback read them, and its converter time 20 ms on.
constexpr std::int64_t mono = 22'533'075'739'655;
constexpr std::int64_t wand = 1'798'230'471'630'215'000;
constexpr std::int64_t dac = mono + 20 * ms;

struct Fall {
    const char* name;
    double aktuell; // the stream's snapshot, on its own clock
    double wandler; // the buffer's converter time, on the same clock
    std::optional<std::int64_t> erwartet;
};

double s(std::int64_t ns)
{
    return static_cast<double>(ns) * 1e-9;
}

class WandlerzeitTest : public ::testing::TestWithParam<Fall> {};

TEST_P(WandlerzeitTest, BufferLiesWhereTheStreamSaysWhateverTheCallbackWaited)
{
    const Fall& f = GetParam();
    const auto ist = wandlerzeitNs(f.aktuell, f.wandler, mono, wand);
    ASSERT_EQ(ist.has_value(), f.erwartet.has_value());
    if (f.erwartet) {
        // A double of seconds since 1970 resolves a quarter of a microsecond.
        EXPECT_NEAR(static_cast<double>(*ist), static_cast<double>(*f.erwartet), 1000.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, WandlerzeitTest,
    ::testing::Values(
        // Snapshot and clock read together.
        Fall{"WanduhrSofort", s(wand), s(wand + 20 * ms), dac},
        Fall{"EigeneUhrSofort", s(mono), s(dac), dac},
        // The callback ran 6.5 ms after a snapshot on the wall clock: the buffer stays where it is.
        Fall{"WanduhrNachStillstand", s(wand - 6'500'000), s(wand + 13'500'000), dac - 6'500'000},
        // A clock of the stream's own, or a stream time from its start: the lead counts from the
        // callback.
        Fall{"EigeneUhr", 12.5, 12.52, dac},
        Fall{"EigeneUhrNachStillstand", s(mono - 6'500'000), s(dac - 6'500'000), dac},
        // A snapshot far older than any callback's: not this one's, the lead counts from now.
        Fall{"AlterSchnappschuss", s(wand - 80 * ms), s(wand - 60 * ms), dac},
        Fall{"WandlerVorSchnappschuss", s(mono), s(mono - ms), std::nullopt},
        Fall{"SekundeVoraus", s(mono), s(mono) + 1.0, std::nullopt},
        Fall{"KeineZeit", 0.0, 0.0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
