#pragma once
// The peer of the symbol grouping: Boost.Geometry's R-tree of the head squares, one overlap query
// per square grown by the margin; a square that meets none heads a new group and is inserted.
#include <Platform/Math/Envelope.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <iterator>
#include <utility>
#include <vector>

namespace qorbench {

// headOf[i] is the group of square i, numbered from 1 in order; returns the number of groups.
template <class Squares> int GroupByRtree(const Squares& squares, int margin, std::vector<int>& headOf)
{
    namespace bg = boost::geometry;
    namespace bgi = boost::geometry::index;
    using TPoint = bg::model::point<int, 2, bg::cs::cartesian>;
    using TBox = bg::model::box<TPoint>;
    // The mask is half-open; the R-tree's boxes are closed, so each keeps its last pixel only.
    auto box = [](const pz::Envelope<int>& e, int grow) {
        return TBox(TPoint(e.left - grow, e.top - grow), TPoint(e.right - 1 + grow, e.bottom - 1 + grow));
    };
    bgi::rtree<std::pair<TBox, int>, bgi::quadratic<16>> heads;
    std::vector<std::pair<TBox, int>> hits;
    headOf.assign(squares.size(), 0);
    int groups = 0;
    for (std::size_t i = 0; i < squares.size(); ++i) {
        hits.clear();
        heads.query(bgi::intersects(box(squares[i], margin)), std::back_inserter(hits));
        if (!hits.empty()) {
            headOf[i] = hits.front().second;
            continue;
        }
        headOf[i] = ++groups;
        heads.insert({box(squares[i], 0), groups});
    }
    return groups;
}

} // namespace qorbench
