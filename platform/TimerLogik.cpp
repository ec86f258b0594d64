/*
 * Keeps a repeating timer's due time by pure arithmetic on times the caller passes in.
 * taktNehmen() takes a due tick and fixes its moment, from which setzePeriode() counts until
 * taktBeendet().
 */
#include "platform/TimerLogik.h"

#include <algorithm>

namespace korvelin {

void TimerLogik::setzeAktiv(bool aktiv, Zeit jetzt)
{
    if (aktiv && !m_aktiv)
        m_faellig = jetzt + Millisekunden(m_periode);
    m_aktiv = aktiv;
}

void TimerLogik::setzeAktivAb(Zeit ab, Zeit jetzt)
{
    const bool gilt = ab >= jetzt || jetzt - ab <= kNachlauf;
    setzeAktiv(true, gilt ? ab : jetzt);
}

void TimerLogik::setzePeriode(int millisekunden, Zeit jetzt)
{
    m_periode = millisekunden;
    if (m_aktiv)
        m_faellig = (m_imTakt ? m_taktMoment : jetzt) + Millisekunden(m_periode);
}

std::optional<Zeit> TimerLogik::faellig() const
{
    if (!m_aktiv || m_periode <= 0)
        return std::nullopt;
    return m_faellig;
}

bool TimerLogik::taktNehmen(Zeit jetzt, Zeit tonende)
{
    // Also guards the clamp bounds and the division below.
    if (!m_aktiv || m_periode <= 0 || jetzt < m_faellig)
        return false;
    m_imTakt = true;
    // Anything else that held the thread for longer is not made up: the tick is then now.
    const Zeit moment = std::clamp(tonende, m_faellig, jetzt);
    m_taktMoment = jetzt - moment <= kNachlauf ? moment : jetzt;
    const Zeit periode = Millisekunden(m_periode);
    // With a period of 1000 ms, due at 5000 and taken at 7300, two periods were missed and the
    // next tick is due at 8000.
    const auto verpasst = (jetzt - m_faellig) / periode;
    m_faellig += periode * (verpasst + 1);
    return true;
}

} // namespace korvelin
