// The planned route and best-path candidates of map matching. Along a 2,000-entry route driven at
// 15 m/s and 10 Hz, each fix's route segment index and spline step (UpdateMatchInfo and
// UpdateSpline, the spline rebuilt every 360 m) beside GEOS's projection of the same position onto
// the route's line string (GEOSProject, the line string built once). Then a drive along the
// best path on a 100 x 100 street grid (tools/RoadNet), its management every 17.5 m (extension
// along the most likely successors to 350 m ahead, trimming, smoothing) beside Boost.Graph's
// breadth_first_visit from the same link's exit node over the roads within 350 m.
#include <EventSource/MapMatching/BestPathCandidate.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/BenchMain.h"
#include "support/RoadNetGridMap.h"
#include "support/RouteObjectBuilder.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using esm::mm::BestPathCandidate;
using esm::mm::MatchState;
using esm::mm::RawState;
using esm::mm::RouteCandidate;
using esm::mm::TLatLon;
using esm::mm::TLatLonEx;
using esm::mm::TLink;
using qortest::RouteObjectBuilder;

// ---- Along the route ----

constexpr int kEntries = 2000;
// Each entry is laid as two 5 m pieces, so the whole route is 20 km and has 4,001 distinct points.
constexpr double kEntryM = 10.0;
constexpr double kStepM = 1.5; // 15 m/s at 10 Hz

// One simulated position. The id is 1000 plus the index of the entry it lies on, and the course is
// in radians from 0 to 2 pi, clockwise from north.
struct TFix {
    TLatLon pos;  // the match on the route, radians
    TLatLon raw;  // 3 m beside it
    uint64 id;
    float course;
};

// Builds the same route twice, as planned-route entries and as a GEOS line, with the fixes that
// both sides are fed. It owns the GEOS context and the line through raw handles, so a copy would
// free them twice.
struct TRoute {
    TRoute()
    {
        // A gentle curve: the heading swings by up to 0.3 rad over kilometres.
        std::vector<std::pair<double, double>> points{{0.0, 0.0}};
        double e = 0, n = 0;
        // Heading in radians clockwise from north, which is why the east step below uses the sine
        // and the north step the cosine.
        const auto heading = [](double s) { return 1.2 + 0.3 * std::sin(s / 700.0); };
        for (int i = 0; i < kEntries; ++i) {
            // An entry starts on the last point of the one before, so joints appear in both
            // entries; the flat list of points holds each joint once.
            std::vector<std::pair<double, double>> entry{{e, n}};
            for (int j = 1; j <= 2; ++j) {
                const double h = heading((i + j / 2.0) * kEntryM);
                e += std::sin(h) * kEntryM / 2;
                n += std::cos(h) * kEntryM / 2;
                entry.push_back({e, n});
                points.push_back({e, n});
            }
            builder.Entry(1000 + unsigned(i), entry);
        }
        // Stopping 1 m short of the end keeps the index k + 1 valid: the last fix is at 19,998 m,
        // where k is 3999 and point 4000 is the last. This gives 13,333 fixes.
        for (double s = 0; s < kEntries * kEntryM - 1.0; s += kStepM) {
            // Points are 5 m apart, so the distance gives the piece directly. At s = 16.5 m, k is
            // 3 and t is 0.3, and the id below becomes 1001.
            const size_t k = size_t(s / (kEntryM / 2));
            const double t = s / (kEntryM / 2) - double(k);
            const auto& a = points[k];
            const auto& b = points[k + 1];
            const double ee = a.first + (b.first - a.first) * t, nn = a.second + (b.second - a.second) * t;
            const double h = std::atan2(b.first - a.first, b.second - a.second);
            TFix f;
            f.pos = RouteObjectBuilder::Rad(ee, nn);
            // The vector (cos h, -sin h) is at right angles to the direction of travel (sin h, cos
            // h) and points to its right: heading north, the raw position lies 3 m to the east.
            f.raw = RouteObjectBuilder::Rad(ee + 3.0 * std::cos(h), nn - 3.0 * std::sin(h));
            f.id = 1000 + uint64(s / kEntryM);
            // atan2 gives -pi to pi; negative headings are moved up by a full turn.
            f.course = float(h < 0 ? h + 6.283185307179586 : h);
            fixes.push_back(f);
        }
        geos = GEOS_init_r();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(points.size()), 2);
        for (size_t i = 0; i < points.size(); ++i) {
            // The line is in degrees with longitude as x, so the points projected onto it must be
            // converted the same way.
            const TLatLon d = RouteObjectBuilder::Deg(points[i].first, points[i].second);
            GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), d.m_lon, d.m_lat);
        }
        // The geometry takes ownership of the coordinate sequence, which must therefore not be
        // destroyed separately.
        line = GEOSGeom_createLineString_r(geos, seq);
    }
    // The line has to go first, because destroying it needs the context that is finished after it.
    ~TRoute()
    {
        GEOSGeom_destroy_r(geos, line);
        GEOS_finish_r(geos);
    }

    RouteObjectBuilder builder;
    std::vector<TFix> fixes;
    GEOSContextHandle_t geos = nullptr;
    GEOSGeometry* line = nullptr;
};

TRoute* g_route = nullptr;

// Builds the route on first use and shares it from then on, so the drive check and both route
// benchmarks see the same fixes.
TRoute& Route()
{
    if (!g_route)
        g_route = new TRoute;
    return *g_route;
}

void PerFix(benchmark::State& state, double fixes)
{
    // The two flags turn the count into time per fix: 13,333 fixes per iteration at 4 ms an
    // iteration show as about 300 ns.
    state.counters["per_fix"] = benchmark::Counter(fixes, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

// The whole drive from loading the route: per fix the spline step and the segment index, f(fix,
// match) after each.
template <class F> void DriveRoute(const TRoute& r, F f)
{
    // A new candidate and match for each drive, so every iteration starts from the same state and
    // its time includes loading the route.
    RouteCandidate rc;
    MatchState match;
    rc.LoadPlannedRoute(r.builder.Route(), 0.0, match, 1200.0f);
    match.m_routeSegment = 0;
    RawState raw;
    raw.m_speed = 15.0f;
    raw.m_horizontalAccuracy = 5.0f;
    // The match lives for the whole drive and carries its state from fix to fix. Position, link id
    // and course must all be those of the current fix before the two updates run.
    for (const TFix& fix : r.fixes) {
        match.m_matchedPoint = TLatLonEx(fix.pos, fix.id, true);
        match.m_matchedCourse = fix.course;
        raw.m_pos = fix.raw;
        raw.m_course = fix.course;
        rc.UpdateSpline(match, 1200.0f);
        rc.UpdateMatchInfo(raw, match, 15.0f);
        f(fix, match);
    }
}

void RouteOurs(benchmark::State& state)
{
    // Fetched before the timed loop, so that building the route is not measured.
    TRoute& r = Route();
    int last = 0;
    for (auto _ : state) {
        DriveRoute(r, [&last](const TFix&, const MatchState& m) { last = m.m_routeSegment; });
        benchmark::DoNotOptimize(last);
    }
    PerFix(state, double(r.fixes.size()));
}

void RouteGeos(benchmark::State& state)
{
    TRoute& r = Route();
    // The sum only keeps the projections from being optimised away. It adds up distances in
    // degrees along the line, not metres.
    double sum = 0;
    for (auto _ : state) {
        for (const TFix& f : r.fixes) {
            // Converting the position and creating and freeing its point are part of the measured
            // cost per fix.
            const TLatLon d = f.raw.toDeg();
            GEOSGeometry* p = GEOSGeom_createPointFromXY_r(r.geos, d.m_lon, d.m_lat);
            sum += GEOSProject_r(r.geos, r.line, p);
            GEOSGeom_destroy_r(r.geos, p);
        }
        benchmark::DoNotOptimize(sum);
    }
    PerFix(state, double(r.fixes.size()));
}

// The segment index the route candidate ends on, beside the fix count (a check of the drive).
void PrintRouteAgreement()
{
    size_t onRoute = 0;
    int last = 0;
    DriveRoute(Route(), [&](const TFix& f, const MatchState& m) {
        // Entry i was built with id 1000 + i, so segment 7 agrees with id 1007. A negative index
        // is ruled out before the cast to unsigned. If all fixes agree, the last index is 1999.
        onRoute += m.m_routeSegment >= 0 && uint64(m.m_routeSegment) + 1000 == f.id;
        last = m.m_routeSegment;
    });
    std::printf("route: %zu fixes, %zu on their entry, last index %d\n", Route().fixes.size(), onRoute, last);
}

// ---- The best path on a grid ----

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                     boost::property<boost::edge_weight_t, double>>;

// Edges whose far node lies within 350 m of the search's start.
struct Within {
    // Pointers rather than references, because filtered_graph needs a predicate that can be
    // default-constructed.
    const TGraph* g;
    const std::vector<double>* dist;
    boost::property_map<TGraph, boost::edge_weight_t>::const_type w;
    bool operator()(const TGraph::edge_descriptor& e) const
    {
        // Evaluated while the search runs, so the source's distance must already be set; it is,
        // since a node gets its distance when discovered, before its own edges are examined. From
        // a node at 300 m a 50 m road is kept and a 100 m road is dropped.
        return (*dist)[boost::source(e, *g)] + boost::get(w, e) <= 350.0;
    }
};

// Records each node reached and its distance along the search tree.
struct BfsAhead : boost::default_bfs_visitor {
    // The search takes its visitor by value, so results go through pointers to storage that
    // outlives the copy.
    std::vector<double>* dist;
    std::vector<uint32_t>* visited;
    boost::property_map<TGraph, boost::edge_weight_t>::type w;
    template <class E, class G> void tree_edge(E e, const G& g) const
    {
        // Breadth-first order goes by number of roads, so this is the distance along the tree, not
        // always the shortest. A node first reached by one 300 m road keeps 300 even if two 100 m
        // roads also lead there.
        const auto v = boost::target(e, g);
        (*dist)[v] = (*dist)[boost::source(e, g)] + boost::get(w, e);
        visited->push_back(uint32_t(v));
    }
};

// One street grid in two forms: the map that the best path reads through its handler, and a Boost
// graph for the peer. The distance and colour arrays are scratch space kept between searches.
struct TGrid {
    TGrid()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 100;
        o.unified = false;
        // On failure the graph stays null and valid stays false, which OnGrid checks before it
        // starts a drive.
        if (!roads.Open(o, "grid"))
            return;
        // Vertices carry the same numbers as the network's nodes, so a link's from and to serve
        // directly as vertex descriptors.
        graph.reset(new TGraph(net.nodes.size()));
        for (uint32_t i = 0; i < net.links.size(); ++i) {
            const roadnet::TLink& l = net.links[i];
            index[map.Id(l.name)] = i;
            // A link gives up to two directed edges: value 1 leaves only from-to, value 2 only
            // to-from, and anything else gives both.
            if (l.oneWay != 2)
                boost::add_edge(l.from, l.to, double(l.length), *graph);
            if (l.oneWay != 1)
                boost::add_edge(l.to, l.from, double(l.length), *graph);
        }
        distance.assign(net.nodes.size(), 0.0);
        // Between searches every node must be white, as a search skips nodes of any other colour;
        // Search restores this after each run.
        colour.assign(net.nodes.size(), boost::white_color);
        valid = handler != nullptr;
    }
    qortest::RoadNetGridMap roads;
    // These references are bound to members of roads, so roads must stay declared before them.
    // They show what Open fills in later.
    roadnet::TNetwork& net = roads.net;
    qortest::RoutingMapTree& map = roads.map;
    pz::shared_ptr<esm::mm::MapDataHandler>& handler = roads.handler;
    std::unique_ptr<TGraph> graph;
    std::unordered_map<uint64, uint32_t> index;
    std::vector<double> distance;
    std::vector<boost::default_color_type> colour;
    bool valid = false;
};

TGrid* g_grid = nullptr;

TGrid& Grid()
{
    if (!g_grid)
        g_grid = new TGrid;
    return *g_grid;
}

// A vehicle driving along its own best path, 17.6 m a step.
struct TDrive {
    // The fixed seed makes every drive draw the same sequence of links, so runs can be repeated.
    // The grid must outlive the drive, which keeps a reference to it.
    explicit TDrive(TGrid& g) : grid(g), gen(4510)
    {
        bp.SetMapDataHandler(g.handler.get());
        Reseed();
    }
    // Puts the vehicle at the first point of a random link and builds a path from there. It draws
    // again, without a limit, until a path has more than two points.
    void Reseed()
    {
        bp.clear();
        std::uniform_int_distribution<size_t> pick(0, grid.net.links.size() - 1);
        for (;;) {
            const uint64 id = grid.map.Id(grid.net.links[pick(gen)].name);
            const pz::shared_ptr<TLink> l = grid.handler->GetLink(id, false);
            if (l->m_points.size() < 2)
                continue;
            // Link points are in degrees and the match is in radians. The direction is forward
            // because the vehicle starts at the link's first point.
            match.m_matchedPoint = TLatLonEx(l->m_points.front().toRad(), id, true);
            raw.m_pos = match.m_matchedPoint;
            if (bp.CreateBestPath(raw, match, 1200.0f) && bp.m_rawPoints.size() > 2)
                return;
            // Drops a failed or too short path before the next draw.
            bp.clear();
        }
    }
    // Moves the position 17.6 m along the path; false at its end.
    bool Advance()
    {
        const pz::vector<esm::mm::TPathElement>& p = bp.m_rawPoints;
        size_t j = 0;
        float best = 3.4e38f;
        // Finds the path segment nearest to the vehicle, which is needed because the path's points
        // may have changed since the last step. On a tie the earlier segment wins.
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const float d = raw.m_pos.DistanceToSegment(p[i].m_pathPos, p[i + 1].m_pathPos);
            if (d < best) {
                best = d;
                j = i;
            }
        }
        TLatLon at = raw.m_pos.GetFootPoint(p[j].m_pathPos, p[j].m_pathPos == p[j + 1].m_pathPos ? p[j].m_pathPos : p[j + 1].m_pathPos);
        // Uses up the 17.6 m segment by segment. With 10 m left on the first and 20 m on the next,
        // 7.6 m remain for the second, so t is 0.38.
        float left = 17.6f;
        for (size_t i = j; i + 1 < p.size(); ++i) {
            const TLatLon& b = p[i + 1].m_pathPos;
            const float seg = at.DistanceTo(b);
            if (seg >= left) {
                // The division is sound for repeated points too: left stays above zero, and seg is
                // at least as long here.
                const double t = double(left / seg);
                raw.m_pos = TLatLon(at.m_lat + (b.m_lat - at.m_lat) * t, at.m_lon + (b.m_lon - at.m_lon) * t);
                // Link and direction come from the element at the segment's far end, the one being
                // driven towards.
                match.m_matchedPoint = TLatLonEx(raw.m_pos, p[i + 1].m_pathPos.m_linkId, p[i + 1].m_pathPos.m_forward);
                return true;
            }
            left -= seg;
            at = b;
        }
        // Nothing was written to the position or the match up to here, so a failed step leaves
        // both as they were.
        return false;
    }
    // Ours: one management step.
    void Step()
    {
        // The update is skipped when the path has run out; either failure starts a new drive
        // elsewhere.
        if (!Advance() || !bp.UpdateBestPath(raw, match, true, 1200.0f))
            Reseed();
    }
    // The peer: the roads within 350 m from the matched link's exit node.
    size_t Search()
    {
        if (!Advance())
            Reseed();
        const auto it = grid.index.find(match.m_matchedPoint.m_linkId);
        const roadnet::TLink& l = grid.net.links[it->second];
        // The exit node depends on the driving direction: the link's to node when driven forward,
        // otherwise its from node.
        const uint32_t start = match.m_matchedPoint.m_forward ? l.to : l.from;
        auto weight = boost::get(boost::edge_weight, (*grid.graph));
        std::vector<double>& dist = grid.distance;
        visited.clear();
        const Within within{grid.graph.get(), &dist, boost::get(boost::edge_weight, static_cast<const TGraph&>((*grid.graph)))};
        // A view that tests edges as they are visited; no part of the graph is copied.
        boost::filtered_graph<TGraph, Within> ahead((*grid.graph), within);
        // The distances still hold values from earlier searches, so the start must be reset before
        // its edges are tested. It is also listed by hand, as no tree edge leads to it.
        dist[start] = 0.0;
        visited.push_back(start);
        BfsAhead vis;
        vis.dist = &dist;
        vis.visited = &visited;
        vis.w = weight;
        boost::queue<TGraph::vertex_descriptor> queue;
        auto colours = boost::make_iterator_property_map(grid.colour.begin(), boost::get(boost::vertex_index, (*grid.graph)));
        // Unlike breadth_first_search, this call does not initialise the colours and relies on
        // them being white.
        boost::breadth_first_visit(ahead, start, queue, vis, colours);
        // Only nodes that were reached have changed colour, so resetting these is enough and the
        // cost follows the search, not the grid's size.
        for (uint32_t v : visited)
            grid.colour[v] = boost::white_color;
        return visited.size();
    }

    TGrid& grid;
    std::mt19937_64 gen;
    BestPathCandidate bp;
    MatchState match;
    RawState raw;
    // Kept between searches so that its memory is reused.
    std::vector<uint32_t> visited;
};

// f(drive) per iteration on the grid's drive.
template <class F> void OnGrid(benchmark::State& state, F f)
{
    TGrid& g = Grid();
    if (!g.valid) {
        state.SkipWithError("no grid");
        return;
    }
    // Created outside the timed loop, so the first path is not measured; reseeding during the loop
    // is.
    TDrive drive(g);
    size_t sum = 0;
    for (auto _ : state)
        sum += f(drive);
    benchmark::DoNotOptimize(sum);
}

void PathOurs(benchmark::State& state)
{
    OnGrid(state, [](TDrive& d) {
        d.Step();
        return d.bp.m_rawPoints.size();
    });
}

void PathBgl(benchmark::State& state)
{
    OnGrid(state, [](TDrive& d) { return d.Search(); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "geos,bgl", "pz",
        [] {
            // Runs before the benchmarks are registered and builds the shared route as a side
            // effect.
            PrintRouteAgreement();
            benchmark::RegisterBenchmark("MatchAlongRoute/geos", RouteGeos)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("MatchAlongRoute/pz", RouteOurs)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BestPathPer17.5m/bgl", PathBgl)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("BestPathPer17.5m/pz", PathOurs)->Unit(benchmark::kMicrosecond);
        },
        false,
        [] {
            // A benchmark that never ran leaves its pointer null, and deleting null does nothing.
            // Clearing the pointers lets a later call build the data afresh.
            delete g_route;
            g_route = nullptr;
            delete g_grid;
            g_grid = nullptr;
        });
}
