/*
 * Measures tone latency by playing a tone while a PortAudio input stream listens for it. The
 * measuring function opens the default input, arms the callback with the call time and blocks in
 * beep(); the callback, outside that thread, notes when the first loud sample was captured. The
 * two sides exchange times only through two atomics, where 0 stands for not armed and nothing
 * heard. Each failure returns nothing, with a German reason if the caller gave a hinweis pointer.
 */
#include "platform/Rueckfuehrung.h"

#include "platform/AudioRuhe.h"

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace korvelin {

namespace {

std::int64_t monotonNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Lauschen {
    double rate = 48000;
    float schwelle = 0.05f;
    std::atomic<std::int64_t> abNs{0};     // samples captured before this are ignored
    std::atomic<std::int64_t> erstesNs{0}; // the first loud one, on the monotonic clock
};

int aufnahme(const void* eingabe, void*, unsigned long frames, const PaStreamCallbackTimeInfo* zeit,
             PaStreamCallbackFlags, void* daten)
{
    auto& l = *static_cast<Lauschen*>(daten);
    const std::int64_t ab = l.abNs.load(std::memory_order_acquire);
    // Until the arming time is set, samples from the settling wait are skipped, and after a hit
    // later buffers must not overwrite the first one.
    if (!eingabe || ab == 0 || l.erstesNs.load(std::memory_order_relaxed) != 0)
        return paContinue;
    // When the buffer's first frame was captured, on the monotonic clock.
    double zurueck = 0.0;
    // Without usable stream times the buffer is dated to the moment of the callback; with
    // currentTime 10.020 and inputBufferAdcTime 10.012 it is dated 8 ms earlier.
    if (zeit && zeit->currentTime > 0.0 && zeit->inputBufferAdcTime > 0.0)
        zurueck = std::max(0.0, zeit->currentTime - zeit->inputBufferAdcTime);
    const std::int64_t beginn = monotonNs() - static_cast<std::int64_t>(zurueck * 1e9);
    const auto* x = static_cast<const float*>(eingabe);
    for (unsigned long i = 0; i < frames; ++i) {
        const std::int64_t t =
            beginn + static_cast<std::int64_t>(static_cast<double>(i) / l.rate * 1e9);
        if (t >= ab && std::fabs(x[i]) > l.schwelle) {
            l.erstesNs.store(t, std::memory_order_release);
            break;
        }
    }
    return paContinue;
}

} // namespace

std::optional<double> latenzUeberRueckfuehrung(PortAudioTon& ton, QString* hinweis, int dauerMs)
{
    const auto melden = [hinweis](const QString& text) {
        if (hinweis)
            *hinweis = text;
        return std::nullopt;
    };
    if (!ton.hoerbar())
        return melden(QStringLiteral("kein Ton"));
    PaError fehler = paNoError;
    ohneFehlerausgabe([&fehler] { fehler = Pa_Initialize(); });
    if (fehler != paNoError)
        return melden(QString::fromUtf8(Pa_GetErrorText(fehler)));
    // Declared only after a successful Pa_Initialize, since PortAudio wants one Pa_Terminate for
    // each success; it runs on every later return.
    struct Ende {
        ~Ende() { Pa_Terminate(); }
    } ende;
    const PaDeviceIndex geraet = Pa_GetDefaultInputDevice();
    const PaDeviceInfo* info = geraet == paNoDevice ? nullptr : Pa_GetDeviceInfo(geraet);
    if (!info || info->maxInputChannels < 1)
        return melden(QStringLiteral("keine Rückführung (kein Eingang)"));
    // The stream holds a pointer to this local, so the stream must be closed before the function
    // returns.
    Lauschen l;
    l.rate = info->defaultSampleRate > 0 ? info->defaultSampleRate : 48000.0;
    l.schwelle = static_cast<float>(0.1 * TonSynthese::amplitude);
    PaStreamParameters p{};
    p.device = geraet;
    p.channelCount = 1;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = info->defaultLowInputLatency;
    PaStream* strom = nullptr;
    fehler = Pa_OpenStream(&strom, &p, nullptr, l.rate, 64, paClipOff, &aufnahme, &l);
    if (fehler != paNoError)
        return melden(QStringLiteral("Eingang nicht zu öffnen (%1)")
                          .arg(QString::fromUtf8(Pa_GetErrorText(fehler))));
    fehler = Pa_StartStream(strom);
    if (fehler != paNoError) {
        Pa_CloseStream(strom);
        return melden(QStringLiteral("Eingang nicht zu starten (%1)")
                          .arg(QString::fromUtf8(Pa_GetErrorText(fehler))));
    }
    // A sound server may hold a new stream back for a moment before it delivers.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::int64_t aufruf = monotonNs();
    l.abNs.store(aufruf, std::memory_order_release);
    ton.beep(1000, dauerMs);
    // beep() has already held the thread for the tone, so this allows up to another 500 ms for a
    // late arrival.
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (l.erstesNs.load(std::memory_order_acquire) == 0 &&
           std::chrono::steady_clock::now() < grenze)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // After the stop no callback runs, so the result read below is final.
    Pa_StopStream(strom);
    Pa_CloseStream(strom);
    const std::int64_t erstes = l.erstesNs.load(std::memory_order_acquire);
    if (erstes == 0)
        return melden(QStringLiteral("keine Rückführung (am Eingang kam nichts an)"));
    return static_cast<double>(erstes - aufruf) / 1e6;
}

} // namespace korvelin
