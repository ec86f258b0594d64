#include "dienste/linux/XAnzeige.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>
#include <vector>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace korvelin {

namespace {

Display* xDisplay()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The server's keymap, read once and again only after the server announced a change: asking
// for a key's mapping at every key press is a round trip that a busy X server answers late.
// Xlib's own copy cannot serve, since Qt reads the events that would refresh it; this one
// watches them as they pass through Qt.
class Tastaturabbild final : public QAbstractNativeEventFilter {
public:
    // The keysyms of `keycode`, or nothing without a keymap.
    const KeySym* keysyms(Display* anzeige, unsigned keycode, int& jeTaste)
    {
        beobachten(anzeige);
        if (!m_gueltig)
            laden(anzeige);
        if (!m_gueltig || static_cast<int>(keycode) < m_erster ||
            static_cast<int>(keycode) > m_letzter)
            return nullptr;
        jeTaste = m_jeTaste;
        return m_syms.data() + static_cast<std::size_t>(keycode - static_cast<unsigned>(m_erster)) *
                                   static_cast<std::size_t>(m_jeTaste);
    }

    bool nativeEventFilter(const QByteArray& art, void* nachricht, qintptr*) override
    {
        if (art != "xcb_generic_event_t")
            return false;
        const auto* ereignis = static_cast<const xcb_generic_event_t*>(nachricht);
        const unsigned typ = ereignis->response_type & 0x7fu;
        // All XKB events share one code; the second byte tells which. A new keyboard (a layout
        // change) or a new map changes the keysyms, a state change (a modifier) does not.
        constexpr std::uint8_t xkbNeueTastatur = 0, xkbNeueBelegung = 1;
        if (typ == XCB_MAPPING_NOTIFY ||
            (m_xkbEreignis > 0 && typ == static_cast<unsigned>(m_xkbEreignis) &&
             (ereignis->pad0 == xkbNeueTastatur || ereignis->pad0 == xkbNeueBelegung)))
            m_gueltig = false;
        return false;
    }

private:
    // Installed in the event loop the application has now, anew if it changed.
    void beobachten(Display* anzeige)
    {
        QAbstractEventDispatcher* schleife = QAbstractEventDispatcher::instance(qGuiApp->thread());
        if (schleife == m_schleife && anzeige == m_anzeige)
            return;
        if (schleife && schleife != m_schleife)
            schleife->installNativeEventFilter(this);
        m_schleife = schleife;
        m_anzeige = anzeige;
        m_gueltig = false;
        int opcode = 0, fehler = 0;
        m_xkbEreignis = 0;
        if (!XQueryExtension(anzeige, "XKEYBOARD", &opcode, &m_xkbEreignis, &fehler))
            m_xkbEreignis = 0;
    }

    void laden(Display* anzeige)
    {
        XDisplayKeycodes(anzeige, &m_erster, &m_letzter);
        int jeTaste = 0;
        KeySym* syms = XGetKeyboardMapping(anzeige, static_cast<KeyCode>(m_erster),
                                           m_letzter - m_erster + 1, &jeTaste);
        if (!syms || jeTaste <= 0) {
            if (syms)
                XFree(syms);
            return;
        }
        m_jeTaste = jeTaste;
        m_syms.assign(syms, syms + static_cast<std::size_t>(m_letzter - m_erster + 1) *
                                       static_cast<std::size_t>(jeTaste));
        XFree(syms);
        m_gueltig = true;
    }

    QAbstractEventDispatcher* m_schleife = nullptr;
    Display* m_anzeige = nullptr;
    int m_xkbEreignis = 0;
    bool m_gueltig = false;
    int m_erster = 0, m_letzter = -1, m_jeTaste = 0;
    std::vector<KeySym> m_syms;
};

Tastaturabbild& tastaturabbild()
{
    // Never destroyed: the event loop it watches may end before the program's statics do.
    static Tastaturabbild* abbild = new Tastaturabbild;
    return *abbild;
}

} // namespace

static_assert(numLockMaske == Mod2Mask);

void xAbgleichen()
{
    if (Display* anzeige = xDisplay())
        XSync(anzeige, False);
}

void xSenden()
{
    if (Display* anzeige = xDisplay()) {
        // XFlush alone sends nothing while Xlib's own buffer is empty; a request of Xlib's
        // makes it write out the connection, Qt's requests queued before it first.
        XNoOp(anzeige);
        XFlush(anzeige);
    }
}

std::optional<unsigned> xTastaturGreifenSenden(std::uintptr_t fenster)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* verbindung = x11 ? x11->connection() : nullptr;
    if (!verbindung)
        return std::nullopt;
    // As Qt's own keyboard grab asks it.
    const xcb_grab_keyboard_cookie_t anfrage =
        xcb_grab_keyboard(verbindung, false, static_cast<xcb_window_t>(fenster),
                          XCB_TIME_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(verbindung);
    return anfrage.sequence;
}

bool xTastaturGriffAntwort(unsigned anfrage)
{
    if (!qGuiApp)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* verbindung = x11 ? x11->connection() : nullptr;
    if (!verbindung)
        return false;
    xcb_generic_error_t* fehler = nullptr;
    xcb_grab_keyboard_reply_t* antwort =
        xcb_grab_keyboard_reply(verbindung, xcb_grab_keyboard_cookie_t{anfrage}, &fehler);
    const bool gegriffen = antwort && antwort->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(antwort);
    std::free(fehler);
    return gegriffen;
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
    int jeTaste = 0;
    const KeySym* syms = tastaturabbild().keysyms(anzeige, keycode, jeTaste);
    if (!syms)
        return ersatz;
    // The core keymap lists group 1 at indices 0-1 and group 2 at 2-3.
    const unsigned gruppe = (zustand >> 13) & 3u;
    const int index = gruppe == 1 && jeTaste > 2 ? 2 : 0;
    const auto sym = jeTaste > index ? static_cast<std::uint32_t>(syms[index]) : 0u;
    return sym != NoSymbol ? sym : ersatz;
}

} // namespace korvelin
