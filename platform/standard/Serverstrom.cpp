#include "platform/Serverstrom.h"

namespace korvelin {

// No sound server of its own: the audio library's device is used.
std::unique_ptr<Serverstrom> serverstromOeffnen()
{
    return nullptr;
}

} // namespace korvelin
