/*
 * Prepares a path for smoothing by dropping repeated positions and filling wide gaps with
 * interpolated points. Both functions change the vector in place and step their index by hand,
 * since erasing and inserting shift the elements behind it.
 */
#include <EventSource/MapMatching/PathElement.h>

#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr float kMinGap = 32.0f;
constexpr float kEndSpacing = 16.0f;

TLatLon Between(const TLatLon& p, const TLatLon& q, double f)
{
    return TLatLon(p.m_lat + (q.m_lat - p.m_lat) * f, p.m_lon + (q.m_lon - p.m_lon) * f);
}

} // namespace

// Of equal neighbours the last survives, and the index stays put after an erase so that longer
// runs collapse too. With keepEnds the end mark moves on to the survivor.
void TPathElement::RemoveDuplicates(pz::vector<TPathElement>& path, bool keepEnds)
{
    size_t i = 0;
    while (i + 1 < path.size()) {
        const TLatLon& here = path[i].m_pathPos;
        const TLatLon& next = path[i + 1].m_pathPos;
        if (here == next) {
            if (keepEnds && path[i].m_isPathEnd)
                path[i + 1].m_isPathEnd = true;
            path.erase(path.begin() + i);
        } else {
            ++i;
        }
    }
}

void TPathElement::InterpolatePoints(pz::vector<TPathElement>& path)
{
    if (path.size() < 2)
        return;
    // Two points get a midpoint whatever their distance, so the path has at least three.
    if (path.size() == 2) {
        TPathElement mid = path[0];
        static_cast<TLatLon&>(mid.m_pathPos) = Between(path[0].m_pathPos, path[1].m_pathPos, 0.5);
        mid.m_isPathEnd = false;
        path.insert(path.begin() + 1, mid);
        return;
    }
    size_t i = 0;
    while (i + 1 < path.size()) {
        // Copies, because the insert below may move the elements.
        const TPathElement p = path[i];
        const TLatLon q = path[i + 1].m_pathPos;
        const float d = p.m_pathPos.DistanceTo(q);
        // NaN fails this test too.
        if (!(d >= kMinGap)) {
            ++i;
            continue;
        }
        // A null end measures FLT_MAX: a count that no int holds is no gap to fill.
        const float count = (d - kEndSpacing) / kEndSpacing;
        if (!(count < 2147483648.0f)) {
            ++i;
            continue;
        }
        const int n = static_cast<int>(count);
        // Added points inherit link and direction from the point before the gap; their coordinates
        // are set below.
        TPathElement added = p;
        added.m_isPathEnd = i == 0;
        const size_t before = path.size();
        path.insert(path.begin() + i + 1, static_cast<size_t>(n), added);
        if (path.size() != before + static_cast<size_t>(n)) {
            ++i; // refused: the path is unchanged
            continue;
        }
        // A gap from 32 to under 48 m gets one point in the middle; the spacing formula would
        // divide by zero.
        if (n == 1) {
            static_cast<TLatLon&>(path[i + 1].m_pathPos) = Between(p.m_pathPos, q, 0.5);
        } else {
            // Points sit 16 m from both ends and evenly between: a 50 m gap gets two, at 16 and 34
            // m.
            const float s = (d - 2.0f * kEndSpacing) / static_cast<float>(n - 1);
            for (int k = 0; k < n; ++k) {
                const float f = (static_cast<float>(k) * s + kEndSpacing) / d;
                static_cast<TLatLon&>(path[i + 1 + k].m_pathPos) = Between(p.m_pathPos, q, f);
            }
        }
        // The new points are not examined again.
        i += static_cast<size_t>(n) + 1;
    }
}

} // namespace mm
} // namespace esm
