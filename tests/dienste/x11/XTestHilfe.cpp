/*
 * Acts on the X server over a connection of its own: it fakes keys and mouse through XTest,
 * switches NumLock and grabs the keyboard, while outside programs set the layout and check for
 * grabs. Each method that changes something on that connection ends in `abgleichen`, so the server
 * has processed the request when the method returns. That does not mean that the program under
 * test has read its events yet. Apart from the destructor, the methods using the connection need
 * it to be open.
 */
#include "XTestHilfe.h"

#include <QProcess>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

XTestHilfe::XTestHilfe() : m_anzeige(XOpenDisplay(nullptr)) {}

XTestHilfe::~XTestHilfe()
{
    if (m_anzeige)
        XCloseDisplay(m_anzeige);
}

void XTestHilfe::druecken(unsigned keycode)
{
    XTestFakeKeyEvent(m_anzeige, keycode, True, CurrentTime);
    abgleichen();
}

void XTestHilfe::loslassen(unsigned keycode)
{
    XTestFakeKeyEvent(m_anzeige, keycode, False, CurrentTime);
    abgleichen();
}

void XTestHilfe::mausNach(int x, int y)
{
    XTestFakeMotionEvent(m_anzeige, -1, x, y, CurrentTime);
    abgleichen();
}

void XTestHilfe::klicken()
{
    XTestFakeButtonEvent(m_anzeige, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_anzeige, 1, False, CurrentTime);
    abgleichen();
}

void XTestHilfe::numLock(bool an)
{
    // The modifier bit of NumLock depends on the keymap, so it is looked up. Passing it as the
    // affected mask leaves other locks such as CapsLock alone.
    const unsigned maske = XkbKeysymToModifiers(m_anzeige, XK_Num_Lock);
    XkbLockModifiers(m_anzeige, XkbUseCoreKbd, maske, an ? maske : 0);
    abgleichen();
}

bool XTestHilfe::numLockAn()
{
    XkbStateRec zustand{};
    XkbGetState(m_anzeige, XkbUseCoreKbd, &zustand);
    return (zustand.locked_mods & XkbKeysymToModifiers(m_anzeige, XK_Num_Lock)) != 0;
}

void XTestHilfe::abgleichen()
{
    XSync(m_anzeige, False);
}

bool XTestHilfe::tastaturGreifen()
{
    const int r = XGrabKeyboard(m_anzeige, DefaultRootWindow(m_anzeige), False, GrabModeAsync,
                                GrabModeAsync, CurrentTime);
    abgleichen();
    return r == GrabSuccess;
}

void XTestHilfe::tastaturLoslassen()
{
    XUngrabKeyboard(m_anzeige, CurrentTime);
    abgleichen();
}

bool XTestHilfe::layout(const QString& name)
{
    return QProcess::execute(QStringLiteral("setxkbmap"), {name}) == 0;
}

int XTestHilfe::xgriff(int warteMs)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral(XGRIFF_PFAD), {QStringLiteral("--warte"), QString::number(warteMs)});
    // A start that fails, a crash or ten seconds without an end give -1, which is none of xgriff's
    // own exit codes.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

int XTestHilfe::xdotool(const QStringList& argumente)
{
    return QProcess::execute(QStringLiteral("xdotool"), argumente);
}
