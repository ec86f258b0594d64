#pragma once

#include "run/Laufzustand.h"

#include <QString>
#include <cstdint>

namespace korvelin {

// A colour as 0xRRGGBB: the type of QRgb, without a GUI header in the core library.
using Rgb = std::uint32_t;

// What the run logic needs of the trial window: which screen to show. The window lays its
// labels out itself.
class VersuchsAnzeige {
public:
    virtual ~VersuchsAnzeige() = default;
    // The start message alone; the sequence is laid out for the screen, white, with an empty
    // dot row beneath it, both hidden until the run starts.
    virtual void startZeigen(const QString& sequenz) = 0;
    // A test interval: the sequence in white over an empty dot row.
    virtual void testZeigen() = 0;
    // The dot row of the present test interval.
    virtual void punkteZeigen(Punktreihe punkte) = 0;
    // A pause: the sequence in dark grey over the word "Pause".
    virtual void pauseZeigen() = 0;
    // The end message alone, centred.
    virtual void endeZeigen() = 0;
    // Hides the trial window, which ends its modal display.
    virtual void verbergen() = 0;
    // Puts the current state on screen now: the GUI thread is about to be held by a tone.
    virtual void zeichnen() = 0;
};

} // namespace korvelin
