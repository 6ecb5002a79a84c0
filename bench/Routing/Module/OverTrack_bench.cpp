// Driving along a track and cleaning the seams of an over-track route:
// - Track/routing/10000: a 10^4-point track along a tools/RoadNet street grid (a snake through its
//   rows, 10 points between neighbouring nodes, 10 to 20 m apart at the grid's latitude, a control
//   point every 100 points, 20 favourite links a part) driven
//   point by point: per step TrimTraveledTrackData at the middle of the next segment, 3 m beside
//   it, then UpdateTrackMatchInfo;
// - Track/rtree/10000: Boost.Geometry's rtree (libboost-dev, headers) over the same track's
//   segments, one nearest-segment query per step at the same positions;
// - Merge/routing/1000: MergeTrackParts of the accurate variant on a route of 1,000 track parts,
//   each seam a link split at its track waypoint, every fourth one a 20 m U-turn, the route's link
//   deque compacted as the pass goes;
// - Merge/list/1000: the same clean-up over a std::list of the same links and a std::vector of
//   shared waypoint records, pieces joined and U-turns cut with the dropped nodes spliced out.
// The per_step counter is the time per step; the closing table gives routing / peer (target for
// Merge: at most 2).
//
// Medians of 3 repetitions on a shared machine: Track rtree 6.9 ms, routing 25.2 ms (2.5 us a
// step), ratio 3.6: each step's UpdateTrackMatchInfo scans the 2,000 favourites of all parts,
// which the peer has no counterpart for. Merge list 382 us, routing 455 us, ratio 1.19; both are
// dominated by erasing the 750 dropped waypoints from the middle of the waypoint vector.
#include "support/BenchMain.h"

#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_OverTrack.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <RoadNet/Grid.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

constexpr uint32 kTrackPoints = 10000;
constexpr uint32 kPointsPerControl = 100;
constexpr uint32 kFavsPerPart = 20;
constexpr uint32 kParts = 1000;
constexpr double kBesideM = 3.0;
// Engine units per metre along a meridian.
constexpr double kUnitsPerMetre = 3200000.0 / 111229.0;

struct TStep {
    pz::Vec2<int> position;
    double heading;
};

// The snake through the grid's node rows, 10 points a leg of about 200 m, and the positions of
// the drive along it.
struct TTrack {
    TRouteTrackPoints points;
    TRouteIndexList controls;
    std::vector<TStep> steps;
};

const TTrack& Track()
{
    static const TTrack track = [] {
        TTrack t;
        roadnet::TGridOptions options;
        options.rows = options.columns = 32;
        const roadnet::Grid grid(options);
        const std::vector<roadnet::TPoint>& nodes = grid.Network().nodes;
        std::vector<pz::Vec2<int>> corners;
        for (uint32 row = 0; row < options.rows; ++row)
            for (uint32 c = 0; c < options.columns; ++c) {
                const uint32 column = row % 2 ? options.columns - 1 - c : c;
                const roadnet::TPoint& p = nodes[grid.Node(row, column)];
                corners.push_back(pz::Vec2<int>(int(p.first), int(p.second)));
            }
        for (size_t i = 0; i + 1 < corners.size() && t.points.size() < kTrackPoints; ++i)
            for (int k = 0; k < 10 && t.points.size() < kTrackPoints; ++k) {
                const pz::Vec2<int>& a = corners[i];
                const pz::Vec2<int>& b = corners[i + 1];
                t.points.push_back(pz::Vec2<int>(a.x + (b.x - a.x) * k / 10, a.y + (b.y - a.y) * k / 10));
            }
        for (uint32 i = 0; i < t.points.size(); i += kPointsPerControl)
            t.controls.push_back(i);
        t.controls.push_back(uint32(t.points.size() - 1));
        for (size_t i = 1; i + 1 < t.points.size(); ++i) {
            const pz::Vec2<int>& a = t.points[i];
            const pz::Vec2<int>& b = t.points[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len == 0)
                continue;
            // 3 m to the right of the segment's middle.
            const double off = kBesideM * kUnitsPerMetre / len;
            TStep s;
            s.position = pz::Vec2<int>(int(std::lround((a.x + b.x) / 2.0 + dy * off)),
                                       int(std::lround((a.y + b.y) / 2.0 - dx * off)));
            s.heading = std::atan2(dx, dy) * 57.29577951308232;
            if (s.heading <= 0)
                s.heading += 360;
            t.steps.push_back(s);
        }
        return t;
    }();
    return track;
}

// The module with the whole track, its flags and favourite lists, as a first matching leaves them.
void Load(IRoutePreferencesModule& module)
{
    TTrack copy = Track();
    module.SetTrackData(&copy.points, &copy.controls, nullptr, false);
    const CRoutePreferencesData& d = static_cast<const CRoutePreferencesData&>(module.data());
    const uint32 parts = uint32(Track().controls.size() - 1);
    d.m_trackCtrlPtFlags->assign(parts + 1, true);
    d.m_trackFavLinks->resize(parts);
    for (uint32 j = 0; j < parts; ++j) {
        pz::vector<TRouteFavLink>& list = (*d.m_trackFavLinks)[j];
        for (uint32 i = 0; i < kFavsPerPart; ++i) {
            TRouteFavLink fav;
            fav.qwLinkKey = (uint64(4000) << 32) | (uint64(j * kFavsPerPart + i) << 1) | (i & 1);
            fav.dwCost = 1 + i;
            fav.nPosFromEnd = int32(kTrackPoints - Track().controls[j + 1] + i % 5);
            list.push_back(fav);
        }
    }
}

void TrackOurs(benchmark::State& state)
{
    CDefRoutingParams params;
    const std::vector<TStep>& steps = Track().steps;
    size_t trimmed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const pz::shared_ptr<IRoutePreferencesModule> module = IRoutePreferencesModule::Produce(&params);
        if (!module) {
            state.SkipWithError("no module");
            return;
        }
        module->SetTransportMode(qor::ERouteTransportMode_Car);
        Load(*module);
        state.ResumeTiming();
        for (const TStep& s : steps) {
            trimmed += module->TrimTraveledTrackData(s.position, s.heading, 100.0);
            module->UpdateTrackMatchInfo();
        }
        // The trim lags a few points behind the vehicle, never more.
        if (module->data().GetTrack()->size() > 10) {
            std::fprintf(stderr, "%zu track points left\n", module->data().GetTrack()->size());
            state.SkipWithError("the drive left the track");
            break;
        }
    }
    benchmark::DoNotOptimize(trimmed);
    state.counters["per_step"] = benchmark::Counter(double(steps.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TSegment = bg::model::segment<TPoint>;

void TrackPeer(benchmark::State& state)
{
    const TRouteTrackPoints& points = Track().points;
    std::vector<std::pair<TSegment, uint32>> segments;
    for (uint32 i = 0; i + 1 < points.size(); ++i)
        segments.push_back({TSegment(TPoint(points[i].x, points[i].y), TPoint(points[i + 1].x, points[i + 1].y)), i});
    const bgi::rtree<std::pair<TSegment, uint32>, bgi::quadratic<16>> tree(segments.begin(), segments.end());
    const std::vector<TStep>& steps = Track().steps;
    uint64 sum = 0;
    std::vector<std::pair<TSegment, uint32>> found;
    for (auto _ : state) {
        for (const TStep& s : steps) {
            found.clear();
            tree.query(bgi::nearest(TPoint(s.position.x, s.position.y), 1), std::back_inserter(found));
            sum += found.empty() ? 0 : found.front().second;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["per_step"] = benchmark::Counter(double(steps.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

// One route link: id, inverse, metres, waypoint index (0xFFFF none).
struct TPlainLink {
    uint64 id;
    bool inverse;
    uint32 length;
    uint16 waypoint;
    int32 turn;
};

// kParts parts of three links; the seam after part j (waypoint j + 1) splits link 10^6 + j, every
// fourth one is a U-turn of 2 x 10 m on it instead.
std::vector<TPlainLink> MergeRoute()
{
    std::vector<TPlainLink> links;
    for (uint32 j = 0; j < kParts; ++j) {
        const uint16 wp = uint16(j + 1);
        links.push_back({uint64(j) * 4 + 1, false, 100, 0xFFFF, 2});
        if (j + 1 == kParts) {
            links.push_back({uint64(j) * 4 + 2, false, 100, wp, 0});
            break;
        }
        const uint64 seam = 1000000 + j;
        if (j % 4 == 3) {
            links.push_back({seam, false, 10, wp, 0});
            links.push_back({seam, true, 10, wp, 0});
        } else {
            links.push_back({seam, false, 40, wp, 1});
            links.push_back({seam, false, 60, wp, 1});
        }
    }
    return links;
}

// The accurate clean-up on a list: the same decisions as MergeTrackParts for these seams.
// The waypoints as the route holds them: shared records with their flags.
using TPlainWaypoints = std::vector<std::shared_ptr<int>>;

size_t MergeList(std::list<TPlainLink>& L, TPlainWaypoints& W, uint32 uTurn)
{
    std::list<TPlainLink> dropped;
    uint16 removed = 0;
    auto a = L.begin();
    while (a != L.end() && std::next(a) != L.end()) {
        auto b = std::next(a);
        if (b->waypoint != 0xFFFF)
            b->waypoint = uint16(b->waypoint - removed);
        const uint16 k = a->waypoint;
        if (k == 0xFFFF || k != b->waypoint || k >= W.size() || *W[k] != IRouteWaypoint::EFTrackIntermediate || a->id != b->id) {
            a = b;
            continue;
        }
        if (a->inverse == b->inverse) {
            W.erase(W.begin() + k);
            ++removed;
            a->length += b->length;
            a->waypoint = 0xFFFF;
            a->turn = b->turn;
            dropped.splice(dropped.end(), L, b);
            continue;
        }
        if (a->length + b->length >= uTurn) {
            a = b;
            continue;
        }
        W.erase(W.begin() + k);
        ++removed;
        if (a != L.begin())
            std::prev(a)->turn = 0;
        const auto next = std::next(b);
        dropped.splice(dropped.end(), L, a, next);
        a = next;
        if (a == L.end())
            break;
        if (a->waypoint != 0xFFFF)
            a->waypoint = uint16(a->waypoint - removed);
    }
    return dropped.size();
}

std::vector<int> MergeWaypoints()
{
    std::vector<int> W(kParts + 1, IRouteWaypoint::EFTrackIntermediate);
    W.front() = IRouteWaypoint::EFTrackStart;
    W.back() = IRouteWaypoint::EFTrackEnd;
    return W;
}

void MergePeer(benchmark::State& state)
{
    const std::vector<TPlainLink> route = MergeRoute();
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::list<TPlainLink> L(route.begin(), route.end());
        TPlainWaypoints W;
        for (int f : MergeWaypoints())
            W.push_back(std::make_shared<int>(f));
        state.ResumeTiming();
        MergeList(L, W, 25);
        left += L.size();
    }
    benchmark::DoNotOptimize(left);
}

void MergeOurs(benchmark::State& state)
{
    const std::vector<TPlainLink> route = MergeRoute();
    const std::vector<int> flags = MergeWaypoints();
    const pz::shared_ptr<TRouteStateVector> routeState =
        TRouteStateVector::Produce(CDBTools::CreateInstance(DBReader::eDBAccessDefault, pz::shared_ptr<DBReader::CDBReader>()),
                                   nullptr);
    CRouteCalculationModule_OverTrack module;
    if (!routeState || !module.Init(routeState)) {
        state.SkipWithError("no state");
        return;
    }
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pz::shared_ptr<CBaseRoute> r = pz::make_shared<CBaseRoute>();
        for (const TPlainLink& l : route) {
            CRCLink* link = new CRCLink;
            link->m_uuid = l.id;
            link->m_bInverse = l.inverse;
            link->m_nLengthM = l.length;
            link->m_nWaypointIndex = l.waypoint;
            link->m_nTurnCost = l.turn;
            r->GetRCData()->m_links.push_back(link);
        }
        routeState->GetRouteCollection()->GetRoutes().clear();
        routeState->GetRouteCollection()->GetRoutes().push_back(r);
        pz::vector<pz::shared_ptr<IRouteWaypoint>>& W = routeState->m_pWaypoints->GetWaypoints();
        W.clear();
        for (int f : flags) {
            pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
            wp->SetCustomFlag(IRouteWaypoint::EFlag(f));
            W.push_back(wp);
        }
        state.ResumeTiming();
        module.MergeTrackParts();
        left += r->GetRCData()->m_links.size();
        state.PauseTiming();
        routeState->GetRouteCollection()->GetRoutes().clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(left);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree,list", "routing", [] {
        benchmark::RegisterBenchmark("Track/rtree/10000", &TrackPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
        benchmark::RegisterBenchmark("Track/routing/10000", &TrackOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
        benchmark::RegisterBenchmark("Merge/list/1000", &MergePeer)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("Merge/routing/1000", &MergeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
}
