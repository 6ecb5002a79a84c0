// The map-matching driver's intake per fix (PostData, the raw state's timing standing in for the
// output step) on a 100 x 100 street grid (tools/RoadNet), driving at 10 m/s along a planned route
// of 30 links across one row with 3 m of seeded noise, at 1, 10 and 30 fixes a second; beside a
// nearest-link baseline, GEOS's STRtree over the same links' line strings (libgeos-dev, benchmark
// only). Before the timings, the share of fixes put on their true link by each. Through the
// interface: output requests at 30 Hz between 1 Hz fix batches and the batches themselves, beside
// composing the same position and map-match records from fixed values (the floor), with and
// without the most probable path; and the whole road, batch then request, beside the baseline.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/MapMatching/IMapMatch.h>

#include <RoadNet/Grid.h>

#include "support/BenchMain.h"
#include "support/RoadNetGridMap.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace dt = esm::datatypes;
using esm::mm::TLatLon;

// Sphere radius in metres, so an angle in radians times this is a distance: 3 m of latitude is
// about 4.7e-7 rad.
constexpr double kEarthM = 6371010.0;
constexpr uint32_t kRouteLinks = 30;

// A fix paired with the link it was generated on, so a matcher's answer can be checked against the
// truth.
struct TFix {
    esm::mm::MMInput in;
    uint64 trueLink;
};

// The grid, the planned route along it, the drive in radians and the GEOS tree, built together in
// the constructor. Each early return there leaves valid false, and callers must check valid before
// they use anything else.
struct TScene {
    TScene()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 100;
        o.unified = false;
        if (!roads.Open(o, "grid"))
            return;
        roadnet::Grid grid(o);
        std::vector<uint32_t> chain;
        // The first row with kRouteLinks consecutive drivable links wins. If no row qualifies,
        // chain stays empty and the scene is invalid.
        for (uint32_t r = 10; r < 90 && chain.empty(); ++r) {
            std::vector<uint32_t> row;
            for (uint32_t c = 10; c < 10 + kRouteLinks; ++c) {
                const uint32_t l = grid.East(grid.Node(r, c));
                // A missing street ends the row early, and the length check after the loop then
                // rejects the whole row.
                if (l == roadnet::Grid::kNone)
                    break;
                // One way streets only where they run east.
                const roadnet::TLink& link = roads.net.links[l];
                // A oneWay of 1 is taken as running from the first node to the second, any other
                // nonzero value as the reverse. With the from node in the west, 1 passes and 2
                // stops the row; with it in the east, 2 passes and 1 stops it.
                const bool eastward = roads.net.nodes[link.from].first < roads.net.nodes[link.to].first;
                if (link.oneWay != 0 && (link.oneWay == 1) != eastward)
                    break;
                row.push_back(l);
            }
            if (row.size() == kRouteLinks)
                chain = row;
        }
        if (chain.empty())
            return;
        route = pz::make_shared<dt::RouteObjectImpl>(dt::ETransportMode_Car, 1);
        for (uint32_t l : chain) {
            const uint64 id = roads.map.Id(roads.net.links[l].name);
            const pz::shared_ptr<esm::mm::TLink> link = roads.handler->GetLink(id, false);
            std::vector<TLatLon> pts(link->m_points.begin(), link->m_points.end());
            if (pts.size() < 2)
                return;
            // Eastwards: the geometry is inverse when it runs west.
            const bool inverse = pts.front().m_lon > pts.back().m_lon;
            dt::AbstractRouteLink* entry = route->AddEmptyRouteLink();
            entry->SetLinkUUID(id);
            entry->SetIsGeometryInverse(inverse);
            // The route entry gets the points in their stored order together with the inverse
            // flag. The local copy is turned round only afterwards, for the drive; reversing it
            // earlier would make the flag contradict the geometry.
            for (const TLatLon& p : pts)
                entry->AddPointToGeometry(p.m_lat, p.m_lon);
            if (inverse)
                pts.assign(pts.rbegin(), pts.rend());
            // Each later link starts where the previous one ended, so its first point is skipped
            // to avoid a zero-length segment. Every point but the very first closes a segment and
            // records its link: two links of two points each give three drive points and two
            // segmentLink entries.
            for (size_t i = drive.empty() ? 0 : 1; i < pts.size(); ++i) {
                if (!drive.empty())
                    segmentLink.push_back(id);
                drive.push_back(pts[i].toRad());
            }
        }
        // One cosine, taken at the start of the drive, scales east-west distances for the whole
        // scene. It must be set before BuildTree, which projects the links with it; queries use
        // the same value, so both lie in one plane.
        cosLat = std::cos(drive.front().m_lat);
        BuildTree();
        valid = true;
    }
    // The tree refers to the geometries without owning them, so it goes first, then the lines, and
    // last the context that the other calls need. After an early return in the constructor the
    // pointers are null and lines is empty, so nothing is freed.
    ~TScene()
    {
        if (tree)
            GEOSSTRtree_destroy_r(geos, tree);
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(geos, g);
        if (geos)
            GEOS_finish_r(geos);
    }
    // Local metres east and north.
    double X(const TLatLon& rad) const { return rad.m_lon * kEarthM * cosLat; }
    double Y(const TLatLon& rad) const { return rad.m_lat * kEarthM; }
    // Indexes the same link shapes the matcher's map handler serves, projected to local metres, so
    // that planar GEOS distances come out in metres.
    void BuildTree()
    {
        geos = GEOS_init_r();
        tree = GEOSSTRtree_create_r(geos, 10);
        for (const roadnet::TLink& l : roads.net.links) {
            const uint64 id = roads.map.Id(l.name);
            const pz::shared_ptr<esm::mm::TLink> link = roads.handler->GetLink(id, false);
            // A line string needs two points. Skipping the link before either push keeps lines and
            // ids in step.
            if (link->m_points.size() < 2)
                continue;
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(link->m_points.size()), 2);
            for (unsigned i = 0; i < link->m_points.size(); ++i) {
                const TLatLon r = link->m_points[i].toRad();
                GEOSCoordSeq_setXY_r(geos, seq, i, X(r), Y(r));
            }
            // The line string takes ownership of the coordinate sequence, so seq is not destroyed
            // separately.
            lines.push_back(GEOSGeom_createLineString_r(geos, seq));
            ids.push_back(id);
        }
        // The tree stores index + 1 rather than a pointer to a geometry: link 0 becomes item 1,
        // which leaves null free to mean no hit. GEOS builds the tree at the first query, so the
        // inserts have to be finished by then.
        for (size_t i = 0; i < lines.size(); ++i)
            GEOSSTRtree_insert_r(geos, tree, lines[i], reinterpret_cast<void*>(i + 1));
    }
    // The nearest link's id.
    uint64 Nearest(const TLatLon& rad)
    {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, X(rad), Y(rad));
        // The point is passed twice, as the query item and as the geometry that gives its
        // envelope. The callback measures the exact distance to a candidate line. It captures
        // nothing, because GEOS takes a plain C function pointer, so the scene travels through the
        // user data argument.
        const void* hit = GEOSSTRtree_nearest_generic_r(
            geos, tree, point, point,
            [](const void* item, const void* other, double* d, void* data) {
                TScene& s = *static_cast<TScene*>(data);
                const size_t i = reinterpret_cast<size_t>(item) - 1;
                // GEOSDistance_r returns 1 on success and 0 on an exception, which is also what
                // the tree expects from its callback.
                return GEOSDistance_r(s.geos, s.lines[i], static_cast<const GEOSGeometry*>(other), d);
            },
            this);
        GEOSGeom_destroy_r(geos, point);
        return hit ? ids[reinterpret_cast<size_t>(hit) - 1] : ~uint64(0);
    }
    // The drive at `rate` fixes a second, to the route's end.
    std::vector<TFix> Fixes(int rate) const
    {
        std::vector<TFix> out;
        // The rate is the seed, so repeated calls with one rate give the same noise, and the
        // printed shares and the timed runs see identical fixes.
        std::mt19937 rng{uint32_t(rate)};
        std::normal_distribution<double> noise(0.0, 3.0);
        // Metres driven between two fixes at 10 m/s: 10 m at 1 Hz, about 0.33 m at 30 Hz.
        const double step = 10.0 / rate;
        size_t seg = 0;
        double along = 0.0;
        for (int i = 0; seg + 1 < drive.size(); ++i) {
            const double len = drive[seg].DistanceTo(drive[seg + 1]);
            // The distance left over is carried into the next segment and tested again before a
            // fix is made, so one step may cross several short segments. With 10 m along an 8 m
            // segment, the fix falls 2 m into the next one. Running past the last segment ends the
            // drive.
            if (along > len) {
                along -= len;
                ++seg;
                continue;
            }
            // The guard avoids 0/0 on a segment of no length.
            const double f = len > 0 ? along / len : 0.0;
            const TLatLon truth(drive[seg].m_lat + f * (drive[seg + 1].m_lat - drive[seg].m_lat),
                                drive[seg].m_lon + f * (drive[seg + 1].m_lon - drive[seg].m_lon));
            TFix x;
            x.trueLink = segmentLink[seg];
            // The clock starts at 1 s and follows the number of fixes made, not loop passes, since
            // passes that only change segment make none. At 10 Hz the third fix is at 1.2 s.
            x.in.m_time = 1.0 + double(out.size()) / rate;
            // The noise is drawn in metres and turned into radians; longitude is also divided by
            // the cosine, so that 3 m east is as far on the ground as 3 m north.
            x.in.m_pos = TLatLon(truth.m_lat + noise(rng) / kEarthM, truth.m_lon + noise(rng) / (kEarthM * cosLat));
            x.in.m_horizontalAccuracy = 4.0f;
            x.in.m_speed = 10.0f;
            x.in.m_speedAccuracy = 1.0f;
            // Course and speed are those of the true drive. Only the position carries noise.
            x.in.m_course = drive[seg].CourseTo(drive[seg + 1]);
            x.in.m_courseAccuracy = 0.2f;
            x.in.m_provider = dt::LP_Provider1;
            x.in.m_fixQuality = dt::FQ_Quality3;
            out.push_back(x);
            along += step;
        }
        return out;
    }

    qortest::RoadNetGridMap roads;
    pz::shared_ptr<dt::RouteObjectImpl> route;
    // Points of the drive in radians, in driving order from west to east.
    std::vector<TLatLon> drive;
    // Entry i is the link of the segment from drive[i] to drive[i + 1], so there is one entry
    // fewer than there are points.
    std::vector<uint64> segmentLink;
    double cosLat = 1.0;
    GEOSContextHandle_t geos = nullptr;
    GEOSSTRtree* tree = nullptr;
    std::vector<GEOSGeometry*> lines;
    // Parallel to lines: both are indexed by the tree's item value minus one.
    std::vector<uint64> ids;
    bool valid = false;
};

// Shared by the printed shares and the benchmarks; freed by the last callback in main.
TScene* g_scene = nullptr;

TScene& Scene()
{
    // A scene that failed to build is kept as well, so the attempt is not repeated and each caller
    // sees valid as false.
    if (!g_scene)
        g_scene = new TScene;
    return *g_scene;
}

// A matcher with the scene's map and route loaded and no fixes yet. The settings are those NewApi
// uses with computePath false, so the direct and interface timings stay comparable.
std::unique_ptr<esm::mm::MapMatching> NewMatcher(TScene& s)
{
    std::unique_ptr<esm::mm::MapMatching> m(new esm::mm::MapMatching);
    m->SetMapHandler(s.roads.handler);
    m->SetConfig(30, dt::ETransportMode_Car, false, false, 350.0f, 100.0f);
    m->PostMountInfo(true);
    m->LoadRouteObject(s.route);
    return m;
}

void Post(esm::mm::MapMatching& m, const TFix& f)
{
    m.PostData(f.in);
    // The fix's own time drives the raw state, so replay does not depend on the wall clock. The
    // configured period is divided by 1e6 to bring it to seconds, the unit of m_time.
    m.m_raw.UpdateTimestamp(f.in.m_time, m.GetConfigMinPeriod() / 1e6, true);
}

// Runs both methods over the same noisy fixes, untimed, with a new matcher for each rate. A valid
// scene has at least one segment and so at least one fix, which keeps the divisions defined.
void PrintShares()
{
    TScene& s = Scene();
    if (!s.valid)
        return;
    for (int rate : {1, 10, 30}) {
        const std::vector<TFix> fixes = s.Fixes(rate);
        std::unique_ptr<esm::mm::MapMatching> m = NewMatcher(s);
        size_t ours = 0, peer = 0;
        for (const TFix& f : fixes) {
            Post(*m, f);
            // The match is read straight after its fix is posted; the comparison adds 1 for a hit
            // and 0 for a miss.
            ours += m->m_match.m_matchedPoint.m_linkId == f.trueLink;
            peer += s.Nearest(f.in.m_pos) == f.trueLink;
        }
        std::printf("%d Hz: %zu fixes on the true link: matcher %.1f %%, nearest link %.1f %%\n", rate, fixes.size(),
                    100.0 * ours / fixes.size(), 100.0 * peer / fixes.size());
    }
}

void Ours(benchmark::State& state)
{
    TScene& s = Scene();
    if (!s.valid) {
        state.SkipWithError("no grid");
        return;
    }
    const std::vector<TFix> fixes = s.Fixes(int(state.range(0)));
    std::unique_ptr<esm::mm::MapMatching> m = NewMatcher(s);
    size_t next = 0;
    for (auto _ : state) {
        // At the end of the route the next fix jumps back to the start and to 1 s. A new matcher
        // keeps the old drive's state out of the replay, and building it is left out of the
        // timing.
        if (next == fixes.size()) {
            state.PauseTiming();
            m = NewMatcher(s);
            next = 0;
            state.ResumeTiming();
        }
        Post(*m, fixes[next++]);
    }
    benchmark::DoNotOptimize(m->m_match.m_matchedPoint.m_linkId);
}

void Peer(benchmark::State& state)
{
    TScene& s = Scene();
    if (!s.valid) {
        state.SkipWithError("no grid");
        return;
    }
    const std::vector<TFix> fixes = s.Fixes(int(state.range(0)));
    size_t next = 0;
    uint64 sum = 0;
    for (auto _ : state) {
        // The nearest-link query keeps no state between fixes, so the drive can simply wrap round.
        if (next == fixes.size())
            next = 0;
        // Summing the ids uses every result, so no query can be optimised away.
        sum += s.Nearest(fixes[next++].in.m_pos);
    }
    benchmark::DoNotOptimize(sum);
}


// --- Through the interface: position records in batches, matched positions out ---

constexpr double kRadToDegBench = 57.29577951308232;

// Wraps one fix as a batch of a single position, turning seconds into milliseconds and radians
// into degrees. The callers use 1 Hz fixes, whose times are whole seconds, so the truncation to
// milliseconds loses nothing.
esm::mm::IMapMatch::PBatch Batch(const TFix& f)
{
    const long ms = long(f.in.m_time * 1000.0);
    return esm::mm::IMapMatch::PBatch{pz::make_shared<dt::Position>(
        ms, ms, dt::LP_Provider1, f.in.m_pos.m_lat * kRadToDegBench, f.in.m_pos.m_lon * kRadToDegBench, 0.0,
        f.in.m_course * kRadToDegBench, double(f.in.m_speed), 4.0, 4.0, 1.0, 10.0, dt::FQ_Quality3)};
}

// The interface counterpart of NewMatcher: a fresh instance, configured and then given the same
// planned route.
pz::shared_ptr<esm::mm::IMapMatch> NewApi(TScene& s, bool computePath)
{
    pz::shared_ptr<esm::mm::IMapMatch> api = esm::mm::IMapMatch::CreateMapMatch(s.roads.toolbox.m_pTools);
    api->Configure(30, dt::ETransportMode_Car, computePath, false, 350.0f, 100.0f);
    api->LoadPlannedRoute(s.route);
    return api;
}

// One output request every 1/30 s; a 1 Hz fix batch goes in (untimed) every 30 requests.
void ApiGetData(benchmark::State& state)
{
    TScene& s = Scene();
    if (!s.valid) {
        state.SkipWithError("no grid");
        return;
    }
    const std::vector<TFix> fixes = s.Fixes(1);
    pz::shared_ptr<esm::mm::IMapMatch> api = NewApi(s, state.range(0) != 0);
    size_t next = 0;
    int request = 0;
    double t = 0.0;
    for (auto _ : state) {
        // Also true for the first request, so output is never asked for before a fix has gone in.
        if (request % 30 == 0) {
            state.PauseTiming();
            // The fix times start again at 1 s here, so the instance is replaced together with the
            // clock.
            if (next == fixes.size()) {
                api = NewApi(s, state.range(0) != 0);
                next = 0;
            }
            esm::mm::IMapMatch::PBatch b = Batch(fixes[next]);
            // Each fix resets the output clock, so rounding from adding 1/30 does not build up
            // over the drive. After the fix at 1.0 s, the requests are at about 1.033 s, 1.067 s
            // and so on up to about 2.0 s, the time of the next fix.
            t = fixes[next++].in.m_time;
            api->PostData(b);
            state.ResumeTiming();
        }
        ++request;
        t += 1.0 / 30.0;
        benchmark::DoNotOptimize(api->GetData(dt::DT_Position, long(t * 1000.0), 1.0));
    }
}

// The floor: the same two records composed from fixed values.
void ComposeFloor(benchmark::State& state)
{
    const bool withPath = state.range(0) != 0;
    for (auto _ : state) {
        pz::shared_ptr<dt::MapMatchPosition> mm = pz::make_shared<dt::MapMatchPosition>();
        pz::shared_ptr<dt::MapMatchedLink> link = pz::make_shared<dt::MapMatchedLink>(48.1, 11.5, 48.1, 11.5);
        link->m_linkId = 42;
        link->m_progressOnLink = 50.0;
        mm->m_matchedLink = link;
        // The path object is created even without a path and then stays empty, so its allocation
        // counts in both variants.
        mm->m_mostProbablePath = pz::make_shared<dt::LinkPath>();
        if (withPath) {
            for (int i = 0; i < 3; ++i) {
                pz::shared_ptr<dt::MapLink> l = pz::make_shared<dt::MapLink>();
                l->m_linkId = uint64(i);
                l->m_geometry.m_points.push_back(dt::GeoCoordinate(48.1, 11.5));
                l->m_geometry.m_points.push_back(dt::GeoCoordinate(48.1, 11.6));
                mm->m_mostProbablePath->m_links.push_back(l);
            }
            for (int i = 0; i < 20; ++i)
                mm->m_mostProbablePath->m_splineGeometry.m_points.push_back(dt::GeoCoordinate(48.1, 11.5 + i * 1e-4));
        }
        mm->m_positionTrust = 2;
        pz::shared_ptr<dt::Position> p = pz::make_shared<dt::Position>(
            1000, 1000, dt::LP_Provider4, 48.1, 11.5, 0.0, 90.0, 10.0, 4.0, 4.0, 5.0, 30.0, dt::FQ_Quality3);
        p->SetMapMatchPosition(mm);
        benchmark::DoNotOptimize(p);
    }
}

// One 1 Hz batch per iteration; with `whole`, followed by the output request at the fix's time.
void ApiPostData(benchmark::State& state)
{
    TScene& s = Scene();
    if (!s.valid) {
        state.SkipWithError("no grid");
        return;
    }
    const bool whole = state.range(0) != 0;
    const std::vector<TFix> fixes = s.Fixes(1);
    // Composed before the timed loop, so that the cost of building the input records is not
    // counted.
    std::vector<esm::mm::IMapMatch::PBatch> batches;
    for (const TFix& f : fixes)
        batches.push_back(Batch(f));
    pz::shared_ptr<esm::mm::IMapMatch> api = NewApi(s, false);
    size_t next = 0;
    for (auto _ : state) {
        // A new instance for each pass over the drive, for the same reason as in Ours: the times
        // and positions go back to the start.
        if (next == batches.size()) {
            state.PauseTiming();
            api = NewApi(s, false);
            next = 0;
            state.ResumeTiming();
        }
        api->PostData(batches[next]);
        if (whole)
            benchmark::DoNotOptimize(api->GetData(dt::DT_Position, 0, 1.0));
        ++next;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "geos", "pz",
        [] {
            // Runs first, so the scene is already built when the benchmarks are timed.
            PrintShares();
            for (int rate : {1, 10, 30}) {
                // The two contenders share the name up to the slash and get the same rate as
                // argument.
                const std::string name = "PostDataPerFix" + std::to_string(rate) + "Hz";
                benchmark::RegisterBenchmark((name + "/geos").c_str(), Peer)->Arg(rate)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((name + "/pz").c_str(), Ours)->Arg(rate)->Unit(benchmark::kMicrosecond);
            }
            for (int path : {0, 1}) {
                const std::string suffix = path ? "WithPath" : "";
                // Here the argument is the path switch, read by both functions, so the floor
                // composes a path exactly when the interface is asked to compute one.
                benchmark::RegisterBenchmark(("GetDataPerOutput30Hz" + suffix + "/floor").c_str(), ComposeFloor)
                    ->Arg(path)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("GetDataPerOutput30Hz" + suffix + "/pz").c_str(), ApiGetData)
                    ->Arg(path)->Unit(benchmark::kMicrosecond);
            }
            // The batch timing borrows the floor without a path, since ApiPostData also runs with
            // computePath false.
            benchmark::RegisterBenchmark("ApiPostDataPerFix1Hz/floor", ComposeFloor)->Arg(0)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("ApiPostDataPerFix1Hz/pz", ApiPostData)->Arg(0)->Unit(benchmark::kMicrosecond);
            // The argument means different things in this pair: for Peer it is the rate of 1 Hz,
            // for ApiPostData it turns on the output request after each batch.
            benchmark::RegisterBenchmark("WholeRoadPerFix1Hz/geos", Peer)->Arg(1)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("WholeRoadPerFix1Hz/pz", ApiPostData)->Arg(1)->Unit(benchmark::kMicrosecond);
        },
        false,
        [] {
            // Deleting null is harmless, so this also holds if the scene was never built.
            // Resetting the pointer lets Scene build a new one.
            delete g_scene;
            g_scene = nullptr;
        });
}
