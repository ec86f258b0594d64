// Lists the tones of a WAV recording, one line each: onset and duration in milliseconds from
// the recording's start, and the frequency in hertz, for the shell tests of a whole run.
// Usage: tonspur AUFNAHME.wav
#include "tests/platform/audio/Signalanalyse.h"
#include "ton/TonSynthese.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    using namespace korvelin;
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tonspur AUFNAHME.wav\n");
        return 2;
    }
    const auto aufnahme = test::wavLesen(QString::fromLocal8Bit(argv[1]));
    if (!aufnahme || aufnahme->abtastrate <= 0) {
        std::fprintf(stderr, "tonspur: no readable recording in %s\n", argv[1]);
        return 1;
    }
    const double rate = aufnahme->abtastrate;
    // A tenth of the tone's amplitude; the ramps between two tones that follow without a gap
    // stay below it for 0.8 ms, a sine's zero crossing for far less than 0.5 ms.
    const auto toene = test::abschnitte(aufnahme->proben, 0.1 * TonSynthese::amplitude,
                                        static_cast<std::size_t>(rate / 2000));
    const auto rand = static_cast<std::size_t>(0.01 * rate);
    for (const auto& t : toene) {
        if (t.laenge() < 4 * rand)
            continue;
        std::printf("%.1f %.1f %.1f\n", static_cast<double>(t.beginn) * 1000.0 / rate,
                    static_cast<double>(t.laenge()) * 1000.0 / rate,
                    test::frequenz(aufnahme->proben, t.beginn + rand, t.ende - rand, rate));
    }
    return 0;
}
