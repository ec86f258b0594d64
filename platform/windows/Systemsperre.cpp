#include "platform/Systemsperre.h"
#include "platform/windows/WindowsEingabesperre.h"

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
    // Called on a thread of its own: the GUI thread that holds the lock releases it and ends the
    // program as a signal does on Linux.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [signal] {
            WindowsEingabesperre::alleFreigeben();
            QCoreApplication::exit(128 + static_cast<int>(signal == CTRL_C_EVENT ? 2 : 15));
        },
        Qt::QueuedConnection);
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
