#include "Sitzung.h"
#include "tests/support/QtAusgabe.h"

#include <QString>
#include <ostream>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <random>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define KORVELIN_MIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVELIN_MIT_ASAN 1
#endif
#endif
#ifdef KORVELIN_MIT_ASAN
// From the sanitizer runtime; GCC installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace korvelin::lang {
namespace {

using std::chrono::seconds;

// KORVELIN_SEED repeats a run; otherwise every test run draws its own and prints it.
std::uint64_t Seed()
{
    if (const char* s = std::getenv("KORVELIN_SEED"))
        return std::strtoull(s, nullptr, 10);
    const std::uint64_t seed = std::random_device{}();
    std::cout << "KORVELIN_SEED=" << seed << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

std::size_t BelegteBytes()
{
#ifdef KORVELIN_MIT_ASAN
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The C run-time's heap, block by block.
    std::size_t summe = 0;
    _HEAPINFO eintrag{};
    while (_heapwalk(&eintrag) == _HEAPOK) {
        if (eintrag._useflag == _USEDENTRY)
            summe += eintrag._size;
    }
    return summe;
#else
    return mallinfo2().uordblks;
#endif
}

// The largest run the settings allow; under the sanitizers the same number of trials with
// shorter intervals, so that the test stays within a few minutes there as well.
Sitzungsgroesse Groesste()
{
#ifdef KORVELIN_MIT_ASAN
    return {255, 20, 12};
#else
    return {255, 255, 255};
#endif
}

TEST(LangerLauf, GroessterLaufMitAbbruechenStimmtMitDemZeitplanUeberein)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("KORVELIN_SEED=" + std::to_string(seed));
    std::mt19937_64 zufall(seed ^ 0x5eed);
    const Sitzungsgroesse g = Groesste();
    Sitzung s(g, seed);
    const auto zufallMs = [&](int von, int bis) {
        return std::chrono::milliseconds(std::uniform_int_distribution<int>(von, bis)(zufall));
    };
    const int zyklus = g.test + g.pause;

    // Left at random moments: early in the first trial, in a later trial, during the tone
    // that ends a test interval, and with a leftover attempt that is longer than the next
    // run's sequence.
    s.lauf(zufallMs(900, 900));
    s.lauf(zufallMs(1000, 60'000));
    s.lauf(seconds(zyklus) + zufallMs(0, 3 * zyklus * 1000));
    s.lauf(seconds(g.test) + zufallMs(20, 880));
    for (int i = 0; i < 4 && !s.gescheitert(); ++i) {
        s.einstellungen.Sequenz = QStringLiteral("41324413");
        s.lauf(zufallMs(2'000, 20'000));
        s.einstellungen.Sequenz = QStringLiteral("413");
        s.lauf(zufallMs(2'000, 20'000));
    }
    s.einstellungen.Sequenz = QStringLiteral("41324");
    ASSERT_FALSE(s.gescheitert());

    // The whole run, then the plus key after the end message, then a run that inherits the
    // period a completed run leaves.
    s.lauf(std::nullopt);
    ASSERT_FALSE(s.gescheitert());
    s.lauf(seconds(g.test) + zufallMs(0, 2 * zyklus * 1000));

    EXPECT_EQ(s.laeufe(), 14u);
    const auto keys = s.geplanteTasten();
    std::cout << "runs " << s.laeufe() << ", keys typed " << keys << ", recorded "
              << s.erfassteTasten() << ", leftover starts " << s.restFaelle() << std::endl;
    // 50 keys a second through 255 trials of test and pause.
    EXPECT_GT(keys, static_cast<std::size_t>(50 * g.wiederholungen * zyklus * 9 / 10));
}

TEST(LangerLauf, SpeicherWaechstNichtMitDerZahlDerLaeufe)
{
#ifndef KORVELIN_MIT_ASAN
    // glibc's per-thread cache keeps freed blocks counted as in use, up to a few hundred
    // kilobytes: noise that would hide a small leak. CTest turns it off for this test.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!tunables ||
        std::string_view(tunables).find("glibc.malloc.tcache_count=0") == std::string_view::npos)
        GTEST_SKIP() << "needs GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
#endif
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("KORVELIN_SEED=" + std::to_string(seed));
    Sitzung s({12, 30, 20}, seed);
    // The fake lock keeps every change; it is the one part that may grow.
    const auto ohneSperrliste = [&s] {
        return BelegteBytes() - s.fakeSperre().wechsel().capacity() * sizeof(FakeSperre::Wechsel);
    };
    s.lauf(std::nullopt);
    s.lauf(seconds(100));
    const std::size_t nachZweien = ohneSperrliste();
    for (int i = 0; i < 24 && !s.gescheitert(); ++i) {
        s.lauf(std::nullopt);
        s.lauf(seconds(100));
    }
    ASSERT_FALSE(s.gescheitert());
    const std::size_t nachFuenfzig = ohneSperrliste();
    std::cout << "heap after 2 runs " << nachZweien << " bytes, after 50 runs " << nachFuenfzig
              << " bytes" << std::endl;
    // Each run records some 17000 keys: a single lost byte per key would show as megabytes.
    EXPECT_LT(static_cast<long long>(nachFuenfzig) - static_cast<long long>(nachZweien), 16 * 1024);
}

} // namespace
} // namespace korvelin::lang
