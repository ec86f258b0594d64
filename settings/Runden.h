#pragma once

#include <cmath>

namespace korvelin {

// Nearest whole number, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever
// rounding mode the floating-point unit happens to be in.
inline double halbZurGeraden(double x)
{
    const double unten = std::floor(x);
    const double rest = x - unten;
    if (rest < 0.5)
        return unten;
    if (rest > 0.5)
        return unten + 1.0;
    return std::fmod(unten, 2.0) == 0.0 ? unten : unten + 1.0;
}

} // namespace korvelin
