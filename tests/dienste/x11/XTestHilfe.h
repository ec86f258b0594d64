#pragma once

// Drives the test's X server as a second client would: raw key presses through XTest, the
// keyboard layout, NumLock, and the grab check of xgriff.

#include <QString>
#include <QStringList>

#include <cstdint>

struct _XDisplay;

class XTestHilfe {
public:
    XTestHilfe();
    ~XTestHilfe();
    XTestHilfe(const XTestHilfe&) = delete;
    XTestHilfe& operator=(const XTestHilfe&) = delete;

    bool verbunden() const { return m_anzeige != nullptr; }
    void druecken(unsigned keycode);
    void loslassen(unsigned keycode);
    void tippen(unsigned keycode) { druecken(keycode), loslassen(keycode); }
    void mausNach(int x, int y);
    void klicken();
    void numLock(bool an);
    bool numLockAn();
    // Waits until the server has handled everything sent so far.
    void abgleichen();
    // An active grab of the keyboard by this client, as another program would hold one.
    bool tastaturGreifen();
    void tastaturLoslassen();

    static bool layout(const QString& name);
    // The exit code of xgriff (0 free, 1 grabbed by someone else, 2 error).
    static int xgriff(int warteMs = 500);
    static int xdotool(const QStringList& argumente);

private:
    _XDisplay* m_anzeige = nullptr;
};
