// The alarm search of an overlay manager: 10^4 alarming items along a 50 km route, in 1 km
// quadtree tiles of the manager, searched from 500 positions 100 m apart (each a 2 km alarm
// envelope, the heading along the route); beside Boost.Geometry's rtree over the same items,
// queried with the same envelopes and each hit put through the same distance test.
#include <DBTools/WGS84Utils.h>
#include <Engine/MapOverlay/OverlayManager.h>

#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;

constexpr int kItems = 10000;
constexpr int kTiles = 50;
constexpr int kSearches = 500;
// 45 N, 10 E in map units; a metre of longitude there is about 40.7 units.
constexpr int kOriginX = 32000000, kOriginY = 144000000;
constexpr double kUnitsPerMetre = 3200000.0 / (111229.0 * 0.70710678);
constexpr double kAlarmDistance = 300.0;

int X(double metres) { return kOriginX + int(std::lround(metres * kUnitsPerMetre)); }

pz::Envelope<int> Envelope(int search)
{
    const double at = search * 100.0;
    const int half = int(1000.0 * kUnitsPerMetre);
    return pz::Envelope<int>(X(at) - half, kOriginY - half, X(at) + half, kOriginY + half, false);
}

// Items 5 m apart along the route, 50 m off it, facing east (heading 90).
pz::Vec2<int> ItemPosition(int i) { return pz::Vec2<int>(X(i * 5.0), kOriginY + int(50.0 * 3200000.0 / 111229.0)); }

// The tiles of the route, 1 km each; the tiles meeting the rectangle are the ones asked for.
class RouteManager : public qortest::FakeOverlayManager {
public:
    bool LoadTilesInRectangle(pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles,
                              const pz::Envelope<int>& rect) override
    {
        for (size_t t = 0; t < m_Tiles.size(); ++t)
            if (m_Envelopes[t].Intersect(rect))
                tiles.push_back(m_Tiles[t]);
        return true;
    }
    std::vector<pz::Envelope<int>> m_Envelopes;
};

// Counts the alarms without keeping them.
class CountingAlarms : public qortest::FakeAlarmCore {
public:
    bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>&, int) override { return ++m_Count, true; }
    uint64_t m_Count = 0;
};

struct World {
    std::unique_ptr<qortest::FakeNavigationService> navigation{new qortest::FakeNavigationService()};
    std::unique_ptr<qortest::ScopedFakeSdk> sdk{new qortest::ScopedFakeSdk()};
    std::unique_ptr<qortest::ScopedRegistry> registry{new qortest::ScopedRegistry()};
    pz::shared_ptr<RouteManager> manager;
    bgi::rtree<BPoint, bgi::quadratic<16>> rtree;
    uint64_t oursAlarms = 0, peerAlarms = 0;

    World()
    {
        registry->Lend(registry->m_pNavigationService, navigation.get());
        navigation->m_Sys.m_Radians = 90.0 / 57.29577951308232;
        manager = pz::make_shared<RouteManager>();
        for (int t = 0; t < kTiles; ++t) {
            manager->m_Tiles.push_back(COverlayQuadtreeTile::CreateTile(uint32(t + 1)));
            manager->m_Envelopes.push_back(pz::Envelope<int>(X(t * 1000.0), kOriginY - 100000, X((t + 1) * 1000.0),
                                                             kOriginY + 100000, false));
        }
        std::vector<BPoint> points;
        for (int i = 0; i < kItems; ++i) {
            const pz::Vec2<int> p = ItemPosition(i);
            auto icon = pz::make_shared<qortest::FakeOverlayIcon>(manager, p);
            icon->m_HasDirections = true;
            icon->m_Opposite = false;
            icon->m_Directions.angle[0] = 90.0f;
            icon->m_Directions.count = 1;
            manager->m_Tiles[size_t(i * 5 / 1000)]->m_icons.push_back(icon);
            points.emplace_back(p.x, p.y);
        }
        rtree = bgi::rtree<BPoint, bgi::quadratic<16>>(points.begin(), points.end());
    }
    ~World() { registry->Lend(registry->m_pNavigationService, static_cast<qortest::FakeNavigationService*>(nullptr)); }
};

World* g_World = nullptr;

void OursSearch(benchmark::State& state)
{
    CountingAlarms alarms;
    alarms.m_AlarmDistance = kAlarmDistance;
    for (auto _ : state) {
        for (int s = 0; s < kSearches; ++s) {
            alarms.m_Envelope = Envelope(s);
            g_World->navigation->m_Sys.m_Gps = pz::Vec2<int>(X(s * 100.0), kOriginY);
            g_World->manager->SearchAlarms(&alarms, nullptr);
        }
    }
    g_World->oursAlarms = alarms.m_Count / uint64_t(state.iterations());
    state.counters["alarms"] = double(g_World->oursAlarms);
}

void PeerSearch(benchmark::State& state)
{
    uint64_t count = 0;
    std::vector<BPoint> hits;
    for (auto _ : state) {
        for (int s = 0; s < kSearches; ++s) {
            const pz::Envelope<int> e = Envelope(s);
            const pz::Vec2<int> gps(X(s * 100.0), kOriginY);
            hits.clear();
            // The envelope is half-open on the right and bottom, as the engine's test.
            g_World->rtree.query(bgi::within(BBox(BPoint(e.left, e.top), BPoint(e.right - 1, e.bottom - 1))),
                                 std::back_inserter(hits));
            for (const BPoint& p : hits)
                if (CWGS84Utils::GetDistMFromWGS84(gps, pz::Vec2<int>(bg::get<0>(p), bg::get<1>(p))) <= kAlarmDistance)
                    ++count;
        }
    }
    g_World->peerAlarms = count / uint64_t(state.iterations());
    state.counters["alarms"] = double(g_World->peerAlarms);
}

void RegisterAll()
{
    g_World = new World();
    benchmark::RegisterBenchmark("OverlayAlarmSearch/boost_rtree/10000x500", PeerSearch)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayAlarmSearch/engine/10000x500", OursSearch)->Unit(benchmark::kMillisecond);
}

void DropTheWorld()
{
    delete g_World;
    g_World = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost_rtree", "engine", RegisterAll, true, DropTheWorld);
}
