// Wall time of whole runs of the run logic in virtual time: the fakes' tones take no real
// time, so what is measured is the logic, the fakes and the virtual event loop.
#include "run/VersuchsLogik.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeAnzeige.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "tests/support/VirtuelleSchleife.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace korvelin;

namespace {

// One row of the table. The three byte-sized fields allow at most 255 each.
struct Fall {
    const char* name;
    std::uint8_t test, pause, durchgaenge;
    // 0 plans no keys but the starting one. Values above 1000 must not be used: the spacing in
    // whole milliseconds would become 0 and the planning loop would not end.
    int tastenProSekunde; // typed throughout, blocked keys included
    int wiederholungen;
};

struct Messung {
    double ms;
    // Characters in the stored protocol, not the keys planned.
    std::size_t tasten;
    std::size_t toene;
};

// Builds a fresh set of fakes for each call, so no run inherits state. The logic is declared last
// and is therefore destroyed before the objects handed to it.
Messung einLauf(const Fall& f)
{
    Schnittstelle einstellungen{QStringLiteral("Bench"), QStringLiteral("41324"), f.test, f.pause,
                                f.durchgaenge,           QStringLiteral(";")};
    FakeUhr uhr;
    FakeZeitgeber timer(uhr);
    FakeTon ton(uhr);
    FakeSperre sperre(uhr);
    FakeAnzeige anzeige(&uhr);
    FakeAblage ablage(&sperre);
    VirtuelleSchleife schleife(uhr, timer, sperre);
    VersuchsLogik logik(einstellungen, anzeige, timer, ton, sperre, ablage, uhr);
    // Captures `logik` by reference, so the loop may deliver keys only while it exists.
    schleife.setzeTastenHandler([&](const Tastenereignis& t) { logik.tasteGedrueckt(t); });

    const auto beginn = std::chrono::steady_clock::now();
    logik.aktivieren();
    // Code 13, the Enter key, at virtual time zero; it comes after aktivieren().
    schleife.tastePlanen(Zeit{}, 13);
    if (f.tastenProSekunde > 0) {
        // 30/20/12 gives 600000 ms. At 8 keys a second the spacing is 125 ms, which plans 4799
        // keys. The LL keeps the product in 64 bits.
        const long long dauerMs =
            (f.test + f.pause) * 1000LL * f.durchgaenge; // beyond the end of the run
        const long long abstand = 1000 / f.tastenProSekunde;
        const char folge[] = "41324";
        int i = 0;
        for (long long t = abstand; t < dauerMs; t += abstand, ++i)
            schleife.tastePlanen(Millisekunden(t), folge[i % 5]);
    }
    // 48 hours exceed the longest case: 255 trials of 510 s are about 36 hours. Planning the keys
    // above is part of the measured time.
    schleife.laufenBisRuhe(std::chrono::hours(48));
    const auto ende = std::chrono::steady_clock::now();

    // Stays 0 if the run stored nothing.
    std::size_t tasten = 0;
    if (!ablage.geschrieben().empty())
        for (const auto& p : ablage.geschrieben().front().tastenprotokoll)
            tasten += static_cast<std::size_t>(p.size());
    return {std::chrono::duration<double, std::milli>(ende - beginn).count(), tasten,
            ton.toene().size()};
}

} // namespace

int main()
{
    const Fall faelle[] = {
        {"30/20/12, keine Tasten", 30, 20, 12, 0, 25},
        {"30/20/12, 8 Tasten/s", 30, 20, 12, 8, 25},
        {"30/20/12, 50 Tasten/s", 30, 20, 12, 50, 25},
        {"255/255/255, 8 Tasten/s", 255, 255, 255, 8, 3},
    };
    std::printf("Ganzer Lauf in virtueller Zeit (Test/Pause/Durchgaenge)\n");
#ifndef __OPTIMIZE__
    std::printf("Achtung: ohne Optimierung uebersetzt, die Zeiten sind zu hoch.\n");
#endif
    std::printf("\n%-26s %6s %8s %8s %10s %10s %10s\n", "Fall", "Laeufe", "Tasten", "Toene",
                "min ms", "median ms", "max ms");
    for (const Fall& f : faelle) {
        std::vector<double> zeiten;
        Messung m{};
        // Times are collected from each repeat, the counts are those of the last. At least one
        // repeat is needed, as front() and back() require a value.
        for (int i = 0; i < f.wiederholungen; ++i) {
            m = einLauf(f);
            zeiten.push_back(m.ms);
        }
        std::sort(zeiten.begin(), zeiten.end());
        // Index size / 2 is the true middle for the odd repeat counts used: 12 of 25, 1 of 3.
        std::printf("%-26s %6d %8zu %8zu %10.3f %10.3f %10.3f\n", f.name, f.wiederholungen,
                    m.tasten, m.toene, zeiten.front(), zeiten[zeiten.size() / 2], zeiten.back());
    }
    return 0;
}
