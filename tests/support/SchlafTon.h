#pragma once

#include "platform/Tongeber.h"
#include "platform/Uhr.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace korvelin {

// A tone in real time, without a sound: it sleeps for its duration, so that input piles up
// behind it as behind a real tone, and tells another thread when it begins.
class SchlafTon final : public Tongeber {
public:
    void beep(int, int dauerMs) override
    {
        const Zeit beginn = m_uhr.jetzt();
        const Zeit ende = beginn + Millisekunden(dauerMs);
        {
            std::lock_guard sperre(m_mutex);
            m_toene.push_back({beginn, ende});
        }
        m_neu.notify_all();
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(ende)));
    }
    bool hoerbar() const override { return true; }
    QString hinweis() const override { return {}; }
    Zeit letztesTonende() const override
    {
        std::lock_guard sperre(m_mutex);
        return m_toene.empty() ? Zeit::min() : m_toene.back().second;
    }
    // Beginning and end of tone `n` (from 0) once it has begun; nothing after `geduld`.
    std::optional<std::pair<Zeit, Zeit>> warteAufTon(std::size_t n, std::chrono::seconds geduld)
    {
        std::unique_lock sperre(m_mutex);
        if (!m_neu.wait_for(sperre, geduld, [&] { return m_toene.size() > n; }))
            return std::nullopt;
        return m_toene[n];
    }

private:
    SystemUhr m_uhr;
    mutable std::mutex m_mutex;
    std::condition_variable m_neu;
    std::vector<std::pair<Zeit, Zeit>> m_toene;
};

} // namespace korvelin
