#include "dienste/Feinwarten.h"

#include <thread>

namespace korvelin {

void feinWartenBis(Zeit ziel)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(ziel)));
}

// The kernel's timers are fine-grained already.
void Zeitaufloesung::anfordern(bool fein)
{
    m_fein = fein;
}

} // namespace korvelin
