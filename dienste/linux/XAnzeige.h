#pragma once

#include <cstdint>
#include <optional>

namespace korvelin {

// The few direct calls to Qt's own X connection; kept apart because Xlib's macros (KeyPress,
// None, Bool) collide with Qt's names.

// Waits until the X server has handled every request sent so far (Qt's ungrab included).
void xAbgleichen();
// Hands every request queued so far to the server, without waiting for it to handle them.
void xSenden();
// Drops any keyboard and pointer grab this program holds, then waits for the server.
void xGriffeLoesen();
// Sends a grab of the keyboard by `fenster` (an X window id) and returns without waiting; the
// number of the request, or nothing without an X server. Its answer is read by
// xTastaturGriffAntwort, best after another request's answer, which comes after it.
std::optional<unsigned> xTastaturGreifenSenden(std::uintptr_t fenster);
// Whether the grab of that request took hold (waits for its answer if it has not come yet).
bool xTastaturGriffAntwort(unsigned anfrage);
// The first-level keysym of a key in the group of `zustand`, or `ersatz` without an X server.
std::uint32_t xGrundKeysym(std::uint32_t keycode, std::uint32_t zustand, std::uint32_t ersatz);
// The modifier bit that NumLock sets in an event's state (Mod2 on every usual keymap).
constexpr std::uint32_t numLockMaske = 1u << 4;

} // namespace korvelin
