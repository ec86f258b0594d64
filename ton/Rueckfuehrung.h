#pragma once

#include "platform/Systemauskunft.h"
#include "ton/PortAudioTon.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvelin {

// Plays `toene` warning tones as a pause plays them (platform/Tonprotokoll.h), the first
// placed as a run's start tone (at the earliest moment the stream allows after an ENTER of now,
// the grid counting from its onset), each later one planned at the tick before its own, and
// measures each one's onset against its due time in ms: at the default input, where the output
// comes back (the onset taken where the captured tone first reaches a tenth of its own peak, less
// the time the tone's ramp takes to get there), and as the output stream reported its first sample.
// Without an input, or where nothing came back, only the stream's report, and why in `hinweis`.
struct Einsatzmessung {
    std::optional<std::vector<double>> amEingangMs; // the tones heard at the input
    std::vector<double> amWandlerMs;                // the tones the stream reported
    int gespielt = 0;
};
Einsatzmessung einsaetzeUeberRueckfuehrung(PortAudioTon& ton, QString* hinweis, int toene);

// The system check's audio section: the device, its latencies and ten warning tones' onsets.
Systemauskunft::Audio tonAuskunft(PortAudioTon& ton);

} // namespace korvelin
