#include "platform/Sperrzeiten.h"

#include <algorithm>
#include <chrono>

namespace korvelin {

namespace {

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

bool istSperrbareEingabe(QEvent::Type typ)
{
    switch (typ) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace korvelin
