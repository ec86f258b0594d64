#pragma once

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
    virtual void wartendeEingabeAusliefern(Zeit faellig, Zeit bis) = 0;
};

// The rule on the event loop of this platform's window system.
class Systemvorrang : public Eingabevorrang {
public:
    // How often the waiting input was found complete in time, and how often not (then the
    // tick waited no longer).
    virtual std::uint64_t zurueckgekehrt() const = 0;
    virtual std::uint64_t ausgeblieben() const = 0;
};

std::unique_ptr<Systemvorrang> systemvorrangErzeugen();

} // namespace korvelin
