#pragma once

#include <QtGlobal>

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

} // namespace korvelin
