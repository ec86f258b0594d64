#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace korvelin {

// A bounded queue for exactly one producer thread and one consumer thread, without locks or
// allocation, so the audio callback can use it. Each index is written by one side only.
template <typename T, std::size_t N> class SpscRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side; false when full.
    bool hinein(const T& wert)
    {
        const std::size_t schreib = m_schreib.load(std::memory_order_relaxed);
        if (schreib - m_lese.load(std::memory_order_acquire) == N)
            return false;
        m_plaetze[schreib & (N - 1)] = wert;
        m_schreib.store(schreib + 1, std::memory_order_release);
        return true;
    }

    // Consumer side.
    std::optional<T> heraus()
    {
        const std::size_t lese = m_lese.load(std::memory_order_relaxed);
        if (lese == m_schreib.load(std::memory_order_acquire))
            return std::nullopt;
        T wert = m_plaetze[lese & (N - 1)];
        m_lese.store(lese + 1, std::memory_order_release);
        return wert;
    }

    bool leer() const
    {
        return m_lese.load(std::memory_order_acquire) == m_schreib.load(std::memory_order_acquire);
    }

private:
    std::array<T, N> m_plaetze{};
    alignas(64) std::atomic<std::size_t> m_schreib{0};
    alignas(64) std::atomic<std::size_t> m_lese{0};
};

} // namespace korvelin
