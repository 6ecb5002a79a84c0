#pragma once
// What the two polygon tilers share: envelopes of closed rings, the full-tile test, ranking rings
// by size, and a clipper that cuts one closed ring to one rectangle while keeping its working
// memory from call to call. Points are engine coordinates, rectangles engine envelopes (top is the
// smaller y).
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace qttools {

class CQTPolygonUtils {
public:
    CQTPolygonUtils() = delete;

    // The smallest and largest x and y; an empty list gives the inverted envelope (INT_MAX, INT_MAX,
    // INT_MIN, INT_MIN), not normalised.
    static pz::Envelope<int> GetPolygonEnvelope(const pz::vector<pz::Vec2<int>>& points);
    // Every point lies on a corner line of the envelope (x on its left or right, y on its top or
    // bottom); true for a count of 0 or less. Applied to a five-point clip result it says whether the
    // result is the whole rectangle.
    static bool PolygonIsRecti(const pz::Vec2<int>* points, int count, const pz::Envelope<int>& envelope);
    // One id per polygon in input order: 0 for the largest envelope diagonal, n - 1 for the smallest.
    // A null or empty polygon counts as a diagonal of 0; an empty result when the list cannot be
    // made.
    static pz::vector<int> AssignEnvelopeIdsToPolygons(pz::vector<const pz::vector<pz::Vec2<int>>*> polygons);
};

// Cuts a closed ring to a rectangle, dropping the points inside straight border runs. The result
// lives until the next call, the clipper's end or (when it is the caller's ring itself) a change
// of that ring. One thread at a time.
class CQTPolygonClipper {
public:
    // (points, count). Count 0: nothing of the ring lies inside. When the ring's envelope lies
    // within the rectangle the caller's ring itself comes back. A rectangle wholly inside the ring
    // comes back as its four corners closed by the first. Count -1 (points null): the working
    // buffers could not be grown to twice the ring's points, so nothing was clipped.
    pz::pair<const pz::Vec2<int>*, int> ClipPolygon(const pz::vector<pz::Vec2<int>>& polygon,
                                                    const pz::Envelope<int>& polygonEnvelope,
                                                    const pz::Envelope<int>& clipEnvelope);

    const pz::Vec2<int>* m_result = nullptr;
    pz::vector<pz::Vec2<int>> m_buffer1;
    pz::vector<pz::Vec2<int>> m_buffer2;
};

} // namespace qttools
