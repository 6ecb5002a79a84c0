// A landmark store's alarm search, the API thread's time in one SearchAlarms over the 50 tiles of
// the store's level (10 by 5) under the GPS alarm envelope, 100 landmarks in each, a GPS distance
// per landmark and about 1% of them near enough to be offered and read:
//   loaded: the map workers have built every tile before;
//   cold: no tile is built yet (the storage's tile cache empty too), so the search builds each
//     one itself while the workers load the same tiles;
// beside a Boost.Geometry rtree box query of the alarm envelope over the same positions with the
// same distance test of each hit (the floor); us per search.
#include "support/BenchMain.h"
#include "support/BenchWorld.h"
#include "support/FakeSdkWorld.h"
#include "support/FakeSdkServices.h"
#include "support/NodeReaderTestSupport.h"
#include "support/OverlayManagerFakes.h"
#include "support/PositionRtree.h"

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TProvider = qorImpl::CLandmarkStore::CLmkSymbolsDataProvider;

// Multiplied by whole degrees to make the integer coordinates: -40 * kDeg is -128,000,000, and
// even 180 degrees, 576,000,000, fits a 32-bit int.
constexpr int kDeg = 3200000;
constexpr int kColumns = 10, kRows = 5, kPerTile = 100;
// Serves both as the core's alarm distance and as the peer's threshold, so the two alarms counters
// can be compared; change it only here.
constexpr double kAlarmMetres = 75000.0;

// The search's counterpart: it answers distance questions from a fixed GPS point and keeps the
// landmarks the search fills in. The peer calls the same distance method, so both sides pay for
// the same formula.
class Core : public qortest::FakeAlarmCore {
public:
    // Hands out a pointer into the deque, where emplace_back leaves earlier elements in place; a
    // vector could move them while the search still holds their addresses. The pointers end when
    // m_Offered is cleared.
    qorImpl::CLandmark* AddLandmark(int, int) override
    {
        m_Offered.emplace_back();
        return &m_Offered.back();
    }
    double GetDistanceToGPS(const pz::Vec2<int>& p) const override
    {
        return CWGS84Utils::GetGlobalDistMWGS84(m_Gps, p);
    }
    std::deque<qorImpl::CLandmark> m_Offered;
    pz::Vec2<int> m_Gps;
};

// Builds the store once for both benchmarks. The constructor returns early on a failure with ok
// still false, and the destructor then still runs, so it has to cope with members that were never
// made.
struct TWorld {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qortest::FakeNavigationService> navigation;
    std::unique_ptr<qortest::NodeTileReader> map;
    pz::shared_ptr<qorImpl::CLandmarkStore> store;
    std::string path;
    std::vector<pz::Vec2<int>> positions;
    Core core;
    bool ok = false;

    TWorld()
    {
        registry = std::make_unique<qortest::ScopedRegistry>();
        navigation = std::make_unique<qortest::FakeNavigationService>();
        registry->Lend(registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(navigation.get()));
        map = std::make_unique<qortest::NodeTileReader>();
        if (!map->IsValid())
            return;
        DBReader::RegisterDBReaderSingleton(map->Reader().shared_from_this());
        path = "/dev/shm/qor-bench-lmkalarms-" + std::to_string(getpid());
        std::remove(path.c_str());
        const std::u16string wide(path.begin(), path.end());
        auto made = qorImpl::CLandmarkStore::Produce(wide.c_str(), u"bench", -1);
        // The pair holds the store and a status, zero for success. The test order matters: Init is
        // called only on a store that was produced.
        if (made.second != 0 || made.first->Init(true, nullptr) != 0)
            return;
        store = made.first;
        store->InitDataProvider();
        TProvider* provider = store->GetDataProvider().get();
        if (!provider)
            return;
        const int level = store->GetStorageTileLevel();
        // Only the corner tile is asked for; its envelope gives the width and height, and the
        // other 49 tiles are reached by whole multiples of them.
        const uint32 first = qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(-40 * kDeg, 30 * kDeg), level);
        const pz::Envelope<int> e = provider->CreateTile(dp::TTileId(first))->GetTileEnvelope();
        const int w = e.right - e.left, h = e.bottom - e.top;
        std::mt19937 rng(11);
        // The bounds are inclusive, so a landmark keeps off its tile's edges and belongs to one
        // tile only. With w = 1000 the offsets run from 1 to 998, and column 3 gets left + 3001 to
        // left + 3998.
        std::uniform_int_distribution<int> dx(1, w - 2), dy(1, h - 2);
        // The 5,000 adds run inside one fast update; the store is searched only after the matching
        // stop has succeeded.
        if (store->StartFastUpdateMode() != 0)
            return;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                for (int k = 0; k < kPerTile; ++k) {
                    const pz::Vec2<int> at(e.left + column * w + dx(rng), e.top + row * h + dy(rng));
                    qorImpl::CLandmark l;
                    l.SetName(qorImpl::CString(("Spot " + std::to_string(positions.size())).c_str(), -1));
                    l.SetPosition(at);
                    if (store->AddLandmark(l, -1) != 0)
                        return;
                    // Recorded only after the store took the landmark, so the peer's tree holds
                    // the same positions. The size also numbers the names, from Spot 0 to Spot
                    // 4999.
                    positions.push_back(at);
                }
        if (store->StopFastUpdateMode(false) != 0)
            return;
        // Drawn in by one unit on each side, so that a test counting touching edges does not bring
        // in neighbouring tiles. Every landmark stays inside: the largest x offset is 10 * w - 2,
        // the box's right side 10 * w - 1.
        core.m_Envelope = pz::Envelope<int>(e.left + 1, e.top + 1, e.left + kColumns * w - 1, e.top + kRows * h - 1, true);
        // The middle of the grid: 5 * w lies on the edge between columns 4 and 5, and 2.5 * h
        // halfway through row 2, so the near landmarks come from more than one tile.
        core.m_Gps = pz::Vec2<int>(e.left + kColumns * w / 2, e.top + kRows * h / 2);
        core.m_AlarmDistance = kAlarmMetres;
        ok = true;
    }
    ~TWorld()
    {
        // The loads must have ended before the store and the map reader go, as workers may still
        // be using them. The provider is flushed next, while the store that owns it is alive.
        Clear();
        if (TProvider* provider = store ? store->GetDataProvider().get() : nullptr)
            provider->FlushData();
        store.reset();
        std::remove(path.c_str());
        std::remove((path + "-journal").c_str());
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        map.reset();
        // The registry's slot is emptied before the service it points to is destroyed.
        registry->Lend(registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(nullptr));
        navigation.reset();
        registry.reset();
        // The navigation fake's route made the routes' shared data, the search the routing parameters.
        CRouteSys::ReleaseStaticData();
        TrafficAndRoutingParams::ReleaseResource();
    }
    // Waits for the workers' loads of the tiles asked for, then forgets them.
    void Clear()
    {
        for (const pz::shared_ptr<dp::ITile>& tile : core.GetLandmarkAlarmsDomain())
            tile->WaitForLoad();
        // Swapping with an empty temporary releases the tile references and the vector's memory at
        // the end of the statement.
        pz::vector<pz::shared_ptr<dp::ITile>>().swap(core.GetLandmarkAlarmsDomain());
        core.m_Offered.clear();
    }
};

using THeld = qorbench::BenchWorld<qorbench::FakeSdkWorld<TWorld>>;
TWorld& World() { return THeld::Get().world; }

void Ours(benchmark::State& state, bool cold)
{
    TWorld& w = World();
    if (!w.ok)
        return state.SkipWithError("store");
    TProvider& provider = *w.store->GetDataProvider();
    // The tiles built once, for the loaded runs and the counters.
    w.store->SearchAlarms(w.core);
    // Waits until the first search's tiles are loaded, so that the loaded runs do not overlap with
    // that work.
    w.Clear();
    size_t tiles = 0, offered = 0;
    for (auto _ : state) {
        // The cold run waits for the last search's loads and drops its tile references before the
        // flush, all with the timer stopped. The loaded run clears its results inside the timing,
        // as the peer does, because pausing has a cost of its own that would show in a search of
        // microseconds.
        if (cold) {
            state.PauseTiming();
            w.Clear();
            provider.FlushData();
            state.ResumeTiming();
        } else {
            w.core.GetLandmarkAlarmsDomain().clear();
            w.core.m_Offered.clear();
        }
        w.store->SearchAlarms(w.core);
        tiles = w.core.GetLandmarkAlarmsDomain().size();
        offered = w.core.m_Offered.size();
    }
    w.Clear();
    state.counters["tiles"] = double(tiles);
    state.counters["alarms"] = double(offered);
}

void Peer(benchmark::State& state)
{
    TWorld& w = World();
    if (!w.ok)
        return state.SkipWithError("store");
    // Building the tree and reserving room for every position stay outside the loop, so the peer's
    // time is the query and the distance tests, without reallocation.
    const qorbench::TPositionRtree tree = qorbench::MakePositionRtree(w.positions);
    const qorbench::TRtreeBox box = qorbench::BoxOf(w.core.m_Envelope);
    std::vector<qorbench::TRtreeValue> out;
    out.reserve(w.positions.size());
    size_t offered = 0;
    for (auto _ : state) {
        out.clear();
        tree.query(bgi::intersects(box), std::back_inserter(out));
        offered = 0;
        // Each comparison adds 0 or 1. The distance is tested for every hit in the box, near or
        // far.
        for (const auto& hit : out)
            offered += w.core.GetDistanceToGPS(pz::Vec2<int>(bg::get<0>(hit.first), bg::get<1>(hit.first))) <
                       kAlarmMetres;
        benchmark::DoNotOptimize(offered);
    }
    // A constant 50, as the tree has no tiles; it stands beside the count the store's search
    // reports.
    state.counters["tiles"] = double(kColumns * kRows);
    state.counters["alarms"] = double(offered);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost-rtree", "store",
        [] {
            // The peer has no cold state; it is registered twice so that each store run has a
            // partner with the same suffix.
            benchmark::RegisterBenchmark("alarms/boost-rtree/loaded", Peer)->Unit(benchmark::kMicrosecond)->Repetitions(5);
            benchmark::RegisterBenchmark("alarms/store/loaded", Ours, false)->Unit(benchmark::kMicrosecond)->Repetitions(5);
            benchmark::RegisterBenchmark("alarms/boost-rtree/cold", Peer)->Unit(benchmark::kMicrosecond)->Repetitions(5);
            // Wall time is used here because the search shares the cold loading with the workers,
            // and time spent waiting for them would be absent from this thread's CPU time.
            benchmark::RegisterBenchmark("alarms/store/cold", Ours, true)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->Repetitions(5);
        },
        false, THeld::Release);
}
