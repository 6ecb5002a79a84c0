#pragma once
// One point of a candidate's raw path: a position on a link with the link's id and the travel
// direction, and whether the smoothing holds it (nearly) fixed. Paths are in driving order; the
// smoothing first drops consecutive duplicates, then densifies long gaps.
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

class TPathElement {
public:
    // Same link and direction; the points are not compared.
    bool operator==(const TPathElement& o) const
    {
        return m_pathPos.m_linkId == o.m_pathPos.m_linkId && m_pathPos.m_forward == o.m_pathPos.m_forward;
    }
    bool operator!=(const TPathElement& o) const { return !(*this == o); }

    // Drops each element whose point equals the next one's (a run keeps its last element); with
    // keepEnds a dropped element's end mark passes to its survivor.
    static void RemoveDuplicates(pz::vector<TPathElement>& path, bool keepEnds);
    // Fills gaps of 32 m and more with points 16 to 32 m apart (a path of two elements gains only
    // its midpoint, however long the gap). A gap that measures no distance (a null end) is left.
    static void InterpolatePoints(pz::vector<TPathElement>& path);

    // Radians.
    TLatLonEx m_pathPos;
    bool m_isPathEnd = false;
};

} // namespace mm
} // namespace esm
