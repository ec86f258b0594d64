#pragma once

#include <QString>
#include <cstdint>

namespace korvelin {

enum class Beschriftung { Sequenz, Punkte, Start, Ende };

// A colour as 0xRRGGBB: the type of QRgb, without a GUI header in the core library.
using Rgb = std::uint32_t;

// What the run logic needs of the trial window. Positions and sizes are in twips
// (15 twips per device-independent pixel); labels size themselves to their caption.
class VersuchsAnzeige {
public:
    virtual ~VersuchsAnzeige() = default;
    virtual void setzeText(Beschriftung, const QString& text) = 0;
    virtual QString text(Beschriftung) const = 0;
    virtual void setzeFarbe(Beschriftung, Rgb farbe) = 0;
    virtual void setzeSichtbar(Beschriftung, bool sichtbar) = 0;
    virtual void setzeLinks(Beschriftung, float twips) = 0;
    virtual float links(Beschriftung) const = 0;
    virtual void setzeOben(Beschriftung, float twips) = 0;
    virtual float breite(Beschriftung) const = 0;
    virtual float hoehe(Beschriftung) const = 0;
    virtual float fensterBreite() const = 0;
    virtual float fensterHoehe() const = 0;
    // Hides the trial window, which ends its modal display.
    virtual void verbergen() = 0;
    // Puts the current state on screen now: the GUI thread is about to be held by a tone.
    virtual void zeichnen() = 0;
};

} // namespace korvelin
