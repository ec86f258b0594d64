#pragma once

#include "dienste/Systemtasten.h"
#include "platform/Uhr.h"

#include <cstdint>
#include <optional>

namespace korvelin {

// The virtual-key code for an event without Windows data (synthesised by a test): from Qt's
// key and whether it came from the keypad, always 1..255.
std::int16_t tastencodeAusQt(int qtTaste, bool ziffernblock);

// Windows stamps messages with its tick count in milliseconds, cut to 32 bits (it wraps every
// 49.7 days). The point on the monotonic clock that such a stamp names, from the tick count and
// the monotonic time read together; nothing when the stamp lies more than a minute back or
// ahead of the tick count, which means it is not a message time.
std::optional<Zeit> tickZeitAufMonoton(std::uint32_t stempel, std::uint32_t tickJetzt, Zeit jetzt);

// The key-down event for the run logic, with the present moment as read from `uhr`.
Tastenereignis tastenereignisAus(const QKeyEvent& ereignis, const Uhr& uhr);

} // namespace korvelin
