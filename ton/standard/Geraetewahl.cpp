#include "ton/Geraetewahl.h"

namespace korvelin {

// The system's default output, which the user's sound settings choose.
PaDeviceIndex tongeraetWaehlen()
{
    return Pa_GetDefaultOutputDevice();
}

} // namespace korvelin
