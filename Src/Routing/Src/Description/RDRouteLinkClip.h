#pragma once
// The part of a link's shape that a route uses: its first and last point cut at percentages of
// the link's length, walked in driving order, with the running distance from the link's
// digitised start. Kept apart from the route link's filling so that the cut can be timed alone.
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <cmath>

namespace rdclip {

struct TLinkClip {
    // The shape segment holding the cut start and end point; -1 leaves that end as it is.
    int32 s = -1, e = -1;
    pz::Vec2<int> start, end;
    // Metres from the link's digitised start at the first emitted point.
    double w = 0.0;
};

inline double RoundHalfAway(double v) { return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// The cut of the n points for startPercent..endPercent; inverse walks them last to first.
inline TLinkClip Cut(CWGS84Utils* utils, const pz::Vec2<int>* points, int32 n, uint32 length, double startPercent,
                     double endPercent, bool inverse)
{
    TLinkClip clip;
    clip.w = inverse ? double(length) : 0.0;
    const bool whole = inverse ? (startPercent == 100.0 && endPercent == 0.0) : (startPercent == 0.0 && endPercent == 100.0);
    if (whole || n <= 0 || !points)
        return clip;
    if (inverse ? startPercent < 100.0 : startPercent > 0.0) {
        int segment = 0;
        clip.start = CHelperFunctions::_GetPointFromPercent(utils, points, n, startPercent, segment);
        clip.s = segment;
        clip.w = RoundHalfAway(double(length) * startPercent / 100.0);
    }
    if (inverse ? endPercent > 0.0 : endPercent < 100.0) {
        int segment = 0;
        clip.end = CHelperFunctions::_GetPointFromPercent(utils, points, n, endPercent, segment);
        clip.e = segment;
    }
    return clip;
}

// Calls emit(point) for every used point in driving order, the cut ends in place of theirs.
template <class F> void Walk(const pz::Vec2<int>* points, int32 n, bool inverse, const TLinkClip& clip, F&& emit)
{
    const int32 s = clip.s, e = clip.e;
    for (int32 i = 0; i < n; ++i) {
        const int32 k = inverse ? n - 1 - i : i;
        pz::Vec2<int> point = points[k];
        if (!inverse) {
            if ((s >= 0 && k < s) || (e >= 0 && k > e + 1))
                continue;
            if (k == s)
                point = clip.start;
            if (e >= 0 && k == e + 1)
                point = clip.end;
        } else {
            if ((s >= 0 && k > s + 1) || (e >= 0 && k < e))
                continue;
            if (s >= 0 && k == s + 1)
                point = clip.start;
            if (k == e)
                point = clip.end;
        }
        emit(point);
    }
}

} // namespace rdclip
