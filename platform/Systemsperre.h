#pragma once

#include "platform/Eingabesperre.h"

#include <QString>
#include <memory>

class QWindow;

namespace korvelin {

// The input lock of the whole system on this platform, as the program uses it.
class Systemsperre : public Eingabesperre {
public:
    // The trial window (a widget's windowHandle() once it exists), or null.
    virtual void setzeFenster(QWindow* fenster) = 0;
    // Whether the lock holds for the whole system right now, not only in our own windows.
    virtual bool systemweitGesperrt() const = 0;
};

} // namespace korvelin
