// Measures the tone: how long beep() holds the thread and when the first sample of each tone
// reaches the converter, as the output stream reports it, against its due time: for tones
// planned as a run plans them, and for the start tone, placed at the earliest moment the stream
// allows after an ENTER of now.
// With --last every core is kept busy meanwhile.
#include "dienste/Feinwarten.h"
#include "dienste/SystemPrioritaet.h"
#include "platform/Tonprotokoll.h"
#include "tests/support/Dauerlast.h"
#include "ton/PortAudioTon.h"
#include "ton/Strommessung.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace korvelin;

namespace {

struct Kennzahlen {
    double mittel = 0, p95 = 0, min = 0, max = 0, sd = 0, betragMax = 0;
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
    for (double w : werte)
        k.sd += (w - k.mittel) * (w - k.mittel);
    k.sd = std::sqrt(k.sd / static_cast<double>(werte.size()));
    k.betragMax = std::max(std::abs(k.min), std::abs(k.max));
    return k;
}

double millis(Zeit d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool last = argc > 1 && std::strcmp(argv[1], "--last") == 0;
    Strommessung messung;
    PortAudioTon ton(&messung);
    if (!ton.hoerbar()) {
        std::printf("%s\n", ton.hinweis().toUtf8().constData());
        return 1;
    }
    std::printf("Gerät: %s; Ausgabelatenz des Stroms: %.2f ms, Abtastrate %.0f Hz\n",
                ton.geraet().toUtf8().constData(), ton.ausgabeLatenz() * 1e3, ton.abtastrate());
    // An idle PulseAudio null sink holds a new stream for up to two seconds; then the callbacks
    // fix the tones' latency, and through ALSA the buffers follow the frame count 3 s later.
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (auto z = ton.stromzeiten();
         !(z.gelernt && z.eingeschwungen) && std::chrono::steady_clock::now() < grenze;
         z = ton.stromzeiten())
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
    const auto w = messung.werte();
    std::printf("Rückrufe: %lld, Vorlauf zum Wandler %.2f bis %.2f ms, längster Abstand %.2f ms, "
                "%lld Unterläufe; Töne zielen auf %.2f ms nach dem Aufruf (%s)\n",
                static_cast<long long>(w.rueckrufe), w.vorausMin * 1e3, w.vorausMax * 1e3,
                w.abstandMax * 1e3, static_cast<long long>(w.unterlaeufe), z.zielLatenz * 1e3,
                z.gelernt ? "aus den Rückrufen" : "vorläufig, Strom floss nicht");

    test::Dauerlast belegt(last);
    if (last)
        std::printf("Alle %zu Kerne belegt.\n", belegt.faeden());

    // As in a run: planned at the tick before, `abstandMs` before its due time (0: due at the
    // end of the tone before, which it follows directly), and called at its due time.
    struct Art {
        const char* name;
        int hz, ms, anzahl, abstandMs;
        bool geplant;
    };
    namespace tp = tonprotokoll;
    const Art arten[] = {
        {"Wechselton, geplant", tp::WechseltonHz, tp::WechseltonMs, 10, tp::TaktMs, true},
        {"Warnton, geplant", tp::WarntonHz, tp::WarntonMs, 20, tp::WarntaktMs, true},
        {"Warnton direkt nach Ton", tp::WarntonHz, tp::WarntonMs, 20, 0, true},
        {"Startton (ab ENTER)", tp::WechseltonHz, tp::WechseltonMs, 10, 0, false}};
    std::printf("\n%-24s %6s | %-23s | %-31s | %s\n", "Ton", "Anzahl", "beep()-Dauer - Soll [ms]",
                "Start am Wandler - Soll [ms]", "ohne Messung");
    std::printf("%-24s %6s | %7s %7s %7s | %7s %7s %7s %7s |\n", "", "", "mittel", "p95", "max",
                "mittel", "SD", "min", "max");
    const SystemUhr uhr;
    for (const Art& a : arten) {
        std::vector<double> dauer, start;
        int ohne = 0;
        Zeit faellig = uhr.jetzt() + Millisekunden(500);
        if (a.geplant)
            ton.planen(a.hz, a.ms, faellig);
        for (int i = 0; i < a.anzahl; ++i) {
            if (a.geplant) {
                feinWartenBis(faellig);
                const Zeit naechster =
                    faellig + Millisekunden(a.abstandMs > 0 ? a.ms + a.abstandMs : a.ms);
                if (i + 1 < a.anzahl)
                    ton.planen(a.hz, a.ms, naechster);
                faellig = naechster;
            }
            const auto t0 = std::chrono::steady_clock::now();
            // The start tone holds until its sound has ended, the lead after the call.
            Zeit soll = Millisekunden(a.ms);
            if (a.geplant) {
                ton.beep(a.hz, a.ms);
            } else {
                const Zeit enter = uhr.jetzt();
                const Zeit beginn = ton.fruehesterBeginn(enter);
                soll += beginn - enter;
                ton.planen(a.hz, a.ms, beginn);
                ton.beepAb(a.hz, a.ms, beginn);
            }
            const auto t1 = std::chrono::steady_clock::now();
            dauer.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() -
                            millis(soll));
            const auto m = ton.letzteMessung();
            if (m && m->faellig)
                start.push_back(millis(m->erstesProbeAmWandler - *m->faellig));
            else
                ++ohne;
            if (!a.geplant)
                std::this_thread::sleep_for(std::chrono::milliseconds(37 * (i % 5) + 50));
        }
        const Kennzahlen d = auswerten(dauer), s = auswerten(start);
        std::printf("%-24s %6d | %7.3f %7.3f %7.3f | %7.3f %7.3f %7.3f %7.3f | %d\n", a.name,
                    a.anzahl, d.mittel, d.p95, d.max, s.mittel, s.sd, s.min, s.max, ohne);
    }
    std::printf("(Soll: die Fälligkeit; beim Startton die früheste, die der Strom nach dem "
                "ENTER erlaubt, und seine Dauer ab dem ENTER bis zum Ende seines Klangs)\n");
    belegt.beenden();
    const auto e = messung.werte();
    std::printf("Nach den Tönen: Vorlauf %.2f bis %.2f ms, längster Abstand %.2f ms, %lld "
                "Unterläufe; Wandlerzeit eines Puffers gegen das Ende des vorigen nach seinen "
                "Proben: höchstens %.3f ms daneben\n",
                e.vorausMin * 1e3, e.vorausMax * 1e3, e.abstandMax * 1e3,
                static_cast<long long>(e.unterlaeufe), e.abweichungMax * 1e3);
    return 0;
}
