#pragma once

#include "platform/Uhr.h"

#include <optional>

namespace korvelin {

// The semantics of the repeating timer, kept apart from any event loop so that the real
// timer and the virtual-time timer share one implementation.
class TimerLogik {
public:
    explicit TimerLogik(int periodeMs = 1000) : m_periode(periodeMs) {}

    // Enabling a disabled timer starts a new period at `jetzt`; enabling an enabled one
    // changes nothing.
    void setzeAktiv(bool aktiv, Zeit jetzt);
    bool aktiv() const { return m_aktiv; }
    // While enabled, a new period starts at `jetzt`. A disabled timer only keeps the value.
    void setzePeriode(int millisekunden, Zeit jetzt);
    int periode() const { return m_periode; }

    // The next due time, or nothing while disabled (or with a period of 0 or less).
    std::optional<Zeit> faellig() const;
    // True when a tick is due at `jetzt`; the tick is then taken: however many periods have
    // passed, one tick results, and the next one is due at the first period boundary after
    // `jetzt`.
    bool taktNehmen(Zeit jetzt);

private:
    bool m_aktiv = false;
    int m_periode;
    Zeit m_faellig{};
};

} // namespace korvelin
