/*
 * Puts a key press and its release into the system's input stream, with the clock read immediately
 * before and after the press so that a test can bracket its moment.
 */
#include "tests/gui/Tipper.h"

#include <windows.h>

namespace korvelin::test {

namespace {

void senden(WORD vk, bool los)
{
    INPUT eingabe{};
    eingabe.type = INPUT_KEYBOARD;
    eingabe.ki.wVk = vk;
    eingabe.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    eingabe.ki.dwFlags = los ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &eingabe, sizeof(eingabe));
}

} // namespace

Tipper::Tipper() = default;
Tipper::~Tipper() = default;

bool Tipper::verbunden() const
{
    return true;
}

Gesendet Tipper::tippen(char zeichen)
{
    // The main-row digits have their character's code; ENTER is VK_RETURN.
    const WORD vk = zeichen == '\r' ? VK_RETURN : static_cast<WORD>(zeichen);
    Gesendet g{zeichen, SystemUhr().jetzt(), {}};
    senden(vk, false);
    g.nach = SystemUhr().jetzt();
    // Sent after the second reading, so the bracket covers the press alone.
    senden(vk, true);
    return g;
}

} // namespace korvelin::test
