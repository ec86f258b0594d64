#include "platform/x11/Zeitabgleich.h"

#include <chrono>

namespace korvelin {

namespace {

constexpr std::int64_t hoechstensAlterMs = 60'000;
constexpr std::int64_t hoechstensVorausMs = 1'000;
// Events are read in order and at most a few seconds late; older stretches are of no use.
constexpr std::size_t behalteneSpannen = 16;

std::int64_t abgerundetMs(Zeit zeit)
{
    return std::chrono::floor<Millisekunden>(zeit).count();
}

std::int64_t aufgerundetMs(Zeit zeit)
{
    return std::chrono::ceil<Millisekunden>(zeit).count();
}

} // namespace

std::optional<Zeit> xZeitAufMonoton(std::uint64_t xZeitstempel, Zeit jetzt)
{
    const auto stempel = static_cast<std::uint32_t>(xZeitstempel);
    if (stempel == 0)
        return std::nullopt;
    const std::int64_t jetztMs = abgerundetMs(jetzt);
    // The signed 32-bit distance undoes the wrap in both directions.
    const auto abstand = static_cast<std::int32_t>(static_cast<std::uint32_t>(jetztMs) - stempel);
    if (abstand > hoechstensAlterMs || abstand < -hoechstensVorausMs)
        return std::nullopt;
    return Millisekunden(jetztMs - abstand);
}

void Sperrzeiten::gesperrtAb(Zeit zeit)
{
    if (m_offenSeitMs)
        return;
    // A stamp in the same millisecond as the lock may be from just after it: count it as locked.
    m_offenSeitMs = abgerundetMs(zeit);
}

void Sperrzeiten::freiAb(Zeit zeit)
{
    if (!m_offenSeitMs)
        return;
    // Likewise a stamp in the millisecond of the release may be from just before it.
    m_spannen.push_back({*m_offenSeitMs, std::max(aufgerundetMs(zeit), *m_offenSeitMs + 1)});
    m_offenSeitMs.reset();
    if (m_spannen.size() > behalteneSpannen)
        m_spannen.erase(m_spannen.begin());
}

bool Sperrzeiten::verwerfen(std::optional<Zeit> ereignis) const
{
    if (!ereignis)
        return gesperrt();
    const std::int64_t ms = abgerundetMs(*ereignis);
    if (m_offenSeitMs && ms >= *m_offenSeitMs)
        return true;
    for (const Spanne& s : m_spannen) {
        if (ms >= s.vonMs && ms < s.bisMs)
            return true;
    }
    return false;
}

} // namespace korvelin
