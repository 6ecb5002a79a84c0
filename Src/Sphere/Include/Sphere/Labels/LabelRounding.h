#pragma once
// Rounding of label and mask coordinates, shared by the label items and the occupancy mask.
#include <cmath>

namespace labelmath {

// Halves away from zero, as llround does.
inline long long RoundHalfAway(double v) { return std::llround(v); }

} // namespace labelmath
