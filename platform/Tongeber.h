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
    // False when no audio output could be opened; tones then still take their time.
    virtual bool hoerbar() const = 0;
    // A German sentence for the experimenter when the tones cannot be heard, else empty.
    virtual QString hinweis() const = 0;
    // When the last tone ended on the monotonic clock (its call plus its duration), or
    // Zeit::min() before the first: the timer counts a tick that a tone held up from there.
    virtual Zeit letztesTonende() const = 0;
};

} // namespace korvelin
