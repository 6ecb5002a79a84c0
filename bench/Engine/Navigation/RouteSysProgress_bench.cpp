// The distance of a position from the route and from it to the destination on a meandering route
// of 1,000 km in 10^5 links of 10 m, from 10^3 positions up to 200 m beside it: ours walks the
// path links (envelopes within the search reach, then their segments in the local plane) and, for
// the destination, jumps the link iterator and matches once; the peer is Boost.Geometry's rtree
// nearest query over the same segments in the same plane (with a precomputed distance to the
// destination per segment for the second), its build time reported apart. Microseconds a call.
#include "support/BenchLegRoute.h"
#include "support/BenchMain.h"
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <climits>
#include <cmath>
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
using TEntry = std::pair<TSegment, size_t>;
using TTree = bgi::rtree<TEntry, bgi::rstar<16>>;

constexpr int kLinks = 100000;
constexpr double kLinkMetres = 10.0;
constexpr int kPositions = 1000;
constexpr double kLatitude = 45.0;
constexpr double kUnitsPerDegree = 3200000.0;

// A route object over a computed route built in memory, with map tools at kLatitude.
class BenchRoute : public CRouteSys {
public:
    BenchRoute() { m_state = CRoutingEngine::Ready; }
    void Build(const std::vector<pz::Vec2<int>>& points)
    {
        m_baseRoute = qorbench::LegRoute(points, 1, uint32(kLinkMetres), 0.0, m_pathSegments, m_pathLinks);
        CRoutingEngine::m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, (DBReader::CDBReader*)nullptr);
        CWGS84Utils utils;
        utils.Init(INT_MAX, std::cos(kLatitude * M_PI / 180.0));
        CRoutingEngine::m_dbTools->SetWGS84Utils(utils);
    }
};

// The plane of the route's distance queries.
pz::Vec2<int> Plane(const pz::Vec2<int>& p)
{
    const double scale = 0.03125 * std::cos(kLatitude * M_PI / 180.0);
    return pz::Vec2<int>(int(std::lround(p.x * scale)), int((int64_t(p.y) + 16) >> 5));
}

struct TWorkload {
    std::vector<pz::Vec2<int>> points;    // the route's shape, driving order
    std::vector<pz::Vec2<int>> positions; // the queried positions
    std::vector<uint32> toDestination;    // metres from each segment's start
};

const TWorkload& Workload()
{
    static const TWorkload w = [] {
        TWorkload out;
        std::mt19937 random(1000);
        std::uniform_real_distribution<double> turn(-0.05, 0.05), side(-200.0, 200.0);
        std::uniform_int_distribution<int> at(0, kLinks - 1);
        // 10 m in degrees of latitude and of longitude at 45 N.
        const double lat10 = kLinkMetres / 111195.0, lon10 = lat10 / std::cos(kLatitude * M_PI / 180.0);
        double lat = kLatitude - 4.0, lon = 5.0, heading = 0.8;
        std::vector<std::pair<double, double>> degrees;
        for (int i = 0; i <= kLinks; ++i) {
            degrees.emplace_back(lat, lon);
            out.points.emplace_back(int(std::lround(lon * kUnitsPerDegree)), int(std::lround(lat * kUnitsPerDegree)));
            heading += turn(random);
            lat += lat10 * std::cos(heading);
            lon += lon10 * std::sin(heading);
        }
        for (int i = 0; i < kPositions; ++i) {
            const size_t k = size_t(at(random));
            const double off = side(random) / 111195.0;
            out.positions.emplace_back(int(std::lround((degrees[k].second + off) * kUnitsPerDegree)),
                                       int(std::lround((degrees[k].first + off) * kUnitsPerDegree)));
        }
        for (int i = 0; i < kLinks; ++i)
            out.toDestination.push_back(uint32((kLinks - i) * kLinkMetres));
        return out;
    }();
    return w;
}

TTree BuildTree()
{
    const TWorkload& w = Workload();
    std::vector<TEntry> entries;
    entries.reserve(w.points.size());
    for (size_t i = 0; i + 1 < w.points.size(); ++i) {
        const pz::Vec2<int> a = Plane(w.points[i]), b = Plane(w.points[i + 1]);
        entries.emplace_back(TSegment(TPoint(a.x, a.y), TPoint(b.x, b.y)), i);
    }
    return TTree(entries.begin(), entries.end());
}

const TTree& Tree()
{
    static const TTree tree = BuildTree();
    return tree;
}

// Made on the platform's heap at first use, freed before the platform goes.
BenchRoute* g_route = nullptr;

BenchRoute& Route()
{
    if (!g_route) {
        g_route = new BenchRoute();
        g_route->Build(Workload().points);
    }
    return *g_route;
}

// The nearest segment of a position and its distance in engine units.
std::pair<size_t, int> Nearest(const TTree& tree, const pz::Vec2<int>& position)
{
    const pz::Vec2<int> p = Plane(position);
    const TPoint q(p.x, p.y);
    std::vector<TEntry> found;
    tree.query(bgi::nearest(q, 1), std::back_inserter(found));
    if (found.empty())
        return std::make_pair(size_t(0), -1);
    return std::make_pair(found.front().second, int(std::lround(bg::distance(q, found.front().first) * 32.0)));
}

void Report(benchmark::State& state, int64_t calls)
{
    state.SetItemsProcessed(calls);
    state.counters["us/call"] =
        benchmark::Counter(double(calls) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TreeBuild(benchmark::State& state)
{
    for (auto _ : state) {
        TTree tree = BuildTree();
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["segments"] = double(kLinks);
}

void FromRoutePeer(benchmark::State& state)
{
    const TTree& tree = Tree();
    const TWorkload& w = Workload();
    int64_t calls = 0, sum = 0;
    for (auto _ : state)
        for (const pz::Vec2<int>& p : w.positions) {
            sum += Nearest(tree, p).second;
            ++calls;
        }
    benchmark::DoNotOptimize(sum);
    Report(state, calls);
}

void FromRouteOurs(benchmark::State& state)
{
    const BenchRoute& route = Route();
    const TWorkload& w = Workload();
    int64_t calls = 0, sum = 0;
    for (auto _ : state)
        for (const pz::Vec2<int>& p : w.positions) {
            int instruction = 0, link = 0;
            pz::Vec2<int> closest;
            sum += route.GetDistanceFromRoute(p, instruction, &link, &closest);
            ++calls;
        }
    benchmark::DoNotOptimize(sum);
    Report(state, calls);
}

void ToDestinationPeer(benchmark::State& state)
{
    const TTree& tree = Tree();
    const TWorkload& w = Workload();
    int64_t calls = 0, sum = 0;
    for (auto _ : state)
        for (const pz::Vec2<int>& p : w.positions) {
            sum += w.toDestination[Nearest(tree, p).first];
            ++calls;
        }
    benchmark::DoNotOptimize(sum);
    Report(state, calls);
}

void ToDestinationOurs(benchmark::State& state)
{
    const BenchRoute& route = Route();
    const TWorkload& w = Workload();
    std::vector<qorImpl::CCoordinates> coordinates;
    for (const pz::Vec2<int>& p : w.positions)
        coordinates.emplace_back(p.y / kUnitsPerDegree, p.x / kUnitsPerDegree, 0.0);
    int64_t calls = 0, sum = 0;
    for (auto _ : state)
        for (const qorImpl::CCoordinates& c : coordinates) {
            unsigned metres = 0;
            if (route.GetDistanceToDest(c, metres) == 0)
                sum += metres;
            ++calls;
        }
    benchmark::DoNotOptimize(sum);
    Report(state, calls);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("RtreeBuild/rtree/100000segments", TreeBuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DistanceFromRoute/rtree/1000positions", FromRoutePeer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DistanceFromRoute/ours/1000positions", FromRouteOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DistanceToDest/rtree/1000positions", ToDestinationPeer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DistanceToDest/ours/1000positions", ToDestinationOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

// The routing parameters the route loaded live on the platform heap, and so does the route.
void ReleaseAll()
{
    delete g_route;
    g_route = nullptr;
    TrafficAndRoutingParams::ReleaseResource();
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree", "ours", RegisterAll, true, ReleaseAll);
}
