#pragma once

#include "ton/Ausgabestrom.h"

#include <QString>

#include <memory>

namespace korvelin {

// PortAudio's output stream on the device Geraetewahl.h chooses, asked for small buffers and
// a latency that outlasts the machine's stalls; through ALSA its converter times are smoothed
// (Wandleruhr.h). Null when there is no device or it does not open, and why in `hinweis`.
std::unique_ptr<Ausgabestrom> portaudioStromOeffnen(QString& hinweis);

} // namespace korvelin
