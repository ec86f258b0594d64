#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace korvelin {

// True in a Wayland session: WAYLAND_DISPLAY is set, or the login manager says
// XDG_SESSION_TYPE=wayland. Also true when the program itself talks to XWayland, whose grabs
// reach only the other X programs, never the compositor's own windows.
bool istWaylandSitzung(
    const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment());

// Before the QApplication is made: in a Wayland session that offers XWayland (DISPLAY is
// set), Qt is told to use it, because the input lock and the keys' own time stamps need X11.
// A QT_QPA_PLATFORM chosen by the user is kept.
void x11UnterWaylandVorziehen();

// What the experimenter is told once in a Wayland session, in German.
QString waylandHinweis();

// Needs the QGuiApplication: the desktop session ending (on Windows WM_QUERYENDSESSION, then
// WM_ENDSESSION's quit) counts as a request to end the program (platform/Programmende.h), so
// that unsaved results are saved before the session takes the program down.
void sitzungsendeAlsProgrammende();

} // namespace korvelin
