#pragma once

#include "platform/Eingabevorrang.h"
#include "platform/Uhr.h"

#include <functional>
#include <optional>

namespace korvelin {

// The repeating timer of the trial window. Enabling it, or setting its period while it is
// enabled, starts a new period at that moment. While enabled it ticks once per period on the
// GUI thread; a tick that fell due while the thread was busy comes once, as soon as the
// thread is free, and the periods missed meanwhile are not made up.
class Zeitgeber {
public:
    virtual ~Zeitgeber() = default;
    virtual void setzeAktiv(bool aktiv) = 0;
    // Enables the timer as of `ab`: an input event's own time stamp, so that its first period
    // counts from the key press, not from when it was handled (a stamp more than 25 ms back
    // counts as now); or a moment ahead, the start tone's first sample, from which a run
    // counts.
    virtual void setzeAktivAb(Zeit ab) = 0;
    virtual bool aktiv() const = 0;
    virtual void setzePeriode(int millisekunden) = 0;
    virtual int periode() const = 0;
    // When the next tick falls due, as far as the timer alone knows (a tone that holds the
    // thread past it moves the tick to the tone's end); nothing while disabled.
    virtual std::optional<Zeit> naechsterTakt() const = 0;
    void setzeTaktHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // The event loop whose waiting input goes before each due tick (see Eingabevorrang); null
    // delivers ticks without looking at waiting input. A timer that wraps another hands it on.
    virtual void setzeEingabevorrang(Eingabevorrang* vorrang) { m_vorrang = vorrang; }

protected:
    // To be called by the timer when a tick that fell due at `faellig` is to be delivered now,
    // at `bis`, before it is taken.
    void eingabeVorTakt(Zeit faellig, Zeit bis)
    {
        if (m_vorrang)
            m_vorrang->wartendeEingabeAusliefern(faellig, bis);
    }
    void takt()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
    Eingabevorrang* m_vorrang = nullptr;
};

} // namespace korvelin
