#pragma once

#include "platform/Sperrzeiten.h"
#include "platform/Uhr.h"

#include <cstdint>
#include <optional>

namespace korvelin {

// The X server stamps input events with CLOCK_MONOTONIC in milliseconds, cut to 32 bits (it
// wraps every 49.7 days). The point on our monotonic clock that such a stamp names, taken as the
// one nearest to `jetzt`; nothing when the stamp is 0 or lies outside [jetzt - 60 s, jetzt + 1 s],
// which means it does not come from this machine's monotonic clock (a remote server, a
// synthesised event).
std::optional<Zeit> xZeitAufMonoton(std::uint64_t xZeitstempel, Zeit jetzt);

} // namespace korvelin
