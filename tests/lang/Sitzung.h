#pragma once

#include "run/VersuchsLogik.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeAnzeige.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "tests/support/IdealerAblauf.h"
#include "tests/support/VirtuelleSchleife.h"

#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace korvelin::lang {

using modell::IdealerAblauf;
using std::chrono::milliseconds;

// What the timeline says must become of one planned key.
struct Erwartung {
    enum class Art {
        Gesperrt,  // pressed while input is blocked: never arrives
        Verborgen, // the trial window is hidden: nothing reaches it
        Ohne,      // reaches the window and changes nothing
        Erfasst,   // recorded
        Start,     // ENTER that starts a run
        Abbruch,   // keypad plus that leaves the window
    };
    Zeit zeit;
    std::int16_t code;
    Art art;
    qsizetype eingabeDanach = 0; // Erfasst: keys of the attempt afterwards
};

struct Sitzungsgroesse {
    int wiederholungen;
    int test;
    int pause;
};

// A trial window in virtual time through many runs, with the model of every run beside it
// and the run state's invariants checked after every event.
class Sitzung {
public:
    static constexpr std::int16_t kEnter = 13;
    static constexpr std::int16_t kPlus = 107;

    Sitzung(Sitzungsgroesse g, std::uint64_t seed) : m_zufall(seed)
    {
        einstellungen = {QStringLiteral("Langer Lauf"),
                         QStringLiteral("41324"),
                         static_cast<std::uint8_t>(g.test),
                         static_cast<std::uint8_t>(g.pause),
                         static_cast<std::uint8_t>(g.wiederholungen),
                         QStringLiteral(";")};
        timer.nachTakt = [this](Zeit) { pruefen("nach einem Takt"); };
        schleife.setzeTastenHandler([this](const Tastenereignis& t) { tasteAngekommen(t); });
        ablage.beimSchreiben = [this](const Laufdaten& d) { auswertungPruefen(d); };
        // The first showing of the window.
        logik.aktivieren();
        pruefen("nach der ersten Aktivierung");
    }

    // One run: the window shown again (when hidden), keys in Ready, ENTER, keys at 50 a
    // second through the run, and the keypad plus at `abbruchNach` after ENTER, or after
    // the end message when nothing is given.
    void lauf(std::optional<Zeit> abbruchNach)
    {
        Zeit t = naechstesRaster(uhr.jetzt(), 0);
        if (!anzeige.fensterSichtbar()) {
            const Zeit zeigenUm = naechstesRaster(t + zufallMs(300, 4000), 10);
            tastenPlanen(t, zeigenUm);
            schleife.laufenBis(zeigenUm);
            anzeige.zeigen();
            logik.aktivieren();
            pruefen("nach dem Zeigen");
            t = zeigenUm;
        }
        const Zeit enter = naechstesRaster(t + zufallMs(200, 3000), 10);
        tastenPlanen(t, enter);
        m_plan =
            IdealerAblauf::berechnen(enter, m_periode, einstellungen.TestIntervall,
                                     einstellungen.PausenIntervall, einstellungen.Wiederholungen);
        m_abbruch = std::numeric_limits<Zeit>::max();
        m_startEingabe = m_modellEingabe;
        if (m_startEingabe >= einstellungen.Sequenz.size())
            ++m_restFaelle;
        m_modellDurchgang = 0;
        m_protokoll.assign(einstellungen.Wiederholungen, QString());
        m_tasten.assign(einstellungen.Wiederholungen, {});
        m_erwartet.push_back({enter, kEnter, Erwartung::Art::Start});
        schleife.tastePlanen(enter, kEnter);

        Zeit abbruch = abbruchNach ? enter + *abbruchNach : m_plan->ende + zufallMs(900, 3000);
        abbruch = naechstesRaster(abbruch, 10);
        while (m_plan->gesperrtUm(abbruch, abbruch))
            abbruch += milliseconds(20);
        m_abbruch = abbruch;

        for (Zeit von = enter; von < abbruch;) {
            const Zeit bis = std::min(abbruch, von + std::chrono::seconds(10));
            tastenPlanen(von, bis, true);
            if (bis == abbruch) {
                // Planned before the loop gets there: a tick due at the same moment comes
                // after the key.
                m_erwartet.push_back({abbruch, kPlus, Erwartung::Art::Abbruch});
                schleife.tastePlanen(abbruch, kPlus);
            }
            schleife.laufenBis(bis);
            von = bis;
        }
        EXPECT_TRUE(m_erwartet.empty()) << m_erwartet.size() << " keys never arrived";
        m_erwartet.clear();
    }

    std::size_t laeufe() const { return m_laeufe; }
    // Runs started with at least a whole sequence of keys left over from a left run.
    std::size_t restFaelle() const { return m_restFaelle; }
    std::size_t erfassteTasten() const { return m_erfasst; }
    std::size_t geplanteTasten() const { return m_geplant; }
    const FakeSperre& fakeSperre() const { return sperre; }
    // Stops at the first broken rule: after that every further event would only repeat it.
    bool gescheitert() const { return ::testing::Test::HasFailure(); }

    Schnittstelle einstellungen;

private:
    Zeit zufallMs(int von, int bis)
    {
        return milliseconds(std::uniform_int_distribution<int>(von, bis)(m_zufall));
    }
    bool wuerfel(double p) { return std::bernoulli_distribution(p)(m_zufall); }

    // Keys on the 20 ms grid, specials 10 ms off it: a key never meets a tick or a change of
    // the lock at the same moment, while ENTER and plus may.
    static Zeit naechstesRaster(Zeit t, int versatzMs)
    {
        const auto ms = std::chrono::duration_cast<milliseconds>(t).count();
        auto r = (ms / 20) * 20 + versatzMs;
        if (r < ms)
            r += 20;
        return milliseconds(r);
    }

    std::int16_t naechsterCode(bool& wiederholung)
    {
        wiederholung = false;
        if (m_wiederholungen > 0) {
            --m_wiederholungen;
            wiederholung = true;
            return m_letzterCode;
        }
        const QString& sequenz = einstellungen.Sequenz;
        std::int16_t code = 0;
        const double w = std::uniform_real_distribution<double>(0, 1)(m_zufall);
        if (w < 0.86) {
            code = static_cast<std::int16_t>(sequenz.at(m_tippstelle % sequenz.size()).unicode());
            ++m_tippstelle;
        } else if (w < 0.91) {
            code =
                static_cast<std::int16_t>('0' + std::uniform_int_distribution<int>(0, 9)(m_zufall));
        } else if (w < 0.94) {
            code =
                static_cast<std::int16_t>(96 + std::uniform_int_distribution<int>(0, 9)(m_zufall));
        } else if (w < 0.96) {
            code = static_cast<std::int16_t>('A' +
                                             std::uniform_int_distribution<int>(0, 25)(m_zufall));
        } else if (w < 0.97) {
            code = 16; // Shift on its own
        } else if (w < 0.98) {
            code = 187; // the main keyboard's plus key
        } else {
            code = m_letzterCode == 0 ? std::int16_t{'4'} : m_letzterCode;
            m_wiederholungen = std::uniform_int_distribution<int>(3, 25)(m_zufall);
        }
        m_letzterCode = code;
        return code;
    }

    // Plans the typist's keys in [von, bis) and what the timeline makes of each, in the
    // order they come.
    void tastenPlanen(Zeit von, Zeit bis, bool mitSondertasten = false)
    {
        for (Zeit t = naechstesRaster(von, 0); t < bis; t += milliseconds(20)) {
            if (mitSondertasten && t > von)
                sonderTastePlanen(t - milliseconds(10));
            bool wiederholung = false;
            const std::int16_t code = naechsterCode(wiederholung);
            schleife.tastePlanen(t, code, wiederholung);
            m_erwartet.push_back(erwartungFuer(t, code));
            ++m_geplant;
        }
    }

    // Now and then ENTER, and the plus key while input is blocked: neither may change a run.
    void sonderTastePlanen(Zeit t)
    {
        if (!m_plan || t <= m_plan->enter || t >= m_abbruch)
            return;
        const bool gesperrt = m_plan->gesperrtUm(t, m_abbruch);
        std::int16_t code = 0;
        if (wuerfel(0.002))
            code = kEnter;
        else if (gesperrt && wuerfel(0.002))
            code = kPlus;
        else
            return;
        schleife.tastePlanen(t, code);
        m_erwartet.push_back({t, code, gesperrt ? Erwartung::Art::Gesperrt : Erwartung::Art::Ohne});
    }

    Erwartung erwartungFuer(Zeit t, std::int16_t code)
    {
        if (!m_plan || t < m_plan->enter)
            return {t, code,
                    anzeige.fensterSichtbar() ? Erwartung::Art::Ohne : Erwartung::Art::Verborgen};
        if (m_plan->gesperrtUm(t, m_abbruch))
            return {t, code, Erwartung::Art::Gesperrt};
        const auto d = m_plan->durchgangFuer(t);
        if (!d || t >= m_abbruch)
            return {t, code, Erwartung::Art::Ohne};
        if (*d != m_modellDurchgang) {
            // A pause empties the attempt; the first trial starts with what a left run kept.
            if (*d > 1)
                m_modellEingabe = 0;
            m_modellDurchgang = *d;
        }
        ++m_modellEingabe;
        Erwartung e{t, code, Erwartung::Art::Erfasst, m_modellEingabe};
        if (m_modellEingabe == einstellungen.Sequenz.size())
            m_modellEingabe = 0;
        m_protokoll[static_cast<std::size_t>(*d - 1)].append(QChar(static_cast<char16_t>(code)));
        m_tasten[static_cast<std::size_t>(*d - 1)].push_back(t);
        return e;
    }

    void tasteAngekommen(const Tastenereignis& taste)
    {
        // Keys the lock swallowed never reach the window.
        while (!m_erwartet.empty() && m_erwartet.front().zeit < taste.zeit) {
            EXPECT_EQ(m_erwartet.front().art, Erwartung::Art::Gesperrt)
                << "key at " << ms(m_erwartet.front().zeit) << " ms did not arrive";
            m_erwartet.pop_front();
        }
        ASSERT_FALSE(m_erwartet.empty()) << "unplanned key at " << ms(taste.zeit);
        const Erwartung e = m_erwartet.front();
        m_erwartet.pop_front();
        ASSERT_EQ(e.zeit, taste.zeit);
        ASSERT_EQ(e.code, taste.code);
        ASSERT_NE(e.art, Erwartung::Art::Gesperrt)
            << "key at " << ms(e.zeit) << " ms arrived through the lock";
        if (!anzeige.fensterSichtbar()) {
            EXPECT_EQ(e.art, Erwartung::Art::Verborgen) << "at " << ms(e.zeit);
            return;
        }
        const Laufzustand& z = logik.zustand();
        const std::size_t vorher = imDurchgang(z);
        if (e.art == Erwartung::Art::Abbruch)
            vorAbbruchPruefen();
        logik.tasteGedrueckt(taste);
        const std::size_t nachher = imDurchgang(z);
        switch (e.art) {
        case Erwartung::Art::Erfasst:
            ++m_erfasst;
            EXPECT_EQ(nachher, vorher + 1) << "key at " << ms(e.zeit) << " ms not recorded";
            EXPECT_EQ(z.Eingabe.size(),
                      e.eingabeDanach == einstellungen.Sequenz.size() ? 0 : e.eingabeDanach)
                << "at " << ms(e.zeit);
            EXPECT_EQ(z.Tastenzeiten[z.Durchgang - 1u].back().position, e.eingabeDanach);
            break;
        case Erwartung::Art::Start:
            EXPECT_TRUE(z.Testphase) << "ENTER at " << ms(e.zeit) << " ms started nothing";
            m_sperrIndex = sperre.wechsel().size() - 2;
            break;
        case Erwartung::Art::Abbruch:
            laufAbgebrochen();
            break;
        default:
            EXPECT_EQ(nachher, vorher) << "key at " << ms(e.zeit) << " ms recorded" << planText();
            break;
        }
        pruefen("nach einer Taste");
    }

    // Keys recorded so far in the current trial; where they went is checked at the end.
    static std::size_t imDurchgang(const Laufzustand& z)
    {
        if (z.Durchgang < 1 || z.Durchgang > z.Tastenzeiten.size())
            return 0;
        return z.Tastenzeiten[z.Durchgang - 1u].size();
    }

    std::string planText() const
    {
        if (!m_plan)
            return " (no run)";
        std::string t = " (ENTER " + std::to_string(ms(m_plan->enter)) + ", period " +
                        std::to_string(m_periode) + ", windows";
        for (std::size_t i = 0; i < std::min<std::size_t>(4, m_plan->fenster.size()); ++i)
            t += " " + std::to_string(ms(m_plan->fenster[i].von)) + ".." +
                 std::to_string(ms(m_plan->fenster[i].bis));
        return t + ")";
    }

    static long long ms(Zeit t) { return std::chrono::duration_cast<milliseconds>(t).count(); }

    // The run state against what the timeline says of this moment.
    void pruefen(const char* wann)
    {
        const Laufzustand& z = logik.zustand();
        const Zeit jetzt = uhr.jetzt();
        const int w = einstellungen.Wiederholungen;
        SCOPED_TRACE(std::string(wann) + " at " + std::to_string(ms(jetzt)) + " ms");
        if (z.Testphase) {
            ASSERT_GE(z.Durchgang, 1);
            ASSERT_LE(z.Durchgang, w);
            ASSERT_EQ(z.Tastenprotokoll.size(), static_cast<std::size_t>(w));
            const bool rest = z.Durchgang == 1 && m_startEingabe >= einstellungen.Sequenz.size();
            if (!rest) {
                ASSERT_LT(z.Eingabe.size(), z.SequenzLaenge);
            }
        }
        ASSERT_FALSE(z.Testphase && z.Beendet);
        if (z.Beendet) {
            ASSERT_FALSE(timer.aktiv());
        }
        if (!anzeige.fensterSichtbar()) {
            ASSERT_FALSE(sperre.gesperrt());
        }

        // From the ENTER that started the run until the plus key that left it.
        const bool laeuft = m_plan && m_sperrIndex != kKeinLauf;
        if (!laeuft) {
            ASSERT_FALSE(sperre.gesperrt());
            ASSERT_FALSE(z.Testphase);
            return;
        }
        ASSERT_EQ(sperre.gesperrt(), m_plan->gesperrtUm(jetzt, m_abbruch));
        const auto d = m_plan->durchgangFuer(jetzt);
        ASSERT_EQ(z.Testphase, d.has_value());
        if (d) {
            ASSERT_EQ(z.Durchgang, *d);
        }
        ASSERT_EQ(z.Beendet, jetzt >= m_plan->ende + milliseconds(900));
        ASSERT_EQ(timer.aktiv(), !z.Beendet);
    }

    // Before the plus key: the records so far are what the timeline put into each trial.
    void vorAbbruchPruefen()
    {
        const Laufzustand& z = logik.zustand();
        if (z.Beendet)
            return; // the results were checked when they were written
        ASSERT_EQ(z.Tastenprotokoll, m_protokoll);
    }

    void laufAbgebrochen()
    {
        EXPECT_FALSE(anzeige.fensterSichtbar());
        EXPECT_FALSE(sperre.gesperrt());
        EXPECT_FALSE(timer.aktiv());
        // What the lock and the tone did in this run, against the timeline.
        std::vector<IdealerAblauf::Sperrwechsel> erwartet;
        for (const auto& w : m_plan->sperre)
            if (w.ereignis < m_abbruch)
                erwartet.push_back(w);
        if (!erwartet.empty() && erwartet.back().gesperrt)
            erwartet.push_back({m_abbruch, std::max(m_abbruch, erwartet.back().zeit), false});
        const auto& ist = sperre.wechsel();
        ASSERT_EQ(ist.size() - m_sperrIndex, erwartet.size());
        for (std::size_t i = 0; i < erwartet.size(); ++i) {
            EXPECT_EQ(ms(ist[m_sperrIndex + i].zeit), ms(erwartet[i].zeit)) << "change " << i;
            EXPECT_EQ(ist[m_sperrIndex + i].gesperrt, erwartet[i].gesperrt) << "change " << i;
        }
        std::size_t toene = 0;
        for (const auto& t : m_plan->toene)
            if (t.beginn < m_abbruch) {
                ASSERT_LT(toene, ton.toene().size());
                EXPECT_EQ(ms(ton.toene()[toene].beginn), ms(t.beginn)) << "tone " << toene;
                EXPECT_EQ(ton.toene()[toene].frequenzHz, t.hz) << "tone " << toene;
                ++toene;
            }
        EXPECT_EQ(ton.toene().size(), toene);
        ton.toeneVergessen();
        // A left attempt keeps its keys, unless the tone that ends a test interval had run.
        if (!m_plan->durchgangFuer(m_abbruch))
            m_modellEingabe = 0;
        m_periode = m_plan->periodeBeiAbbruch(m_abbruch, m_periode);
        m_plan.reset();
        m_protokoll.clear();
        m_tasten.clear();
        m_sperrIndex = kKeinLauf;
        ++m_laeufe;
    }

    void auswertungPruefen(const Laufdaten& d)
    {
        EXPECT_FALSE(sperre.gesperrt()) << "results written with input blocked";
        EXPECT_EQ(d.einstellungen.Wiederholungen, einstellungen.Wiederholungen);
        EXPECT_EQ(d.einstellungen.Sequenz, einstellungen.Sequenz);
        EXPECT_EQ(d.beginnMonoton, m_plan->enter);
        EXPECT_EQ(d.durchgangsBeginn, m_plan->durchgangsBeginn);
        ASSERT_EQ(d.tastenprotokoll, m_protokoll);
        ASSERT_EQ(d.tasten.size(), m_tasten.size());
        for (std::size_t i = 0; i < m_tasten.size(); ++i) {
            ASSERT_EQ(d.tasten[i].size(), m_tasten[i].size()) << "trial " << i + 1;
            for (std::size_t k = 0; k < m_tasten[i].size(); ++k)
                ASSERT_EQ(d.tasten[i][k].ereignis.zeit, m_tasten[i][k])
                    << "trial " << i + 1 << ", key " << k + 1;
        }
    }

    static constexpr std::size_t kKeinLauf = std::numeric_limits<std::size_t>::max();

    std::mt19937_64 m_zufall;
    FakeUhr uhr;
    FakeZeitgeber timer{uhr, 1000};
    FakeTon ton{uhr};
    FakeSperre sperre{uhr};
    FakeAnzeige anzeige{nullptr, false};
    FakeAblage ablage{nullptr, false};
    VirtuelleSchleife schleife{uhr, timer, sperre};
    VersuchsLogik logik{einstellungen, anzeige, timer, ton, sperre, ablage, uhr};

    std::optional<IdealerAblauf> m_plan;
    Zeit m_abbruch = std::numeric_limits<Zeit>::max();
    int m_periode = 1000; // the timer's initial period
    std::deque<Erwartung> m_erwartet;
    std::size_t m_sperrIndex = kKeinLauf;
    // The model of the keys: attempt length, trial, records.
    qsizetype m_modellEingabe = 0;
    qsizetype m_startEingabe = 0;
    int m_modellDurchgang = 0;
    std::vector<QString> m_protokoll;
    std::vector<std::vector<Zeit>> m_tasten;
    // The typist.
    int m_tippstelle = 0;
    int m_wiederholungen = 0;
    std::int16_t m_letzterCode = 0;
    std::size_t m_laeufe = 0;
    std::size_t m_restFaelle = 0;
    std::size_t m_erfasst = 0;
    std::size_t m_geplant = 0;
};

} // namespace korvelin::lang
