#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin {

// An output stream straight to the desktop's sound server, where the system has one that
// the audio library reaches only through a bridge whose timing reports wander (PipeWire on
// Linux, reached by PortAudio through ALSA and its PulseAudio emulation). It runs from when
// it is opened until it is destroyed, mono float samples at the rate asked for.
class Serverstrom {
public:
    // Called on the server's real-time thread for every buffer: `frames` samples to write to
    // `aus`; `dacNs`, when the server told it, is when the first of them reaches the converter
    // on the monotonic clock, `jetztNs` the monotonic time of the call; `luecke` says that the
    // server's clock moved on by more than the previous buffer, so it played without us.
    using Rueckruf = void (*)(void* daten, float* aus, unsigned long frames,
                              std::optional<std::int64_t> dacNs, std::int64_t jetztNs, bool luecke);

    virtual ~Serverstrom() = default;
    // The server's own sample rate, at which the stream is opened so that nothing resamples it.
    virtual double rate() const = 0;
    // Opens the stream and waits until it flows; false when it does not (no output device
    // the server would play it on). The callback may run before this returns: `daten` must be
    // ready for it.
    virtual bool starten(Rueckruf rueckruf, void* daten) = 0;
    // The device the server plays the stream on, as the server names it, and the server.
    virtual QString geraet() const = 0;
    // The delay from a buffer to the converter the server reported when the stream began to
    // flow, in seconds.
    virtual double latenz() const = 0;
};

// The connection to the sound server; null where the system has no such server running, or
// it has no output device: the caller then takes the audio library.
std::unique_ptr<Serverstrom> serverstromOeffnen();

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
