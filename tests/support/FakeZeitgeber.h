#pragma once

#include "platform/TimerLogik.h"
#include "platform/Zeitgeber.h"
#include "tests/support/FakeUhr.h"

namespace korvelin {

// The repeating timer in virtual time: the semantics of TimerLogik on a FakeUhr. Ticks are
// delivered by VirtuelleSchleife.
class FakeZeitgeber final : public Zeitgeber {
public:
    explicit FakeZeitgeber(const FakeUhr& uhr, int periodeMs = 1000)
        : m_uhr(uhr), m_logik(periodeMs)
    {
    }
    void setzeAktiv(bool aktiv) override { m_logik.setzeAktiv(aktiv, m_uhr.jetzt()); }
    void setzeAktivAb(Zeit ereignis) override { m_logik.setzeAktivAb(ereignis, m_uhr.jetzt()); }
    bool aktiv() const override { return m_logik.aktiv(); }
    void setzePeriode(int ms) override { m_logik.setzePeriode(ms, m_uhr.jetzt()); }
    int periode() const override { return m_logik.periode(); }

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
        // In virtual time a tick comes exactly when it is due or when a tone releases it.
        if (!m_logik.taktNehmen(jetzt, jetzt))
            return false;
        takt();
        m_logik.taktBeendet();
        return true;
    }

private:
    const FakeUhr& m_uhr;
    TimerLogik m_logik;
};

} // namespace korvelin
