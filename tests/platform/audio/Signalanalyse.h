#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace korvelin::test {

struct Aufnahme {
    double abtastrate = 0;
    std::vector<double> proben; // first channel, full scale = 1
};

// Reads a PCM WAV file (16-bit integer or 32-bit float). A data chunk whose size was never
// written (the recorder was stopped) is read to the end of the file.
std::optional<Aufnahme> wavLesen(const QString& pfad);

// A stretch of sound: [beginn, ende) in samples.
struct Abschnitt {
    std::size_t beginn = 0;
    std::size_t ende = 0;
    std::size_t laenge() const { return ende - beginn; }
};

// Stretches where the signal exceeds `schwelle` (absolute), split wherever it stays below for
// at least `stilleProben` samples (longer than a sine's zero crossing).
std::vector<Abschnitt> abschnitte(const std::vector<double>& x, double schwelle,
                                  std::size_t stilleProben);

// Stretches of at least `stilleProben` samples inside [beginn, ende) where the signal stays
// at or below `schwelle`: dropouts, where a tone's sine never rests that long.
std::vector<Abschnitt> luecken(const std::vector<double>& x, std::size_t beginn, std::size_t ende,
                               double schwelle, std::size_t stilleProben);

// Frequency from the linearly interpolated rising zero crossings in [beginn, ende).
double frequenz(const std::vector<double>& x, std::size_t beginn, std::size_t ende, double rate);

} // namespace korvelin::test
