#include "dienste/Systemzustand.h"

namespace korvelin {

// Windows's desktop compositor is not the laboratory's to reschedule, and its kernel has no
// preemption setting: neither row applies there.
std::optional<std::vector<Systemauskunft::Planung>> anzeigeserverPlanung()
{
    return std::nullopt;
}

std::optional<Systemauskunft::Vorrang> kernelvorrang()
{
    return std::nullopt;
}

} // namespace korvelin
