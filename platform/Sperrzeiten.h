#pragma once

#include "platform/Uhr.h"

#include <QEvent>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin {

// The stretches of time during which input was locked, so that an event read late (the GUI
// thread sat in a tone) is judged by when it happened, not by when it is read: a key pressed before
// the lock is still delivered, one pressed while it held never is.
class Sperrzeiten {
public:
    void gesperrtAb(Zeit zeit);
    void freiAb(Zeit zeit);
    bool gesperrt() const { return m_offenSeitMs.has_value(); }
    // Whether an event that happened at `ereignis` must be dropped. Without a usable time stamp
    // only the present state counts.
    bool verwerfen(std::optional<Zeit> ereignis) const;

private:
    struct Spanne {
        std::int64_t vonMs;
        std::int64_t bisMs; // exclusive
    };
    std::optional<std::int64_t> m_offenSeitMs;
    std::vector<Spanne> m_spannen;
};

// Keyboard, mouse, wheel and tablet events: what a lock of the input holds back.
bool istSperrbareEingabe(QEvent::Type typ);

} // namespace korvelin
