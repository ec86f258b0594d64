#pragma once

#include "platform/Uhr.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin {

// The X server stamps input events with CLOCK_MONOTONIC in milliseconds, cut to 32 bits (it
// wraps every 49.7 days). The point on our monotonic clock that such a stamp names, taken as the
// one nearest to `jetzt`; nothing when the stamp is 0 or lies outside [jetzt - 60 s, jetzt + 1 s],
// which means it does not come from this machine's monotonic clock (a remote server, a
// synthesised event).
std::optional<Zeit> xZeitAufMonoton(std::uint64_t xZeitstempel, Zeit jetzt);

// The stretches of time during which input was locked, so that an event read late (the GUI
// thread sat in a tone) is judged by when it happened, not by when it is read: as on Windows, a
// key pressed before the lock is still delivered, one pressed while it held never is.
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

} // namespace korvelin
