#include "ton/PortAudioStrom.h"

#include "ton/AudioRuhe.h"
#include "ton/Geraetewahl.h"
#include "ton/Latenzlerner.h"
#include "ton/Wandleruhr.h"
#include "ton/Wandlerzeit.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

namespace korvelin {

namespace {

const QString keinGeraet =
    QStringLiteral("Kein Audioausgabegerät gefunden: die Töne sind nicht zu hören.");

QString oeffnenFehlgeschlagen(PaError fehler)
{
    return QStringLiteral("Die Tonausgabe konnte nicht geöffnet werden (%1): die Töne sind "
                          "nicht zu hören.")
        .arg(QString::fromUtf8(Pa_GetErrorText(fehler)));
}

// Asked of the device; the host may give more, and the stream then reports what it gave.
// The sound server must hold more than the longest time the machine may keep the threads that
// carry our samples from running: on two cores stalls of up to 6.5 ms come several times a
// minute, and with 5 ms the server ran out and played silence inside a tone while the stream
// saw no underflow.
constexpr double gewuenschteLatenz = 0.020;

std::int64_t monotonNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Pa_Initialize and Pa_Terminate as a pair.
class Sitzung {
public:
    Sitzung()
    {
        audioMeldungenStummschalten();
        // The back ends probe every device on start-up and some print while they do.
        ohneFehlerausgabe([this] { m_fehler = Pa_Initialize(); });
    }
    ~Sitzung()
    {
        if (m_fehler == paNoError)
            Pa_Terminate();
    }
    Sitzung(const Sitzung&) = delete;
    Sitzung& operator=(const Sitzung&) = delete;
    PaError fehler() const { return m_fehler; }

private:
    PaError m_fehler = paNotInitialized;
};

class PortAudioStrom final : public Ausgabestrom {
public:
    explicit PortAudioStrom(std::unique_ptr<Sitzung> sitzung) : m_sitzung(std::move(sitzung)) {}
    ~PortAudioStrom() override
    {
        if (m_strom) {
            if (m_gestartet)
                Pa_StopStream(m_strom);
            Pa_CloseStream(m_strom);
        }
    }
    PortAudioStrom(const PortAudioStrom&) = delete;
    PortAudioStrom& operator=(const PortAudioStrom&) = delete;

    // Chooses the device and opens the stream; false, with why in `hinweis`, when it does not.
    bool oeffnen(QString& hinweis);

    double rate() const override { return m_rate; }
    QString geraet() const override { return m_geraet; }
    double latenz() const override { return m_latenz; }
    bool latenzGemeldet() const override { return m_latenzGemeldet; }
    // PortAudio reports no lead as 0.
    std::int64_t kleinsterVorausNs() const override { return 1; }
    bool ueberServer() const override { return false; }
    bool starten(Tonquelle& quelle, QString& hinweis) override;
    bool wandlerzeitGemeldet() const override
    {
        return m_wandlerzeit.load(std::memory_order_relaxed);
    }
    bool eingeschwungen() const override
    {
        return !m_uhr || m_uhrBereit.load(std::memory_order_relaxed);
    }

private:
    static int rueckruf(const void*, void* ausgabe, unsigned long frames,
                        const PaStreamCallbackTimeInfo* zeit, PaStreamCallbackFlags status,
                        void* daten);

    std::unique_ptr<Sitzung> m_sitzung;
    PaStream* m_strom = nullptr;
    bool m_gestartet = false;
    double m_rate = 44100.0;
    int m_kanaele = 1;
    QString m_geraet;
    double m_latenz = 0.0;
    bool m_latenzGemeldet = false;
    // The lead assumed for a buffer whose converter time the callback is not told.
    std::int64_t m_annahmeNs = 0;
    Tonquelle* m_quelle = nullptr;
    std::atomic<bool> m_wandlerzeit{false};
    // Where the reports wander about the frames' steady pace (ALSA, through a sound server).
    std::optional<Wandleruhr> m_uhr;
    std::atomic<bool> m_uhrBereit{false};
    // Audio thread only.
    std::int64_t m_frames = 0;
    std::int64_t m_letzterRueckrufNs = 0;
};

bool PortAudioStrom::oeffnen(QString& hinweis)
{
    const PaDeviceIndex geraet = tongeraetWaehlen();
    const PaDeviceInfo* info = geraet == paNoDevice ? nullptr : Pa_GetDeviceInfo(geraet);
    if (!info || info->maxOutputChannels < 1) {
        hinweis = keinGeraet;
        return false;
    }

    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    m_geraet = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(info->name),
                                             api ? QString::fromUtf8(api->name) : QString());
    PaStreamParameters parameter{};
    parameter.device = geraet;
    parameter.sampleFormat = paFloat32;
    parameter.suggestedLatency = std::max(gewuenschteLatenz, info->defaultLowOutputLatency);
    parameter.hostApiSpecificStreamInfo = nullptr;
    m_rate = info->defaultSampleRate > 0 ? info->defaultSampleRate : 44100.0;
    // Mono where the device takes it, else the same samples on two channels.
    parameter.channelCount = 1;
    if (Pa_IsFormatSupported(nullptr, &parameter, m_rate) != paFormatIsSupported)
        parameter.channelCount = std::min(2, info->maxOutputChannels);
    m_kanaele = parameter.channelCount;
    if (api && api->type == paALSA)
        m_uhr.emplace(m_rate);
    const PaError fehler = Pa_OpenStream(&m_strom, nullptr, &parameter, m_rate, tonPufferFrames,
                                         paClipOff, &PortAudioStrom::rueckruf, this);
    if (fehler != paNoError) {
        m_strom = nullptr;
        hinweis = fehler == paDeviceUnavailable || fehler == paInvalidDevice
                      ? keinGeraet
                      : oeffnenFehlgeschlagen(fehler);
        return false;
    }
    const PaStreamInfo* stromInfo = Pa_GetStreamInfo(m_strom);
    m_latenzGemeldet = stromInfo && stromInfo->outputLatency > 0;
    m_latenz = m_latenzGemeldet ? stromInfo->outputLatency : parameter.suggestedLatency;
    // Unknown, a buffer counts as reaching the converter when it is written: a planned tone
    // then starts as early as the stream allows once its time has come.
    m_annahmeNs = m_latenzGemeldet ? static_cast<std::int64_t>(m_latenz * 1e9) : 0;
    return true;
}

bool PortAudioStrom::starten(Tonquelle& quelle, QString& hinweis)
{
    // The callback runs only after the start.
    m_quelle = &quelle;
    const PaError fehler = Pa_StartStream(m_strom);
    if (fehler != paNoError) {
        hinweis = oeffnenFehlgeschlagen(fehler);
        return false;
    }
    m_gestartet = true;
    return true;
}

int PortAudioStrom::rueckruf(const void*, void* ausgabe, unsigned long frames,
                             const PaStreamCallbackTimeInfo* zeit, PaStreamCallbackFlags status,
                             void* daten)
{
    auto& s = *static_cast<PortAudioStrom*>(daten);
    const std::int64_t jetzt = monotonNs();
    // Without a usable report, a buffer counts as the assumed lead ahead of the callback.
    std::int64_t dacNs = jetzt + s.m_annahmeNs;
    const bool unterlauf = (status & paOutputUnderflow) != 0;
    if (zeit) {
        const auto wand = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        if (const auto gemeldet =
                wandlerzeitNs(zeit->currentTime, zeit->outputBufferDacTime, jetzt, wand)) {
            dacNs = *gemeldet;
            if (!s.m_wandlerzeit.load(std::memory_order_relaxed))
                s.m_wandlerzeit.store(true, std::memory_order_relaxed);
            if (s.m_uhr) {
                const bool fliessend = !unterlauf && s.m_letzterRueckrufNs != 0 &&
                                       jetzt - s.m_letzterRueckrufNs <= Latenzlerner::fliessendNs;
                dacNs = s.m_uhr->zeit(s.m_frames, jetzt, dacNs, fliessend);
                if (s.m_uhr->bereit() != s.m_uhrBereit.load(std::memory_order_relaxed))
                    s.m_uhrBereit.store(s.m_uhr->bereit(), std::memory_order_relaxed);
            }
        }
    }
    s.m_letzterRueckrufNs = jetzt;
    s.m_frames += static_cast<std::int64_t>(frames);
    s.m_quelle->fuellen(static_cast<float*>(ausgabe), s.m_kanaele, frames,
                        Pufferzeit{jetzt, dacNs - jetzt, unterlauf});
    return paContinue;
}

} // namespace

std::unique_ptr<Ausgabestrom> portaudioStromOeffnen(QString& hinweis)
{
    auto sitzung = std::make_unique<Sitzung>();
    if (sitzung->fehler() != paNoError) {
        hinweis = oeffnenFehlgeschlagen(sitzung->fehler());
        return nullptr;
    }
    auto strom = std::make_unique<PortAudioStrom>(std::move(sitzung));
    if (!strom->oeffnen(hinweis))
        return nullptr;
    return strom;
}

} // namespace korvelin
