#include "dienste/linux/X11Eingabevorrang.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>

#include <chrono>
#include <thread>
#include <utility>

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

// Input and repaints, but no timer (the tick itself waits) and no socket notifier.
constexpr QEventLoop::ProcessEventsFlags nurEingabe =
    QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers;

// The marker comes back after one round trip to the server; a server that does not answer
// in this time holds up no tick.
constexpr auto hoechstensWarten = std::chrono::milliseconds(50);
// A tick delivered this soon after its due time was not held up.
constexpr Zeit puenktlich = std::chrono::milliseconds(1);
// A tick this long after its tone's end counts from now (as the timer has it), not from the
// tone's end: the marker sent there is too old for it.
constexpr Zeit vomTonendeHoechstens = std::chrono::milliseconds(25);

} // namespace

X11Eingabevorrang::X11Eingabevorrang() = default;

X11Eingabevorrang::~X11Eingabevorrang()
{
    if (!m_eingerichtet)
        return;
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (Display* anzeige = xDisplay()) {
        XDestroyWindow(anzeige, m_fenster);
        XFlush(anzeige);
    }
}

bool X11Eingabevorrang::bereit()
{
    if (m_eingerichtet)
        return true;
    Display* anzeige = xDisplay();
    if (!anzeige)
        return false;
    XSetWindowAttributes attribute{};
    m_fenster = XCreateWindow(anzeige, DefaultRootWindow(anzeige), -1, -1, 1, 1, 0, 0, InputOnly,
                              CopyFromParent, 0, &attribute);
    m_atom = XInternAtom(anzeige, "_KORVELIN_EINGABE_VOR_TAKT", False);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_eingerichtet = true;
    return true;
}

void X11Eingabevorrang::markeSenden()
{
    Display* anzeige = xDisplay();
    XClientMessageEvent marke{};
    marke.type = ClientMessage;
    marke.window = m_fenster;
    marke.message_type = m_atom;
    marke.format = 32;
    marke.data.l[0] = static_cast<long>(++m_gesendet);
    // Sent to the window's own client: the server queues it behind every event it made so far.
    XSendEvent(anzeige, m_fenster, False, NoEventMask, reinterpret_cast<XEvent*>(&marke));
    XFlush(anzeige);
}

void X11Eingabevorrang::tonBeendet()
{
    if (m_laeuft || !QCoreApplication::instance() || !bereit())
        return;
    markeSenden();
    m_amTonende = SystemUhr().jetzt();
}

void X11Eingabevorrang::wartendeEingabeAusliefern(Zeit faellig, Zeit bis)
{
    // A key handler that turns the event loop (a dialog) must not start a second round.
    if (m_laeuft || !QCoreApplication::instance())
        return;
    m_laeuft = true;
    const auto amTonende = std::exchange(m_amTonende, std::nullopt);
    if (bis - faellig <= puenktlich || !bereit()) {
        QCoreApplication::processEvents(nurEingabe);
        m_laeuft = false;
        return;
    }
    // The marker of the tone that held this tick covers every key up to the tick's moment, the
    // tone's end; one sent before the tick fell due, or long before now, does not.
    if (amTonende && *amTonende >= faellig && bis - *amTonende <= vomTonendeHoechstens)
        ++m_vomTonende;
    else
        markeSenden();
    const auto schluss = std::chrono::steady_clock::now() + hoechstensWarten;
    for (;;) {
        QCoreApplication::processEvents(nurEingabe);
        if (m_gesehen == m_gesendet) {
            ++m_zurueck;
            break;
        }
        if (std::chrono::steady_clock::now() >= schluss) {
            ++m_ausgeblieben;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    m_laeuft = false;
}

bool X11Eingabevorrang::nativeEventFilter(const QByteArray& art, void* nachricht, qintptr*)
{
    if (art != "xcb_generic_event_t")
        return false;
    const auto* ereignis = static_cast<const xcb_generic_event_t*>(nachricht);
    if ((ereignis->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* marke = static_cast<const xcb_client_message_event_t*>(nachricht);
    if (marke->window != m_fenster || marke->type != m_atom)
        return false;
    m_gesehen = marke->data.data32[0];
    return true;
}

} // namespace korvelin
