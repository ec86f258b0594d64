#pragma once

#include "dienste/Systemtasten.h"
#include "platform/Tastenereignis.h"
#include "platform/Uhr.h"

#include <cstdint>
#include <vector>

class QKeyEvent;

namespace korvelin {

// What X tells about one key press.
struct XTastendaten {
    // The keysym with the present modifiers applied (Shift, NumLock, AltGr).
    std::uint32_t keysym = 0;
    // The keysym of the key's first level, without any modifier.
    std::uint32_t grundKeysym = 0;
    // The X keycode, which names the physical key (0 when unknown).
    std::uint32_t keycode = 0;
    bool numLock = false;
};

// The Windows virtual-key code that the same physical key gives on Windows, always 1..255: keys
// outside the known table get a stable code of their own so that they are still recorded.
std::int16_t virtuellerTastencode(const XTastendaten& taste);

// The same for an event without X data (synthesised by a test): from Qt's key and whether it
// came from the keypad.
std::int16_t tastencodeAusQt(int qtTaste, bool ziffernblock);

// The key-down event for the run logic. Its time is the event's own X time stamp on the
// monotonic clock, or the present moment where the stamp is missing or unusable.
Tastenereignis tastenereignisAus(const QKeyEvent& ereignis, const Uhr& uhr);

} // namespace korvelin
