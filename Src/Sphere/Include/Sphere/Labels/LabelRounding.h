#pragma once
// Rounding of label and mask coordinates, shared by the label items and the occupancy mask.
#include <cmath>

namespace labelmath {

// Halves away from zero, as llround does.
inline long long RoundHalfAway(double v) { return std::llround(v); }

// 1 mm in pixels plus 2, in single precision: the room kept around bubbles and symbol groups.
inline int MillimetreMargin(float dpi) { return (int)(dpi / 25.4f + 0.5f) + 2; }

} // namespace labelmath
