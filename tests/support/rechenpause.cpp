// Takes the CPUs it may run on away from everything else, one at a time, for a few milliseconds
// at a time, as a busy or virtual machine does to the threads that carry a sound: at a
// real-time priority above every audio thread (PulseAudio's and ours) it spins for MS
// milliseconds, every PERIODE milliseconds, on each CPU of its affinity in turn, for SEKUNDEN
// seconds or until killed.
// Usage: rechenpause MS PERIODE SEKUNDEN   (exits 2 when real time cannot be had)
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "Aufruf: rechenpause MS PERIODE SEKUNDEN\n");
        return 2;
    }
    using Uhr = std::chrono::steady_clock;
    const auto dauer = std::chrono::microseconds(std::llround(std::atof(argv[1]) * 1000.0));
    const auto periode = std::chrono::milliseconds(std::atol(argv[2]));
    const auto schluss = Uhr::now() + std::chrono::seconds(std::atol(argv[3]));

    cpu_set_t erlaubt;
    CPU_ZERO(&erlaubt);
    if (sched_getaffinity(0, sizeof erlaubt, &erlaubt) != 0)
        return 2;
    std::vector<int> kerne;
    for (int k = 0; k < CPU_SETSIZE; ++k)
        if (CPU_ISSET(k, &erlaubt))
            kerne.push_back(k);
    const sched_param hoch{50};
    if (kerne.empty() || sched_setscheduler(0, SCHED_FIFO, &hoch) != 0) {
        std::fprintf(stderr, "rechenpause: keine Echtzeit-Priorität\n");
        return 2;
    }
    for (std::size_t i = 0; Uhr::now() < schluss; ++i) {
        cpu_set_t einer;
        CPU_ZERO(&einer);
        CPU_SET(kerne[i % kerne.size()], &einer);
        sched_setaffinity(0, sizeof einer, &einer);
        const auto ende = Uhr::now() + dauer;
        while (Uhr::now() < ende) {
        }
        std::this_thread::sleep_for(periode);
    }
    return 0;
}
