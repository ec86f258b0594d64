#pragma once

#include "platform/Uhr.h"

#include <QString>

namespace korvelin {

// A tone of the given frequency that returns only when it has ended: the caller's thread is
// held for the whole duration, which the interval clock's timing relies on.
class Tongeber {
public:
    virtual ~Tongeber() = default;
    virtual void beep(int frequenzHz, int dauerMs) = 0;
    // As beep(), for a tone that answers an input event of time `ausloeser` (the ENTER that
    // starts a run), which no plan can foresee: the tone's latency and its hold count from that
    // moment rather than from the call, so that the handler's work before the call (a paint, a
    // grab that waits for the display server) shifts neither. A generator that cannot do so
    // plays it as beep().
    virtual void beepAb(int frequenzHz, int dauerMs, Zeit ausloeser)
    {
        (void)ausloeser;
        beep(frequenzHz, dauerMs);
    }
    // Places a tone that a later beep() of the same frequency and duration will ask for, so
    // that its first sample reaches the converter at `faellig` on the monotonic clock, however
    // long the device's latency: that call then holds the thread until `faellig` plus the
    // duration. Plans are taken by the calls in the order of their times; a plan whose time
    // has passed when a call asks for a different tone is dropped. A tone generator that
    // cannot place tones ahead plays them at the call.
    virtual void planen(int frequenzHz, int dauerMs, Zeit faellig)
    {
        (void)frequenzHz;
        (void)dauerMs;
        (void)faellig;
    }
    // Drops every planned tone that no call asked for yet (the run was left); one already
    // sounding plays to its end.
    virtual void planVerwerfen() {}
    // False when no audio output could be opened; tones then still take their time.
    virtual bool hoerbar() const = 0;
    // A German sentence for the experimenter when the tones cannot be heard, else empty.
    virtual QString hinweis() const = 0;
    // When the last tone ended on the monotonic clock (its call, its plan's or its event's time,
    // plus its duration), or Zeit::min() before the first: the timer counts a tick that a tone
    // held up from there.
    virtual Zeit letztesTonende() const = 0;
};

} // namespace korvelin
