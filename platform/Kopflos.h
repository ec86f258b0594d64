#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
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
// its OEM code page, and to act on the escape sequences of a progress line (Windows 10 on).
inline void konsoleAufUtf8()
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
    const HANDLE ausgabe = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD modus = 0;
    if (ausgabe != INVALID_HANDLE_VALUE && GetConsoleMode(ausgabe, &modus))
        SetConsoleMode(ausgabe, modus | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
}

// Whether standard output is a terminal (a console window on Windows) rather than a file or pipe.
inline bool ausgabeIstTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout)) != 0;
#else
    return ::isatty(STDOUT_FILENO) == 1;
#endif
}

} // namespace korvelin
