#include "dienste/QtZeitgeber.h"

#include "dienste/Feinwarten.h"

#include <algorithm>

namespace korvelin {

QtZeitgeber::QtZeitgeber(int periodeMs, std::function<Zeit()> tonende, QObject* parent)
    : QObject(parent), m_tonende(std::move(tonende)), m_logik(periodeMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &QtZeitgeber::ablaufen);
}

void QtZeitgeber::setzeAktiv(bool aktiv)
{
    m_logik.setzeAktiv(aktiv, m_uhr.jetzt());
    m_aufloesung.anfordern(m_logik.aktiv());
    scharfstellen();
}

void QtZeitgeber::setzeAktivAb(Zeit ereignis)
{
    m_logik.setzeAktivAb(ereignis, m_uhr.jetzt());
    m_aufloesung.anfordern(m_logik.aktiv());
    scharfstellen();
}

void QtZeitgeber::setzePeriode(int millisekunden)
{
    m_logik.setzePeriode(millisekunden, m_uhr.jetzt());
    scharfstellen();
}

void QtZeitgeber::scharfstellen()
{
    const auto faellig = m_logik.faellig();
    if (!faellig) {
        m_timer.stop();
        return;
    }
    // The event loop wakes up to a millisecond late; so wake a little early and sleep the rest.
    const Zeit rest = std::max(Zeit::zero(), *faellig - m_uhr.jetzt() - kVorlauf);
    const auto ms = std::chrono::floor<Millisekunden>(rest);
    m_timer.start(static_cast<int>(std::min<Millisekunden::rep>(ms.count(), 0x7fffffff)));
}

void QtZeitgeber::ablaufen()
{
    auto faellig = m_logik.faellig();
    if (faellig && *faellig - m_uhr.jetzt() <= kVorlauf)
        feinWartenBis(*faellig);
    // The tick counts from here: the time its waiting input takes is handler time.
    const Zeit jetzt = m_uhr.jetzt();
    if (faellig && *faellig <= jetzt) {
        // Qt's loop would hand out the timer before the X events read during a tone; their
        // handlers may stop the timer, so it is asked again afterwards.
        eingabeVorTakt(*faellig, jetzt);
        faellig = m_logik.faellig();
    }
    const Zeit tonende = m_tonende ? m_tonende() : Zeit::min();
    if (faellig && m_logik.taktNehmen(jetzt, tonende)) {
        m_faelligkeitDesTakts = *faellig;
        // Armed before the handler, so that a period the handler sets takes precedence.
        scharfstellen();
        takt();
        m_logik.taktBeendet();
        return;
    }
    scharfstellen();
}

} // namespace korvelin
