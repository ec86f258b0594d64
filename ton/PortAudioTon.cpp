#include "ton/PortAudioTon.h"

#include "dienste/Feinwarten.h"
#include "dienste/SystemPrioritaet.h"
#include "ton/Ausgabestrom.h"
#include "ton/Latenzlerner.h"
#include "ton/PortAudioStrom.h"
#include "ton/Serverstrom.h"
#include "ton/Strommessung.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace korvelin {

namespace {

// Each end of a tone fades in or out over this time, so the speaker does not click.
constexpr double rampeSekunden = 0.004;
// A tone requested within this time after the previous one ended is joined to it without a gap.
constexpr std::int64_t anschlussFensterNs = 5'000'000;

} // namespace

// What the stream's callback fills from: the synthesis, with the latency learner watching
// every buffer, and the measurement, when there is one, recording it.
class PortAudioTon::Quelle final : public Tonquelle {
public:
    Quelle(TonSynthese& synthese, const Latenzlerner& lerner, Strommessung* messung)
        : m_synthese(synthese), m_lerner(lerner), m_messung(messung)
    {
    }

    void fuellen(float* aus, int kanaele, unsigned long frames, const Pufferzeit& zeit) override
    {
        // A system call once per thread, not per buffer.
        thread_local const std::int64_t dieserFaden = aktuellerFaden();
        faden.store(dieserFaden, std::memory_order_relaxed);
        const std::int64_t dacNs = zeit.jetztNs + zeit.vorausNs;
        const std::int64_t abstand =
            m_letzterRueckrufNs != 0 ? zeit.jetztNs - m_letzterRueckrufNs : 0;
        m_letzterRueckrufNs = zeit.jetztNs;
        const auto dauerNs =
            static_cast<std::int64_t>(static_cast<double>(frames) / m_synthese.abtastrate() * 1e9);
        if (const auto ziel =
                m_lerner.puffer(abstand, zeit.vorausNs, zeit.jetztNs, dauerNs,
                                m_synthese.zielLatenzNs(), m_synthese.beschaeftigt())) {
            m_synthese.setzeZielLatenz(*ziel);
            if (m_lerner.gelernt() && !gelernt.load(std::memory_order_relaxed))
                gelernt.store(true, std::memory_order_release);
        }
        if (m_messung)
            m_messung->puffer(zeit.vorausNs, abstand, dacNs, dauerNs, zeit.unterlauf,
                              abstand > 0 && abstand <= Latenzlerner::fliessendNs);
        m_synthese.fuellen(aus, kanaele, frames, dacNs);
    }

    std::atomic<std::int64_t> faden{0};
    std::atomic<bool> gelernt{false};

private:
    TonSynthese& m_synthese;
    // Audio thread only.
    Latenzlerner m_lerner;
    Strommessung* m_messung;
    std::int64_t m_letzterRueckrufNs = 0;
};

PortAudioTon::PortAudioTon(Strommessung* messung) : m_messung(messung)
{
    if (auto server = serverstromOeffnen(); server && starten(std::move(server)))
        return;
    m_hinweis.clear();
    if (auto strom = portaudioStromOeffnen(m_hinweis))
        starten(std::move(strom));
}

PortAudioTon::PortAudioTon(std::unique_ptr<Ausgabestrom> strom, QString hinweis,
                           Strommessung* messung)
    : m_messung(messung), m_hinweis(std::move(hinweis))
{
    if (strom)
        starten(std::move(strom));
}

PortAudioTon::~PortAudioTon()
{
    planVerwerfen();
    abklingenLassen();
    // The stream ends before what its callback fills from.
    m_strom.reset();
    m_quelle.reset();
    m_synthese.reset();
}

bool PortAudioTon::starten(std::unique_ptr<Ausgabestrom> strom)
{
    const double rate = strom->rate();
    const Latenzlerner lerner(
        static_cast<std::int64_t>(static_cast<double>(tonPufferFrames) / rate * 1e9),
        strom->kleinsterVorausNs());
    // Until the callbacks have shown how the stream behaves, a tone aims at the latency the
    // stream reports (the sound server's stream tells it only once it flows); the callback
    // then fixes the latency from what it saw.
    const auto rampe = static_cast<std::int64_t>(rampeSekunden * rate + 0.5);
    auto synthese = std::make_unique<TonSynthese>(
        rate, lerner.anfangsziel(static_cast<std::int64_t>(strom->latenz() * 1e9)), rampe,
        anschlussFensterNs);
    auto quelle = std::make_unique<Quelle>(*synthese, lerner, m_messung);
    if (!strom->starten(*quelle, m_hinweis))
        return false;
    m_geraet = strom->geraet();
    m_latenz = strom->latenz();
    m_synthese = std::move(synthese);
    m_quelle = std::move(quelle);
    m_strom = std::move(strom);
    return true;
}

bool PortAudioTon::ueberServer() const
{
    return m_strom && m_strom->ueberServer();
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
    spielen(frequenzHz, dauerMs);
}

Zeit PortAudioTon::fruehesterBeginn(Zeit ausloeser) const
{
    const Zeit jetzt = m_uhr.jetzt();
    // An event handled a little after its moment counts from the event while the latency
    // still leaves room to sound a fixed time after it; one handled later counts from now.
    Zeit ab = ausloeser <= jetzt && jetzt - ausloeser <= Zeit(Latenzlerner::anschlussVorlaufNs)
                  ? ausloeser
                  : jetzt;
    if (m_letztesTonende != Zeit::min())
        ab = std::max(ab, m_letztesTonende);
    // The latency every tone call aims at: where the stream reports no converter times, the
    // one it reported when it was opened, as for every other tone.
    return m_synthese ? ab + Zeit(m_synthese->zielLatenzNs()) : ab;
}

void PortAudioTon::beepAb(int frequenzHz, int dauerMs, Zeit beginn)
{
    if (dauerMs <= 0)
        return;
    // Its plan, made ahead of the plans of the tones after it, is taken now; without one the
    // tone is placed at its time all the same (no later plan can stand before it then).
    if (const auto geplant = m_plan.nehmen(frequenzHz, dauerMs, beginn))
        m_letzteNummer = geplant->nummer;
    else {
        m_letzteNummer = m_naechsteNummer++;
        if (m_synthese)
            m_synthese->einreihen(TonAuftrag{m_letzteNummer, frequenzHz,
                                             m_synthese->probenFuer(dauerMs), m_uhr.jetzt().count(),
                                             beginn.count()});
    }
    m_letztesTonende = beginn + Millisekunden(dauerMs);
    feinWartenBis(m_letztesTonende);
}

void PortAudioTon::spielen(int frequenzHz, int dauerMs)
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
    const Zeit start = verkettet ? m_letztesTonende : jetzt;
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
    z.gelernt = m_quelle->gelernt.load(std::memory_order_acquire);
    z.wandlerzeitGemeldet = m_strom->wandlerzeitGemeldet();
    z.latenzGemeldet = m_strom->latenzGemeldet();
    z.eingeschwungen = audioFaden().has_value() && m_strom->eingeschwungen();
    z.zielLatenz = static_cast<double>(m_synthese->zielLatenzNs()) / 1e9;
    return z;
}

std::optional<std::int64_t> PortAudioTon::audioFaden() const
{
    const std::int64_t faden = m_quelle ? m_quelle->faden.load(std::memory_order_relaxed) : 0;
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
