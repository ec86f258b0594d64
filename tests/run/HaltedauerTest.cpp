#include "results/Ergebnisdatei.h"
#include "tests/support/LaufUmgebung.h"
#include "tests/support/Testlauf.h"

#include <gtest/gtest.h>
#include <optional>

namespace korvelin::test {
namespace {

// Two trials of 3 s with a pause of 2 s, ENTER at 2.5 s: trial 1 takes keys from 3.4 s, its
// test interval ends at 5.5 s (the tick's tone holds the thread until 6.4 s); trial 2 begins at
// 7.5 s and takes keys from 8.4 s. Each case is a few presses and releases and the hold times
// the written rows must carry (-1: empty).
struct Haltefall {
    const char* name;
    struct Ereignis {
        long long ms;
        char taste;
        bool loslassen;
        bool wiederholung;
    };
    std::vector<Ereignis> ereignisse;
    std::vector<long long> halten; // per recorded key of trial 1, then trial 2
};

class Haltedauer : public ::testing::TestWithParam<Haltefall> {
protected:
    void SetUp() override
    {
        u.einstellungen.TestIntervall = 3;
        u.einstellungen.PausenIntervall = 2;
        u.einstellungen.Wiederholungen = 2;
        u.zeigenUndStarten(ms(2500));
    }
    LaufUmgebung u;
};

TEST_P(Haltedauer, FromTheKeysOwnStamps)
{
    for (const auto& e : GetParam().ereignisse) {
        if (e.loslassen)
            u.schleife.loslassenPlanen(ms(e.ms), e.taste, e.wiederholung);
        else
            u.schleife.tastePlanen(ms(e.ms), e.taste, e.wiederholung);
    }
    u.bisRuhe();
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    const Laufdaten& d = u.ablage.geschrieben()[0];
    std::vector<long long> halten;
    for (const auto& durchgang : d.tasten) {
        for (const ErfassteTaste& t : durchgang)
            halten.push_back(t.losgelassen && !t.ereignis.wiederholung
                                 ? alsMs(*t.losgelassen - t.ereignis.zeit)
                                 : -1);
    }
    EXPECT_EQ(halten, GetParam().halten);

    // The same figures in the file's last column, empty where there is none.
    const auto z = zeilen(geschrieben(TastenzeitenSchreiben, d));
    ASSERT_EQ(static_cast<std::size_t>(z.size()), 1 + halten.size());
    EXPECT_TRUE(z[0].endsWith(";korrekt;Haltedauer [ms]"));
    for (std::size_t i = 0; i < halten.size(); ++i) {
        const QByteArray letztes = z[static_cast<qsizetype>(i + 1)].split(';').last();
        EXPECT_EQ(letztes, halten[i] < 0 ? QByteArray() : QByteArray::number(halten[i]))
            << "Zeile " << i + 2;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Haltedauer,
    ::testing::Values(
        Haltefall{"DruckUndLoslassen",
                  {{3600, '4', false, false},
                   {3680, '4', true, false},
                   {3700, '1', false, false},
                   {3901, '1', true, false},
                   {8500, '3', false, false},
                   {8612, '3', true, false}},
                  {80, 201, 112}},
        // Overlapping keys: the second goes down before the first comes up.
        Haltefall{"Ueberlappend",
                  {{3600, '4', false, false},
                   {3650, '1', false, false},
                   {3700, '4', true, false},
                   {3790, '1', true, false}},
                  {100, 140}},
        // X repeats arrive as a release and a press with one stamp. Here Qt missed the pair:
        // the releases come unflagged, the presses are known as repeats by their stamp.
        Haltefall{"WiederholungNichtErkanntesPaar",
                  {{3600, '2', false, false},
                   {3800, '2', true, false},
                   {3800, '2', false, true},
                   {3833, '2', true, false},
                   {3833, '2', false, true},
                   {3850, '2', true, false}},
                  {250, -1, -1}},
        // Qt flagged the pair: the repeat's release ends nothing.
        Haltefall{"WiederholungErkanntesPaar",
                  {{3600, '2', false, false},
                   {3800, '2', true, true},
                   {3800, '2', false, true},
                   {3900, '2', true, false}},
                  {300, -1}},
        // Down at 5.5 s, when the test interval ends: no hold, also when released in the
        // tone's time or in the pause; a key released just before the end has its hold.
        Haltefall{"GehaltenAmEnde",
                  {{5000, '4', false, false},
                   {5499, '4', true, false},
                   {5200, '1', false, false},
                   {5800, '1', true, false},
                   {5300, '3', false, false},
                   {7000, '3', true, false}},
                  {499, -1, -1}},
        // A release of a key pressed in the pause (not recorded) or of a key never pressed
        // in this interval changes nothing.
        Haltefall{"LoslassenOhneErfasstenDruck",
                  {{7200, '9', false, false},
                   {8500, '9', true, false},
                   {8600, '4', true, false},
                   {8700, '4', false, false},
                   {8750, '4', true, false}},
                  {50}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvelin::test
