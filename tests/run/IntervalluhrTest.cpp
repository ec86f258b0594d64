#include "tests/support/IdealerAblauf.h"
#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace korvelin::test {
namespace {

// Holds only start and frequency; the length follows from the frequency and is checked where the
// tones are collected. The defaulted comparison lets whole vectors be compared in one expectation.
struct Ton {
    long long beginn;
    int hz;
    bool operator==(const Ton&) const = default;
};
struct Sperrwechsel {
    long long zeit;
    bool gesperrt;
    bool operator==(const Sperrwechsel&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Ton;
// without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& os, const Ton& t)
{
    return os << "{" << t.beginn << " ms, " << t.hz << " Hz}";
}
std::ostream& operator<<(std::ostream& os, const Sperrwechsel& w)
{
    return os << "{" << w.zeit << " ms, " << (w.gesperrt ? "gesperrt" : "frei") << "}";
}

// Times are milliseconds on the fake's monotonic clock, not offsets from ENTER, so a run started
// later has to be modelled with its own ENTER time.
struct Ablauf {
    std::vector<Taktbild> takte;
    std::vector<Ton> toene;
    std::vector<Sperrwechsel> sperre;
    std::vector<long long> durchgangsBeginn;
};

// The course of a run as the shared model of the timing rules works it out.
Ablauf erwarteterAblauf(int test, int pause, int wiederholungen, int geerbtePeriode,
                        long long enter)
{
    // The inherited period decides the first tick: with 1000 it comes 1000 ms after ENTER, with
    // 100 it falls due inside the 900 ms start tone and is handled at 900 ms. That makes a first
    // test interval of 30 s last 30000 or 29900 ms.
    const auto m =
        modell::IdealerAblauf::berechnen(ms(enter), geerbtePeriode, test, pause, wiederholungen);
    Ablauf a;
    // The order of the values has to match the fields of Taktbild: time, time left, test phase,
    // period, timer active, trial. The time is that of the tick itself, the rest is the state it
    // leaves behind.
    for (const auto& t : m.takte)
        a.takte.push_back(
            {alsMs(t.zeit), t.restzeit, t.testphase, t.periode, t.aktiv, t.durchgang});
    for (const auto& t : m.toene)
        a.toene.push_back({alsMs(t.beginn), t.hz});
    for (const auto& w : m.sperre)
        a.sperre.push_back({alsMs(w.zeit), w.gesperrt});
    for (const Zeit b : m.durchgangsBeginn)
        a.durchgangsBeginn.push_back(alsMs(b));
    return a;
}

// Has no trial starts, unlike Ablauf: those are read from the data handed to the store.
struct Beobachtet {
    std::vector<Taktbild> takte;
    std::vector<Ton> toene;
    std::vector<Sperrwechsel> sperre;
};

// What the fakes saw from the given positions on.
Beobachtet beobachtet(const LaufUmgebung& u, std::size_t takte = 0, std::size_t toene = 0,
                      std::size_t sperre = 0)
{
    // The fakes keep recording across runs, so a caller that wants only the second run passes the
    // sizes it noted before that run as first positions.
    Beobachtet b;
    b.takte.assign(u.takte.begin() + static_cast<std::ptrdiff_t>(takte), u.takte.end());
    for (std::size_t i = toene; i < u.ton.toene().size(); ++i) {
        const auto& ton = u.ton.toene()[i];
        b.toene.push_back({alsMs(ton.beginn), ton.frequenzHz});
        // A 1000 Hz tone marks a start, a switch or the end and lasts 900 ms; a warning has
        // another frequency and lasts 300 ms.
        EXPECT_EQ(ton.dauerMs, ton.frequenzHz == 1000 ? 900 : 300);
    }
    for (std::size_t i = sperre; i < u.sperre.wechsel().size(); ++i) {
        const auto& w = u.sperre.wechsel()[i];
        b.sperre.push_back({alsMs(w.zeit), w.gesperrt});
    }
    return b;
}

void vergleichen(const Beobachtet& b, const Ablauf& a)
{
    // The size check comes first because the loop indexes both vectors. A failed ASSERT leaves
    // only this helper, and the test that called it goes on.
    ASSERT_EQ(b.takte.size(), a.takte.size());
    // Stops at the first tick that differs, since one wrong period shifts the ticks after it and
    // would flood the output.
    for (std::size_t i = 0; i < a.takte.size(); ++i)
        ASSERT_EQ(b.takte[i], a.takte[i]) << "Takt " << i + 1;
    EXPECT_EQ(b.toene, a.toene);
    EXPECT_EQ(b.sperre, a.sperre);
}

struct Einstellung {
    const char* name;
    int test, pause, wiederholungen;
};

class GanzerLauf : public ::testing::TestWithParam<Einstellung> {};

TEST_P(GanzerLauf, FirstRunAfterLoadingFollowsTheTimingRulesToTheMillisecond)
{
    const Einstellung e = GetParam();
    LaufUmgebung u;
    // The settings are single bytes, so 255, used by the case Lang, is the largest value a case
    // can ask for.
    u.einstellungen.TestIntervall = static_cast<std::uint8_t>(e.test);
    u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(e.pause);
    u.einstellungen.Wiederholungen = static_cast<std::uint8_t>(e.wiederholungen);
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();
    // A freshly loaded window starts with a timer period of 1000 ms, hence the fourth argument.
    const Ablauf a = erwarteterAblauf(e.test, e.pause, e.wiederholungen, 1000, 0);
    vergleichen(beobachtet(u), a);
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    std::vector<long long> beginn;
    for (const Zeit z : u.ablage.geschrieben()[0].durchgangsBeginn)
        beginn.push_back(alsMs(z));
    EXPECT_EQ(beginn, a.durchgangsBeginn);
}

TEST_P(GanzerLauf, SecondRunInheritsThePeriodOfTheLastSwitch)
{
    const Einstellung e = GetParam();
    LaufUmgebung u;
    u.einstellungen.TestIntervall = static_cast<std::uint8_t>(e.test);
    u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(e.pause);
    u.einstellungen.Wiederholungen = static_cast<std::uint8_t>(e.wiederholungen);
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();
    u.taste(107);
    // The tick that ends a run sets 100 ms like any other switch, but stops the timer, so no later
    // tick puts the period back to 1000. The next run starts with it.
    ASSERT_EQ(u.timer.periode(), 100);
    // Noted after the window was closed and before the next start, so that nothing the first run
    // or its closing recorded enters the comparison.
    const std::size_t takte = u.takte.size();
    const std::size_t toene = u.ton.toene().size();
    const std::size_t sperre = u.sperre.wechsel().size();
    const long long enter = alsMs(u.uhr.jetzt()) + 5000;
    u.zeigenUndStarten(ms(enter));
    u.bisRuhe();
    vergleichen(beobachtet(u, takte, toene, sperre),
                erwarteterAblauf(e.test, e.pause, e.wiederholungen, 100, enter));
    EXPECT_EQ(u.ablage.geschrieben().size(), 2u);
}

// The short settings sit at the edges of the rules: a pause of 5 still has a tick with 4 s left, a
// pause of 4 does not, a pause of 1 ends at the tick that waited for its opening tone, and a
// single trial has no pause at all.
INSTANTIATE_TEST_SUITE_P(
    Einstellungen, GanzerLauf,
    ::testing::Values(Einstellung{"Standard", 30, 20, 12}, Einstellung{"Pause5", 3, 5, 3},
                      Einstellung{"Pause4", 3, 4, 3}, Einstellung{"Pause1", 3, 1, 3},
                      Einstellung{"Test1", 1, 6, 3}, Einstellung{"Test1Pause1", 1, 1, 4},
                      Einstellung{"EinDurchgang", 4, 20, 1}, Einstellung{"Lang", 255, 255, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows of the default run's timeline (30, 20, 12), written out.
TEST(Zeitplan, DefaultRunMatchesTheTimelineRows)
{
    // No settings are changed here, so the run uses the defaults of 30 s test, 20 s pause and 12
    // trials.
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();
    // Looks a tick up by its exact time. The lambda returns a reference, so a missing tick is
    // reported without leaving the test and the static empty row stands in for it, because end()
    // must not be dereferenced.
    const auto bei = [&](long long zeit) -> const Taktbild& {
        const auto it = std::find_if(u.takte.begin(), u.takte.end(),
                                     [&](const Taktbild& t) { return t.ms == zeit; });
        EXPECT_NE(it, u.takte.end()) << "kein Takt bei " << zeit << " ms";
        static const Taktbild keiner{};
        return it == u.takte.end() ? keiner : *it;
    };
    EXPECT_EQ(bei(1000), (Taktbild{1000, 29, true, 1000, true, 1}));
    EXPECT_EQ(bei(29000), (Taktbild{29000, 1, true, 1000, true, 1}));
    // The switch sets 100 ms, so the next tick falls due at 30100, inside the tone that lasts
    // until 30900, and is handled there. The first second of the pause therefore takes 900 ms.
    EXPECT_EQ(bei(30000), (Taktbild{30000, 20, false, 100, true, 1}));
    EXPECT_EQ(bei(30900), (Taktbild{30900, 19, false, 1000, true, 1}));
    EXPECT_EQ(bei(44900), (Taktbild{44900, 5, false, 1000, true, 1}));
    // The tick with 4 s left shortens the period to 700 ms. Four such steps lead to the next
    // switch: 45900 + 4 * 700 = 48700.
    EXPECT_EQ(bei(45900), (Taktbild{45900, 4, false, 700, true, 1}));
    EXPECT_EQ(bei(46600), (Taktbild{46600, 3, false, 700, true, 1}));
    EXPECT_EQ(bei(47300), (Taktbild{47300, 2, false, 700, true, 1}));
    EXPECT_EQ(bei(48000), (Taktbild{48000, 1, false, 700, true, 1}));
    EXPECT_EQ(bei(48700), (Taktbild{48700, 30, true, 100, true, 2}));
    EXPECT_EQ(bei(49600), (Taktbild{49600, 29, true, 1000, true, 2}));
    // Trial 12 starts ten full cycles after trial 2: 48700 + 10 * 48600 = 534700.
    EXPECT_EQ(bei(534700), (Taktbild{534700, 30, true, 100, true, 12}));
    EXPECT_EQ(bei(535600), (Taktbild{535600, 29, true, 1000, true, 12}));
    EXPECT_EQ(bei(563600), (Taktbild{563600, 1, true, 1000, true, 12}));
    // The last tick loads the pause time of 20 and leaves the test phase like any other switch,
    // but the timer is off and the trial number stays at 12.
    EXPECT_EQ(u.takte.back(), (Taktbild{564600, 20, false, 100, false, 12}));

    // 48.6 s between the starts of consecutive trials.
    const auto& beginn = u.ablage.geschrieben().at(0).durchgangsBeginn;
    ASSERT_EQ(beginn.size(), 12u);
    EXPECT_EQ(alsMs(beginn[0]), 0);
    // The first gap is 100 ms longer than the others: trial 1 tests for 30000 ms, later trials for
    // 29900, and each pause takes 18700.
    EXPECT_EQ(alsMs(beginn[1]), 48700);
    for (std::size_t d = 2; d < beginn.size(); ++d)
        EXPECT_EQ(alsMs(beginn[d] - beginn[d - 1]), 48600) << "Durchgang " << d + 1;

    const auto& w = u.sperre.wechsel();
    // Two changes around the start tone, two for each of the 11 pauses and two at the end make 26.
    ASSERT_EQ(w.size(), 2u + 2 * 11 + 2);
    EXPECT_EQ(alsMs(w[0].zeit), 0);
    EXPECT_EQ(alsMs(w[1].zeit), 900);
    EXPECT_EQ(alsMs(w[2].zeit), 30900);
    EXPECT_TRUE(w[2].gesperrt);
    EXPECT_EQ(alsMs(w[3].zeit), 49600);
    EXPECT_FALSE(w[3].gesperrt);
    EXPECT_EQ(alsMs(w[w.size() - 3].zeit), 535600);
    // The lock still closes after the final tone and opens again at the same instant, so both
    // changes carry 564600 + 900 = 565500.
    EXPECT_EQ(alsMs(w[w.size() - 2].zeit), 565500);
    EXPECT_TRUE(w[w.size() - 2].gesperrt);
    EXPECT_EQ(alsMs(w.back().zeit), 565500);
    EXPECT_FALSE(w.back().gesperrt);
    // One start tone, two switch tones and four warnings for each of the 11 pauses, and the end
    // tone: 68 in all.
    EXPECT_EQ(u.ton.toene().size(), 1u + 11 * 2 + 11 * 4 + 1);
}

// One row of the pause table. A pause has one warning for each tick with 4 to 1 s left, which
// gives pause - 1 warnings, but at most four.
struct Pausenfall {
    int pause;
    int warnungen;
    long long dauer; // from the switch tick that begins the pause to the one that ends it
};

class Pausenlaenge : public ::testing::TestWithParam<Pausenfall> {};

TEST_P(Pausenlaenge, WarningsAndDuration)
{
    const Pausenfall p = GetParam();
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(p.pause);
    u.einstellungen.Wiederholungen = 2;
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();
    std::vector<long long> wechsel, warnungen;
    for (const auto& ton : u.ton.toene())
        (ton.frequenzHz == 1000 ? wechsel : warnungen).push_back(alsMs(ton.beginn));
    // Two trials have exactly one pause between them, so entries 1 and 2 are the tones that open
    // and close it.
    ASSERT_EQ(wechsel.size(), 4u); // start, test to pause, pause to test, end
    EXPECT_EQ(static_cast<int>(warnungen.size()), p.warnungen);
    EXPECT_EQ(wechsel[2] - wechsel[1], p.dauer);
    // A warning may end exactly when the closing tone begins: with a pause of 4 they start 900,
    // 1200 and 1500 ms in, and the last ends at 1800. Hence the less-or-equal.
    for (const long long w : warnungen) {
        EXPECT_GT(w, wechsel[1]);
        EXPECT_LE(w + 300, wechsel[2]);
    }
}

// From 5 s up, a tick with 4 s left sets the 700 ms period: 900 + 4 * 700 = 3700. A pause of 4
// goes straight from its opening tone to 3 s left, never gets that period, and its ticks follow at
// the ends of the 300 ms warnings: 900 + 3 * 300 = 1800.
INSTANTIATE_TEST_SUITE_P(Tabelle, Pausenlaenge,
                         ::testing::Values(Pausenfall{20, 4, 18700}, Pausenfall{6, 4, 4700},
                                           Pausenfall{5, 4, 3700}, Pausenfall{4, 3, 1800},
                                           Pausenfall{2, 1, 1200}, Pausenfall{1, 0, 900},
                                           Pausenfall{10, 4, 8700}, Pausenfall{3, 2, 1500}));

// How long a test interval really lasts, from the ENTER or the tone that opens it to the tone
// that ends it, and how much of it is open to keys (from the release after the opening tone).
// A run inherits the period the last tick set: 1000 ms for the first run after the window was
// loaded and after a run left in its test interval, 100 ms after a finished run.
enum class Vorlauf { keiner, beendet, abgebrochen };

// The two trials are listed apart because only the first depends on the run before it; trial 2 is
// always opened by a switch, which sets 100 ms.
struct Testfall {
    int test;
    Vorlauf vorlauf;
    long long erster, folgender;           // duration of trial 1 and of trial 2
    long long ersterOffen, folgenderOffen; // of which open to keys
};

class Testintervalllaenge : public ::testing::TestWithParam<Testfall> {};

TEST_P(Testintervalllaenge, DurationAndTimeOpenToKeys)
{
    const Testfall f = GetParam();
    LaufUmgebung u;
    u.einstellungen.TestIntervall = static_cast<std::uint8_t>(f.test);
    u.einstellungen.PausenIntervall = 5;
    u.einstellungen.Wiederholungen = 2;
    long long enter = 0;
    if (f.vorlauf == Vorlauf::beendet) {
        u.zeigenUndStarten(ms(0));
        u.bisRuhe();
    } else if (f.vorlauf == Vorlauf::abgebrochen) {
        u.zeigenUndStarten(ms(0));
        // Half a second before the switch at test * 1000 ms, so the run is left inside its test
        // interval with the period still at 1000.
        u.laufenBis(ms(f.test * 1000 - 500));
    }
    if (f.vorlauf != Vorlauf::keiner) {
        u.taste(107);
        enter = alsMs(u.uhr.jetzt()) + 5000;
    }
    // Taken after the earlier run, if there was one, so the loops below see only the run being
    // measured.
    const std::size_t toene = u.ton.toene().size();
    const std::size_t sperre = u.sperre.wechsel().size();
    u.zeigenUndStarten(ms(enter));
    u.bisRuhe();
    std::vector<long long> wechsel, freigaben;
    for (std::size_t i = toene; i < u.ton.toene().size(); ++i)
        if (u.ton.toene()[i].frequenzHz == 1000)
            wechsel.push_back(alsMs(u.ton.toene()[i].beginn));
    for (std::size_t i = sperre; i < u.sperre.wechsel().size(); ++i)
        if (!u.sperre.wechsel()[i].gesperrt)
            freigaben.push_back(alsMs(u.sperre.wechsel()[i].zeit));
    ASSERT_EQ(wechsel.size(), 4u);   // start, test to pause, pause to test, end
    ASSERT_EQ(freigaben.size(), 3u); // after the start tone, after the pause, at the end
    EXPECT_EQ(wechsel[0], enter);
    EXPECT_EQ(wechsel[1] - wechsel[0], f.erster);
    EXPECT_EQ(wechsel[3] - wechsel[2], f.folgender);
    // Keys open when the lock is released after the 900 ms tone, so the open time is the duration
    // less 900: 30000 gives 29100.
    EXPECT_EQ(wechsel[1] - freigaben[0], f.ersterOffen);
    EXPECT_EQ(wechsel[3] - freigaben[1], f.folgenderOffen);
}

// A test interval of 1 s shows the extreme: in a fresh window 100 ms stay open after the tone,
// while with an inherited 100 ms the switch follows directly on the start tone and nothing stays
// open.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, Testintervalllaenge,
    ::testing::Values(Testfall{30, Vorlauf::keiner, 30000, 29900, 29100, 29000},
                      Testfall{30, Vorlauf::beendet, 29900, 29900, 29000, 29000},
                      Testfall{30, Vorlauf::abgebrochen, 30000, 29900, 29100, 29000},
                      Testfall{5, Vorlauf::keiner, 5000, 4900, 4100, 4000},
                      Testfall{1, Vorlauf::keiner, 1000, 900, 100, 0},
                      Testfall{1, Vorlauf::beendet, 900, 900, 0, 0}));

TEST(Zeitplan, TestIntervalTicksWithFourToOneSecondsLeftPlayNothing)
{
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    // Stops after the ticks at 26 to 29 s, which have 4 to 1 s left, and before the switch at 30
    // s. Only the start tone may have played, and the period must not have been shortened as in a
    // pause.
    u.laufenBis(ms(29500));
    EXPECT_EQ(u.ton.toene().size(), 1u);
    for (const Taktbild& t : u.takte)
        EXPECT_EQ(t.periode, 1000) << t;
}

TEST(Zeitplan, SwitchScreenChangesComeAfterItsTone)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.Wiederholungen = 2;
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(1500));
    u.journal.clear();
    u.laufenBis(ms(2500)); // the switch at 2.0 s and the tick due during its tone
    const Journal testZuPause{"Periode 100", "Ton 1000/900", "Sperre an",
                              "Pause",       "Zeichnen",     "Periode 1000"};
    EXPECT_EQ(u.journal, testZuPause);
    EXPECT_EQ(u.anzeige.bild(), FakeAnzeige::Bild::Pause);
    u.laufenBis(ms(20500)); // up to the last warning at 20.0 s
    u.journal.clear();
    u.laufenBis(ms(21000));
    const Journal pauseZuTest{"Periode 100", "Ton 1000/900", "Sperre aus",
                              "Test",        "Zeichnen",     "Periode 1000"};
    EXPECT_EQ(u.journal, pauseZuTest);
    EXPECT_EQ(u.zustand().Durchgang, 2);
    EXPECT_TRUE(u.zustand().PunkteAufbau);
}

// The switch paints its screen before the tick that fell due during its tone; however long
// that paint takes, it delays that tick alone, never a tone or a later tick.
TEST(Zeitplan, TheSwitchsPaintDelaysOnlyTheTickThatWaitedForIt)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.PausenIntervall = 3;
    u.einstellungen.Wiederholungen = 3;
    constexpr int malenMs = 3;
    // Moves the clock during every paint, which makes the fake display slow by a known amount.
    u.anzeige.setzeBeobachter([&](const QString& was) {
        if (was == QStringLiteral("Zeichnen"))
            u.uhr.vorstellen(ms(malenMs));
    });
    u.zeigenUndStarten(ms(1000));
    u.bisRuhe();

    const auto ideal = modell::IdealerAblauf::berechnen(ms(1000), 1000, 2, 3, 3);
    // The start paints, each switch but the last at its tone's end, the last the end message.
    const auto& malen = u.anzeige.zeichnenZeiten();
    // One paint at the start, one for each switch but the last, and one for the end message. The
    // loop below therefore skips the first entry.
    ASSERT_EQ(malen.size(), 1 + ideal.bildwechsel.size() + 1);
    for (std::size_t i = 0; i < ideal.bildwechsel.size(); ++i)
        EXPECT_EQ(alsMs(malen[i + 1]), alsMs(ideal.bildwechsel[i])) << "switch " << i + 1;
    const auto& toene = u.ton.toene();
    ASSERT_EQ(toene.size(), ideal.toene.size());
    for (std::size_t i = 0; i < toene.size(); ++i)
        EXPECT_EQ(alsMs(toene[i].beginn), alsMs(ideal.toene[i].beginn)) << "tone " << i + 1;
    ASSERT_EQ(u.takte.size(), ideal.takte.size());
    int gewartet = 0;
    for (std::size_t i = 0; i < u.takte.size(); ++i) {
        // Only the tick straight after a switch was waiting while the switch painted. The last
        // switch has no tick after it, so it adds none.
        const bool nachWechsel =
            i > 0 && ideal.takte[i - 1].art == modell::IdealerAblauf::Taktart::Wechsel;
        gewartet += nachWechsel;
        EXPECT_EQ(u.takte[i].ms, alsMs(ideal.takte[i].zeit) + (nachWechsel ? malenMs : 0))
            << "tick " << i + 1;
    }
    // Makes sure the delay was really seen after each painting switch; without it the loop would
    // also pass if no tick had waited.
    EXPECT_EQ(gewartet, static_cast<int>(ideal.bildwechsel.size()));
}

TEST(Start, PaintsAndLocksThenEnablesTheTimerForTheLockedToneAndOpensTheIntervalLast)
{
    LaufUmgebung u;
    u.logik.aktivieren();
    u.journal.clear();
    bool testphaseBeimTon = true;
    u.ton.beimTon = [&] { testphaseBeimTon = u.zustand().Testphase; };
    u.taste(13);
    const Journal erwartet{"Test",     "Zeichnen",     "Sperre an",
                           "Timer an", "Ton 1000/900", "Sperre aus"};
    EXPECT_EQ(u.journal, erwartet);
    EXPECT_FALSE(testphaseBeimTon);
    EXPECT_TRUE(u.zustand().Testphase);
    EXPECT_EQ(u.timer.periode(), 1000);
    EXPECT_EQ(u.zustand().SequenzLaenge, 5);
    EXPECT_EQ(u.zustand().Durchgang, 1);
    EXPECT_EQ(u.zustand().Restzeit, 30);
    ASSERT_EQ(u.anzeige.zeichnenZeiten().size(), 1u);
    EXPECT_EQ(u.anzeige.zeichnenZeiten()[0], ms(0));
}

// The handler's own work before the start tone (the paint, the lock's grab, which waits for
// the display server) takes time; the tone and the first trial still count from the ENTER.
TEST(Start, TheStartToneAndTheFirstTrialCountFromTheEnterNotFromTheHandlersWork)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.PausenIntervall = 3;
    u.einstellungen.Wiederholungen = 2;
    bool start = true;
    // The first tone switches the slowdown off, so the 2 ms paint and the 3 ms lock burden only
    // the work done before the start tone.
    u.ton.beimTon = [&] { start = false; };
    u.anzeige.setzeBeobachter([&](const QString& was) {
        if (start && was == QStringLiteral("Zeichnen"))
            u.uhr.vorstellen(ms(2));
    });
    u.sperre.setzeBeobachter([&](const QString& was) {
        if (start && was == QStringLiteral("Sperre an"))
            u.uhr.vorstellen(ms(3));
    });
    u.zeigenUndStarten(ms(1000));
    u.bisRuhe();

    const auto ideal = modell::IdealerAblauf::berechnen(ms(1000), 1000, 2, 3, 2);
    const auto& toene = u.ton.toene();
    ASSERT_EQ(toene.size(), ideal.toene.size());
    // The tone is requested at 1000 + 2 + 3 = 1005 but dated from the ENTER at 1000, so it still
    // ends at 1900.
    EXPECT_EQ(alsMs(toene[0].aufruf), 1005) << "the handler's work";
    EXPECT_EQ(alsMs(toene[0].beginn), 1000);
    EXPECT_EQ(alsMs(toene[0].ende), 1900);
    const auto& wechsel = u.sperre.wechsel();
    ASSERT_EQ(wechsel.size(), ideal.sperre.size());
    // The first lock change is not compared with the model because it falls within the handler's
    // own work; the release that opens the trial has to be on time.
    EXPECT_EQ(alsMs(wechsel[1].zeit), alsMs(ideal.sperre[1].zeit)) << "the first trial's start";
    for (std::size_t i = 1; i < toene.size(); ++i)
        EXPECT_EQ(alsMs(toene[i].beginn), alsMs(ideal.toene[i].beginn)) << "tone " << i + 1;
    ASSERT_EQ(u.takte.size(), ideal.takte.size());
    for (std::size_t i = 0; i < u.takte.size(); ++i)
        EXPECT_EQ(u.takte[i].ms, alsMs(ideal.takte[i].zeit)) << "tick " << i + 1;
}

TEST(Ende, StateAtTheEndOfARun)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 3;
    u.einstellungen.PausenIntervall = 7;
    u.einstellungen.Wiederholungen = 3;
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(19000));
    ASSERT_EQ(u.zustand().Durchgang, 3);
    ASSERT_TRUE(u.zustand().Testphase);
    u.tasten(QStringLiteral("41")); // an unfinished attempt of the last trial
    u.bisRuhe();
    const Laufzustand& z = u.zustand();
    EXPECT_FALSE(z.Testphase);
    EXPECT_TRUE(z.Beendet);
    EXPECT_EQ(z.Restzeit, 7);
    EXPECT_TRUE(z.Eingabe.isEmpty());
    EXPECT_EQ(z.Durchgang, 3);
    EXPECT_FALSE(u.timer.aktiv());
    EXPECT_EQ(u.timer.periode(), 100);
    const auto& a = u.anzeige;
    EXPECT_EQ(a.bild(), FakeAnzeige::Bild::Ende);
    // The pause that would follow is never shown.
    EXPECT_EQ(std::count(a.bilder().begin(), a.bilder().end(), FakeAnzeige::Bild::Pause), 2);
    EXPECT_EQ(z.Punkte, Punktreihe{});
    EXPECT_TRUE(a.fensterSichtbar());
    EXPECT_FALSE(u.sperre.gesperrt());
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    EXPECT_EQ(u.ablage.geschrieben()[0].tastenprotokoll[2], QStringLiteral("41"));
    // Input is free and the end message up before the files are touched.
    EXPECT_EQ(u.ablage.gesperrtBeimSchreiben(), std::vector<bool>{false});
    EXPECT_TRUE(u.ablage.behandelt().empty());
}

TEST(Ende, EndOfRunInItsOrder)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.Wiederholungen = 1;
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(1500));
    u.journal.clear();
    bool beendetBeimSchreiben = false;
    u.ablage.setzeBeobachter([&](const QString& was) {
        u.journal.push_back(was.toStdString());
        beendetBeimSchreiben = u.zustand().Beendet && !u.zustand().Testphase;
    });
    u.bisRuhe();
    const Journal erwartet{"Periode 100", "Ton 1000/900", "Sperre an", "Timer aus",
                           "Ende",        "Sperre aus",   "Zeichnen",  "Schreiben"};
    EXPECT_EQ(u.journal, erwartet);
    EXPECT_TRUE(beendetBeimSchreiben);
}

TEST(Ende, KeysTypedDuringTheToneThatEndsATestIntervalAreNotRecorded)
{
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    u.schleife.tastePlanen(ms(29900), '1'); // before the tick: recorded
    u.schleife.tastePlanen(ms(30100), '2'); // during the switch tone
    u.schleife.tastePlanen(ms(30800), '3'); // during the switch tone
    u.schleife.tastePlanen(ms(31000), '4'); // pause, blocked
    u.schleife.tastePlanen(ms(49000), '5'); // tone that starts trial 2, still blocked
    u.schleife.tastePlanen(ms(49700), '6'); // trial 2
    u.laufenBis(ms(50000));
    EXPECT_EQ(u.zustand().protokoll(1), QStringLiteral("1"));
    EXPECT_EQ(u.zustand().protokoll(2), QStringLiteral("6"));
    EXPECT_EQ(u.schleife.verworfeneTasten(), 2u);
    EXPECT_EQ(u.anzeige.punkteText(), QStringLiteral("."));
}

// Keys typed while a tone holds the thread wait behind the tick that fell due meanwhile and
// are handled first, with the flags as the tone's tick left them: a key typed during the tone
// that opens a pause is not recorded, also when the pause is so short that the tick due during
// that tone already ends it; a key during any other tone is locked out or comes too late.
class TastenWaehrendTon : public ::testing::TestWithParam<int> {};

TEST_P(TastenWaehrendTon, NoKeyOfAToneIsRecordedAndTestIntervalKeysStayInTheirTrial)
{
    const auto einstellen = [](LaufUmgebung& u) {
        u.einstellungen.TestIntervall = 3;
        u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(GetParam());
        u.einstellungen.Wiederholungen = 3;
    };
    // The tones of the run, from a run without keys.
    LaufUmgebung leer;
    // A first run without keys supplies the tone times, which shift with the pause length, so the
    // keys can be placed 1 ms inside both edges and in the middle of each tone.
    einstellen(leer);
    leer.zeigenUndStarten(ms(0));
    leer.bisRuhe();
    const auto toene = leer.ton.toene();
    const auto& beginn = leer.ablage.geschrieben().at(0).durchgangsBeginn;

    LaufUmgebung u;
    einstellen(u);
    u.zeigenUndStarten(ms(0));
    for (const auto& ton : toene) {
        u.schleife.tastePlanen(ton.beginn + ms(1), '9');
        u.schleife.tastePlanen(ton.beginn + (ton.ende - ton.beginn) / 2, '8');
        u.schleife.tastePlanen(ton.ende - ms(1), '7');
    }
    // One key in each test interval, after its start tone.
    for (const Zeit b : beginn)
        u.schleife.tastePlanen(b + ms(1500), '4');
    u.bisRuhe();

    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    const Laufdaten& d = u.ablage.geschrieben()[0];
    // The keys must not move the timing, or the planned times would no longer lie inside the
    // tones.
    ASSERT_EQ(d.durchgangsBeginn, beginn);
    for (std::size_t i = 0; i < 3; ++i) {
        // The single 4 typed 1.5 s into each trial has to be there, and none of the 9, 8 or 7
        // typed during tones.
        EXPECT_EQ(d.tastenprotokoll[i], QStringLiteral("4")) << "Durchgang " << i + 1;
        for (const ErfassteTaste& t : d.tasten[i])
            EXPECT_GE(t.ereignis.zeit, d.durchgangsBeginn[i]) << "Durchgang " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Pausen, TastenWaehrendTon, ::testing::Values(1, 2, 4, 5, 20),
                         [](const auto& info) { return "Pause" + std::to_string(info.param); });

TEST(Abbruch, PlusDuringTheToneThatEndsATestIntervalReleasesTheLock)
{
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    u.schleife.tastePlanen(ms(30400), 107);
    // The key comes at 30.4 s but is handled when the tone ends at 30.9 s, just after the switch
    // took the lock. Both lock changes therefore carry 30900.
    u.laufenBis(ms(30950));
    const auto& w = u.sperre.wechsel();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(alsMs(w[w.size() - 2].zeit), 30900);
    EXPECT_TRUE(w[w.size() - 2].gesperrt);
    EXPECT_EQ(alsMs(w.back().zeit), 30900);
    EXPECT_FALSE(w.back().gesperrt);
    EXPECT_FALSE(u.sperre.gesperrt());
    EXPECT_FALSE(u.anzeige.fensterSichtbar());
    EXPECT_FALSE(u.timer.aktiv());
    EXPECT_TRUE(u.ablage.geschrieben().empty());
    // The timer stops before the lock opens and the window hides, so no tick can follow and lock
    // the input again.
    const Journal schluss(u.journal.end() - 3, u.journal.end());
    EXPECT_EQ(schluss, (Journal{"Timer aus", "Sperre aus", "Fenster verbergen"}));
}

TEST(Abbruch, MidAttemptKeepsTheKeysOfTheAttemptAndWritesNothing)
{
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    u.laufenBis(ms(5000));
    u.tasten(QStringLiteral("413"));
    u.taste(107);
    // An abort leaves the attempt where it was; only the regular end of an interval moves it into
    // the protocol.
    EXPECT_EQ(u.zustand().Eingabe, QStringLiteral("413"));
    EXPECT_TRUE(u.zustand().protokoll(1).isEmpty());
    // Runs well past the switch that would be due at 30 s: a timer left on would show up as a
    // second tone.
    u.laufenBis(ms(100000));
    EXPECT_TRUE(u.ablage.geschrieben().empty());
    EXPECT_EQ(u.ton.toene().size(), 1u);
}

TEST(Abbruch, DestroyingTheLogicReleasesAHeldLock)
{
    LaufUmgebung u;
    {
        // A second logic on the same window takes over the timer's tick.
        VersuchsLogik logik(u.einstellungen, u.anzeige, u.timer, u.ton, u.sperre, u.ablage, u.uhr);
        logik.aktivieren();
        logik.tasteGedrueckt({13, false, u.uhr.jetzt()});
        // 35 s lies in the first pause, from 30 s to 48.7 s, so the logic is destroyed at the end
        // of the block while it holds the lock.
        u.laufenBis(ms(35000));
        ASSERT_FALSE(logik.zustand().Testphase);
        ASSERT_TRUE(u.sperre.gesperrt());
    }
    EXPECT_FALSE(u.sperre.gesperrt());
    // Its tick handler went with it.
    const std::size_t toene = u.ton.toene().size();
    // Goes past 48.7 s, where the destroyed logic would have played warnings and a switch tone.
    u.laufenBis(ms(60000));
    EXPECT_EQ(u.ton.toene().size(), toene);
}

// An exception from a platform service must neither leave a handler nor leave input blocked.
TEST(Notfall, ExceptionDuringTheStartToneReleasesTheLock)
{
    LaufUmgebung u;
    u.logik.aktivieren();
    // The lock is already on when the start tone plays, so a throw here would leave the input
    // blocked unless the handler releases it. The test phase opens only after the tone and so
    // stays closed.
    u.ton.beimTon = [] { throw std::runtime_error("Audiogerät entfernt"); };
    EXPECT_NO_THROW(u.taste(13));
    EXPECT_FALSE(u.sperre.gesperrt());
    EXPECT_FALSE(u.zustand().Testphase);
}

TEST(Notfall, ExceptionDuringAPauseTickReleasesTheLock)
{
    LaufUmgebung u;
    u.zeigenUndStarten(ms(0));
    // 45 s is in the pause with the lock held, shortly before the tick at 45.9 s whose warning is
    // made to throw.
    u.laufenBis(ms(45000));
    ASSERT_TRUE(u.sperre.gesperrt());
    u.ton.beimTon = [] { throw std::runtime_error("Audiogerät entfernt"); };
    EXPECT_NO_THROW(u.laufenBis(ms(46000))); // the first warning at 45.9 s
    EXPECT_FALSE(u.sperre.gesperrt());
}

} // namespace
} // namespace korvelin::test
