#include "dienste/Systemdienste.h"
#include "dienste/windows/WindowsEingabesperre.h"
#include "platform/Programmende.h"

#include <QCoreApplication>

#include <windows.h>

namespace korvelin {

namespace {

LONG WINAPI absturzFreigeben(EXCEPTION_POINTERS*)
{
    WindowsEingabesperre::alleFreigeben();
    return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI konsoleBeenden(DWORD signal)
{
    // Called on a thread of its own: the GUI thread that holds the lock releases it, saves
    // what is unsaved and ends the program as a signal does on Linux. A closed console, a
    // logoff or a shutdown ends the process once this returns: it waits for the GUI thread.
    const bool endetGleich =
        signal == CTRL_CLOSE_EVENT || signal == CTRL_LOGOFF_EVENT || signal == CTRL_SHUTDOWN_EVENT;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [signal] {
            WindowsEingabesperre::alleFreigeben();
            programmendeAnfordern();
            QCoreApplication::exit(128 + static_cast<int>(signal == CTRL_C_EVENT ? 2 : 15));
        },
        endetGleich ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    return TRUE;
}

} // namespace

std::unique_ptr<Systemsperre> systemsperreErzeugen()
{
    return std::make_unique<WindowsEingabesperre>();
}

bool freigabeBeiProgrammendeEinrichten(QString* fehler)
{
    if (!QCoreApplication::instance()) {
        if (fehler)
            *fehler = QStringLiteral("Die Freigabe der Eingabesperre bei Programmende braucht "
                                     "eine laufende Anwendung.");
        return false;
    }
    // The system releases BlockInput and removes the hooks when the process ends; these also
    // release them before a crash report keeps the process waiting, and on a console's Ctrl+C.
    SetUnhandledExceptionFilter(absturzFreigeben);
    SetConsoleCtrlHandler(konsoleBeenden, TRUE);
    return true;
}

} // namespace korvelin
