#pragma once

#include "platform/Uhr.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin::lang {

using std::chrono::milliseconds;

// What the timing rules say about one complete run, worked out from the ENTER time and the
// period the timer inherits, without the run logic: when each tick comes, when each trial
// records keys, when input is blocked and which tones sound.
struct Zeitplan {
    struct Takt {
        Zeit zeit;
        int periodeDanach; // the timer's period once the tick is done
    };
    struct Sperrwechsel {
        Zeit ereignis; // the handler that changes the lock began here
        Zeit zeit;     // the moment the change happens
        bool gesperrt;
    };
    struct Ton {
        Zeit beginn;
        int hz;
    };
    struct Fenster {
        Zeit von; // first moment a key is recorded
        Zeit bis; // last moment a key is recorded (the tick that ends the interval)
    };

    Zeit enter{};
    std::vector<Takt> takte;
    std::vector<Fenster> fenster;       // trial d at d - 1
    std::vector<Zeit> durchgangsBeginn; // ENTER, then the tick that ends each pause
    std::vector<Sperrwechsel> sperre;
    std::vector<Ton> toene;
    Zeit ende{}; // the tick that ends the last test interval

    static Zeitplan berechnen(Zeit enter, int geerbtePeriode, int test, int pause,
                              int wiederholungen)
    {
        Zeitplan p;
        p.enter = enter;
        p.toene.push_back({enter, 1000});
        p.sperre.push_back({enter, enter, true});
        p.sperre.push_back({enter, enter + milliseconds(900), false});
        p.durchgangsBeginn.push_back(enter);
        p.fenster.push_back({enter + milliseconds(900), {}});
        // The timer starts at ENTER; the tone holds the thread for 900 ms.
        Zeit x = enter + milliseconds(std::max(geerbtePeriode, 900));
        int periode = geerbtePeriode;
        int r = test;
        bool testphase = true;
        int d = 1;
        for (;;) {
            --r;
            Zeit naechster{};
            if (!testphase && r == 4) {
                periode = 700;
                p.toene.push_back({x, 300});
                naechster = x + milliseconds(std::max(periode, 300));
            } else if (!testphase && r >= 1 && r <= 3) {
                p.toene.push_back({x, 300});
                naechster = x + milliseconds(std::max(periode, 300));
            } else if (r != 0) {
                periode = 1000;
                naechster = x + milliseconds(periode);
            } else {
                periode = 100;
                p.toene.push_back({x, 1000});
                const Zeit nachTon = x + milliseconds(900);
                testphase = !testphase;
                if (!testphase) {
                    p.fenster.back().bis = x;
                    p.sperre.push_back({x, nachTon, true});
                    if (d == wiederholungen) {
                        p.sperre.push_back({x, nachTon, false});
                        p.takte.push_back({x, periode});
                        p.ende = x;
                        return p;
                    }
                    r = pause;
                } else {
                    p.sperre.push_back({x, nachTon, false});
                    ++d;
                    r = test;
                    p.durchgangsBeginn.push_back(x);
                    p.fenster.push_back({nachTon, {}});
                }
                naechster = nachTon;
            }
            p.takte.push_back({x, periode});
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

    // The trial that records a key pressed at `t`, if any.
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

    // The period the timer keeps when the run is left at `abbruch` (ticks at that very
    // moment come after the key).
    int periodeBeiAbbruch(Zeit abbruch, int geerbtePeriode) const
    {
        int periode = geerbtePeriode;
        for (const auto& t : takte) {
            if (t.zeit >= abbruch)
                break;
            periode = t.periodeDanach;
        }
        return periode;
    }
};

} // namespace korvelin::lang
