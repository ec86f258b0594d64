#pragma once

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace korvelin::test {

// A busy loop on every core the process may run on (at least two) while it lives, as on a
// loaded laboratory PC. Counted from the affinity mask, so that under `taskset` the load is
// one loop a core, not one for every core of the machine.
class Dauerlast {
public:
    explicit Dauerlast(bool an)
    {
        if (!an)
            return;
        for (int k = 0; k < std::max(2, QThread::idealThreadCount()); ++k)
            m_faeden.emplace_back([this] {
                volatile unsigned long n = 0;
                while (!m_ende.load(std::memory_order_relaxed))
                    n = n + 1;
            });
    }
    ~Dauerlast() { beenden(); }
    Dauerlast(const Dauerlast&) = delete;
    Dauerlast& operator=(const Dauerlast&) = delete;

    void beenden()
    {
        m_ende = true;
        for (auto& t : m_faeden)
            t.join();
        m_faeden.clear();
    }
    std::size_t faeden() const { return m_faeden.size(); }

private:
    std::atomic<bool> m_ende{false};
    std::vector<std::thread> m_faeden;
};

} // namespace korvelin::test
