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
// ALSA stamps its snapshot with the wall clock: where the report is recognisably on it, the
// converter time is taken as reported, so a callback held up between the snapshot and its own
// clock read (a stall on a busy machine) does not move the buffer by that stall. Other back
// ends stamp it with a clock of their own or with the time of their last look at the device
// (WASAPI under wine placed tones up to 2.7 ms off when taken as reported): there the reported
// lead counts from the callback's own time. Empty when the report is unusable.
inline std::optional<std::int64_t> wandlerzeitNs(double aktuell, double wandler,
                                                 std::int64_t monotonNs, std::int64_t wandNs)
{
    if (!(aktuell > 0.0) || !(wandler >= aktuell) || wandler - aktuell >= 1.0)
        return std::nullopt;
    // A snapshot taken up to this long before the callback read its clocks, or a hair after
    // it (two clocks read one after the other), is one of this callback's.
    constexpr double frueher = 0.050;
    constexpr double spaeter = 0.001;
    const double alter = static_cast<double>(wandNs) * 1e-9 - aktuell;
    if (alter >= -spaeter && alter <= frueher)
        return monotonNs + std::llround((wandler - static_cast<double>(wandNs) * 1e-9) * 1e9);
    return monotonNs + std::llround((wandler - aktuell) * 1e9);
}

} // namespace korvelin
