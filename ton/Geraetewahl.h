#pragma once

#include <portaudio.h>

namespace korvelin {

// The output device for the tones, chosen from an initialised PortAudio; paNoDevice when there
// is none.
PaDeviceIndex tongeraetWaehlen();

} // namespace korvelin
