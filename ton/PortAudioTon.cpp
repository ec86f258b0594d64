#include "ton/PortAudioTon.h"

#include "platform/Feinwarten.h"
#include "platform/SystemPrioritaet.h"
#include "ton/AudioRuhe.h"
#include "ton/Geraetewahl.h"
#include "ton/Serverstrom.h"
#include "ton/Wandleruhr.h"
#include "ton/Wandlerzeit.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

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

// Each end of a tone fades in or out over this time, so the speaker does not click.
constexpr double rampeSekunden = 0.004;
// A tone requested within this time after the previous one ended is joined to it without a gap.
constexpr std::int64_t anschlussFensterNs = 5'000'000;
// Asked of the device; the host may give more, and the stream then reports what it gave.
// The sound server must hold more than the longest time the machine may keep the threads that
// carry our samples from running: on two cores stalls of up to 6.5 ms come several times a
// minute, and with 5 ms the server ran out and played silence inside a tone while the stream
// saw no underflow.
constexpr double gewuenschteLatenz = 0.020;
// Small buffers: a request waits at most one of them for the callback to see it.
constexpr unsigned long framesProPuffer = 64;
// A tone requested right after another (by a tick that the first one held up) comes this
// much after the first one's end at the latest: the first one's last samples are written no
// earlier, so the second is queued by then and follows without a gap. The handler's rest and
// the event loop up to that tick take up to 3 ms on a busy machine, more in a sanitizer build.
constexpr std::int64_t anschlussVorlaufNs = 6'000'000;
// Callbacks closer together than this count as a flowing stream; longer pauses are the sound
// server holding a new or idle stream, when nothing plays anyway.
constexpr std::int64_t fliessendNs = 50'000'000;
// How long the flowing stream is watched before the tones' latency is fixed.
constexpr std::int64_t beobachtungNs = 500'000'000;
// Allowance for what the watch did not see.
constexpr std::int64_t reserveNs = 500'000;

std::int64_t monotonNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct RueckrufDaten {
    TonSynthese* synthese = nullptr;
    int kanaele = 1;
    // The lead assumed for a buffer whose converter time the callback is not told.
    double latenz = 0.0;
    // The least lead that counts as a flowing stream's: PortAudio reports none as 0. The sound
    // server's converter time may lie just before the callback, as a null sink's does, which
    // takes a cycle's samples at the cycle's start, when the callback has not run yet.
    std::int64_t kleinsterVorausNs = 1;
    std::atomic<bool> wandlerzeit{false};
    // Where the reports wander about the frames' steady pace (ALSA, through a sound server).
    std::optional<Wandleruhr> uhr;
    std::atomic<bool> uhrBereit{false};
    std::int64_t frames = 0;
    std::atomic<std::int64_t> faden{0};
    // What the callbacks saw, for the choice of the target latency and for measurements.
    std::atomic<std::int64_t> rueckrufe{0};
    std::atomic<std::int64_t> unterlaeufe{0};
    std::atomic<std::int64_t> vorausMinNs{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> vorausMaxNs{std::numeric_limits<std::int64_t>::min()};
    std::atomic<std::int64_t> abstandMaxNs{0};
    std::atomic<std::int64_t> abweichungMaxNs{0};
    // Audio thread only: the watch that fixes the tones' latency.
    std::int64_t letzterRueckrufNs = 0;
    // Where the previous buffer's samples end at the converter, by its report and its count.
    std::int64_t folgeDacNs = 0;
    std::int64_t beobachtetSeitNs = 0;
    // The buffers that came in the watch, in time: a buffer of the sound server's stream is
    // as long as its graph's cycle.
    std::int64_t beobachtetNs = 0;
    std::int64_t reichweiteMaxNs = 0;
    std::int64_t vorausFliessendMaxNs = 0;
    std::int64_t pufferNs = 0;
    std::atomic<bool> gelernt{false};
};

// The latency from call to converter that the flowing stream needs: a request waits at most
// the longest time to the next callback, which places samples its own lead ahead of the
// converter (the reach); and a tone's last samples must be written a tick's delay after its
// end at the earliest, so that the next tone can join it (the furthest lead plus one buffer
// plus that delay).
std::int64_t noetigeLatenz(const RueckrufDaten& d)
{
    return std::max(d.reichweiteMaxNs, d.vorausFliessendMaxNs + d.pufferNs + anschlussVorlaufNs) +
           reserveNs;
}

// Fixes the tones' latency once the stream has flowed for a while; should it later need
// more (a server that buffers more once sound plays), it is raised between tones, never
// while one plays or waits.
void beobachten(RueckrufDaten& d, std::int64_t abstandNs, std::int64_t vorausNs, std::int64_t jetzt,
                std::int64_t dauerNs)
{
    d.pufferNs = std::max(d.pufferNs, dauerNs);
    const bool gelernt = d.gelernt.load(std::memory_order_relaxed);
    if (abstandNs <= 0 || abstandNs > fliessendNs || vorausNs < d.kleinsterVorausNs) {
        // Not flowing (yet): the watch starts again.
        d.beobachtetSeitNs = 0;
        return;
    }
    if (gelernt) {
        d.reichweiteMaxNs = std::max(d.reichweiteMaxNs, abstandNs + vorausNs);
        d.vorausFliessendMaxNs = std::max(d.vorausFliessendMaxNs, vorausNs);
        const std::int64_t noetig = noetigeLatenz(d);
        if (noetig > d.synthese->zielLatenzNs() && !d.synthese->beschaeftigt())
            d.synthese->setzeZielLatenz(noetig + reserveNs);
        return;
    }
    if (d.beobachtetSeitNs == 0) {
        d.beobachtetSeitNs = jetzt;
        d.beobachtetNs = 0;
        d.reichweiteMaxNs = 0;
        d.vorausFliessendMaxNs = 0;
    }
    d.beobachtetNs += dauerNs;
    d.reichweiteMaxNs = std::max(d.reichweiteMaxNs, abstandNs + vorausNs);
    d.vorausFliessendMaxNs = std::max(d.vorausFliessendMaxNs, vorausNs);
    if (jetzt - d.beobachtetSeitNs < beobachtungNs)
        return;
    // A server that holds the stream back delivers buffers in bursts with pauses between
    // them: the stream flows when most of the buffers due in the window have come.
    if (d.beobachtetNs < beobachtungNs * 8 / 10) {
        d.beobachtetSeitNs = 0;
        return;
    }
    d.synthese->setzeZielLatenz(noetigeLatenz(d));
    d.gelernt.store(true, std::memory_order_release);
}

// Every buffer, whichever stream asks for it: `vorausNs` is how far ahead of the converter it
// is at `jetzt`.
void fuellen(RueckrufDaten& d, float* ausgabe, unsigned long frames, std::int64_t vorausNs,
             std::int64_t jetzt, bool unterlauf)
{
    // A system call once per thread, not per buffer.
    thread_local const std::int64_t dieserFaden = aktuellerFaden();
    d.faden.store(dieserFaden, std::memory_order_relaxed);
    const std::int64_t dacNs = jetzt + vorausNs;
    // Only this thread writes them: plain loads and stores suffice.
    if (vorausNs < d.vorausMinNs.load(std::memory_order_relaxed))
        d.vorausMinNs.store(vorausNs, std::memory_order_relaxed);
    if (vorausNs > d.vorausMaxNs.load(std::memory_order_relaxed))
        d.vorausMaxNs.store(vorausNs, std::memory_order_relaxed);
    const std::int64_t abstand = d.letzterRueckrufNs != 0 ? jetzt - d.letzterRueckrufNs : 0;
    if (abstand > d.abstandMaxNs.load(std::memory_order_relaxed))
        d.abstandMaxNs.store(abstand, std::memory_order_relaxed);
    d.letzterRueckrufNs = jetzt;
    const auto dauerNs =
        static_cast<std::int64_t>(static_cast<double>(frames) / d.synthese->abtastrate() * 1e9);
    beobachten(d, abstand, vorausNs, jetzt, dauerNs);
    if (unterlauf)
        d.unterlaeufe.fetch_add(1, std::memory_order_relaxed);
    // A flowing stream's buffers follow each other at the converter as their samples do; what
    // a report moves a buffer from there is what a tone placed by it moves.
    if (!unterlauf && d.folgeDacNs != 0 && abstand > 0 && abstand <= fliessendNs) {
        const std::int64_t abweichung = std::abs(dacNs - d.folgeDacNs);
        if (abweichung > d.abweichungMaxNs.load(std::memory_order_relaxed))
            d.abweichungMaxNs.store(abweichung, std::memory_order_relaxed);
    }
    d.folgeDacNs = dacNs + dauerNs;
    d.rueckrufe.fetch_add(1, std::memory_order_relaxed);
    d.synthese->fuellen(ausgabe, d.kanaele, frames, dacNs);
}

int rueckruf(const void*, void* ausgabe, unsigned long frames, const PaStreamCallbackTimeInfo* zeit,
             PaStreamCallbackFlags status, void* daten)
{
    auto& d = *static_cast<RueckrufDaten*>(daten);
    const std::int64_t jetzt = monotonNs();
    // Without a usable report, a buffer counts as the assumed lead ahead of the callback.
    std::int64_t dacNs = jetzt + static_cast<std::int64_t>(d.latenz * 1e9);
    if (zeit) {
        const auto wand = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        if (const auto gemeldet =
                wandlerzeitNs(zeit->currentTime, zeit->outputBufferDacTime, jetzt, wand)) {
            dacNs = *gemeldet;
            if (!d.wandlerzeit.load(std::memory_order_relaxed))
                d.wandlerzeit.store(true, std::memory_order_relaxed);
            if (d.uhr) {
                const bool fliessend = (status & paOutputUnderflow) == 0 &&
                                       d.letzterRueckrufNs != 0 &&
                                       jetzt - d.letzterRueckrufNs <= fliessendNs;
                dacNs = d.uhr->zeit(d.frames, jetzt, dacNs, fliessend);
                if (d.uhr->bereit() != d.uhrBereit.load(std::memory_order_relaxed))
                    d.uhrBereit.store(d.uhr->bereit(), std::memory_order_relaxed);
            }
        }
    }
    d.frames += static_cast<std::int64_t>(frames);
    fuellen(d, static_cast<float*>(ausgabe), frames, dacNs - jetzt, jetzt,
            (status & paOutputUnderflow) != 0);
    return paContinue;
}

// The sound server's stream tells the converter time itself, on the monotonic clock.
void serverRueckruf(void* daten, float* ausgabe, unsigned long frames,
                    std::optional<std::int64_t> dacNs, std::int64_t jetzt, bool luecke)
{
    auto& d = *static_cast<RueckrufDaten*>(daten);
    std::int64_t vorausNs = static_cast<std::int64_t>(d.latenz * 1e9);
    if (dacNs && *dacNs - jetzt >= d.kleinsterVorausNs && *dacNs - jetzt < 1'000'000'000) {
        vorausNs = *dacNs - jetzt;
        if (!d.wandlerzeit.load(std::memory_order_relaxed))
            d.wandlerzeit.store(true, std::memory_order_relaxed);
    }
    fuellen(d, ausgabe, frames, vorausNs, jetzt, luecke);
}

} // namespace

// Pa_Initialize and Pa_Terminate as a pair.
class PortAudioTon::Sitzung {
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

// An open, started output stream, PortAudio's or the sound server's own.
class PortAudioTon::Strom {
public:
    Strom(PaStream* strom, std::unique_ptr<RueckrufDaten> daten)
        : m_strom(strom), m_daten(std::move(daten))
    {
    }
    Strom(std::unique_ptr<Serverstrom> strom, std::unique_ptr<RueckrufDaten> daten)
        : m_server(std::move(strom)), m_daten(std::move(daten))
    {
    }
    ~Strom()
    {
        if (m_strom) {
            Pa_StopStream(m_strom);
            Pa_CloseStream(m_strom);
        }
        // The server's stream ends before the data its callback writes to.
        m_server.reset();
    }
    Strom(const Strom&) = delete;
    Strom& operator=(const Strom&) = delete;

    std::int64_t faden() const { return m_daten->faden.load(std::memory_order_relaxed); }
    const RueckrufDaten& daten() const { return *m_daten; }

private:
    PaStream* m_strom = nullptr;
    std::unique_ptr<Serverstrom> m_server;
    std::unique_ptr<RueckrufDaten> m_daten;
};

PortAudioTon::PortAudioTon()
{
    oeffnen();
}

PortAudioTon::~PortAudioTon()
{
    planVerwerfen();
    abklingenLassen();
    m_strom.reset();
    m_synthese.reset();
    m_sitzung.reset();
}

void PortAudioTon::oeffnen()
{
    if (serverOeffnen())
        return;
    m_sitzung = std::make_unique<Sitzung>();
    if (m_sitzung->fehler() != paNoError) {
        m_hinweis = oeffnenFehlgeschlagen(m_sitzung->fehler());
        m_sitzung.reset();
        return;
    }
    const PaDeviceIndex geraet = tongeraetWaehlen();
    const PaDeviceInfo* info = geraet == paNoDevice ? nullptr : Pa_GetDeviceInfo(geraet);
    if (!info || info->maxOutputChannels < 1) {
        m_hinweis = keinGeraet;
        return;
    }

    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    m_geraet = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(info->name),
                                             api ? QString::fromUtf8(api->name) : QString());
    PaStreamParameters parameter{};
    parameter.device = geraet;
    parameter.sampleFormat = paFloat32;
    parameter.suggestedLatency = std::max(gewuenschteLatenz, info->defaultLowOutputLatency);
    parameter.hostApiSpecificStreamInfo = nullptr;
    const double rate = info->defaultSampleRate > 0 ? info->defaultSampleRate : 44100.0;
    // Mono where the device takes it, else the same samples on two channels.
    parameter.channelCount = 1;
    if (Pa_IsFormatSupported(nullptr, &parameter, rate) != paFormatIsSupported)
        parameter.channelCount = std::min(2, info->maxOutputChannels);

    auto daten = std::make_unique<RueckrufDaten>();
    daten->kanaele = parameter.channelCount;
    if (api && api->type == paALSA)
        daten->uhr.emplace(rate);
    PaStream* strom = nullptr;
    PaError fehler = Pa_OpenStream(&strom, nullptr, &parameter, rate, framesProPuffer, paClipOff,
                                   &rueckruf, daten.get());
    if (fehler != paNoError) {
        m_hinweis = fehler == paDeviceUnavailable || fehler == paInvalidDevice
                        ? keinGeraet
                        : oeffnenFehlgeschlagen(fehler);
        return;
    }
    const PaStreamInfo* stromInfo = Pa_GetStreamInfo(strom);
    m_latenzGemeldet = stromInfo && stromInfo->outputLatency > 0;
    m_latenz = m_latenzGemeldet ? stromInfo->outputLatency : parameter.suggestedLatency;
    // Unknown, a buffer counts as reaching the converter when it is written: a planned tone
    // then starts as early as the stream allows once its time has come.
    daten->latenz = m_latenzGemeldet ? m_latenz : 0.0;
    // Until the callbacks have shown how the stream behaves, a tone aims at the latency the
    // stream reports plus one buffer (it waits up to one for the callback) plus the delay of a
    // tone that follows; the callback then fixes the latency from what it saw. The callback runs
    // only after the start, so the synthesis can be made now.
    const auto rampe = static_cast<std::int64_t>(rampeSekunden * rate + 0.5);
    daten->pufferNs = static_cast<std::int64_t>(static_cast<double>(framesProPuffer) / rate * 1e9);
    const std::int64_t ziel =
        static_cast<std::int64_t>(m_latenz * 1e9) + daten->pufferNs + anschlussVorlaufNs;
    auto synthese = std::make_unique<TonSynthese>(rate, ziel, rampe, anschlussFensterNs);
    daten->synthese = synthese.get();

    fehler = Pa_StartStream(strom);
    if (fehler != paNoError) {
        Pa_CloseStream(strom);
        m_hinweis = oeffnenFehlgeschlagen(fehler);
        return;
    }
    m_synthese = std::move(synthese);
    m_strom = std::make_unique<Strom>(strom, std::move(daten));
}

bool PortAudioTon::serverOeffnen()
{
    auto server = serverstromOeffnen();
    if (!server)
        return false;
    const double rate = server->rate();
    auto daten = std::make_unique<RueckrufDaten>();
    daten->kanaele = 1;
    daten->kleinsterVorausNs = -fliessendNs;
    // Until the first buffers have told their converter times, a tone aims at one buffer of
    // our own size plus the delay of a tone that follows; the callback then fixes the latency
    // from what it saw. The callback may run as soon as the stream starts.
    const auto rampe = static_cast<std::int64_t>(rampeSekunden * rate + 0.5);
    daten->pufferNs = static_cast<std::int64_t>(static_cast<double>(framesProPuffer) / rate * 1e9);
    auto synthese = std::make_unique<TonSynthese>(rate, daten->pufferNs + anschlussVorlaufNs, rampe,
                                                  anschlussFensterNs);
    daten->synthese = synthese.get();
    if (!server->starten(&serverRueckruf, daten.get()))
        return false;
    m_geraet = server->geraet();
    m_latenz = server->latenz();
    m_latenzGemeldet = true;
    m_ueberServer = true;
    m_synthese = std::move(synthese);
    m_strom = std::make_unique<Strom>(std::move(server), std::move(daten));
    return true;
}

void PortAudioTon::planen(int frequenzHz, int dauerMs, Zeit faellig)
{
    if (dauerMs <= 0)
        return;
    const std::uint64_t nummer = m_naechsteNummer++;
    const auto verworfen = m_plan.hinzufuegen({frequenzHz, dauerMs, faellig, nummer});
    if (!m_synthese)
        return;
    if (!verworfen.empty())
        m_synthese->verwerfenBis(verworfen.back().nummer);
    // A full queue (sixteen tones planned and not called for) loses only the sound.
    m_synthese->einreihen(TonAuftrag{nummer, frequenzHz, m_synthese->probenFuer(dauerMs),
                                     m_uhr.jetzt().count(), faellig.count()});
}

void PortAudioTon::planVerwerfen()
{
    const auto verworfen = m_plan.allesVerwerfen();
    if (m_synthese && !verworfen.empty())
        m_synthese->verwerfenBis(verworfen.back().nummer);
}

void PortAudioTon::beep(int frequenzHz, int dauerMs)
{
    spielen(frequenzHz, dauerMs, std::nullopt);
}

void PortAudioTon::beepAb(int frequenzHz, int dauerMs, Zeit ausloeser)
{
    spielen(frequenzHz, dauerMs, ausloeser);
}

void PortAudioTon::spielen(int frequenzHz, int dauerMs, std::optional<Zeit> ausloeser)
{
    if (dauerMs <= 0)
        return;
    const Zeit jetzt = m_uhr.jetzt();
    if (const auto geplant = m_plan.nehmen(frequenzHz, dauerMs, jetzt)) {
        // Placed ahead: the tone sounds from its time on, and the thread is held until its end.
        m_letzteNummer = geplant->nummer;
        m_letztesTonende = geplant->faellig + Millisekunden(dauerMs);
        feinWartenBis(m_letztesTonende);
        return;
    }
    // A tone asked for right after the previous one ended (by a tick that tone held up) is
    // counted from that end, so that the event loop's delays do not add up along a chain of
    // tones; it then also follows the previous one without a gap.
    const bool verkettet = m_letztesTonende != Zeit::min() && jetzt >= m_letztesTonende &&
                           jetzt - m_letztesTonende <= Zeit(anschlussFensterNs);
    Zeit start = verkettet ? m_letztesTonende : jetzt;
    // An event handled a little after its moment: its tone counts from the event while the
    // latency still leaves room to sound a fixed time after it, and never from before the
    // previous tone's end. An event handled later than that counts from the call.
    if (!verkettet && ausloeser && *ausloeser < jetzt &&
        jetzt - *ausloeser <= Zeit(anschlussVorlaufNs))
        start = std::max(*ausloeser, m_letztesTonende);
    m_letzteNummer = m_naechsteNummer++;
    if (m_synthese) {
        const TonAuftrag auftrag{m_letzteNummer, frequenzHz, m_synthese->probenFuer(dauerMs),
                                 start.count()};
        // A full queue (cannot happen while every call waits for its tone) loses only the sound.
        m_synthese->einreihen(auftrag);
    }
    m_letztesTonende = start + Millisekunden(dauerMs);
    // Never a moment early: Windows' sleep ends up to a millisecond before its time.
    feinWartenBis(m_letztesTonende);
}

PortAudioTon::Stromzeiten PortAudioTon::stromzeiten() const
{
    Stromzeiten z;
    if (!m_strom)
        return z;
    const RueckrufDaten& d = m_strom->daten();
    z.rueckrufe = d.rueckrufe.load(std::memory_order_relaxed);
    z.unterlaeufe = d.unterlaeufe.load(std::memory_order_relaxed);
    if (z.rueckrufe > 0) {
        z.vorausMin = static_cast<double>(d.vorausMinNs.load(std::memory_order_relaxed)) / 1e9;
        z.vorausMax = static_cast<double>(d.vorausMaxNs.load(std::memory_order_relaxed)) / 1e9;
        z.abstandMax = static_cast<double>(d.abstandMaxNs.load(std::memory_order_relaxed)) / 1e9;
        z.abweichungMax =
            static_cast<double>(d.abweichungMaxNs.load(std::memory_order_relaxed)) / 1e9;
    }
    z.gelernt = d.gelernt.load(std::memory_order_acquire);
    z.wandlerzeitGemeldet = d.wandlerzeit.load(std::memory_order_relaxed);
    z.latenzGemeldet = m_latenzGemeldet;
    z.eingeschwungen = z.rueckrufe > 0 && (!d.uhr || d.uhrBereit.load(std::memory_order_relaxed));
    z.zielLatenz = m_synthese ? static_cast<double>(m_synthese->zielLatenzNs()) / 1e9 : 0.0;
    return z;
}

std::optional<std::int64_t> PortAudioTon::audioFaden() const
{
    const std::int64_t faden = m_strom ? m_strom->faden() : 0;
    return faden != 0 ? std::optional(faden) : std::nullopt;
}

std::optional<PortAudioTon::Messung> PortAudioTon::letzteMessung()
{
    if (!m_synthese)
        return std::nullopt;
    // A planned tone that follows may have begun already; its report waits for its call.
    while (const auto beginn = m_synthese->beginnAbholen())
        m_beginne.push_back(*beginn);
    while (!m_beginne.empty() && m_beginne.front().nummer < m_letzteNummer)
        m_beginne.pop_front();
    if (m_beginne.empty() || m_beginne.front().nummer != m_letzteNummer)
        return std::nullopt;
    const TonBeginn& b = m_beginne.front();
    std::optional<Zeit> faellig;
    if (b.faelligNs != 0)
        faellig = Zeit(b.faelligNs);
    return Messung{Zeit(b.aufrufNs), Zeit(b.dacNs), faellig};
}

void PortAudioTon::abklingenLassen()
{
    if (!m_synthese)
        return;
    // The last tone may still be on its way to the speaker; it is not cut short.
    // Stopping the stream does not reliably drain what the host still buffers, so this
    // waits until the last sample has reached the converter.
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (m_synthese->beschaeftigt() && std::chrono::steady_clock::now() < grenze)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Some hosts still hold up to their reported latency beyond what the callbacks' times
    // say, and stopping drops it (under wine, under load, the last tone lost 9 to 14 ms).
    const auto nachlauf =
        std::chrono::milliseconds(25) + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::duration<double>(m_latenz));
    const auto ende = std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(m_synthese->letztesEndeNs()) + nachlauf);
    std::this_thread::sleep_until(std::min(ende, grenze));
}

} // namespace korvelin
