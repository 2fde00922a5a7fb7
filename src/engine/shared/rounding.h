#pragma once

#include <cmath>

// The three rounding rules used for screen and page positions.
namespace rounding {

// To the nearest integer, exact halves to the even neighbour.
inline int nearest(double x)
{
    return static_cast<int>(std::nearbyint(x)); // default FP mode rounds halves to even
}

// Truncated toward zero, unless the fraction is more than one half.
// 2.5 gives 2, 2.51 gives 3; negative values are simply truncated.
inline int halfDown(double x)
{
    const double t = std::trunc(x);
    if (x - t > 0.5)
        return nearest(x);
    return static_cast<int>(t);
}

inline int truncate(double x)
{
    return static_cast<int>(std::trunc(x));
}

} // namespace rounding
