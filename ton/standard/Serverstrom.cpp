#include "ton/Serverstrom.h"

namespace korvelin {

// No sound server of its own: the audio library's device is used.
std::unique_ptr<Ausgabestrom> serverstromOeffnen()
{
    return nullptr;
}

std::unique_ptr<Servereingang> servereingangOeffnen()
{
    return nullptr;
}

} // namespace korvelin
