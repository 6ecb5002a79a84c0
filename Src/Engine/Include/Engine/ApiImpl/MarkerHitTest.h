#pragma once
// What a marker hit test reports for each hit: the kind of item, where in the collection, how far
// from the centre of the tested rectangle and where (CMarkerCollectionCore::HitTest).
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>

namespace qorImpl {

class CMarker;

// Kinds of hit.
enum EMatchType : int {
    MatchCoordinate = 1,
    MatchSegment = 3,
    MatchInside = 4,
};

struct TMatchDetails {
    int type;
    int markerIndex;
    int partIndex;
    // The coordinate (a coordinate hit), the segment's first coordinate (a segment hit), 0 (inside).
    int segment;
    // Whole metres on the ellipsoid from the rectangle's centre to the position; 0 inside.
    int distance;
    // The coordinate hit, the nearest point of the line (truncated), or the centre (inside).
    pz::Vec2<int> position;
};

using TMatchCallback = pz::function<void, const CMarker&, const TMatchDetails&>;

} // namespace qorImpl
