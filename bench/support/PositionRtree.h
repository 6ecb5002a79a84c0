#pragma once
// Boost.Geometry's rtree over engine positions, the floor of the benchmarks that find positions in
// an envelope: each value is a position and its index in the list it was built from.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <utility>
#include <vector>

namespace qorbench {

using TRtreePoint = boost::geometry::model::point<int, 2, boost::geometry::cs::cartesian>;
using TRtreeBox = boost::geometry::model::box<TRtreePoint>;
using TRtreeValue = std::pair<TRtreePoint, int>;
using TPositionRtree = boost::geometry::index::rtree<TRtreeValue, boost::geometry::index::quadratic<16>>;

inline TPositionRtree MakePositionRtree(const std::vector<pz::Vec2<int>>& positions)
{
    std::vector<TRtreeValue> values;
    values.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        values.emplace_back(TRtreePoint(positions[i].x, positions[i].y), int(i));
    return TPositionRtree(values);
}

// The box of a half-open envelope: its right and bottom edges lie outside.
inline TRtreeBox BoxOf(const pz::Envelope<int>& e)
{
    return TRtreeBox(TRtreePoint(e.left, e.top), TRtreePoint(e.right - 1, e.bottom - 1));
}

} // namespace qorbench
