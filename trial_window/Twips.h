#pragma once

#include <cmath>

namespace korvelin {

// Both windows give their positions and sizes in twips, 15 to a device-independent pixel.
inline constexpr float TwipsProPixel = 15.0f;

// To the nearest pixel, halves away from zero: the trial window's layout meets half pixels
// (5587.5 twips).
inline int pixel(float twips)
{
    return static_cast<int>(std::lround(twips / TwipsProPixel));
}

inline float twips(int pixel)
{
    return static_cast<float>(pixel) * TwipsProPixel;
}

} // namespace korvelin
