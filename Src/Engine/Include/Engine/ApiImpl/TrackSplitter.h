#pragma once
// Picks the positions at which a track is cut into pieces: near the middle of every loop the
// track makes, at its half-way point and at both ends (SplitOverGeometry), or into pieces of
// about equal length (SplitOverLength). Distances are whole metres on a local plane around the
// track's middle latitude, each step rounded before it is summed.
#include <API/Coordinates.h>
#include <API/List.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace TrackTools {

class CTrackSplitter {
public:
    // One sample of the track on the local plane (units of half a metre).
    struct TPoint {
        pz::Vec2<int> position;
        // Metres from the previous sample (loops), or from the first point (length).
        uint32 distance;
        // Index of the point in the caller's point vector the sample lies on or after.
        uint32 index;
    };
    struct TPart {
        uint32 first;  // first segment
        uint32 end;    // one past the last segment
        pz::Envelope<int> nearBox;
        pz::Envelope<int> farBox;
        uint32 length;  // metres
    };
    struct TWaypoint {
        uint32 index;     // into the points
        uint32 distance;  // metres from the start
        bool halfWay;
    };

    // Appends coordinates first..last to points (and altitudes), then cuts them at loops when
    // overGeometry, else by length. False, with nothing appended, when first > last, last lies
    // beyond the list or memory is short.
    static bool Split(const qor::IList<qor::ICoordinates>& coordinates, uint32 first, uint32 last,
                      pz::vector<pz::Vec2<int>>& points, pz::vector<uint32>& cuts, pz::vector<float>* altitudes,
                      bool overGeometry);
    // Drops points within 3 m of the point kept before them (and their altitudes), then appends
    // to cuts the start, the loop middles, the half-way point when the track is short or far from
    // the other cuts, and the end unless it lies within the sampling step of the cut before.
    // bounds covers the points. False only when memory is short.
    static bool SplitOverGeometry(pz::vector<pz::Vec2<int>>& points, const pz::Envelope<int>& bounds,
                                  pz::vector<uint32>& cuts, pz::vector<float>* altitudes);
    // Appends to cuts 0, the first point more than a piece beyond each cut and the last index;
    // points and altitudes stay as they are. False only when memory is short.
    static bool SplitOverLength(pz::vector<pz::Vec2<int>>& points, const pz::Envelope<int>& bounds,
                                pz::vector<uint32>& cuts, pz::vector<float>* altitudes);
};

} // namespace TrackTools
