// Measures how late the precise timer's ticks come: for each period, the time from a tick's
// due time to its handler, on the monotonic clock.
#include "dienste/QtZeitgeber.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvelin;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    struct Lauf {
        int periodeMs;
        int takte;
    };
    // 200 ticks of a second would take over three minutes; the long periods get fewer.
    const Lauf laeufe[] = {{1000, 30}, {700, 30}, {100, 200}};
    std::printf("Verspätung der Takte gegenüber ihrer Fälligkeit (ms)\n");
    std::printf("%8s %6s | %8s %8s %8s %8s\n", "Periode", "Takte", "mittel", "p95", "max", "min");
    SystemUhr uhr;
    for (const Lauf& l : laeufe) {
        QtZeitgeber timer(l.periodeMs);
        std::vector<double> verspaetung;
        timer.setzeTaktHandler([&] {
            const Zeit jetzt = uhr.jetzt();
            verspaetung.push_back(
                std::chrono::duration<double, std::milli>(jetzt - timer.faelligkeitDesTakts())
                    .count());
            if (static_cast<int>(verspaetung.size()) == l.takte) {
                timer.setzeAktiv(false);
                QCoreApplication::quit();
            }
        });
        timer.setzeAktiv(true);
        QCoreApplication::exec();
        std::sort(verspaetung.begin(), verspaetung.end());
        double summe = 0;
        for (double v : verspaetung)
            summe += v;
        const auto p95 = verspaetung[std::min(verspaetung.size() - 1,
                                              static_cast<std::size_t>(0.95 * verspaetung.size()))];
        std::printf("%6d ms %6d | %8.3f %8.3f %8.3f %8.3f\n", l.periodeMs, l.takte,
                    summe / static_cast<double>(verspaetung.size()), p95, verspaetung.back(),
                    verspaetung.front());
        std::fflush(stdout);
    }
    return 0;
}
