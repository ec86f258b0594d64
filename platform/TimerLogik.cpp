#include "platform/TimerLogik.h"

namespace korvelin {

void TimerLogik::setzeAktiv(bool aktiv, Zeit jetzt)
{
    if (aktiv && !m_aktiv)
        m_faellig = jetzt + Millisekunden(m_periode);
    m_aktiv = aktiv;
}

void TimerLogik::setzePeriode(int millisekunden, Zeit jetzt)
{
    m_periode = millisekunden;
    if (m_aktiv)
        m_faellig = jetzt + Millisekunden(m_periode);
}

std::optional<Zeit> TimerLogik::faellig() const
{
    if (!m_aktiv || m_periode <= 0)
        return std::nullopt;
    return m_faellig;
}

bool TimerLogik::taktNehmen(Zeit jetzt)
{
    if (!m_aktiv || m_periode <= 0 || jetzt < m_faellig)
        return false;
    const Zeit periode = Millisekunden(m_periode);
    const auto verpasst = (jetzt - m_faellig) / periode;
    m_faellig += periode * (verpasst + 1);
    return true;
}

} // namespace korvelin
