#pragma once

#include "platform/Tastenereignis.h"

#include <cstdint>
#include <vector>

class QKeyEvent;

namespace korvelin {

// Qt's key events as the run logic's, by the rules of the system that made them.
class Tastenuebersetzung {
public:
    virtual ~Tastenuebersetzung() = default;
    // The key-down event for the run logic from Qt's key event: the Windows virtual-key code of
    // the physical key, and the event's own time stamp on the monotonic clock (the present
    // moment where the stamp is missing or unusable).
    virtual Tastenereignis tastenereignisAus(const QKeyEvent& ereignis) const = 0;
    // Every key-down the run logic gets for one key press, as Windows reports them: AltGr comes
    // as a Ctrl key-down followed by an Alt key-down, with the same time and repeat flag; every
    // other key as one.
    virtual std::vector<Tastenereignis> tastenereignisseAus(const QKeyEvent& ereignis) const = 0;
};

// X reports a held key as pairs of a release and a press with one time stamp. Qt decides
// whether a release belongs to such a pair when it reads the release, and misses the pair
// when the press has not reached its queue yet; this decides it when the press is read.
// Windows reports a held key as presses only, so there the rule never applies.
class Tastenwiederholung {
public:
    // A release that Qt took for a real one.
    void losgelassen(std::uint32_t keycode, std::uint64_t zeit);
    // True when this press comes with the time stamp of the release just before it.
    bool istWiederholung(std::uint32_t keycode, std::uint64_t zeit);

private:
    std::uint32_t m_keycode = 0;
    std::uint64_t m_zeit = 0;
};

} // namespace korvelin
