#include "ton/Geraetewahl.h"

namespace korvelin {

// WASAPI's default output: a tone there starts about a millisecond after the call, through the
// older MME and DirectSound interfaces 100 to 200 ms later, so these are never used.
PaDeviceIndex tongeraetWaehlen()
{
    const PaHostApiIndex wasapi = Pa_HostApiTypeIdToHostApiIndex(paWASAPI);
    if (wasapi < 0)
        return paNoDevice;
    const PaHostApiInfo* info = Pa_GetHostApiInfo(wasapi);
    return info ? info->defaultOutputDevice : paNoDevice;
}

} // namespace korvelin
