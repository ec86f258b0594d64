// Time to score and write the results file and the keystroke-times file of a full run of
// 255 trials with a key held down (30 repeats a second) for the whole test interval.
#include "results/Ergebnisablage.h"
#include "tests/support/SkriptRueckfrage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

namespace {

using namespace korvelin;

// Both arguments must fit in 8 bits, because the settings store them as std::uint8_t while the
// loops count with the full int; 255 is the largest value that keeps the two in step.
Laufdaten gehalteneTaste(int durchgaenge, int sekunden)
{
    Laufdaten d;
    d.einstellungen = {QStringLiteral("Bench Proband"),        QStringLiteral("41324"),
                       static_cast<std::uint8_t>(sekunden),    20,
                       static_cast<std::uint8_t>(durchgaenge), QStringLiteral(";")};
    d.beginn = QDateTime::currentDateTime();
    d.beginnMonoton = std::chrono::seconds(100);
    const int tasten = sekunden * 30;
    for (int t = 0; t < durchgaenge; ++t) {
        // Trials start sekunden + 22 seconds apart, so key times of neighbouring trials never
        // overlap: with 30 s the second trial starts at 100 + 52 = 152 s.
        const Zeit start = d.beginnMonoton + std::chrono::seconds((sekunden + 22) * t);
        d.durchgangsBeginn.push_back(start);
        d.tastenprotokoll.push_back(QString(tasten, QLatin1Char('4')));
        std::vector<ErfassteTaste> liste(static_cast<std::size_t>(tasten));
        for (int k = 0; k < tasten; ++k) {
            auto& e = liste[static_cast<std::size_t>(k)];
            // The flag is false for the first event only, as for one press followed by repeats. At
            // 255 s the last offset is 33333 * 7649 = 254,964,117 µs, which fits an int and stays
            // inside the interval.
            e.ereignis = {52, k > 0, start + std::chrono::microseconds(33333 * k)};
            // Five keys make one attempt, both counts starting at 1: k = 7 gives attempt 2,
            // position 3.
            e.versuch = k / 5 + 1;
            e.position = k % 5 + 1;
        }
        d.tasten.push_back(std::move(liste));
    }
    return d;
}

double messen(const QString& programmordner, const Laufdaten& daten, bool& ok)
{
    // An experimenter who cancels every folder dialog and discards.
    SkriptRueckfrage rueckfrage;
    Ergebnisablage ablage(programmordner, rueckfrage);
    // The clock starts after the store is constructed, so only schreiben is timed.
    const auto anfang = std::chrono::steady_clock::now();
    ok = ablage.schreiben(daten).ok;
    const auto ende = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(ende - anfang).count();
}

} // namespace

int main()
{
    std::printf("%-16s %10s %10s %12s %12s %14s %10s\n", "Testintervall", "Durchgänge", "Tasten",
                "erster [ms]", "zweiter [ms]", "Tastenz. [KiB]", "Ergebnis");
    for (const int sekunden : {30, 255}) {
        // A new directory for each interval means the first write finds no earlier results.
        QTemporaryDir ordner;
        const Laufdaten daten = gehalteneTaste(255, sekunden);
        bool ok1 = false;
        bool ok2 = false;
        // The second write also moves the first run's files into Ersetzt.
        const double erster = messen(ordner.path(), daten, ok1);
        const double zweiter = messen(ordner.path(), daten, ok2);
        // The file name has to match the participant name set in gehalteneTaste; for a missing
        // file QFileInfo reports size 0.
        const auto groesse =
            QFileInfo(
                ordner.filePath(QStringLiteral("Auswertungen/Tastenzeiten/Bench Proband.csv")))
                .size();
        std::printf("%-16s %10d %10d %12.1f %12.1f %14lld %10s\n",
                    QStringLiteral("%1 s").arg(sekunden).toUtf8().constData(), 255,
                    255 * sekunden * 30, erster, zweiter, static_cast<long long>(groesse / 1024),
                    ok1 && ok2 ? "ok" : "FEHLER");
    }
    return 0;
}
