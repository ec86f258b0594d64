#include "dienste/windows/WindowsEingabevorrang.h"

#include "dienste/Systemdienste.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <windows.h>

#include <chrono>

namespace korvelin {

namespace {

// Input and repaints, but no timer (the tick itself waits) and no socket notifier.
constexpr QEventLoop::ProcessEventsFlags nurEingabe =
    QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers;
// A handler that keeps posting input (a flood of keys) holds up no tick longer than this.
constexpr auto hoechstensWarten = std::chrono::milliseconds(50);

bool eingabeWartet()
{
    // The high word: the kinds of messages now in the queue, read or not.
    return HIWORD(GetQueueStatus(QS_INPUT)) != 0;
}

} // namespace

std::unique_ptr<Systemvorrang> systemvorrangErzeugen()
{
    return std::make_unique<WindowsEingabevorrang>();
}

void WindowsEingabevorrang::wartendeEingabeAusliefern(Zeit, Zeit)
{
    // A key handler that turns the event loop (a dialog) must not start a second round.
    if (m_laeuft || !QCoreApplication::instance())
        return;
    m_laeuft = true;
    const auto schluss = std::chrono::steady_clock::now() + hoechstensWarten;
    // Once more after the queue is empty: Qt hands the events it made of the messages to the
    // window in the same turn.
    bool leer = false;
    for (;;) {
        leer = !eingabeWartet();
        QCoreApplication::processEvents(nurEingabe);
        if (leer)
            break;
        if (std::chrono::steady_clock::now() >= schluss)
            break;
    }
    ++(leer ? m_zurueck : m_ausgeblieben);
    m_laeuft = false;
}

} // namespace korvelin
