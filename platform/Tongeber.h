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
    // The earliest moment on the monotonic clock at which the first sample of a tone asked for
    // now, in answer to an input event of time `ausloeser` (the ENTER that starts a run), can
    // reach the converter: the event's moment plus the stream's lead, while the lead still
    // leaves room to count from the event, else the call's. A run counts its time from there.
    // A generator that cannot place tones ahead answers the event's moment.
    virtual Zeit fruehesterBeginn(Zeit ausloeser) const { return ausloeser; }
    // As beep(), for the tone planned for `beginn` (a time fruehesterBeginn gave), called
    // before that time: it takes that plan, or places the tone there when there is none, and
    // holds the thread until `beginn` plus the duration. A generator that cannot place tones
    // ahead plays it as beep().
    virtual void beepAb(int frequenzHz, int dauerMs, Zeit beginn)
    {
        (void)beginn;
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
