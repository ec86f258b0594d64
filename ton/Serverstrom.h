#pragma once

#include "ton/Ausgabestrom.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin {

// An output stream straight to the desktop's sound server, where the system has one that
// the audio library reaches only through a bridge whose timing reports wander (PipeWire on
// Linux, reached by PortAudio through ALSA and its PulseAudio emulation): mono float samples
// at the server's own rate, so that nothing resamples them. Its callbacks are told their
// converter times on the monotonic clock; its latency and device are known once it flows.
// Null where the system has no such server running, or it has no output device: the caller
// then takes the audio library.
std::unique_ptr<Ausgabestrom> serverstromOeffnen();

// A capture stream from the same server's default input, for the same reason: the bridge's
// capture times are off by an amount that depends on how it was opened. It runs from when it
// is started until it is destroyed, mono float samples at the server's own rate.
class Servereingang {
public:
    // Called on the server's real-time thread for every buffer: `frames` samples in `ein`;
    // `adcNs`, when the server told it, is when the first of them was captured on the
    // monotonic clock.
    using Rueckruf = void (*)(void* daten, const float* ein, unsigned long frames,
                              std::optional<std::int64_t> adcNs);

    virtual ~Servereingang() = default;
    virtual double rate() const = 0;
    // Opens the stream and waits until it flows; false when it does not (no input the server
    // would capture from). The callback may run before this returns.
    virtual bool starten(Rueckruf rueckruf, void* daten) = 0;
};

// Null where the system has no such server running, or it has no input: the caller then takes
// the audio library.
std::unique_ptr<Servereingang> servereingangOeffnen();

} // namespace korvelin
