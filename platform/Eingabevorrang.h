#pragma once

#include "platform/Tongeber.h"
#include "platform/Uhr.h"

#include <cstdint>
#include <memory>

namespace korvelin {

// Input that waits while the GUI thread is held (a tone) comes before a tick that fell due
// meanwhile, as on a desktop message loop that hands out a timer message only while no input
// waits. The event loop of each platform provides this; the timer calls it right before it
// delivers a due tick, so that keys typed during a tone are handled with the flags as the tone's
// tick left them, not after the next tick has switched the phase.
class Eingabevorrang {
public:
    virtual ~Eingabevorrang() = default;
    // A tick fell due at `faellig` and is about to be delivered at `bis`. Hands every input
    // event that happened before `bis` and still waits to its window's handlers, in order, and
    // returns when none is left. The handlers may stop or restart the timer. Delivers no timer
    // tick and nothing else that would run the run logic's clock. A tick on time (the loop was
    // free until `faellig`) may only find what reached the program's own queue just now.
    // A tick that a tone held belongs to the tone's end: there, what happened before that end
    // is enough, and a platform may start collecting it at once.
    virtual void wartendeEingabeAusliefern(Zeit faellig, Zeit bis) = 0;
    // A tone that held the GUI thread has just ended. A platform that must ask its window system
    // for the input made so far (a round trip) asks now, so that the answer comes back while
    // the rest of the tone's handler and the repaint run, not after them.
    virtual void tonBeendet() {}
};

// Tells an Eingabevorrang the end of every tone that held the caller's thread.
class TonendeMelden final : public Tongeber {
public:
    TonendeMelden(Tongeber& ton, Eingabevorrang& vorrang) : m_ton(ton), m_vorrang(vorrang) {}
    void beep(int frequenzHz, int dauerMs) override
    {
        m_ton.beep(frequenzHz, dauerMs);
        m_vorrang.tonBeendet();
    }
    Zeit fruehesterBeginn(Zeit ausloeser) const override
    {
        return m_ton.fruehesterBeginn(ausloeser);
    }
    void beepAb(int frequenzHz, int dauerMs, Zeit beginn) override
    {
        m_ton.beepAb(frequenzHz, dauerMs, beginn);
        m_vorrang.tonBeendet();
    }
    void planen(int frequenzHz, int dauerMs, Zeit faellig) override
    {
        m_ton.planen(frequenzHz, dauerMs, faellig);
    }
    void planVerwerfen() override { m_ton.planVerwerfen(); }
    bool hoerbar() const override { return m_ton.hoerbar(); }
    QString hinweis() const override { return m_ton.hinweis(); }
    Zeit letztesTonende() const override { return m_ton.letztesTonende(); }

private:
    Tongeber& m_ton;
    Eingabevorrang& m_vorrang;
};

// The rule on the event loop of this platform's window system.
class Systemvorrang : public Eingabevorrang {
public:
    // How often the waiting input was found complete in time, and how often not (then the
    // tick waited no longer).
    virtual std::uint64_t zurueckgekehrt() const = 0;
    virtual std::uint64_t ausgeblieben() const = 0;
    // How many held ticks found their answer asked for at the end of the tone that held them
    // (zero where the platform needs no round trip).
    virtual std::uint64_t vomTonende() const { return 0; }
};

} // namespace korvelin
