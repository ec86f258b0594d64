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

// Who serves a display: the file name of the program that listens on its socket and its
// process id; empty and 0 where no one answers or the system does not tell.
struct Serverprozess {
    QString programm;
    qint64 pid = 0;
};

// The servers of WAYLAND_DISPLAY's and DISPLAY's sockets, asked of the sockets themselves
// (dienste/<system>/Anzeigeserver.cpp); nothing on a system without them.
struct Anzeigeserver {
    Serverprozess wayland;
    Serverprozess x;
};
Anzeigeserver
anzeigeserver(const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment());

// The kinds of session, by how far the input lock reaches in them.
enum class Sitzungsart {
    // An X11 desktop (or Windows): the grab holds the whole input.
    Desktop,
    // The Korvelin session: cage shows nothing but Korvelin, and its XWayland is where the
    // grab holds; so it holds the whole input.
    Korvelin,
    // A Wayland desktop: the compositor's shortcuts and its own clients stay out of the grab's
    // reach; only Korvelin's own windows drop input.
    WaylandDesktop,
};

// The Korvelin session is the one its launcher marks (KORVELIN_SITZUNG=kiosk) and whose
// Wayland display and X display are both served by one cage process; a mark without them, on
// a desktop, counts as that desktop.
Sitzungsart sitzungsart(const QProcessEnvironment& umgebung, const Anzeigeserver& server);
Sitzungsart dieseSitzungsart();

// What the experimenter is told once before the first run, in German: which lock this session
// gives, and on a Wayland desktop the way to the Korvelin session. Empty on an X11 desktop.
QString sperrHinweis(Sitzungsart art);
// The same in a few words, for the system check's table; empty on an X11 desktop.
QString sperrUmfang(Sitzungsart art);

// Needs the QGuiApplication: the desktop session ending (on Windows WM_QUERYENDSESSION, then
// WM_ENDSESSION's quit) counts as a request to end the program (platform/Programmende.h), so
// that unsaved results are saved before the session takes the program down.
void sitzungsendeAlsProgrammende();

} // namespace korvelin
