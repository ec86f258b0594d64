#pragma once

#include "platform/PortAudioTon.h"

#include <QString>

#include <optional>

namespace korvelin {

// Measures how long after its call a tone arrives at the default input: a monitor of the
// output, a loopback cable or a microphone before the speaker. Plays one tone of `dauerMs`
// and returns the time from the call to the first captured sample above a tenth of the tone's
// amplitude, in ms; nothing (and why in `hinweis`) when there is no input or nothing arrived.
std::optional<double> latenzUeberRueckfuehrung(PortAudioTon& ton, QString* hinweis,
                                               int dauerMs = 300);

} // namespace korvelin
