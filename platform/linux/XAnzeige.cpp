#include "platform/linux/XAnzeige.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace korvelin {

namespace {

Display* xDisplay()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

static_assert(numLockMaske == Mod2Mask);

void xAbgleichen()
{
    if (Display* anzeige = xDisplay())
        XSync(anzeige, False);
}

void xGriffeLoesen()
{
    if (Display* anzeige = xDisplay()) {
        XUngrabKeyboard(anzeige, CurrentTime);
        XUngrabPointer(anzeige, CurrentTime);
        XSync(anzeige, False);
    }
}

std::uint32_t xGrundKeysym(std::uint32_t keycode, std::uint32_t zustand, std::uint32_t ersatz)
{
    Display* anzeige = xDisplay();
    if (!anzeige || keycode < 8 || keycode > 255)
        return ersatz;
    // Asked of the server each time: Xlib's copy of the keymap goes stale after a layout
    // change, because Qt reads the events that would refresh it.
    int jeTaste = 0;
    KeySym* syms = XGetKeyboardMapping(anzeige, static_cast<KeyCode>(keycode), 1, &jeTaste);
    if (!syms)
        return ersatz;
    // The core keymap lists group 1 at indices 0-1 and group 2 at 2-3.
    const unsigned gruppe = (zustand >> 13) & 3u;
    const int index = gruppe == 1 && jeTaste > 2 ? 2 : 0;
    const auto sym = jeTaste > index ? static_cast<std::uint32_t>(syms[index]) : 0u;
    XFree(syms);
    return sym != NoSymbol ? sym : ersatz;
}

} // namespace korvelin
