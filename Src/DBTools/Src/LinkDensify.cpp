/*
 * Fills long gaps between neighbouring points of a link with interpolated points, in place in the
 * caller's array, and returns the new count.
 */
#include "LinkDensify.h"

#include <cmath>
#include <cstring>

namespace dbtools {

uint32 DensifyLinkPoints(const CWGS84Utils& utils, pz::Vec2<int>* points, uint32 count, uint32 maxPoints,
                         uint32 stepMetres)
{
    if (stepMetres == 0 || count < 2 || !points)
        return count;
    // In 64 bits: steps above about 43 km would wrap the square in 32.
    const uint64 threshold = uint64(double(stepMetres) * double(stepMetres) * 2.25 + 0.5);
    pz::Vec2<int> previous = utils.TransformWGS84ToPixel(points[0]);
    for (uint32 i = 1; i < count; ++i) {
        const pz::Vec2<int> pixel = utils.TransformWGS84ToPixel(points[i]);
        const long square = CWGS84Utils::GetSquareDistMFromPixel(previous, pixel);
        previous = pixel;
        // The factor 2.25 is 1.5 squared: with a step of 10 m, a gap of 15 m stays and one of 16 m
        // gets a point.
        if (square <= 0 || uint64(square) <= threshold)
            continue;
        const uint32 d = uint32(std::sqrt(double(square)) + 0.5);
        const uint32 added = d / stepMetres;
        // A gap whose points would not fit is left as it is; a later, smaller one may still fit.
        if (added == 0 || uint64(added) + count > maxPoints)
            continue;
        std::memmove(points + i + added, points + i, sizeof(pz::Vec2<int>) * (count - i));
        const pz::Vec2<int> a = points[i - 1], b = points[i + added];
        for (uint32 k = 1; k <= added; ++k) {
            const double t = double(uint64(k) * stepMetres) / double(d);
            points[i - 1 + k] = pz::Vec2<int>(int(std::lround(a.x + (double(b.x) - a.x) * t)),
                                              int(std::lround(a.y + (double(b.y) - a.y) * t)));
        }
        count += added;
        // Skips the inserted points; previous already holds the pixel of the moved one.
        i += added;
    }
    return count;
}

} // namespace dbtools
