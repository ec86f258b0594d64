#pragma once

// The ideal timeline of one complete run, worked out from the timing rules alone, without the
// run logic: one model for the tests of the interval clock, the long runs in virtual time and
// the timing benchmark of real runs.
//
// The rules: the run counts from the start tone's first sample, the stream's lead after the
// ENTER (its zero); the timer starts there and inherits its period; a period set inside a tick
// counts from the tick's moment; a tone holds the thread for its duration and a tick that fell
// due meanwhile comes once, right after it; input that waited during a tone is handled before
// that tick, with the flags as the tone's tick left them. So a key is recorded exactly from the
// end of a trial's start tone up to the tick that ends its test interval.

#include "platform/Uhr.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace korvelin::modell {

struct IdealerAblauf {
    enum class Taktart { Sekunde, Warnung, Wechsel };
    // What one tick left behind.
    struct Takt {
        Zeit zeit;
        Taktart art;
        int restzeit;
        bool testphase;
        int periode; // the timer's period once the tick is done
        bool aktiv;
        int durchgang;
    };
    struct Ton {
        Zeit beginn;
        int hz;
        int dauerMs;
        Zeit ende() const { return beginn + Millisekunden(dauerMs); }
    };
    struct Sperrwechsel {
        Zeit ereignis; // the handler that changes the lock began here
        Zeit zeit;     // the moment the change happens
        bool gesperrt;
    };
    struct Fenster {
        Zeit von; // first moment a key is recorded
        Zeit bis; // last moment a key is recorded (the tick that ends the interval)
    };

    Zeit enter{};
    // The start tone's first sample, from which the run counts.
    Zeit null{};
    std::vector<Takt> takte;
    std::vector<Ton> toene;
    std::vector<Sperrwechsel> sperre;
    std::vector<Fenster> fenster;       // trial d at d - 1
    std::vector<Zeit> durchgangsBeginn; // the zero, then the tick that ends each pause
    std::vector<Zeit> bildwechsel;      // colour and caption after each switch tone but the last
    Zeit ende{};                        // the tick that ends the last test interval
    Zeit dateiUndEnde{};                // results written, end message shown, input released

    // `vorlauf`: the stream's lead, from the ENTER to the start tone's first sample. Input is
    // locked from the ENTER to the start tone's end.
    static IdealerAblauf berechnen(Zeit enter, int geerbtePeriode, int test, int pause,
                                   int wiederholungen, Zeit vorlauf = {})
    {
        using std::chrono::milliseconds;
        constexpr int wechselton = 900, warnton = 300;
        IdealerAblauf p;
        p.enter = enter;
        const Zeit null = enter + vorlauf;
        p.null = null;
        p.toene.push_back({null, 1000, wechselton});
        p.sperre.push_back({enter, enter, true});
        p.sperre.push_back({enter, null + milliseconds(wechselton), false});
        p.durchgangsBeginn.push_back(null);
        p.fenster.push_back({null + milliseconds(wechselton), {}});
        Zeit x = null + milliseconds(std::max(geerbtePeriode, wechselton));
        int periode = geerbtePeriode;
        int r = test;
        bool testphase = true;
        int d = 1;
        for (;;) {
            --r;
            Zeit naechster{};
            Taktart art = Taktart::Sekunde;
            if (!testphase && r >= 1 && r <= 4) {
                art = Taktart::Warnung;
                if (r == 4)
                    periode = 700;
                p.toene.push_back({x, 300, warnton});
                naechster = x + milliseconds(std::max(periode, warnton));
            } else if (r != 0) {
                periode = 1000;
                naechster = x + milliseconds(periode);
            } else {
                art = Taktart::Wechsel;
                periode = 100;
                p.toene.push_back({x, 1000, wechselton});
                const Zeit nachTon = x + milliseconds(wechselton);
                testphase = !testphase;
                if (!testphase) {
                    p.fenster.back().bis = x;
                    p.sperre.push_back({x, nachTon, true});
                    r = pause;
                    if (d == wiederholungen) {
                        p.sperre.push_back({x, nachTon, false});
                        p.takte.push_back({x, art, r, false, periode, false, d});
                        p.ende = x;
                        p.dateiUndEnde = nachTon;
                        return p;
                    }
                } else {
                    p.sperre.push_back({x, nachTon, false});
                    ++d;
                    r = test;
                    p.durchgangsBeginn.push_back(x);
                    p.fenster.push_back({nachTon, {}});
                }
                p.bildwechsel.push_back(nachTon);
                naechster = nachTon;
            }
            p.takte.push_back({x, art, r, testphase, periode, true, d});
            x = naechster;
        }
    }

    // Whether the lock holds at `t`, counting only handlers that began before `abbruch`.
    bool gesperrtUm(Zeit t, Zeit abbruch) const
    {
        // Both times only grow along the list; a binary search keeps millions of keys cheap.
        const auto bisZeit = std::partition_point(
            sperre.begin(), sperre.end(), [t](const Sperrwechsel& w) { return w.zeit <= t; });
        const auto bisAbbruch =
            std::partition_point(sperre.begin(), sperre.end(),
                                 [abbruch](const Sperrwechsel& w) { return w.ereignis < abbruch; });
        const auto ende = std::min(bisZeit, bisAbbruch);
        return ende != sperre.begin() && (ende - 1)->gesperrt;
    }

    // The trial that records a key pressed at `t`, if any. A key at the very moment of a tick
    // comes before it.
    std::optional<int> durchgangFuer(Zeit t) const
    {
        const auto it = std::upper_bound(fenster.begin(), fenster.end(), t,
                                         [](Zeit z, const Fenster& f) { return z < f.von; });
        if (it == fenster.begin())
            return std::nullopt;
        const auto& f = *(it - 1);
        if (t > f.bis)
            return std::nullopt;
        return static_cast<int>(it - fenster.begin());
    }

    // The period the timer keeps when the run is left at `abbruch` (ticks at that very moment
    // come after the key).
    int periodeBeiAbbruch(Zeit abbruch, int geerbtePeriode) const
    {
        int periode = geerbtePeriode;
        for (const auto& t : takte) {
            if (t.zeit >= abbruch)
                break;
            periode = t.periode;
        }
        return periode;
    }
};

} // namespace korvelin::modell
