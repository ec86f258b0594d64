/*
 * Plays a key press and release over an X connection of its own, opened in the constructor and
 * closed in the destructor; tippen uses that connection unchecked, so a caller asks verbunden
 * first.
 */
#include "tests/gui/Tipper.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace korvelin::test {

namespace {

Display* anzeige(void* a)
{
    return static_cast<Display*>(a);
}

// evdev keycodes of Xvfb: the main row's digits from 10 ("1"), Return 36.
unsigned keycode(char c)
{
    if (c == '\r')
        return 36u;
    return c == '0' ? 19u : 10u + static_cast<unsigned>(c - '1');
}

} // namespace

Tipper::Tipper() : m_anzeige(XOpenDisplay(nullptr)) {}

Tipper::~Tipper()
{
    if (m_anzeige)
        XCloseDisplay(anzeige(m_anzeige));
}

bool Tipper::verbunden() const
{
    return m_anzeige != nullptr;
}

Gesendet Tipper::tippen(char zeichen)
{
    Gesendet g{zeichen, SystemUhr().jetzt(), {}};
    XTestFakeKeyEvent(anzeige(m_anzeige), keycode(zeichen), True, CurrentTime);
    // XSync returns once the server has processed the press, which makes the next clock reading an
    // upper bound for it.
    XSync(anzeige(m_anzeige), False);
    g.nach = SystemUhr().jetzt();
    XTestFakeKeyEvent(anzeige(m_anzeige), keycode(zeichen), False, CurrentTime);
    XSync(anzeige(m_anzeige), False);
    return g;
}

} // namespace korvelin::test
