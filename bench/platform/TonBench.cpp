// Measures the tone: how long beep() holds the thread and when the first sample of each tone
// reaches the converter after the call, as the output stream reports it.
#include "platform/PortAudioTon.h"
#include "platform/SystemPrioritaet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace korvelin;

namespace {

struct Kennzahlen {
    double mittel = 0, p95 = 0, min = 0, max = 0;
};

Kennzahlen auswerten(std::vector<double> werte)
{
    Kennzahlen k;
    if (werte.empty())
        return k;
    std::sort(werte.begin(), werte.end());
    for (double w : werte)
        k.mittel += w;
    k.mittel /= static_cast<double>(werte.size());
    k.p95 = werte[std::min(werte.size() - 1,
                           static_cast<std::size_t>(0.95 * static_cast<double>(werte.size())))];
    k.min = werte.front();
    k.max = werte.back();
    return k;
}

} // namespace

int main()
{
    PortAudioTon ton;
    if (!ton.hoerbar()) {
        std::printf("%s\n", ton.hinweis().toUtf8().constData());
        return 1;
    }
    std::printf("Ausgabelatenz des Stroms: %.2f ms, Abtastrate %.0f Hz\n",
                ton.ausgabeLatenz() * 1e3, ton.abtastrate());
    // An idle PulseAudio null sink holds a new stream for up to two seconds; then the callbacks
    // fix the tones' latency.
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ton.stromzeiten().gelernt && std::chrono::steady_clock::now() < grenze)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Raised as during a run: this thread stands for the GUI thread.
    SystemPrioritaet prioritaet;
    const Fadenkennung ich = aktuellerFaden();
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung,
                                [ich] { return std::optional(ich); });
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio,
                                [&ton] { return ton.audioFaden(); });
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio,
                                [] { return fadenNamens(QStringLiteral("threaded-ml")); });
    prioritaet.anheben();
    std::printf("Priorität: %s\n", prioritaet.beschreibung().toUtf8().constData());
    const auto z = ton.stromzeiten();
    std::printf("Rückrufe: %lld, Vorlauf zum Wandler %.2f bis %.2f ms, längster Abstand %.2f ms, "
                "%lld Unterläufe; Töne zielen auf %.2f ms nach dem Aufruf (%s)\n",
                static_cast<long long>(z.rueckrufe), z.vorausMin * 1e3, z.vorausMax * 1e3,
                z.abstandMax * 1e3, static_cast<long long>(z.unterlaeufe), z.zielLatenz * 1e3,
                z.gelernt ? "aus den Rückrufen" : "vorläufig, Strom floss nicht");

    struct Art {
        int hz, ms, anzahl;
        bool direkt;
    };
    const Art arten[] = {{1000, 900, 10, false}, {300, 300, 20, false}, {300, 300, 20, true}};
    std::printf("\n%-28s %6s | %-31s | %-31s | %s\n", "Ton", "Anzahl", "beep()-Dauer - Soll [ms]",
                "Start am Wandler - Aufruf [ms]", "ohne Messung");
    std::printf("%-28s %6s | %7s %7s %7s %7s | %7s %7s %7s %7s |\n", "", "", "mittel", "p95", "min",
                "max", "mittel", "p95", "min", "max");
    for (const Art& a : arten) {
        std::vector<double> dauer, start;
        int ohne = 0;
        for (int i = 0; i < a.anzahl; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            ton.beep(a.hz, a.ms);
            const auto t1 = std::chrono::steady_clock::now();
            dauer.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() - a.ms);
            if (const auto m = ton.letzteMessung())
                start.push_back(
                    std::chrono::duration<double, std::milli>(m->erstesProbeAmWandler - m->aufruf)
                        .count());
            else
                ++ohne;
            if (!a.direkt)
                std::this_thread::sleep_for(std::chrono::milliseconds(37 * (i % 5) + 50));
        }
        const Kennzahlen d = auswerten(dauer), s = auswerten(start);
        char name[64];
        std::snprintf(name, sizeof name, "%d Hz %d ms%s", a.hz, a.ms,
                      a.direkt ? " (direkt folgend)" : "");
        std::printf("%-28s %6d | %7.3f %7.3f %7.3f %7.3f | %7.3f %7.3f %7.3f %7.3f | %d\n", name,
                    a.anzahl, d.mittel, d.p95, d.min, d.max, s.mittel, s.p95, s.min, s.max, ohne);
    }
    const auto e = ton.stromzeiten();
    std::printf("Nach den Tönen: Vorlauf %.2f bis %.2f ms, längster Abstand %.2f ms, %lld "
                "Unterläufe\n",
                e.vorausMin * 1e3, e.vorausMax * 1e3, e.abstandMax * 1e3,
                static_cast<long long>(e.unterlaeufe));
    return 0;
}
