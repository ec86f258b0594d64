#pragma once

#include "platform/Uhr.h"

namespace korvelin {

// Input that waits while the GUI thread is held (a tone) comes before a tick that fell due
// meanwhile, as on a desktop message loop that hands out a timer message only while no input
// waits. The event loop of each platform provides this; the timer calls it right before it
// delivers a due tick, so that keys typed during a tone are handled with the flags as the tone's
// tick left them, not after the next tick has switched the phase.
class Eingabevorrang {
public:
    virtual ~Eingabevorrang() = default;
    // Hands every input event that happened before `bis` and still waits to its window's
    // handlers, in order, and returns when none is left. The handlers may stop or restart the
    // timer. Delivers no timer tick and nothing else that would run the run logic's clock.
    virtual void wartendeEingabeAusliefern(Zeit bis) = 0;
};

} // namespace korvelin
