#pragma once

#include <QString>

#include <cstdint>

namespace korvelin {

// The buffers asked of a stream, in frames. Small buffers: a request waits at most one of them
// for the callback to see it.
inline constexpr unsigned long tonPufferFrames = 64;

// When a buffer's first sample reaches the converter, as its stream tells it: `vorausNs` after
// `jetztNs`, the monotonic time of the callback; `unterlauf`: the stream played silence of its
// own before this buffer (an underflow, or a cycle the server ran without us).
struct Pufferzeit {
    std::int64_t jetztNs = 0;
    std::int64_t vorausNs = 0;
    bool unterlauf = false;
};

// What an output stream's callback fills its buffers from. fuellen() runs on the stream's
// real-time thread: no lock, no allocation, no system call that may block.
class Tonquelle {
public:
    virtual ~Tonquelle() = default;
    // `frames` frames of `kanaele` interleaved float channels to write to `aus`.
    virtual void fuellen(float* aus, int kanaele, unsigned long frames, const Pufferzeit& zeit) = 0;
};

// An open output stream of float samples: PortAudio's (PortAudioStrom.h), the sound server's
// own (Serverstrom.h), or a fake in the tests. starten() starts its callbacks, which run,
// asking for samples, until the stream is destroyed; no callback runs after its destructor.
class Ausgabestrom {
public:
    virtual ~Ausgabestrom() = default;

    // The sample rate the stream runs at.
    virtual double rate() const = 0;
    // The device it plays on, as the audio library or server names it (once started).
    virtual QString geraet() const = 0;
    // The delay from a buffer to the converter that the stream reported, in seconds, and
    // whether it reported one; the sound server's stream tells it once it flows.
    virtual double latenz() const = 0;
    virtual bool latenzGemeldet() const = 0;
    // The least lead ahead of the converter that counts as a flowing stream's.
    virtual std::int64_t kleinsterVorausNs() const = 0;
    // Whether this is the sound server's own stream (its input is then captured the same way).
    virtual bool ueberServer() const = 0;

    // Starts the callbacks, which fill from `quelle`; false when the stream does not start,
    // with why in `hinweis` where the stream can tell. The callback may run before this
    // returns: `quelle` must be ready for it.
    virtual bool starten(Tonquelle& quelle, QString& hinweis) = 0;

    // Any thread: whether the callbacks were told when their buffers reach the converter, and
    // whether those times have settled (on ALSA once they follow the frame count).
    virtual bool wandlerzeitGemeldet() const = 0;
    virtual bool eingeschwungen() const = 0;
};

} // namespace korvelin
