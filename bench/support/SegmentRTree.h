/*
 * Links are cut into straight segments, kept in one vector, while the tree holds each segment's
 * bounding box and its index there. The calls go in order: Add for each link, Build once, then
 * Search as often as wanted. A segment added after Build is not found until Build runs again.
 * Coordinates are radians throughout, distances metres.
 */
#pragma once
// Every segment of a set of links in a Boost.Geometry R-tree, searched as map matching's candidate
// search at its barest: the segments within 50 m of a position, each scored with ProbCalc. The
// lower bound of the candidate list's work per position.
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <EventSource/MapMatching/Link.h>
#include <EventSource/MapMatching/MatchGeometry.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace qorbench {

class SegmentRTree {
public:
    static constexpr double kSearchM = 50.0;

    void Add(const esm::mm::TLink& l)
    {
        // A link of n points gives n - 1 segments; writing i + 1 on the left keeps an empty link
        // from wrapping the unsigned size.
        for (size_t i = 0; i + 1 < l.m_points.size(); ++i) {
            const esm::mm::TLatLon a = l.m_points[i].toRad(), b = l.m_points[i + 1].toRad();
            m_segments.push_back({esm::mm::TLatLonEx(a, l.m_linkId, true), esm::mm::TLatLonEx(b, l.m_linkId, true)});
        }
    }
    void Build()
    {
        std::vector<TEntry> entries;
        for (uint32_t i = 0; i < m_segments.size(); ++i) {
            const esm::mm::TLatLon &a = m_segments[i].first, &b = m_segments[i].second;
            // A segment may run west or south, but a box needs its smaller corner first.
            entries.push_back({TBox(TXY(std::min(a.m_lon, b.m_lon), std::min(a.m_lat, b.m_lat)),
                                    TXY(std::max(a.m_lon, b.m_lon), std::max(a.m_lat, b.m_lat))),
                               i});
        }
        m_tree.reset(new TTree(entries.begin(), entries.end()));
    }
    // The segments scored.
    size_t Search(const esm::mm::TLatLon& pos, float course, float accuracy, float courseAccuracy)
    {
        const double dLat = kSearchM / esm::mm::TLatLon::kEarthRadius;
        // Meridians close up towards the poles, so the same metres span more longitude: at 60
        // degrees north dLon is twice dLat.
        const double dLon = dLat / std::cos(pos.m_lat);
        const TBox box(TXY(pos.m_lon - dLon, pos.m_lat - dLat), TXY(pos.m_lon + dLon, pos.m_lat + dLat));
        m_found.clear();
        m_tree->query(boost::geometry::index::intersects(box), std::back_inserter(m_found));
        double best = FLT_MAX;
        size_t scored = 0;
        for (const TEntry& e : m_found) {
            const auto& s = m_segments[e.second];
            // A box hit is only coarse: a diagonal segment's box can overlap while the segment
            // itself lies farther off. Exactly 50 m is out.
            if (pos.DistanceToSegment(s.first, s.second) >= kSearchM)
                continue;
            esm::mm::TLatLonEx foot;
            best = std::min(best, esm::mm::ProbCalc(pos, s.first, s.second, foot, accuracy, course, courseAccuracy));
            ++scored;
        }
        // Only the count is returned, so without this the compiler could drop the scoring being
        // timed.
        benchmark::DoNotOptimize(best);
        return scored;
    }

private:
    using TXY = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
    using TBox = boost::geometry::model::box<TXY>;
    using TEntry = std::pair<TBox, uint32_t>;
    using TTree = boost::geometry::index::rtree<TEntry, boost::geometry::index::quadratic<16>>;

    std::vector<std::pair<esm::mm::TLatLonEx, esm::mm::TLatLonEx>> m_segments;
    std::unique_ptr<TTree> m_tree;
    // Kept between searches so its storage is reused; concurrent searches on one object would
    // clash here.
    std::vector<TEntry> m_found;
};

} // namespace qorbench
