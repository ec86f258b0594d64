#include "ton/TonSynthese.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvelin {

namespace {
// The converters' clocks run at most a few hundred ppm apart from the monotonic one: this is
// more than a 900 ms tone lets them drift.
constexpr std::int64_t kEigeneZeitNs = 500'000;
} // namespace

TonSynthese::TonSynthese(double abtastrate, std::int64_t zielLatenzNs, std::int64_t rampeProben,
                         std::int64_t anschlussFensterNs)
    : m_rate(abtastrate), m_zielLatenzNs(zielLatenzNs),
      m_rampe(std::max<std::int64_t>(1, rampeProben)), m_anschlussFensterNs(anschlussFensterNs)
{
}

std::int64_t TonSynthese::probenFuer(int dauerMs) const
{
    if (dauerMs <= 0)
        return 0;
    return std::llround(static_cast<double>(dauerMs) * m_rate / 1000.0);
}

float TonSynthese::probe(const Laufend& ton) const
{
    const std::int64_t i = ton.position;
    const std::int64_t n = ton.auftrag.proben;
    // The phase from the sample index, not accumulated, so the frequency stays exact.
    const double phase =
        2.0 * std::numbers::pi * ton.auftrag.frequenzHz * static_cast<double>(i) / m_rate;
    const std::int64_t rampe = std::min(m_rampe, n / 2);
    double huelle = 1.0;
    const std::int64_t vomRand = std::min(i, n - 1 - i);
    if (rampe > 0 && vomRand < rampe)
        huelle = 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(vomRand) + 0.5) /
                                      static_cast<double>(rampe));
    return static_cast<float>(amplitude * huelle * std::sin(phase));
}

void TonSynthese::beginnen(const TonAuftrag& auftrag, std::int64_t dacNs)
{
    m_laufend = Laufend{auftrag, 0};
    m_direktNachTon = false;
    // A full report queue only loses a measurement, never the tone.
    m_beginne.hinein(TonBeginn{auftrag.nummer, auftrag.aufrufNs, dacNs, auftrag.faelligNs});
}

void TonSynthese::fuellen(float* aus, int kanaele, unsigned long frames, std::int64_t dacNs)
{
    const auto n = static_cast<std::int64_t>(frames);
    const double nsProProbe = 1e9 / m_rate;
    auto zeitVon = [&](std::int64_t frame) {
        return dacNs +
               static_cast<std::int64_t>(std::llround(static_cast<double>(frame) * nsProProbe));
    };
    auto schreiben = [&](std::int64_t frame, float wert) {
        for (int k = 0; k < kanaele; ++k)
            aus[frame * kanaele + k] = wert;
    };

    std::int64_t i = 0;
    while (i < n) {
        if (m_laufend) {
            Laufend& ton = *m_laufend;
            const std::int64_t bis = std::min(n, i + (ton.auftrag.proben - ton.position));
            const bool hoerbar =
                ton.auftrag.frequenzHz > 0 && ton.auftrag.frequenzHz < m_rate / 2.0;
            for (; i < bis; ++i, ++ton.position)
                schreiben(i, hoerbar ? probe(ton) : 0.0f);
            if (ton.position >= ton.auftrag.proben) {
                m_laufend.reset();
                m_direktNachTon = true;
                m_endeDacNs = zeitVon(i);
                m_letztesEnde.store(m_endeDacNs, std::memory_order_release);
            }
            continue;
        }
        if (!m_wartend) {
            // Marked busy before the queue can look empty, so the requester never sees a gap.
            m_spielt.store(true, std::memory_order_release);
            m_wartend = m_auftraege.heraus();
        }
        if (!m_wartend)
            break;
        if (m_wartend->nummer <= m_verworfenBis.load(std::memory_order_acquire)) {
            m_wartend.reset();
            continue;
        }
        const TonAuftrag auftrag = *m_wartend;
        const std::int64_t ziel =
            auftrag.faelligNs != 0
                ? auftrag.faelligNs
                : auftrag.aufrufNs + m_zielLatenzNs.load(std::memory_order_relaxed);
        // A planned tone due at the previous one's end keeps its own time where the
        // converter's clock has made that end come a little early (the quiet ends of the two
        // ramps then lie a fraction of a millisecond apart), so that a chain of tones does not
        // drift; more than that is the jitter of the stream's reports, and it joins.
        const bool eigeneZeit =
            auftrag.faelligNs != 0 && ziel > m_endeDacNs && ziel - m_endeDacNs <= kEigeneZeitNs;
        if (m_direktNachTon && !eigeneZeit && ziel - m_endeDacNs <= m_anschlussFensterNs) {
            // Requested while the previous tone played, or right after it, or due before its
            // end: no gap and no overlap.
            m_wartend.reset();
            beginnen(auftrag, zeitVon(i));
            continue;
        }
        const auto versatz = std::llround(static_cast<double>(ziel - dacNs) / nsProProbe);
        if (versatz >= n)
            break; // starts in a later buffer; silence until then
        if (versatz > i) {
            for (; i < versatz; ++i)
                schreiben(i, 0.0f);
            m_direktNachTon = false;
        }
        m_wartend.reset();
        beginnen(auftrag, zeitVon(i));
    }
    if (i < n) {
        for (; i < n; ++i)
            schreiben(i, 0.0f);
        m_direktNachTon = false;
    }
    m_spielt.store(m_laufend.has_value() || m_wartend.has_value(), std::memory_order_release);
}

} // namespace korvelin
