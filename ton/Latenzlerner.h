#pragma once

#include <cstdint>
#include <optional>

namespace korvelin {

// Learns from an output stream's buffers how long after its request a tone must reach the
// converter so that every tone sounds the same fixed time after its call: a request waits at
// most the longest time to the next callback, which places samples its own lead ahead of the
// converter (the reach); and a tone's last samples must be written a tick's delay after its
// end at the earliest, so that the next tone can join it (the furthest lead plus one buffer
// plus that delay). The latency is fixed once the stream has flowed for a while; should it
// later need more (a server that buffers more once sound plays), it is raised between tones,
// never while one plays or waits.
//
// Pure logic on the times the stream reports, in nanoseconds; the audio thread owns it.
class Latenzlerner {
public:
    // A tone requested right after another (by a tick that the first one held up) comes this
    // much after the first one's end at the latest: the first one's last samples are written no
    // earlier, so the second is queued by then and follows without a gap. The handler's rest
    // and the event loop up to that tick take up to 3 ms on a busy machine, more in a sanitizer
    // build.
    static constexpr std::int64_t anschlussVorlaufNs = 6'000'000;
    // Callbacks closer together than this count as a flowing stream; longer pauses are the
    // sound server holding a new or idle stream, when nothing plays anyway.
    static constexpr std::int64_t fliessendNs = 50'000'000;
    // How long the flowing stream is watched before the tones' latency is fixed.
    static constexpr std::int64_t beobachtungNs = 500'000'000;
    // Allowance for what the watch did not see.
    static constexpr std::int64_t reserveNs = 500'000;

    // `pufferNs`: the length of the buffers asked for; `kleinsterVorausNs`: the least lead that
    // counts as a flowing stream's.
    Latenzlerner(std::int64_t pufferNs, std::int64_t kleinsterVorausNs)
        : m_pufferNs(pufferNs), m_kleinsterVorausNs(kleinsterVorausNs)
    {
    }

    // The latency tones aim at until the callbacks have shown how the stream behaves: the one
    // the stream reports, plus one buffer (a request waits up to one for the callback) plus the
    // delay of a tone that follows.
    std::int64_t anfangsziel(std::int64_t gemeldeteLatenzNs) const
    {
        return gemeldeteLatenzNs + m_pufferNs + anschlussVorlaufNs;
    }

    // One buffer of `dauerNs`, `vorausNs` ahead of the converter at `jetztNs`, `abstandNs` after
    // the previous callback (0 for the first). `zielNs` is the latency tones aim at now, and
    // `beschaeftigt` whether a tone plays or waits. Returns the latency to aim at from now on,
    // when it changes.
    std::optional<std::int64_t> puffer(std::int64_t abstandNs, std::int64_t vorausNs,
                                       std::int64_t jetztNs, std::int64_t dauerNs,
                                       std::int64_t zielNs, bool beschaeftigt);

    // Whether the latency has been fixed from the callbacks.
    bool gelernt() const { return m_gelernt; }

private:
    std::int64_t noetig() const;

    std::int64_t m_pufferNs;
    std::int64_t m_kleinsterVorausNs;
    std::int64_t m_beobachtetSeitNs = 0;
    // The buffers that came in the watch, in time: a buffer of the sound server's stream is
    // as long as its graph's cycle.
    std::int64_t m_beobachtetNs = 0;
    std::int64_t m_reichweiteMaxNs = 0;
    std::int64_t m_vorausFliessendMaxNs = 0;
    bool m_gelernt = false;
};

} // namespace korvelin
