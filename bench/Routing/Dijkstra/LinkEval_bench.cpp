// Pricing of the evaluators as the graph search asks it:
// - GetLinkCost/<class>/routing: one evaluator's cost of a decoded record, over 10^6 calls that
//   cycle through a pool of 1024 records (a record holds its connections and conditional
//   manoeuvres, some 14 KB, so 10^6 distinct ones would not fit in memory);
//   GetLinkCost/<class>/plain: the floor, the same records priced as a rounded length x 57.6 /
//   speed, without any evaluator; the walking, cycling, electric-bicycle and track classes price
//   records of road types 0..29 with 20 elevation samples each, 20 m apart;
// - Dijkstra/<class>/routing: Boost.Graph's dijkstra_shortest_paths over an edge-based grid of
//   10^5 links (each directed link a vertex, each turn an edge) with the class's GetLinkCost of
//   the entered link as a function weight map; Dijkstra/<class>/boost: the same search over the
//   same weights computed beforehand.
// Times are per 10^6 calls, so ms read as ns per call (GetLinkCost), or per search (Dijkstra);
// the closing tables give the ratios.
#include "support/BenchMain.h"

#include <Engine/Navigation/TrafficHelper.h>
#include <Engine/Navigation/UserRoadblocks.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/function_property_map.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr uint32 kPool = 1024;
constexpr uint32 kCalls = 1000000;
constexpr uint32 kGridSide = 224; // 2 x 224 x 223 = 99,904 links
constexpr uint32 kTile = 0x80000001u;
constexpr uint32 kSamples = 20;
constexpr uint16 kSampleDistM = 20;

struct TBenchPrefs : IRoutePreferencesData {
    const IRoutingParameters* params = nullptr;
    int mode = 0;
    int routeType = 0;
    uint32 avoidance = 0;
    qor::TruckProfile truck;
    qor::ElectricBikeProfile ebike;
    int GetRouteType() const override { return routeType; }
    unsigned GetBikeProfileId() const override { return 2; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return ebike; }
    int GetTransportMode() const override { return mode; }
    uint32 GetTimeStampOffset() const override { return 0; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    bool GetEmergencyVehicleMode() const override { return false; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    const IRoutingParameters* GetRoutingParameters() const override { return params; }
    uint32 GetTrafficAvoidance() const override { return avoidance; }
};

// Every eighth link slowed to half its speed, every 97th closed, the rest without traffic.
class TBenchTraffic : public ITrafficHelper {
public:
    unsigned GetAffectedSpeed(unsigned linkWord, unsigned, bool, unsigned, unsigned* freeSpeed,
                              const pz::Vec2<int>&) override
    {
        if (linkWord % 97 == 0)
            return 0;
        if (linkWord % 8 == 0)
            return freeSpeed && *freeSpeed ? *freeSpeed / 2 : 20;
        return kNoTraffic;
    }
    unsigned GetEnterTrafficPenalty(unsigned first, unsigned second, unsigned) override
    {
        return first > second ? (first - second) / 4 : 0;
    }
};

class TBenchRoadblocks : public IUserRoadblocks {
public:
    bool IsUserRoadblock(unsigned linkWord, unsigned, bool, unsigned) override { return linkWord == 0x7FFFFFFE; }
    unsigned GetRoadblockPenalty(bool, bool) override { return 600; }
};

struct TRecords {
    std::vector<std::unique_ptr<DBReader::TLinkRoutingData>> pool;
    std::vector<float> samples;
    // sampled: road types 0..29, surfaces 0..8 and kSamples elevation samples over a link long
    // enough to use them all.
    explicit TRecords(bool sampled = false)
    {
        if (sampled)
            samples.resize(size_t(kPool) * kSamples);
        uint32 seed = 12345;
        for (uint32 i = 0; i < kPool; ++i) {
            seed = seed * 1103515245u + 12345u;
            std::unique_ptr<DBReader::TLinkRoutingData> r(new DBReader::TLinkRoutingData());
            r->unRecordOffset = 1 + i;
            r->ullLinkId = (uint64(kTile) << 32) | r->unRecordOffset;
            r->unLength = 20 + (seed >> 8) % 2000;
            r->nbSpeed = uint8(10 + (seed >> 4) % 120);
            r->nbSpeedReverse = r->nbSpeed;
            r->unAttributes = (seed & 0x100000) ? uint32(kLinkMotorway) : 0u;
            r->nbRoadClass = uint8(seed % 8);
            r->nbLinkDrawType = uint8(seed % 32);
            if (sampled) {
                r->unLength = kSamples * kSampleDistM + (seed >> 8) % 2000;
                r->nbLinkDrawType = uint8(seed % 30);
                r->unSurfaceType = (seed >> 12) % 9;
                r->unAttributes &= ~uint32(kLinkFerry);
                float* e = &samples[size_t(i) * kSamples];
                float h = float((seed >> 16) % 500);
                for (uint32 k = 0; k < kSamples; ++k) {
                    seed = seed * 1103515245u + 12345u;
                    e[k] = h;
                    h += float(int((seed >> 16) % 9) - 4); // up to 20 % either way
                }
                r->pElvSamples = e;
                r->unElvSampleCount = uint16(kSamples);
            }
            pool.push_back(std::move(r));
        }
    }
};

enum EClass {
    eFastest,
    eTraffic,
    eClosures,
    eShortest,
    eShortestClosures,
    eMaxSpeed,
    eEmergency,
    ePedestrian,
    eBicycle,
    eEBike,
    eOverTrackPedestrian,
    eOverTrackBicycle,
    eClassCount
};
const char* const kClassNames[] = {"fastest",    "traffic",  "closures", "shortest",
                                   "shortest_closures", "max_speed", "emergency", "pedestrian",
                                   "bicycle",    "ebike",    "overtrack_pedestrian", "overtrack_bicycle"};
static_assert(sizeof(kClassNames) / sizeof(kClassNames[0]) == eClassCount, "one name per class");

// The records a class prices: walkers and cyclists get the sampled ones.
const TRecords& Records(EClass c = eFastest)
{
    static const TRecords records;
    static const TRecords sampled(true);
    return c >= ePedestrian ? sampled : records;
}

struct TServices {
    pz::shared_ptr<CDefRoutingParams> params = CDefRoutingParams::Shared();
    TBenchTraffic traffic;
    TBenchRoadblocks roadblocks;
    pz::shared_ptr<CRoutingCDMEval> cdm;
    std::unique_ptr<DBReader::CMapBaseValues> values;
    std::unique_ptr<pz::vector<TRouteFavLink>> track;
};

TServices& Services()
{
    static TServices services;
    return services;
}

// Every third link of the sampled pool, positive direction, as a track.
const pz::vector<TRouteFavLink>& Track()
{
    TServices& s = Services();
    if (!s.track) {
        s.track.reset(new pz::vector<TRouteFavLink>);
        for (uint32 i = 0; i < kPool; i += 3) {
            TRouteFavLink fav;
            fav.qwLinkKey = COverTrackFavLinks::KeyOf(kTile, 1 + i, true);
            fav.dwCost = 1 + i % 7;
            s.track->push_back(fav);
        }
    }
    return *s.track;
}

// What lives on the platform heap goes before the platform stops.
void TearDown()
{
    TServices& s = Services();
    s.track.reset();
    s.values.reset();
    s.cdm.reset();
    s.params.reset();
}

// A fresh evaluator of the class from the factory, as one search gets it.
pz::shared_ptr<CRoutingLinkEval> MakeEval(EClass c)
{
    TServices& s = Services();
    if (!s.values) {
        s.values.reset(new DBReader::CMapBaseValues());
        s.values->ELEVATION_STEP = kSampleDistM;
    }
    TBenchPrefs prefs;
    prefs.params = s.params.get();
    prefs.avoidance = c == eTraffic ? 2 : c == eClosures || c == eShortestClosures ? 4 : 0;
    prefs.routeType = c == eShortest || c == eShortestClosures ? 1 : 0;
    prefs.mode = c == eMaxSpeed ? 1 : 0;
    prefs.truck.maxSpeed = c == eMaxSpeed ? 22.3 : 0.0;
    const bool overTrack = c == eOverTrackPedestrian || c == eOverTrackBicycle;
    if (c == ePedestrian || c == eOverTrackPedestrian)
        prefs.mode = 2;
    if (c == eBicycle || c == eEBike || c == eOverTrackBicycle)
        prefs.mode = 3;
    if (c == eEBike) {
        prefs.routeType = 2;
        prefs.ebike.type = 2;
    }
    struct TEmergencyPrefs : TBenchPrefs {
        bool GetEmergencyVehicleMode() const override { return true; }
    } emergency;
    static_cast<TBenchPrefs&>(emergency) = prefs;
    const IRoutePreferencesData* use = c == eEmergency ? static_cast<const IRoutePreferencesData*>(&emergency) : &prefs;
    s.cdm = CRoutingCDMEval::Produce(use, 0, 0);
    const bool withTraffic = prefs.avoidance != 0;
    const CRouteWaypoint wp(0);
    pz::shared_ptr<CRoutingLinkEval> eval =
        CRoutingLinkEval::Produce(wp, wp, use, s.values.get(), withTraffic ? &s.traffic : nullptr, &s.roadblocks,
                                  s.cdm.get(), false, overTrack);
    if (eval && overTrack)
        eval->SetFavoriteLinks(Track());
    return eval;
}

void LinkCostOurs(benchmark::State& state, EClass c)
{
    pz::shared_ptr<CRoutingLinkEval> eval = MakeEval(c);
    if (!eval) {
        state.SkipWithError("no evaluator");
        return;
    }
    const auto& pool = Records(c).pool;
    const ICostListener listener;
    for (auto _ : state) {
        unsigned sum = 0;
        for (uint32 i = 0; i < kCalls; ++i)
            sum += eval->GetLinkCost(*pool[i % kPool], (i & 1) != 0, true, listener);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void LinkCostFloor(benchmark::State& state, EClass c)
{
    const auto& pool = Records(c).pool;
    for (auto _ : state) {
        unsigned sum = 0;
        for (uint32 i = 0; i < kCalls; ++i) {
            const DBReader::TLinkRoutingData& r = *pool[i % kPool];
            sum += unsigned(std::floor(r.unLength * 57.6 / ((i & 1) ? r.nbSpeed : r.nbSpeedReverse) + 0.5));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

// ---- The search ----

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                     boost::property<boost::edge_weight_t, unsigned>>;

// Directed link v = 2 x link + direction; link k joins grid nodes a and b; each arc a turn from
// one directed link into another at their shared node, U-turns left out.
struct TGrid {
    std::vector<std::pair<uint32, uint32>> links;
    std::vector<std::pair<uint32, uint32>> arcs;
    uint32 vertices = 0;
    // Held apart: assigning a graph copies it, and Boost's copy draws compiler warnings.
    std::unique_ptr<TGraph> graph;
    TGrid()
    {
        auto node = [](uint32 x, uint32 y) { return y * kGridSide + x; };
        for (uint32 y = 0; y < kGridSide; ++y)
            for (uint32 x = 0; x < kGridSide; ++x) {
                if (x + 1 < kGridSide)
                    links.push_back({node(x, y), node(x + 1, y)});
                if (y + 1 < kGridSide)
                    links.push_back({node(x, y), node(x, y + 1)});
            }
        std::vector<std::vector<uint32>> leaving(kGridSide * kGridSide);
        for (uint32 k = 0; k < links.size(); ++k) {
            leaving[links[k].first].push_back(2 * k + 1); // first to second
            leaving[links[k].second].push_back(2 * k);
        }
        vertices = uint32(2 * links.size());
        for (uint32 v = 0; v < vertices; ++v) {
            const uint32 k = v / 2;
            const uint32 end = (v & 1) ? links[k].second : links[k].first;
            for (uint32 w : leaving[end])
                if (w / 2 != k)
                    arcs.push_back({v, w});
        }
        const std::vector<unsigned> zero(arcs.size(), 0u);
        graph.reset(new TGraph(arcs.begin(), arcs.end(), zero.begin(), vertices));
    }
    TGraph Build(const std::vector<unsigned>& weights) const
    {
        return TGraph(arcs.begin(), arcs.end(), weights.begin(), vertices);
    }
    static const DBReader::TLinkRoutingData& Record(const TRecords& records, uint32 v)
    {
        return *records.pool[(v / 2) % kPool];
    }
};

const TGrid& Grid()
{
    static const TGrid grid;
    return grid;
}

template <class W> void Search(benchmark::State& state, const TGraph& g, W weights)
{
    std::vector<uint64> dist(boost::num_vertices(g));
    std::vector<TGraph::vertex_descriptor> pred(boost::num_vertices(g));
    for (auto _ : state) {
        boost::dijkstra_shortest_paths(
            g, TGraph::vertex_descriptor(1),
            boost::weight_map(weights)
                .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g)))
                .predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
                .distance_inf(std::numeric_limits<uint64>::max())
                .distance_zero(uint64(0)));
        benchmark::DoNotOptimize(dist.back());
    }
}

void DijkstraOurs(benchmark::State& state, EClass c)
{
    pz::shared_ptr<CRoutingLinkEval> eval = MakeEval(c);
    if (!eval) {
        state.SkipWithError("no evaluator");
        return;
    }
    const TGrid& grid = Grid();
    const ICostListener listener;
    const CRoutingLinkEval* e = eval.get();
    const TRecords& records = Records(c);
    auto cost = [&grid, e, &listener, &records](const TGraph::edge_descriptor& edge) -> unsigned {
        const uint32 v = uint32(boost::target(edge, *grid.graph));
        return e->GetLinkCost(TGrid::Record(records, v), (v & 1) != 0, true, listener);
    };
    Search(state, *grid.graph, boost::make_function_property_map<TGraph::edge_descriptor, unsigned>(cost));
}

void DijkstraPrecomputed(benchmark::State& state, EClass c)
{
    pz::shared_ptr<CRoutingLinkEval> eval = MakeEval(c);
    if (!eval) {
        state.SkipWithError("no evaluator");
        return;
    }
    // The grid again, its edges carrying the costs computed once.
    const TGrid& grid = Grid();
    const ICostListener listener;
    std::vector<unsigned> weights(grid.arcs.size());
    for (size_t i = 0; i < grid.arcs.size(); ++i) {
        const uint32 v = grid.arcs[i].second;
        weights[i] = eval->GetLinkCost(TGrid::Record(Records(c), v), (v & 1) != 0, true, listener);
    }
    const TGraph g = grid.Build(weights);
    Search(state, g, boost::get(boost::edge_weight, g));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:plain,boost", "routing", [] {
        Records(eFastest);
        Records(ePedestrian);
        for (int c = eFastest; c < eClassCount; ++c) {
            const std::string name = kClassNames[c];
            benchmark::RegisterBenchmark(("GetLinkCost/" + name + "/plain").c_str(),
                                         [c](benchmark::State& s) { LinkCostFloor(s, EClass(c)); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("GetLinkCost/" + name + "/routing").c_str(),
                                         [c](benchmark::State& s) { LinkCostOurs(s, EClass(c)); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Dijkstra/" + name + "/boost").c_str(),
                                         [c](benchmark::State& s) { DijkstraPrecomputed(s, EClass(c)); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Dijkstra/" + name + "/routing").c_str(),
                                         [c](benchmark::State& s) { DijkstraOurs(s, EClass(c)); })
                ->Unit(benchmark::kMillisecond);
        }
    }, false, TearDown);
}
