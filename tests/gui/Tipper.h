#pragma once

#include "platform/Uhr.h"

namespace korvelin::test {

// A key press and release sent from outside the program, with the moments before and after the
// window system had them.
struct Gesendet {
    char zeichen;
    Zeit vor;
    Zeit nach;
};

// Sends keys as a second client of the window system does: XTest on X11, SendInput on Windows.
class Tipper {
public:
    Tipper();
    ~Tipper();
    Tipper(const Tipper&) = delete;
    Tipper& operator=(const Tipper&) = delete;

    bool verbunden() const;
    // A main-row digit, or '\r' for ENTER.
    Gesendet tippen(char zeichen);

private:
    void* m_anzeige = nullptr;
};

} // namespace korvelin::test
