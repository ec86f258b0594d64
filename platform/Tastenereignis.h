#pragma once

#include "platform/Uhr.h"

#include <cstdint>

namespace korvelin {

// One key event as the trial window receives it: a press, or (through the key-up handler) a
// release.
struct Tastenereignis {
    // The Windows virtual-key code of the physical key (13 ENTER, 107 keypad plus, ...).
    std::int16_t code = 0;
    // True for an automatic repeat of a held key; on a release, for the release half of the
    // platform's release/press pair of such a repeat.
    bool wiederholung = false;
    // When the key went down (or up), on the monotonic clock: the event's own time stamp, not the
    // moment it was handled (a tone can delay handling by up to 900 ms).
    Zeit zeit{};
};

} // namespace korvelin
