// The electric-vehicle session's station search: 10,000 links of a 200 km route against 5,000
// overlay items within and around its corridor, beside Boost.Geometry's rtree over the link start
// points queried for each item's nearest start (the same nearest-start question, no tiles, no
// plugs parsed). Target: ours at most twice the rtree's time.
#include "support/BenchMain.h"
#include <Engine/Navigation/RouteSysEV.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteProgressData.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<long long, 2, bg::cs::cartesian>;
using BValue = std::pair<BPoint, uint32>;

constexpr uint32 kLinks = 10000;
constexpr uint32 kStations = 5000;
// In metres. The plane has two units to a metre (a 20 m link spans 40 units), so this reaches
// 4,000 plane units.
constexpr uint32 kRadius = 2000;
const char* const kPlug = "info={\"plugs\":[{\"connection\":\"CCS (Type 2)\",\"count\":2,\"power\":50,"
                          "\"status\":\"Operational\"}]}";

// Serves the overlay items from memory, keyed by tile id. The level reported by
// GetStorageTileLevel must equal the level World uses to file the items, or lookups would miss
// them.
class TileItems : public IOverlayDataAccessor {
public:
    int PrepareDataAccess(const pz::vector<unsigned>&, pz::function<bool>, const char*) override { return 0; }
    // A tile without items still counts as a successful read. The result of accept is ignored, so
    // the whole tile is delivered even if it returns false.
    bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) override
    {
        const auto found = tiles.find(tileId);
        if (found != tiles.end())
            for (const TLocation& item : found->second)
                accept(item);
        return true;
    }
    unsigned GetStorageTileLevel() const override { return 10; }
    std::map<unsigned, std::vector<TLocation>> tiles;
};

// Holds the route and stations both benchmarks read. starts (plane units) and engine (WGS84 units)
// run parallel, indexed by link number. sources keeps the accessor's address and a lambda
// capturing this, so a World must stay where it was built.
struct World {
    World()
    {
        // The projection is set up first because the transforms below, and later the one in Rtree,
        // go through it.
        sources.utils.Init(46 * 3200000, 0.0);
        const pz::Vec2<int> origin = sources.utils.TransformWGS84ToPixel(pz::Vec2<int>(9 * 3200000, 46 * 3200000));
        // A gently winding route, a link every 20 m (40 plane units).
        for (uint32 i = 0; i < kLinks; ++i) {
            // Link 500, for example, starts 20,000 units east of the origin and int(4000 × sin 1)
            // = 3,365 units off it in y.
            const pz::Vec2<int> plane(origin.x + int(i) * 40, origin.y + int(4000.0 * std::sin(i / 500.0)));
            starts.push_back(plane);
            engine.push_back(sources.utils.TransformPixelToWGS84(plane));
            std::unique_ptr<CRCLink> link(new CRCLink());
            // The id doubles as the index into engine, which is how readStart finds a link's
            // start.
            link->m_uuid = i;
            link->m_nLengthM = 20;
            link->m_dSpeedMS = 20.0;
            // links holds bare pointers; owned keeps the objects alive for as long as the World
            // exists.
            links.push_back(link.get());
            owned.push_back(std::move(link));
        }
        // The fixed seed gives the same stations on each run, so timings stay comparable.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> along(0, int(kLinks) - 1), across(-8000, 8000);
        const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
        for (uint32 i = 0; i < kStations; ++i) {
            const pz::Vec2<int> base = starts[uint32(along(random))];
            IExternalLocation::TLocation item;
            // Offsets reach 8,000 units on each axis, twice the search radius, so the set mixes
            // stations inside and outside the corridor.
            item.m_Pos = sources.utils.TransformPixelToWGS84(pz::Vec2<int>(base.x + across(random), base.y + across(random)));
            item.m_Details = pz::StringW(pz::StringA(kPlug));
            accessor.tiles[grid.GetTileId(item.m_Pos, 10)].push_back(item);
            items.push_back(item.m_Pos);
        }
        sources.accessor = &accessor;
        sources.readStart = [this](const IRCLink& link, pz::Vec2<int>& start) {
            start = engine[uint32(link.GetUUID())];
            return true;
        };
    }

    CRouteSys::TRoutingEVSession::TSources sources;
    TileItems accessor;
    std::vector<pz::Vec2<int>> starts, engine, items;
    std::vector<std::unique_ptr<CRCLink>> owned;
    pz::deque<IRCLink*> links;
};

std::unique_ptr<World>& TheWorld()
{
    // Held by pointer so that Release can destroy the world before static destruction at exit.
    static std::unique_ptr<World> world;
    return world;
}

World& Get()
{
    if (!TheWorld())
        TheWorld().reset(new World());
    return *TheWorld();
}

void Release() { TheWorld().reset(); }

void Ours(benchmark::State& state)
{
    World& w = Get();
    CRouteProgressData progress;
    size_t found = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the stations of one search and not a running
        // total.
        found = 0;
        CRouteSys::TRoutingEVSession::Collect(w.sources, w.links, kRadius, 0,
                                              IEVHelper::TCollector([&found](const IEVHelper::TStation&) { ++found; }),
                                              progress);
    }
    state.counters["stations"] = double(found);
}

void Rtree(benchmark::State& state)
{
    World& w = Get();
    // 4 × 2000² = 16,000,000. An item 3,000 by 2,000 units from its nearest start gives 13,000,000
    // and counts; 4,000 by 1,000 gives 17,000,000 and does not.
    const long long limit = 4LL * kRadius * kRadius; // (2 × radius plane units)²
    size_t found = 0;
    for (auto _ : state) {
        // The tree is rebuilt inside the timed loop, so its construction is part of the measured
        // cost.
        std::vector<BValue> values;
        values.reserve(w.starts.size());
        for (uint32 i = 0; i < w.starts.size(); ++i)
            values.emplace_back(BPoint(w.starts[i].x, w.starts[i].y), i);
        const bgi::rtree<BValue, bgi::quadratic<16>> tree(values.begin(), values.end());
        found = 0;
        for (const pz::Vec2<int>& at : w.items) {
            const pz::Vec2<int> p = w.sources.utils.TransformWGS84ToPixel(at);
            std::vector<BValue> nearest;
            // Asking for one neighbour of a non-empty tree yields exactly one value, which makes
            // nearest[0] valid below.
            tree.query(bgi::nearest(BPoint(p.x, p.y), 1), std::back_inserter(nearest));
            const long long dx = p.x - bg::get<0>(nearest[0].first), dy = p.y - bg::get<1>(nearest[0].first);
            found += dx * dx + dy * dy <= limit ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["stations"] = double(found);
}

void RegisterAll()
{
    // The middle part of each name matches the peer and own labels main passes to RunWithPlatform;
    // change them together.
    benchmark::RegisterBenchmark("NearestStart/boost_rtree/10000x5000", Rtree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NearestStart/ours/10000x5000", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost_rtree", "ours", RegisterAll, true, Release);
}
