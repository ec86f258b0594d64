#include "ton/Rueckfuehrung.h"

#include "dienste/Feinwarten.h"
#include "platform/Tonprotokoll.h"
#include "ton/AudioRuhe.h"
#include "ton/Serverstrom.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace korvelin {

namespace {

std::int64_t monotonNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the input captured, sample by sample, with when each buffer's first frame was captured
// on the monotonic clock. Filled by the audio thread up to its capacity; read after the stream
// has stopped.
struct Mitschnitt {
    double rate = 48000;
    std::vector<float> proben;
    std::vector<std::pair<std::size_t, std::int64_t>> puffer; // first sample, its time
    std::atomic<bool> an{false};

    void reservieren(double sekunden)
    {
        proben.reserve(static_cast<std::size_t>(sekunden * rate) + 8192);
        puffer.reserve(static_cast<std::size_t>(sekunden * rate / 16) + 64);
    }
    // On the audio thread: never allocates.
    void aufnehmen(const float* x, unsigned long frames, std::int64_t erstesNs)
    {
        if (!x || !an.load(std::memory_order_acquire))
            return;
        if (proben.size() + frames > proben.capacity() || puffer.size() == puffer.capacity())
            return;
        puffer.emplace_back(proben.size(), erstesNs);
        proben.insert(proben.end(), x, x + frames);
    }
};

int mitschneiden(const void* eingabe, void*, unsigned long frames,
                 const PaStreamCallbackTimeInfo* zeit, PaStreamCallbackFlags, void* daten)
{
    double zurueck = 0.0;
    if (zeit && zeit->currentTime > 0.0 && zeit->inputBufferAdcTime > 0.0)
        zurueck = std::max(0.0, zeit->currentTime - zeit->inputBufferAdcTime);
    static_cast<Mitschnitt*>(daten)->aufnehmen(static_cast<const float*>(eingabe), frames,
                                               monotonNs() -
                                                   static_cast<std::int64_t>(zurueck * 1e9));
    return paContinue;
}

void vomServerMitschneiden(void* daten, const float* ein, unsigned long frames,
                           std::optional<std::int64_t> adcNs)
{
    static_cast<Mitschnitt*>(daten)->aufnehmen(ein, frames, adcNs ? *adcNs : monotonNs());
}

// How long after its first sample the synthesized tone first reaches a tenth of its peak.
double rampeBisZehntelMs(double rate, int hz, int dauerMs)
{
    TonSynthese s(rate, 0, static_cast<std::int64_t>(0.004 * rate + 0.5), 0);
    std::vector<float> x(static_cast<std::size_t>(s.probenFuer(dauerMs)) + 64);
    s.einreihen({1, hz, s.probenFuer(dauerMs), 0});
    s.fuellen(x.data(), 1, static_cast<unsigned long>(x.size()), 0);
    float spitze = 0;
    for (float p : x)
        spitze = std::max(spitze, std::fabs(p));
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) >= 0.1f * spitze)
            return static_cast<double>(i) * 1000.0 / rate;
    return 0.0;
}

} // namespace

Einsatzmessung einsaetzeUeberRueckfuehrung(PortAudioTon& ton, QString* hinweis, int toene)
{
    Einsatzmessung e;
    const auto melden = [hinweis](const QString& text) {
        if (hinweis)
            *hinweis = text;
    };
    if (!ton.hoerbar()) {
        melden(QStringLiteral("kein Ton"));
        return e;
    }
    namespace tp = tonprotokoll;
    constexpr int hz = tp::WarntonHz, dauerMs = tp::WarntonMs, rasterMs = tp::WarntaktMs;
    const double sekunden = 1.5 + toene * rasterMs / 1000.0;
    Mitschnitt m;
    // Where the tone plays through the sound server's own stream, the input is captured
    // through the same server, whose capture times are the graph's own.
    std::unique_ptr<Servereingang> server = ton.ueberServer() ? servereingangOeffnen() : nullptr;
    if (server) {
        m.rate = server->rate();
        m.reservieren(sekunden);
        if (!server->starten(&vomServerMitschneiden, &m))
            server.reset();
    }
    // Else the input through the audio library, where there is one; the tones are played and
    // reported by the stream anyway.
    PaError fehler = paNoError;
    if (!server)
        ohneFehlerausgabe([&fehler] { fehler = Pa_Initialize(); });
    struct Ende {
        bool an;
        PaStream* strom = nullptr;
        ~Ende()
        {
            if (strom) {
                Pa_StopStream(strom);
                Pa_CloseStream(strom);
            }
            if (an)
                Pa_Terminate();
        }
    } ende{!server && fehler == paNoError};
    if (server) {
        // A sound server may hold a new stream back for a moment before it delivers.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        m.an.store(true, std::memory_order_release);
    } else if (fehler != paNoError) {
        melden(QString::fromUtf8(Pa_GetErrorText(fehler)));
    } else {
        const PaDeviceIndex geraet = Pa_GetDefaultInputDevice();
        const PaDeviceInfo* info = geraet == paNoDevice ? nullptr : Pa_GetDeviceInfo(geraet);
        if (!info || info->maxInputChannels < 1) {
            melden(QStringLiteral("keine Rückführung (kein Eingang)"));
        } else {
            m.rate = info->defaultSampleRate > 0 ? info->defaultSampleRate : 48000.0;
            m.reservieren(sekunden);
            PaStreamParameters p{};
            p.device = geraet;
            p.channelCount = 1;
            p.sampleFormat = paFloat32;
            p.suggestedLatency = info->defaultLowInputLatency;
            PaStream* strom = nullptr;
            fehler = Pa_OpenStream(&strom, &p, nullptr, m.rate, 64, paClipOff, &mitschneiden, &m);
            if (fehler != paNoError) {
                melden(QStringLiteral("Eingang nicht zu öffnen (%1)")
                           .arg(QString::fromUtf8(Pa_GetErrorText(fehler))));
            } else if ((fehler = Pa_StartStream(strom)) != paNoError) {
                Pa_CloseStream(strom);
                melden(QStringLiteral("Eingang nicht zu starten (%1)")
                           .arg(QString::fromUtf8(Pa_GetErrorText(fehler))));
            } else {
                ende.strom = strom;
                // A sound server may hold a new stream back for a moment before it delivers.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                m.an.store(true, std::memory_order_release);
            }
        }
    }

    // The first tone is placed as a run places its start tone, at the earliest moment the stream
    // allows after an ENTER of now, and the grid counts from its onset, as a run's timeline does.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::int64_t> faellig;
    const std::int64_t erster = ton.fruehesterBeginn(Zeit(monotonNs())).count();
    for (int k = 0; k < toene; ++k)
        faellig.push_back(erster + static_cast<std::int64_t>(k) * rasterMs * 1'000'000);
    if (toene > 0)
        ton.planen(hz, dauerMs, Zeit(faellig[0]));
    for (int k = 0; k < toene; ++k) {
        if (k > 0)
            feinWartenBis(Zeit(faellig[static_cast<std::size_t>(k)]));
        if (k + 1 < toene)
            ton.planen(hz, dauerMs, Zeit(faellig[static_cast<std::size_t>(k + 1)]));
        if (k == 0)
            ton.beepAb(hz, dauerMs, Zeit(faellig[0]));
        else
            ton.beep(hz, dauerMs);
        ++e.gespielt;
        if (const auto messung = ton.letzteMessung(); messung && messung->faellig)
            e.amWandlerMs.push_back(
                static_cast<double>((messung->erstesProbeAmWandler - *messung->faellig).count()) /
                1e6);
    }
    if (!ende.strom && !server)
        return e;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m.an.store(false, std::memory_order_release);
    // Stopped before the samples are read: no callback runs after this.
    if (server) {
        server.reset();
    } else {
        Pa_StopStream(ende.strom);
        Pa_CloseStream(ende.strom);
        ende.strom = nullptr;
    }

    // Each tone in the stretch from 50 ms before its due time to 250 ms after it.
    const double rampeMs = rampeBisZehntelMs(ton.abtastrate(), hz, dauerMs);
    // The input's samples come at its own steady rate, while the time reported for each buffer
    // jitters by up to a millisecond: the samples' times follow a straight line through all of
    // those reports.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const std::int64_t basis = m.puffer.empty() ? 0 : m.puffer.front().second;
    for (const auto& [probe, zeit] : m.puffer) {
        const auto x = static_cast<double>(probe);
        const auto y = static_cast<double>(zeit - basis);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const auto n = static_cast<double>(m.puffer.size());
    const double nenner = n * sxx - sx * sx;
    const double steigung =
        m.puffer.size() > 1 && nenner > 0 ? (n * sxy - sx * sy) / nenner : 1e9 / m.rate;
    const double achse = n > 0 ? (sy - steigung * sx) / n : 0.0;
    const auto zeitVon = [&](std::size_t i) {
        return basis + static_cast<std::int64_t>(achse + steigung * static_cast<double>(i));
    };
    std::vector<double> amEingang;
    for (const std::int64_t f : faellig) {
        std::size_t von = m.proben.size(), bis = 0;
        for (std::size_t i = 0; i < m.proben.size(); ++i) {
            const std::int64_t t = zeitVon(i);
            if (t >= f - 50'000'000 && von == m.proben.size())
                von = i;
            if (t <= f + 250'000'000)
                bis = i;
        }
        if (von >= bis)
            continue;
        float spitze = 0;
        for (std::size_t i = von; i <= bis; ++i)
            spitze = std::max(spitze, std::fabs(m.proben[i]));
        // Below a hundredth of full scale there is nothing to measure.
        if (spitze < 0.01f)
            continue;
        for (std::size_t i = von; i <= bis; ++i)
            if (std::fabs(m.proben[i]) >= 0.1f * spitze) {
                amEingang.push_back(static_cast<double>(zeitVon(i) - f) / 1e6 - rampeMs);
                break;
            }
    }
    if (amEingang.empty())
        melden(QStringLiteral("keine Rückführung (am Eingang kam nichts an)"));
    else
        e.amEingangMs = std::move(amEingang);
    return e;
}

Systemauskunft::Audio tonAuskunft(PortAudioTon& ton)
{
    Systemauskunft::Audio a;
    if (!ton.hoerbar()) {
        a.hinweis = ton.hinweis();
        return a;
    }
    a.geraet = ton.geraet();
    a.gemeldeteLatenzMs = ton.ausgabeLatenz() * 1e3;
    a.tonLatenzMs = ton.stromzeiten().zielLatenz * 1e3;
    // Where the default input hears the output (a monitor, a loopback, a microphone).
    // Ten warning tones on their grid: 7 s.
    Einsatzmessung e = einsaetzeUeberRueckfuehrung(ton, &a.hinweis, 10);
    a.einsatzWandlerMs = std::move(e.amWandlerMs);
    a.einsatzEingangMs = std::move(e.amEingangMs);
    a.wandlerzeitGemeldet = ton.stromzeiten().wandlerzeitGemeldet;
    return a;
}

} // namespace korvelin
