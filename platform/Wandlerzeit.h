#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace korvelin {

// When a buffer's first frame reaches the converter, on the monotonic clock, from what the
// stream reports on its own clock: `aktuell`, the moment it took its snapshot, and `wandler`,
// that frame's converter time (both in seconds). `monotonNs` and `wandNs` are the monotonic and
// the wall clock read together in the callback.
//
// Where the stream's clock is recognisably the monotonic or the wall clock, the converter time
// is taken as reported: a callback held up between the stream's snapshot and its own clock read
// (a stall on a busy machine) then does not move the buffer by that stall. Otherwise the
// reported lead counts from the callback's own time. Empty when the report is unusable.
inline std::optional<std::int64_t> wandlerzeitNs(double aktuell, double wandler,
                                                 std::int64_t monotonNs, std::int64_t wandNs)
{
    if (!(aktuell > 0.0) || !(wandler >= aktuell) || wandler - aktuell >= 1.0)
        return std::nullopt;
    // A snapshot taken up to this long before the callback read its clocks, or a hair after
    // it (two clocks read one after the other), is one of this callback's.
    constexpr double frueher = 0.050;
    constexpr double spaeter = 0.001;
    auto alter = [&](std::int64_t uhrNs) { return static_cast<double>(uhrNs) * 1e-9 - aktuell; };
    auto nah = [&](double a) { return a >= -spaeter && a <= frueher; };
    if (nah(alter(monotonNs)))
        return std::llround(wandler * 1e9);
    if (nah(alter(wandNs)))
        return monotonNs + std::llround((wandler - static_cast<double>(wandNs) * 1e-9) * 1e9);
    return monotonNs + std::llround((wandler - aktuell) * 1e9);
}

} // namespace korvelin
