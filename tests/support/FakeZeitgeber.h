#pragma once

#include "platform/TimerLogik.h"
#include "platform/Zeitgeber.h"
#include "tests/support/FakeUhr.h"

#include <QString>
#include <functional>

namespace korvelin {

// The repeating timer in virtual time: the semantics of TimerLogik on a FakeUhr. Ticks are
// delivered by VirtuelleSchleife.
class FakeZeitgeber final : public Zeitgeber {
public:
    // One entry per change ("Timer an", "Timer aus", "Periode 250"), for tests that check the
    // order of what the logic does.
    using Beobachter = std::function<void(const QString&)>;

    explicit FakeZeitgeber(const FakeUhr& uhr, int periodeMs = 1000)
        : m_uhr(uhr), m_logik(periodeMs)
    {
    }
    void setzeAktiv(bool aktiv) override
    {
        melden(aktiv ? QStringLiteral("Timer an") : QStringLiteral("Timer aus"));
        m_logik.setzeAktiv(aktiv, m_uhr.jetzt());
    }
    void setzeAktivAb(Zeit ereignis) override
    {
        melden(QStringLiteral("Timer an"));
        m_logik.setzeAktivAb(ereignis, m_uhr.jetzt());
    }
    bool aktiv() const override { return m_logik.aktiv(); }
    void setzePeriode(int ms) override
    {
        melden(QStringLiteral("Periode %1").arg(ms));
        m_logik.setzePeriode(ms, m_uhr.jetzt());
    }
    int periode() const override { return m_logik.periode(); }
    std::optional<Zeit> naechsterTakt() const override { return m_logik.faellig(); }

    std::optional<Zeit> faellig() const { return m_logik.faellig(); }
    // Raises the tick if one is due now; true when it did.
    bool taktAusliefern()
    {
        const Zeit jetzt = m_uhr.jetzt();
        const auto faellig = m_logik.faellig();
        if (!faellig || *faellig > jetzt)
            return false;
        // As the real timer does: waiting input first; its handlers may stop the timer.
        eingabeVorTakt(*faellig, jetzt);
        // As the real timer does, a tick that a tone held counts from the tone's end, however
        // much of the handler came after the tone.
        if (!m_logik.taktNehmen(jetzt, tonende ? tonende() : jetzt))
            return false;
        const Zeit beginn = m_uhr.jetzt();
        takt();
        if (nachTakt)
            nachTakt(beginn);
        m_logik.taktBeendet();
        return true;
    }
    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }

    // When the last tone ended; without it, a tick counts from the moment it is delivered.
    std::function<Zeit()> tonende;
    // Called after the handler of each tick, with the time the tick began: what a tick left
    // behind is looked at here.
    std::function<void(Zeit beginn)> nachTakt;

private:
    void melden(const QString& was)
    {
        if (m_beobachter)
            m_beobachter(was);
    }

    const FakeUhr& m_uhr;
    TimerLogik m_logik;
    Beobachter m_beobachter;
};

} // namespace korvelin
