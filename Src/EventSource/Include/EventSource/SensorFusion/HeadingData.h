#pragma once
// The compass sample as the fusion engine takes it. This is the seam of the fusion interface's
// record types: the interface fills it from a Compass record.
#include <cmath>

namespace esm {
namespace sf {

struct THeadingData {
    bool valid = false;
    double time = -0.5;
    double heading = 0.0;         // radians
    double accuracy = 2.0 * M_PI; // radians
};

} // namespace sf
} // namespace esm
