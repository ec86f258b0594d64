#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvelin {

// A command-line program that draws images needs fonts but no screen: where the windowing
// system might be missing (a server, an SSH session), Qt's offscreen platform is taken unless
// the caller chose one. Windows' own platform works without a display.
inline void kopflosZeichnen()
{
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

// Messages go out as UTF-8; the Windows console is told so, as it would otherwise read them in
// its OEM code page.
inline void konsoleAufUtf8()
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#endif
}

} // namespace korvelin
