// The routing traffic session's affected speed in ns, beside a std::unordered_map lookup of the
// same link keys (the floor): a hit, a miss in a loaded tile, a link in an unavailable tile, and
// the first query of a search, which reads and loads the tile. Then Boost.Graph's
// dijkstra_shortest_paths on a 100 x 100 grid of links in one level-12 tile, once with every
// edge weighted through the session (speed and blending per edge, a quarter of the links slowed)
// and once with the same weights fixed in a vector.
#include "support/BenchMain.h"
#include "support/RoutingTrafficFixture.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/function_property_map.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLon = 11 * 3200000;
constexpr int kLat = 48 * 3200000;
constexpr uint32 kLinks = 4096;
constexpr int kSide = 100;

const pz::Vec2<int> kCentre(kLon, kLat);

// The SDK, the cache and a route whose session has searched once around the centre.
struct World {
    World()
    {
        qortest::TrafficTestNow() = 1700000000LL * 1000000;
        pz::MultiTimer::SetNowFunc(&qortest::TrafficTestClock);
        cache = pz::make_shared<qortest::TestTileCache>();
        auto* traffic = new qortest::TestTrafficService();
        traffic->m_cache = cache;
        registry.m_pTraffic.reset(traffic);
        COpenLR_RoutingSession::TileDecoderHook() = &qortest::DecodeTrafficTile;
        tile = qttools::CQTOps::m_QTDefs.GetTileId(kCentre, 12);
        // Every other link slowed: odd link indices miss.
        std::vector<qortest::TrafficTileLink> links;
        for (uint32 i = 0; i < kLinks; i += 2)
            links.push_back({tile, i, true, uint16(20 + i % 50), i + 1, 0});
        cache->Put(tile, links, qortest::TrafficTestNow());
        // A stale neighbour.
        unavailable = tile + 1;
        cache->Put(unavailable, links, 0);
        route = pz::make_shared<qortest::TrafficRoute>();
        TWayPoint departure;
        departure.SetCoordinate(kCentre);
        route->m_waypoints.InsertWaypoint(departure, 0, false);
        session = static_cast<CRouteSys::TRoutingTrafficSession*>(route->GetRoutingTraffic());
        session->InitSearchArea(kCentre, false);
        for (uint32 i = 0; i < kLinks; i += 2)
            floor[COpenLR_RoutingSession::LinkKey(tile, i, true)] = 20 + i % 50;
    }
    ~World()
    {
        route.reset();
        COpenLR_RoutingSession::TileDecoderHook() = nullptr;
        pz::MultiTimer::SetNowFunc(nullptr);
    }

    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    qortest::ShippedTrafficParams params;
    pz::shared_ptr<qortest::TestTileCache> cache;
    pz::shared_ptr<qortest::TrafficRoute> route;
    CRouteSys::TRoutingTrafficSession* session = nullptr;
    uint32 tile = 0;
    uint32 unavailable = 0;
    std::unordered_map<uint64, unsigned> floor;
};

std::unique_ptr<World>& TheWorld()
{
    static std::unique_ptr<World> world;
    return world;
}

void Release() { TheWorld().reset(); }

World& Get()
{
    if (!TheWorld())
        TheWorld().reset(new World());
    return *TheWorld();
}

// ---- Affected speed ----

void SpeedOurs(benchmark::State& state, uint32 (*link)(uint32), bool stale)
{
    World& w = Get();
    const uint32 tile = stale ? w.unavailable : w.tile;
    uint32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.session->GetAffectedSpeed(link(i++ % kLinks), tile, true, 0, nullptr, kCentre));
    }
}

void SpeedFloor(benchmark::State& state, uint32 (*link)(uint32), bool stale)
{
    World& w = Get();
    const uint32 tile = stale ? w.unavailable : w.tile;
    uint32 i = 0;
    for (auto _ : state) {
        const auto hit = w.floor.find(COpenLR_RoutingSession::LinkKey(tile, link(i++ % kLinks), true));
        benchmark::DoNotOptimize(hit == w.floor.end() ? ITrafficHelper::kNoTraffic : hit->second);
    }
}

uint32 EvenLink(uint32 i) { return i & ~1u; }
uint32 OddLink(uint32 i) { return i | 1u; }

void FirstLoadOurs(benchmark::State& state)
{
    World& w = Get();
    for (auto _ : state) {
        state.PauseTiming();
        w.session->InitSearchArea(kCentre, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.session->GetAffectedSpeed(2, w.tile, true, 0, nullptr, kCentre));
    }
    w.session->InitSearchArea(kCentre, false);
}

void FirstLoadFloor(benchmark::State& state)
{
    World& w = Get();
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<uint64, unsigned> fresh;
        state.ResumeTiming();
        // The floor of a first load: the tile's records entered into a hash map, then one lookup.
        for (const auto& entry : w.floor)
            fresh.emplace(entry.first, entry.second);
        benchmark::DoNotOptimize(fresh.find(COpenLR_RoutingSession::LinkKey(w.tile, 2, true)));
    }
}

// ---- Grid search ----

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_index_t, uint32>>;

struct Grid {
    Grid()
    {
        auto add = [this](int from, int to) {
            boost::add_edge(uint32(from), uint32(to), uint32(edges.size()), graph);
            edges.push_back(uint32(edges.size()));
        };
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int v = y * kSide + x;
                if (x + 1 < kSide) {
                    add(v, v + 1);
                    add(v + 1, v);
                }
                if (y + 1 < kSide) {
                    add(v, v + kSide);
                    add(v + kSide, v);
                }
            }
    }
    Graph graph{kSide * kSide};
    std::vector<uint32> edges;
};

Grid& TheGrid()
{
    static Grid grid;
    return grid;
}

// Free flow 90 km/h over 100 m; a link in the session's tile map (even link words) takes its speed.
double EdgeSeconds(unsigned speed) { return 100.0 * 3.6 / double(speed); }

// The session's weight of an edge: link = edge index modulo the tile's links.
struct SessionWeight {
    CRouteSys::TRoutingTrafficSession* session;
    uint32 tile;
};
double get(const SessionWeight& w, uint32 edge)
{
    unsigned free = 90;
    const unsigned speed = w.session->GetAffectedSpeed(edge % kLinks, w.tile, true, 0, &free, kCentre);
    return EdgeSeconds(speed == ITrafficHelper::kNoTraffic ? 90 : speed == 0 ? 1 : speed);
}

void SearchOurs(benchmark::State& state)
{
    World& w = Get();
    Grid& g = TheGrid();
    std::vector<double> distance(kSide * kSide);
    const SessionWeight weight{w.session, w.tile};
    for (auto _ : state) {
        boost::dijkstra_shortest_paths(
            g.graph, 0,
            boost::weight_map(boost::make_function_property_map<Graph::edge_descriptor, double>(
                                  [&weight, &g](const Graph::edge_descriptor& e) {
                                      return get(weight, boost::get(boost::edge_index, g.graph, e));
                                  }))
                .distance_map(boost::make_iterator_property_map(distance.begin(),
                                                                boost::get(boost::vertex_index, g.graph))));
        benchmark::DoNotOptimize(distance.back());
    }
}

void SearchFixed(benchmark::State& state)
{
    World& w = Get();
    Grid& g = TheGrid();
    std::vector<double> fixed(g.edges.size());
    for (size_t e = 0; e < fixed.size(); ++e)
        fixed[e] = get(SessionWeight{w.session, w.tile}, uint32(e));
    std::vector<double> distance(kSide * kSide);
    for (auto _ : state) {
        boost::dijkstra_shortest_paths(
            g.graph, 0,
            boost::weight_map(boost::make_iterator_property_map(fixed.begin(), boost::get(boost::edge_index, g.graph)))
                .distance_map(boost::make_iterator_property_map(distance.begin(),
                                                                boost::get(boost::vertex_index, g.graph))));
        benchmark::DoNotOptimize(distance.back());
    }
}

void RegisterAll()
{
    using F = void (*)(benchmark::State&, uint32 (*)(uint32), bool);
    struct Row {
        const char* name;
        uint32 (*link)(uint32);
        bool stale;
    };
    for (const Row& r : {Row{"hit", EvenLink, false}, Row{"miss", OddLink, false}, Row{"unavailable", EvenLink, true}}) {
        benchmark::RegisterBenchmark((std::string("AffectedSpeed/unordered_map/") + r.name).c_str(), F(SpeedFloor),
                                     r.link, r.stale);
        benchmark::RegisterBenchmark((std::string("AffectedSpeed/ours/") + r.name).c_str(), F(SpeedOurs), r.link,
                                     r.stale);
    }
    benchmark::RegisterBenchmark("AffectedSpeed/unordered_map/first_load", FirstLoadFloor);
    benchmark::RegisterBenchmark("AffectedSpeed/ours/first_load", FirstLoadOurs);
    benchmark::RegisterBenchmark("GridSearch/boost_fixed/100x100", SearchFixed)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GridSearch/ours/100x100", SearchOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:unordered_map,boost_fixed", "ours", RegisterAll, true,
                                     Release);
}
