// Attaching waypoints with travel headings to a street grid of 100 x 100 nodes (tools/RoadNet,
// about 18,500 links), 1,000 waypoints at random places with random headings, heading accuracy
// 30 degrees, car access:
// - Attach/routing: the waypoint module's ProcessWaypoint per waypoint (the widening nearest-link
//   search with the heading filter, its unfiltered repeat, the decode of the chosen link);
// - Attach/boost: Boost.Geometry's rtree (libboost-dev, headers) over the same links' segments in
//   a local metric frame, built before the runs; per waypoint the 8 nearest segments, the first
//   whose heading (or, on a two-way link, its reverse) lies in the window, else the nearest.
// Both report microseconds per waypoint and the share of waypoints on a link whose heading fits.
//
// One run on a shared (busy) machine: Boost 2.7 us a waypoint (93 % on a fitting segment among
// its 8 nearest), ours 39 us (every waypoint on a fitting link), ratio 14.5. Ours widens its
// search by 100 m steps, reads and decodes every link record and its routing record in the
// search square (the access classes), and decodes the chosen link again; the peer queries a
// prebuilt in-memory index of bare segments.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include "support/CustomizationToolbox.h"

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <RoadNet/Grid.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointModule.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TSegment = bg::model::segment<TPoint>;
// The segment, its heading along the link's points, and whether the link is two-way.
struct TSegmentInfo {
    double heading;
    bool twoWay;
};
using TTree = bgi::rtree<std::pair<TSegment, uint32_t>, bgi::quadratic<16>>;

constexpr uint32_t kWaypoints = 1000;
constexpr double kAccuracy = 30.0;

// Opens the module's map tools to the benchmark.
class BenchModule : public CRouteWaypointModule {
public:
    void SetTools(const pz::shared_ptr<CDBTools>& tools) { m_spDBTools = tools; }
};

struct TWaypointSpot {
    pz::Vec2<int> at;
    double heading;
};

struct TBench {
    std::unique_ptr<roadnet::Grid> grid;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> mapTools;
    // The nearest-link searches read tiles through a reader customization, as in a calculation.
    qortest::CustomizationToolbox toolbox;
    std::vector<TWaypointSpot> spots;
    TTree tree;
    std::vector<TSegmentInfo> segments;
    double xScale = 1.0;

    bool Make()
    {
        roadnet::TGridOptions options;
        options.rows = options.columns = 100;
        grid.reset(new roadnet::Grid(options));
        const roadnet::TNetwork& n = grid->Network();
        if (!qorbench::OpenNetwork("Attach", n, map, mapTools) || !toolbox.Open(map.Reader()))
            return false;
        int64_t left = INT64_MAX, right = INT64_MIN, bottom = INT64_MAX, top = INT64_MIN;
        for (const auto& p : n.nodes) {
            left = std::min(left, p.first), right = std::max(right, p.first);
            bottom = std::min(bottom, p.second), top = std::max(top, p.second);
        }
        // Metres east and north are alike near the grid's latitude.
        xScale = std::cos((double(bottom + top) / 2.0) / 3200000.0 * 3.14159265358979323846 / 180.0);
        std::vector<std::pair<TSegment, uint32_t>> all;
        for (const auto& l : n.links) {
            std::vector<roadnet::TPoint> points{n.nodes[l.from]};
            points.insert(points.end(), l.via.begin(), l.via.end());
            points.push_back(n.nodes[l.to]);
            for (size_t k = 0; k + 1 < points.size(); ++k) {
                const pz::Vec2<int> a(int(points[k].first), int(points[k].second));
                const pz::Vec2<int> b(int(points[k + 1].first), int(points[k + 1].second));
                all.emplace_back(TSegment(Local(a), Local(b)), uint32_t(segments.size()));
                segments.push_back({CWGS84Utils::GetAngleFromWGS84(a, b), l.oneWay == 0});
            }
        }
        tree = TTree(all.begin(), all.end());
        std::mt19937 random(296);
        std::uniform_int_distribution<int64_t> x(left, right), y(bottom, top);
        std::uniform_real_distribution<double> heading(0.0, 360.0);
        for (uint32_t i = 0; i < kWaypoints; ++i)
            spots.push_back({pz::Vec2<int>(int(x(random)), int(y(random))), heading(random)});
        return true;
    }
    TPoint Local(const pz::Vec2<int>& p) const { return TPoint(double(p.x) * xScale, double(p.y)); }
    ~TBench()
    {
        toolbox.Close();
        mapTools.reset();
        map.Close();
    }
};

TBench* g_bench = nullptr;

double MicrosPerWaypoint(std::chrono::steady_clock::time_point started, benchmark::IterationCount iterations)
{
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
    return iterations ? us / (double(iterations) * kWaypoints) : 0.0;
}

void RunOurs(benchmark::State& state)
{
    TBench& b = *g_bench;
    BenchModule module;
    module.SetTools(b.toolbox.m_pTools);
    CRoutePreferencesData preferences(nullptr);
    preferences.m_headingAccuracy = kAccuracy;
    uint32_t fits = 0, attached = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fits = attached = 0;
        for (const TWaypointSpot& s : b.spots) {
            CRouteWaypoint waypoint(0);
            CCoordinate c;
            c.AssignN(s.at);
            waypoint.SetCoordinate(c);
            waypoint.SetHeadingOnLink(s.heading);
            preferences.m_departureDirection = 0;
            unsigned int count = 1;
            if (!module.ProcessWaypoint(&waypoint, nullptr, count, &preferences, false, false)) {
                state.SkipWithError("a nearest-link search failed");
                return;
            }
            attached += count;
            fits += preferences.m_departureDirection != 0 ? 1 : 0;
        }
    }
    state.counters["us_per_waypoint"] = MicrosPerWaypoint(started, state.iterations());
    state.counters["fitting_share"] = double(fits) / double(kWaypoints);
    state.counters["attached"] = attached;
}

void RunBoost(benchmark::State& state)
{
    TBench& b = *g_bench;
    uint32_t fits = 0, attached = 0;
    std::vector<std::pair<TSegment, uint32_t>> near;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fits = attached = 0;
        for (const TWaypointSpot& s : b.spots) {
            near.clear();
            const TPoint at = b.Local(s.at);
            b.tree.query(bgi::nearest(at, 8), std::back_inserter(near));
            if (near.empty())
                continue;
            // The rtree hands the k nearest in no order.
            std::sort(near.begin(), near.end(), [&](const auto& l, const auto& r) {
                return bg::comparable_distance(at, l.first) < bg::comparable_distance(at, r.first);
            });
            const CRouteWaypointModule::THeadingWindow window(s.heading, kAccuracy);
            const std::pair<TSegment, uint32_t>* chosen = &near.front();
            bool fit = false;
            for (const auto& candidate : near) {
                const TSegmentInfo& info = b.segments[candidate.second];
                const int h = CRouteWaypointModule::THeadingWindow::Frame(info.heading);
                if (window.Contains(h) || (info.twoWay && window.ContainsReversed(h))) {
                    chosen = &candidate;
                    fit = true;
                    break;
                }
            }
            benchmark::DoNotOptimize(chosen);
            ++attached;
            fits += fit ? 1 : 0;
        }
    }
    state.counters["us_per_waypoint"] = MicrosPerWaypoint(started, state.iterations());
    state.counters["fitting_share"] = double(fits) / double(kWaypoints);
    state.counters["attached"] = attached;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "routing",
        [] {
            g_bench = new TBench;
            if (!g_bench->Make()) {
                std::fprintf(stderr, "Attach: the grid map could not be opened\n");
                return;
            }
            benchmark::RegisterBenchmark("Attach/boost/1000_waypoints", RunBoost)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Attach/routing/1000_waypoints", RunOurs)->Unit(benchmark::kMillisecond);
        },
        false,
        [] {
            delete g_bench;
            g_bench = nullptr;
        });
}
