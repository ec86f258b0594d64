// X server time stamps on the monotonic clock, and which events fall into a lock.
#include "dienste/linux/Zeitabgleich.h"

#include <gtest/gtest.h>

using namespace korvelin;
using std::chrono::milliseconds;

namespace {

// Checks two halves of deciding whether a key event belongs to a lock. The table cases feed a
// server stamp and a current monotonic time to xZeitAufMonoton and expect either the full time or
// no value. The Sperrzeiten tests then record lock and release times in order and ask verwerfen
// whether an event with such a time is dropped. An event without a usable time is judged by the
// lock state at the moment of asking.
struct AbgleichFall {
    const char* name;
    std::int64_t jetztMs;
    std::uint64_t stempel;
    std::optional<std::int64_t> erwartetMs;
};

// GoogleTest prints parameters through this operator, so a failing case shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const AbgleichFall& f)
{
    return os << f.name;
}

class Abgleich : public ::testing::TestWithParam<AbgleichFall> {};

TEST_P(Abgleich, StempelAufMonotoneUhr)
{
    const AbgleichFall& f = GetParam();
    const std::optional<Zeit> z = xZeitAufMonoton(f.stempel, milliseconds(f.jetztMs));
    // Must be an ASSERT: it ends the test on a mismatch, so the expected value is not dereferenced
    // below when it is empty.
    ASSERT_EQ(z.has_value(), f.erwartetMs.has_value());
    if (z) {
        EXPECT_EQ(*z, milliseconds(*f.erwartetMs));
    }
}

// Stamps carry 32 bits of milliseconds and wrap after this many, about 49.7 days.
constexpr std::int64_t w = 1LL << 32;

// The result is the time nearest to now with the same low 32 bits: at 3w + 50 a stamp of w - 30 is
// 80 ms old, hence 3w - 30. Being 30 ms ahead is accepted, 4000 ms ahead or 400 s old is not.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Abgleich,
    ::testing::Values(AbgleichFall{"Gleichzeitig", 5000, 5000, 5000},
                      AbgleichFall{"EtwasFrueher", 5000, 4100, 4100},
                      AbgleichFall{"NachDemErstenUmlauf", 3 * w + 900, 400, 3 * w + 400},
                      AbgleichFall{"VorDemUmlauf", 3 * w + 50, w - 30, 3 * w - 30},
                      AbgleichFall{"KnappVoraus", 2 * w - 10, 20, 2 * w + 20},
                      AbgleichFall{"ObereBitsWerdenIgnoriert", 7000, (5ULL << 32) + 6900, 6900},
                      AbgleichFall{"Null", 5000, 0, std::nullopt},
                      AbgleichFall{"VielZuAlt", 500'000, 100'000, std::nullopt},
                      AbgleichFall{"VielZuWeitVoraus", 5000, 9000, std::nullopt},
                      AbgleichFall{"AndereUhrKleinerWert", 900'000'000, 1234, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class SperrzeitenTest : public ::testing::Test {
protected:
    static std::optional<Zeit> ms(std::int64_t m) { return milliseconds(m); }
    Sperrzeiten zeiten;
};

TEST_F(SperrzeitenTest, OhneSperreWirdNichtsVerworfen)
{
    EXPECT_FALSE(zeiten.gesperrt());
    EXPECT_FALSE(zeiten.verwerfen(ms(100)));
    EXPECT_FALSE(zeiten.verwerfen(std::nullopt));
}

TEST_F(SperrzeitenTest, WaehrendDerSperreNurWasDanachGeschah)
{
    zeiten.gesperrtAb(milliseconds(1000));
    EXPECT_TRUE(zeiten.gesperrt());
    EXPECT_TRUE(zeiten.verwerfen(ms(1000)));
    EXPECT_TRUE(zeiten.verwerfen(ms(5000)));
    // Pressed before the lock, read during it: delivered, as Windows does.
    EXPECT_FALSE(zeiten.verwerfen(ms(999)));
    // Without a time, the lock still in force decides.
    EXPECT_TRUE(zeiten.verwerfen(std::nullopt));
}

TEST_F(SperrzeitenTest, NachDerFreigabeSpaetGeleseneTastenDerSperreVerworfen)
{
    zeiten.gesperrtAb(milliseconds(1000));
    zeiten.freiAb(milliseconds(1900));
    EXPECT_FALSE(zeiten.gesperrt());
    EXPECT_FALSE(zeiten.verwerfen(ms(999)));
    EXPECT_TRUE(zeiten.verwerfen(ms(1000)));
    EXPECT_TRUE(zeiten.verwerfen(ms(1899)));
    // The release instant itself is already free: the locked span is [1000, 1900).
    EXPECT_FALSE(zeiten.verwerfen(ms(1900)));
    EXPECT_FALSE(zeiten.verwerfen(std::nullopt));
}

TEST_F(SperrzeitenTest, GrenzenAufGanzeMillisekundenZumVerwerfenHin)
{
    // Stamps have whole milliseconds only, so the start rounds down to 1000 and the end up to
    // 1901.
    zeiten.gesperrtAb(Zeit(1'000'600'000)); // 1000.6 ms
    zeiten.freiAb(Zeit(1'900'200'000));     // 1900.2 ms
    EXPECT_FALSE(zeiten.verwerfen(ms(999)));
    EXPECT_TRUE(zeiten.verwerfen(ms(1000)));
    EXPECT_TRUE(zeiten.verwerfen(ms(1900)));
    EXPECT_FALSE(zeiten.verwerfen(ms(1901)));
}

TEST_F(SperrzeitenTest, MehrereSperrenBleibenGetrennt)
{
    zeiten.gesperrtAb(milliseconds(1000));
    zeiten.freiAb(milliseconds(2000));
    zeiten.gesperrtAb(milliseconds(3000));
    zeiten.freiAb(milliseconds(4000));
    EXPECT_TRUE(zeiten.verwerfen(ms(1500)));
    EXPECT_FALSE(zeiten.verwerfen(ms(2500)));
    EXPECT_TRUE(zeiten.verwerfen(ms(3500)));
    EXPECT_FALSE(zeiten.verwerfen(ms(4500)));
}

TEST_F(SperrzeitenTest, DoppeltesSperrenVerschiebtDenAnfangNicht)
{
    zeiten.gesperrtAb(milliseconds(1000));
    zeiten.gesperrtAb(milliseconds(1500));
    EXPECT_TRUE(zeiten.verwerfen(ms(1200)));
    zeiten.freiAb(milliseconds(2000));
    // A second release does not move the end either: 2200 stays outside [1000, 2000).
    zeiten.freiAb(milliseconds(2500));
    EXPECT_FALSE(zeiten.verwerfen(ms(2200)));
}

} // namespace
