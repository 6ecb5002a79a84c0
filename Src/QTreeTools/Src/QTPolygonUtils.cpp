/*
 * Geometry helpers for the tilers: the envelope of a point list, a test for points on an
 * envelope's corners, a ranking of polygons by size, and a clipper that keeps its buffers between
 * calls. The tile walk takes the ring's envelope once, clips the ring to each tile and uses the
 * corner test to recognise a tile that is covered whole. Lack of memory shows as an empty list or
 * a count of -1.
 */
#include <QTreeTools/QTPolygonUtils.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/SaturatingCast.h>

#include <algorithm>
#include <limits>

namespace qttools {

// The right and bottom edges are the largest coordinates themselves, not one past them. An empty
// list gives an inverted envelope, with left greater than right, so callers check for that first.
pz::Envelope<int> CQTPolygonUtils::GetPolygonEnvelope(const pz::vector<pz::Vec2<int>>& points)
{
    // Starting from the opposite extremes lets the first point set all four edges.
    pz::Envelope<int> env(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                          std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), false);
    for (const pz::Vec2<int>& p : points) {
        env.left = std::min(env.left, p.x);
        env.top = std::min(env.top, p.y);
        env.right = std::max(env.right, p.x);
        env.bottom = std::max(env.bottom, p.y);
    }
    return env;
}

// In an envelope from 0 to 10 both ways, (0, 10) passes and (5, 0) fails. Points are tested one by
// one, not whether each corner occurs, so the tile walk asks only about clips of five points.
bool CQTPolygonUtils::PolygonIsRecti(const pz::Vec2<int>* points, int count, const pz::Envelope<int>& envelope)
{
    for (int i = 0; i < count; ++i) {
        const pz::Vec2<int>& p = points[i];
        if ((p.x != envelope.left && p.x != envelope.right) || (p.y != envelope.top && p.y != envelope.bottom))
            return false;
    }
    return true;
}

// Gives each polygon its rank by envelope diagonal, 0 for the longest: lengths 5, 13, 13, 0 give
// the ids 2, 0, 1, 3. The list is empty when memory runs out.
pz::vector<int> CQTPolygonUtils::AssignEnvelopeIdsToPolygons(pz::vector<const pz::vector<pz::Vec2<int>>*> polygons)
{
    pz::vector<int> ids;
    pz::vector<pz::pair<int, int>> lengths; // (polygon, diagonal)
    ids.resize(polygons.size());
    lengths.reserve(polygons.size());
    if (ids.size() != polygons.size() || lengths.capacity() < polygons.size())
        return pz::vector<int>();
    for (size_t i = 0; i < polygons.size(); ++i) {
        // A null or empty polygon keeps length 0, so it still gets an id, behind all that have an
        // extent.
        int length = 0;
        if (polygons[i] && !polygons[i]->empty()) {
            pz::Vec2<int> diagonal[2];
            const pz::Envelope<int> env = GetPolygonEnvelope(*polygons[i]);
            env.LeftDiagonal(diagonal);
            // Beyond engine coordinates a side may pass 2^31: its square no longer fits the
            // distance's 64 bits, and the diagonal is longer than a 32-bit length anyway.
            if (int64(env.right) - env.left > std::numeric_limits<int>::max() ||
                int64(env.bottom) - env.top > std::numeric_limits<int>::max())
                length = std::numeric_limits<int>::max();
            else
                length = pz::SaturateToInt32(double(pz::Geometry2D<int>::Distance(diagonal[0], diagonal[1])));
        }
        lengths.push_back(pz::pair<int, int>(int(i), length));
    }
    // The stable sort keeps polygons of equal length in input order, which makes the ids
    // repeatable.
    std::stable_sort(lengths.begin(), lengths.end(),
                     [](const pz::pair<int, int>& a, const pz::pair<int, int>& b) { return a.second > b.second; });
    // Turns the sorted order around: position k holds a polygon's number, and that polygon
    // receives k as its id.
    for (size_t k = 0; k < lengths.size(); ++k)
        ids[size_t(lengths[k].first)] = int(k);
    return ids;
}

// A count of 0 means that nothing of the polygon is in the clip envelope. Use the points before
// the next call, which reuses the buffers.
pz::pair<const pz::Vec2<int>*, int> CQTPolygonClipper::ClipPolygon(const pz::vector<pz::Vec2<int>>& polygon,
                                                                   const pz::Envelope<int>& polygonEnvelope,
                                                                   const pz::Envelope<int>& clipEnvelope)
{
    using Result = pz::pair<const pz::Vec2<int>*, int>;
    const size_t n = polygon.size();
    // Twice the point count has to fit an int: the largest n allowed, 1,073,741,823, gives
    // 2,147,483,646.
    if (n > size_t(std::numeric_limits<int>::max() / 2)) {
        m_result = nullptr;
        return Result(nullptr, -1);
    }
    m_buffer1.resize(2 * n);
    m_buffer2.resize(2 * n);
    if (m_buffer1.size() != 2 * n || m_buffer2.size() != 2 * n) {
        m_result = nullptr;
        return Result(nullptr, -1);
    }
    pz::Vec2<int>* out = nullptr;
    const int count = pz::Geometry2D<int>::ClipPolygon(polygon.data(), int(n), polygonEnvelope, m_buffer1.data(),
                                                       m_buffer2.data(), clipEnvelope, out, true, true);
    // The pointer is set only when there are points, so a count of 0 or less always comes with
    // null.
    m_result = count > 0 ? out : nullptr;
    return Result(m_result, count);
}

} // namespace qttools
