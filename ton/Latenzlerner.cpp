#include "ton/Latenzlerner.h"

#include <algorithm>

namespace korvelin {

std::int64_t Latenzlerner::noetig() const
{
    return std::max(m_reichweiteMaxNs, m_vorausFliessendMaxNs + m_pufferNs + anschlussVorlaufNs) +
           reserveNs;
}

std::optional<std::int64_t> Latenzlerner::puffer(std::int64_t abstandNs, std::int64_t vorausNs,
                                                 std::int64_t jetztNs, std::int64_t dauerNs,
                                                 std::int64_t zielNs, bool beschaeftigt)
{
    m_pufferNs = std::max(m_pufferNs, dauerNs);
    if (abstandNs <= 0 || abstandNs > fliessendNs || vorausNs < m_kleinsterVorausNs) {
        // Not flowing (yet): the watch starts again.
        m_beobachtetSeitNs = 0;
        return std::nullopt;
    }
    if (m_gelernt) {
        m_reichweiteMaxNs = std::max(m_reichweiteMaxNs, abstandNs + vorausNs);
        m_vorausFliessendMaxNs = std::max(m_vorausFliessendMaxNs, vorausNs);
        const std::int64_t n = noetig();
        if (n > zielNs && !beschaeftigt)
            return n + reserveNs;
        return std::nullopt;
    }
    if (m_beobachtetSeitNs == 0) {
        m_beobachtetSeitNs = jetztNs;
        m_beobachtetNs = 0;
        m_reichweiteMaxNs = 0;
        m_vorausFliessendMaxNs = 0;
    }
    m_beobachtetNs += dauerNs;
    m_reichweiteMaxNs = std::max(m_reichweiteMaxNs, abstandNs + vorausNs);
    m_vorausFliessendMaxNs = std::max(m_vorausFliessendMaxNs, vorausNs);
    if (jetztNs - m_beobachtetSeitNs < beobachtungNs)
        return std::nullopt;
    // A server that holds the stream back delivers buffers in bursts with pauses between
    // them: the stream flows when most of the buffers due in the window have come.
    if (m_beobachtetNs < beobachtungNs * 8 / 10) {
        m_beobachtetSeitNs = 0;
        return std::nullopt;
    }
    m_gelernt = true;
    return noetig();
}

} // namespace korvelin
