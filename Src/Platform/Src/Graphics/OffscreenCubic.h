#pragma once
// The uniform cubic B-spline taps along one axis, shared by the point samplers and the stretches.
#include <Platform/Types.h>

namespace pz {
namespace offscreen_cubic_detail {

// The 4 x 4 taps of the uniform cubic B-spline along one axis, indexes clamped into the image.
struct CubicAxis {
    float w[4];
    int32 at[4];
};

inline CubicAxis CubicTaps(float v, int32 size)
{
    CubicAxis a;
    const int32 i0 = int32(v);
    const float t = v - float(i0), t2 = t * t, t3 = t2 * t;
    const float sixth = 0.16666667f, twoThirds = 0.6666667f, half = 0.5f;
    a.w[0] = -t3 * sixth + t2 * half - t * half + sixth;
    a.w[1] = t3 * half - t2 + twoThirds;
    a.w[2] = -t3 * half + t2 * half + t * half + sixth;
    a.w[3] = t3 * sixth;
    for (int32 k = 0; k < 4; ++k) {
        const int32 i = i0 - 1 + k;
        a.at[k] = i < 0 ? 0 : i > size - 1 ? size - 1 : i;
    }
    return a;
}

} // namespace offscreen_cubic_detail
} // namespace pz
