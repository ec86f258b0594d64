// The raised priority lasts exactly as long as a run and the start screen before it: from the
// window's activation, so that the ENTER is handled raised, to the run's end message, and never
// beyond any way out of the run or the start screen.
#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace korvelin::test {
namespace {

struct Wechsel {
    long long ms;
    bool angehoben;
    bool operator==(const Wechsel&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Wechsel& w)
{
    return os << "{" << w.ms << " ms, " << (w.angehoben ? "angehoben" : "normal") << "}";
}

std::vector<Wechsel> wechsel(const FakePrioritaet& p)
{
    std::vector<Wechsel> w;
    for (const auto& x : p.wechsel())
        w.push_back({alsMs(x.zeit), x.angehoben});
    return w;
}

// Test interval 2 s, pause 5 s, 2 trials, ENTER at 1 s: the run's last tick comes at
// 1 + 2 + 3.7 + 1.9 = 8.6 s and its tone ends at 9.5 s.
struct Ausweg {
    const char* name;
    std::function<void(LaufUmgebung&)> vorher;
    std::function<void(LaufUmgebung&)> weg;
    long long abgesenktBei;
};

class Auswege : public ::testing::TestWithParam<Ausweg> {};

TEST_P(Auswege, RaisedBeforeEnterAndLoweredOnTheWayOut)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.PausenIntervall = 5;
    u.einstellungen.Wiederholungen = 2;
    std::optional<bool> angehobenBeimSchreiben, angehobenBeimFehlschlag;
    u.ablage.setzeBeobachter([&](const QString& was) {
        if (was == QStringLiteral("Schreiben"))
            angehobenBeimSchreiben = u.prioritaet.angehoben();
        if (was == QStringLiteral("Fehlschlag behandeln"))
            angehobenBeimFehlschlag = u.prioritaet.angehoben();
    });
    if (GetParam().vorher)
        GetParam().vorher(u);
    u.zeigenUndStarten(ms(1000));
    GetParam().weg(u);
    // The window comes up at 0 s, the ENTER at 1 s.
    EXPECT_EQ(wechsel(u.prioritaet),
              (std::vector<Wechsel>{{0, true}, {GetParam().abgesenktBei, false}}));
    EXPECT_FALSE(u.prioritaet.angehoben());
    EXPECT_FALSE(u.sperre.gesperrt());
    // Lowered once the end message is up and input released, before the files are written
    // (a stalled disk must not hold a real-time thread); never raised while the experimenter
    // is asked what to do about a failure.
    if (!u.ablage.geschrieben().empty()) {
        EXPECT_EQ(angehobenBeimSchreiben, false);
    }
    if (angehobenBeimFehlschlag) {
        EXPECT_FALSE(*angehobenBeimFehlschlag);
    }
    // Nothing more happens once the run is over.
    u.laufenBis(ms(60000));
    EXPECT_EQ(u.prioritaet.wechsel().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Wege, Auswege,
    ::testing::Values(
        Ausweg{"LaufZuEnde", {}, [](LaufUmgebung& u) { u.bisRuhe(); }, 9500},
        Ausweg{"SchreibenScheitert",
               [](LaufUmgebung& u) { u.ablage.setzeVerhalten(FakeAblage::Verhalten::Scheitert); },
               [](LaufUmgebung& u) { u.bisRuhe(); }, 9500},
        Ausweg{"SchreibenWirft",
               [](LaufUmgebung& u) { u.ablage.setzeVerhalten(FakeAblage::Verhalten::Wirft); },
               [](LaufUmgebung& u) { u.bisRuhe(); }, 9500},
        Ausweg{"PlusImTestintervall",
               [](LaufUmgebung& u) { u.schleife.tastePlanen(ms(2500), 107); },
               [](LaufUmgebung& u) { u.laufenBis(ms(3000)); }, 2500},
        // The plus key typed during the tone that ends a test interval reaches the logic
        // after it, with the pause's lock taken.
        Ausweg{"PlusWaehrendDesWechseltons",
               [](LaufUmgebung& u) { u.schleife.tastePlanen(ms(3300), 107); },
               [](LaufUmgebung& u) { u.laufenBis(ms(5000)); }, 3900},
        Ausweg{"AusnahmeImStartton",
               [](LaufUmgebung& u) {
                   u.ton.beimTon = [] { throw std::runtime_error("Audiogerät entfernt"); };
               },
               [](LaufUmgebung& u) { u.laufenBis(ms(1500)); }, 1000},
        // Warnings at 3.9, 4.6 and 5.3 s; the third one's tone fails.
        Ausweg{"AusnahmeImWarnton",
               [](LaufUmgebung& u) {
                   u.ton.beimTon = [&u] {
                       if (u.uhr.jetzt() > ms(5000))
                           throw std::runtime_error("Audiogerät entfernt");
                   };
               },
               [](LaufUmgebung& u) { u.laufenBis(ms(7000)); }, 5300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prioritaet, DestroyingTheLogicMidRunLowersIt)
{
    LaufUmgebung u;
    FakePrioritaet eigene(u.uhr);
    {
        VersuchsLogik logik(u.einstellungen, u.anzeige, u.timer, u.ton, u.sperre, u.ablage, u.uhr,
                            &eigene);
        logik.aktivieren();
        logik.tasteGedrueckt({13, false, u.uhr.jetzt()});
        u.laufenBis(ms(12000));
        ASSERT_TRUE(eigene.angehoben());
    }
    EXPECT_EQ(wechsel(eigene), (std::vector<Wechsel>{{0, true}, {12000, false}}));
}

TEST(Prioritaet, EveryShowingOfTheWindowIsRaisedAgainAndPlusOnItsStartScreenLowers)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.PausenIntervall = 1;
    u.einstellungen.Wiederholungen = 1;
    u.anzeige.zeigen();
    u.logik.aktivieren();
    u.laufenBis(ms(500));
    // Left from the start screen without a run.
    u.taste(107);
    EXPECT_FALSE(u.prioritaet.angehoben());
    u.laufenBis(ms(700));
    u.zeigenUndStarten(ms(1000));
    u.bisRuhe();
    u.laufenBis(ms(10000));
    u.taste(107);
    u.zeigenUndStarten(ms(20000));
    u.bisRuhe();
    // The second run inherits the 100 ms period: its ticks come at 20.9 s (right after the
    // start tone) and 21.9 s, whose tone ends at 22.8 s. The finished screen stays lowered.
    EXPECT_EQ(
        wechsel(u.prioritaet),
        (std::vector<Wechsel>{
            {0, true}, {500, false}, {700, true}, {3900, false}, {10000, true}, {22800, false}}));
}

// A system that grants nothing leaves the run exactly as it is without any priority.
TEST(Prioritaet, RunIsTheSameWhateverIsGranted)
{
    const auto ablauf = [](std::optional<Laufprioritaet::Stufe> gewaehrt) {
        LaufUmgebung u;
        u.einstellungen.TestIntervall = 3;
        u.einstellungen.PausenIntervall = 6;
        u.einstellungen.Wiederholungen = 2;
        FakePrioritaet p(u.uhr, gewaehrt.value_or(Laufprioritaet::Stufe::Normal));
        VersuchsLogik logik(u.einstellungen, u.anzeige, u.timer, u.ton, u.sperre, u.ablage, u.uhr,
                            gewaehrt ? &p : nullptr);
        u.schleife.setzeTastenHandler([&](const Tastenereignis& t) { logik.tasteGedrueckt(t); });
        u.anzeige.zeigen();
        logik.aktivieren();
        u.schleife.tastePlanen(ms(500), 13);
        for (int i = 0; i < 5; ++i)
            u.schleife.tastePlanen(ms(1500 + 100 * i), static_cast<std::int16_t>('4'));
        u.bisRuhe();
        EXPECT_EQ(p.stufe(), gewaehrt.value_or(Laufprioritaet::Stufe::Normal));
        return std::make_pair(u.journal, logik.zustand().Tastenprotokoll);
    };
    const auto ohne = ablauf(std::nullopt);
    EXPECT_EQ(ablauf(Laufprioritaet::Stufe::Normal), ohne);
    EXPECT_EQ(ablauf(Laufprioritaet::Stufe::Echtzeit), ohne);
    EXPECT_EQ(ohne.second[0], QStringLiteral("44444"));
}

} // namespace
} // namespace korvelin::test
