#pragma once

#include "ton/SpscRing.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace korvelin {

// One requested tone. Times are nanoseconds on the monotonic clock.
struct TonAuftrag {
    std::uint64_t nummer = 0;
    int frequenzHz = 0;
    std::int64_t proben = 0;
    std::int64_t aufrufNs = 0;
    // When set, the tone's first sample reaches the converter at this time (or as soon after
    // it as the stream allows), instead of the target latency after the request.
    std::int64_t faelligNs = 0;
};

// When a tone's first sample reaches the converter, as the audio side saw it.
struct TonBeginn {
    std::uint64_t nummer = 0;
    std::int64_t aufrufNs = 0;
    std::int64_t dacNs = 0;
    std::int64_t faelligNs = 0; // as requested; 0 for a tone placed after its request
};

// Turns requested tones into samples for an output stream that is always running. A tone is
// placed at the time it asks for, or a fixed latency after its request, so it is heard the
// same time after every call;
// a tone requested while another still plays, or right after it, follows it without a gap;
// a tone is never cut short or overlapped. Its samples are counted exactly, with a short
// raised-cosine ramp at each end against clicks.
//
// einreihen() and beginnAbholen() belong to the requesting thread, fuellen() to the audio
// thread; the two meet only in lock-free queues.
class TonSynthese {
public:
    static constexpr double amplitude = 0.5;

    TonSynthese(double abtastrate, std::int64_t zielLatenzNs, std::int64_t rampeProben,
                std::int64_t anschlussFensterNs);

    double abtastrate() const { return m_rate; }
    // How long after its request a tone reaches the converter. Set by the audio thread once
    // it has seen how the stream behaves; any thread may read it.
    void setzeZielLatenz(std::int64_t ns) { m_zielLatenzNs.store(ns, std::memory_order_relaxed); }
    std::int64_t zielLatenzNs() const { return m_zielLatenzNs.load(std::memory_order_relaxed); }
    // The number of samples of a tone of `dauerMs` milliseconds.
    std::int64_t probenFuer(int dauerMs) const;

    // Requesting thread. False when the queue is full (the tone is then not played).
    bool einreihen(const TonAuftrag& auftrag) { return m_auftraege.hinein(auftrag); }
    std::optional<TonBeginn> beginnAbholen() { return m_beginne.heraus(); }
    // Requesting thread: tones up to this number that have not begun are dropped unheard.
    void verwerfenBis(std::uint64_t nummer)
    {
        m_verworfenBis.store(nummer, std::memory_order_release);
    }
    // True while a tone plays or waits. The queue is read before the flag: the audio thread
    // raises the flag before it takes a tone from the queue, so an empty queue seen here means
    // the flag already tells of that tone.
    bool beschaeftigt() const
    {
        return !m_auftraege.leer() || m_spielt.load(std::memory_order_acquire);
    }

    // When the last sample of the last tone so far reaches the converter (0: none yet).
    std::int64_t letztesEndeNs() const { return m_letztesEnde.load(std::memory_order_acquire); }

    // Audio thread: `frames` frames of `kanaele` interleaved channels; `dacNs` is when the
    // first of them reaches the converter.
    void fuellen(float* aus, int kanaele, unsigned long frames, std::int64_t dacNs);

private:
    struct Laufend {
        TonAuftrag auftrag;
        std::int64_t position = 0;
    };

    float probe(const Laufend& ton) const;
    void beginnen(const TonAuftrag& auftrag, std::int64_t dacNs);

    double m_rate;
    std::atomic<std::int64_t> m_zielLatenzNs;
    std::int64_t m_rampe;
    std::int64_t m_anschlussFensterNs;

    SpscRing<TonAuftrag, 16> m_auftraege;
    SpscRing<TonBeginn, 64> m_beginne;
    std::atomic<bool> m_spielt{false};
    std::atomic<std::uint64_t> m_verworfenBis{0};
    std::atomic<std::int64_t> m_letztesEnde{0};

    // Audio thread only.
    std::optional<Laufend> m_laufend;
    std::optional<TonAuftrag> m_wartend;
    // Set when a tone has just ended and no silence has been written since.
    bool m_direktNachTon = false;
    std::int64_t m_endeDacNs = 0;
};

} // namespace korvelin
