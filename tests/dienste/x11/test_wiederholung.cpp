// A held key as X reports it: release and press pairs with one time stamp. Qt may take such a
// release for a real one when the press has not arrived yet; the press still counts as a repeat.
#include "dienste/linux/Tastencodes.h"

#include <gtest/gtest.h>

using namespace korvelin;

namespace {

struct Folge {
    const char* name;
    std::uint32_t losKeycode;
    std::uint64_t losZeit;
    std::uint32_t drueckKeycode;
    std::uint64_t drueckZeit;
    bool wiederholung;
};

class Wiederholung : public ::testing::TestWithParam<Folge> {};

TEST_P(Wiederholung, APressWithTheStampOfTheReleaseBeforeItRepeats)
{
    const Folge& f = GetParam();
    Tastenwiederholung w;
    w.losgelassen(f.losKeycode, f.losZeit);
    EXPECT_EQ(w.istWiederholung(f.drueckKeycode, f.drueckZeit), f.wiederholung);
    // A release is used once: the next press of the same key at that time is a press again.
    EXPECT_FALSE(w.istWiederholung(f.drueckKeycode, f.drueckZeit));
}

INSTANTIATE_TEST_SUITE_P(Faelle, Wiederholung,
                         ::testing::Values(Folge{"GleicheZeitGleicheTaste", 13, 5000, 13, 5000,
                                                 true},
                                           Folge{"SpaetererDruck", 13, 5000, 13, 5033, false},
                                           Folge{"AndereTaste", 13, 5000, 14, 5000, false},
                                           // Synthesised events carry no keycode.
                                           Folge{"OhneKeycode", 0, 5000, 0, 5000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Wiederholung, WithoutAReleaseNothingIsARepeat)
{
    Tastenwiederholung w;
    EXPECT_FALSE(w.istWiederholung(13, 0));
}

} // namespace
