#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace korvelin {

// What an output stream's callbacks have seen, for the benchmarks, the tests and the system
// check: how far ahead of the converter each buffer was, the longest time between two
// callbacks, the underflows, and how far a buffer's converter time lay at most from where the
// previous buffer's samples end by their count (underflows aside), which is how far the
// reports move a placed tone. The tone records into it through a pointer when given one.
//
// puffer() belongs to the audio thread and takes no lock; werte() may be read from any thread.
class Strommessung {
public:
    struct Werte {
        std::int64_t rueckrufe = 0;
        std::int64_t unterlaeufe = 0;
        // In seconds.
        double vorausMin = 0, vorausMax = 0, abstandMax = 0, abweichungMax = 0;
    };

    // Audio thread, every buffer: `abstandNs` after the previous callback (0 for the first),
    // `dacNs` its converter time, `dauerNs` its length; `fliessend` whether the previous buffer
    // came close enough before for the two to follow each other at the converter.
    void puffer(std::int64_t vorausNs, std::int64_t abstandNs, std::int64_t dacNs,
                std::int64_t dauerNs, bool unterlauf, bool fliessend)
    {
        // Only this thread writes them: plain loads and stores suffice.
        if (vorausNs < m_vorausMinNs.load(std::memory_order_relaxed))
            m_vorausMinNs.store(vorausNs, std::memory_order_relaxed);
        if (vorausNs > m_vorausMaxNs.load(std::memory_order_relaxed))
            m_vorausMaxNs.store(vorausNs, std::memory_order_relaxed);
        if (abstandNs > m_abstandMaxNs.load(std::memory_order_relaxed))
            m_abstandMaxNs.store(abstandNs, std::memory_order_relaxed);
        if (unterlauf)
            m_unterlaeufe.fetch_add(1, std::memory_order_relaxed);
        // A flowing stream's buffers follow each other at the converter as their samples do;
        // what a report moves a buffer from there is what a tone placed by it moves.
        if (!unterlauf && m_folgeDacNs != 0 && fliessend) {
            const std::int64_t abweichung = std::abs(dacNs - m_folgeDacNs);
            if (abweichung > m_abweichungMaxNs.load(std::memory_order_relaxed))
                m_abweichungMaxNs.store(abweichung, std::memory_order_relaxed);
        }
        m_folgeDacNs = dacNs + dauerNs;
        m_rueckrufe.fetch_add(1, std::memory_order_relaxed);
    }

    Werte werte() const
    {
        Werte w;
        w.rueckrufe = m_rueckrufe.load(std::memory_order_relaxed);
        w.unterlaeufe = m_unterlaeufe.load(std::memory_order_relaxed);
        if (w.rueckrufe > 0) {
            w.vorausMin = sekunden(m_vorausMinNs);
            w.vorausMax = sekunden(m_vorausMaxNs);
            w.abstandMax = sekunden(m_abstandMaxNs);
            w.abweichungMax = sekunden(m_abweichungMaxNs);
        }
        return w;
    }

private:
    static double sekunden(const std::atomic<std::int64_t>& ns)
    {
        return static_cast<double>(ns.load(std::memory_order_relaxed)) / 1e9;
    }

    std::atomic<std::int64_t> m_rueckrufe{0};
    std::atomic<std::int64_t> m_unterlaeufe{0};
    std::atomic<std::int64_t> m_vorausMinNs{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> m_vorausMaxNs{std::numeric_limits<std::int64_t>::min()};
    std::atomic<std::int64_t> m_abstandMaxNs{0};
    std::atomic<std::int64_t> m_abweichungMaxNs{0};
    // Audio thread only: where the previous buffer's samples end at the converter.
    std::int64_t m_folgeDacNs = 0;
};

} // namespace korvelin
