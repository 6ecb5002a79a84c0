// Trimming the travelled track: the live route's TrimTraveledTrackData (the preferences module's
// cut of the track, then the control points behind the look-ahead) at 10^3 positions along a
// meandering 10^4-point track of 10 m steps with 100 control points, the track restored before
// each call outside the timing; the peer is GEOS's projection of each position onto the whole
// track as a line (GEOSProject_r, the C API's LengthIndexedLine::project; Debian's libgeos-dev
// ships only the C API). Microseconds a call.
#include "support/BenchMain.h"
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Builds one repeatable pseudo-random track and times two ways of relating the same positions to
// it. Workload() is made at first use and then only read by both benchmarks. TrimOurs feeds it to
// a BenchRoute, whose track changes with each trim, while ProjectGeos copies it once into a GEOS
// line that stays whole. Both count their calls and pass the count to Report. The route is a heap
// object behind g_route, so ReleaseAll can destroy it at a chosen moment instead of at static
// destruction.
constexpr int kPoints = 10000;
constexpr int kControlPoints = 100;
constexpr int kPositions = 1000;
constexpr double kStepMetres = 10.0;
constexpr double kLatitude = 45.0;
constexpr double kUnitsPerDegree = 3200000.0;

struct TWorkload {
    std::vector<pz::Vec2<int>> track;
    std::vector<uint32> controls;
    std::vector<pz::Vec2<int>> positions;
    std::vector<double> headings;
};

const TWorkload& Workload()
{
    static const TWorkload w = [] {
        TWorkload out;
        std::mt19937 random(325);
        std::uniform_real_distribution<double> turn(-0.05, 0.05), side(-8.0, 8.0);
        // Stops at the last but one point, so a drawn index k has a segment from k to k + 1 and
        // headings[k] is that segment's direction.
        std::uniform_int_distribution<int> at(0, kPoints - 2);
        // Ten metres are about 0.00009 degrees of latitude; a degree of longitude is shorter by
        // cos(45), so the same distance east takes about 0.000127 degrees.
        const double lat = kStepMetres / 111195.0, lon = lat / std::cos(kLatitude * M_PI / 180.0);
        double y = kLatitude, x = 10.0, heading = 0.8;
        std::vector<double> headings;
        for (int i = 0; i < kPoints; ++i) {
            out.track.emplace_back(int(std::lround(x * kUnitsPerDegree)), int(std::lround(y * kUnitsPerDegree)));
            // The turn comes before the move, so headings[i] is the direction in which the track
            // leaves point i, in radians clockwise from north. The sum is not wrapped here.
            heading += turn(random);
            headings.push_back(heading);
            y += lat * std::cos(heading);
            x += lon * std::sin(heading);
        }
        // Spreads the indexes evenly and keeps both ends: 9999 / 99 is 101, giving 0, 101, 202 and
        // so on up to 9999.
        for (int c = 0; c < kControlPoints; ++c)
            out.controls.push_back(uint32(int64_t(c) * (kPoints - 1) / (kControlPoints - 1)));
        for (int i = 0; i < kPositions; ++i) {
            const int k = at(random);
            // Added to x and taken from y, so the position moves south-east or north-west whatever
            // the heading; 8 m is about 230 units on each axis.
            const double off = side(random) / 111195.0;
            out.positions.emplace_back(int(std::lround(out.track[size_t(k)].x + off * kUnitsPerDegree)),
                                       int(std::lround(out.track[size_t(k)].y - off * kUnitsPerDegree)));
            double degrees = headings[size_t(k)] * 180.0 / M_PI;
            // fmod keeps the sign of its input, so a negative remainder needs a full turn added:
            // -30 becomes 330.
            degrees = std::fmod(degrees, 360.0);
            out.headings.push_back(degrees < 0 ? degrees + 360.0 : degrees);
        }
        return out;
    }();
    return w;
}

// A live route on a track whose first waypoint is its end, with map tools at kLatitude.
class BenchRoute : public CRouteSys {
public:
    BenchRoute()
    {
        m_state = CRoutingEngine::Ready;
        m_prefModule = IRoutePreferencesModule::Produce(nullptr);
        TWayPoint end(Workload().track.back());
        m_waypoints.InsertWaypoint(end, 0, false);
        m_waypoints.GetWaypoint(0)->GetRouteWpt()->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
        CRoutingEngine::m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, (DBReader::CDBReader*)nullptr);
        CWGS84Utils utils;
        utils.Init(INT_MAX, std::cos(kLatitude * M_PI / 180.0));
        CRoutingEngine::m_dbTools->SetWGS84Utils(utils);
    }
    // Reloads the full track and its control points, because the next position may lie on a part
    // that the last trim cut away.
    void Restore()
    {
        const TWorkload& w = Workload();
        TRouteTrackPoints track;
        track.reserve(w.track.size());
        for (const pz::Vec2<int>& p : w.track)
            track.push_back(p);
        TRouteIndexList controls;
        for (uint32 c : w.controls)
            controls.push_back(c);
        m_prefModule->SetTrackData(&track, &controls, nullptr, true);
    }
    size_t Controls() const { return m_prefModule->data().GetTrackCtrlPts()->size(); }
};

BenchRoute* g_route = nullptr;

void Report(benchmark::State& state, int64_t calls)
{
    state.SetItemsProcessed(calls);
    // Millions of calls per second, inverted, are microseconds per call: 1000 calls in 0.002 s
    // give 0.001 / 0.002 = 0.5, inverted to 2.
    state.counters["us/call"] =
        benchmark::Counter(double(calls) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TrimOurs(benchmark::State& state)
{
    // The library may enter this function several times while it settles the iteration count, so
    // the route is built once and kept.
    if (!g_route)
        g_route = new BenchRoute();
    const TWorkload& w = Workload();
    int64_t calls = 0, kept = 0;
    for (auto _ : state)
        for (size_t i = 0; i < w.positions.size(); ++i) {
            state.PauseTiming();
            g_route->Restore();
            state.ResumeTiming();
            benchmark::DoNotOptimize(g_route->TrimTraveledTrackData(w.positions[i], w.headings[i], 100.0, true));
            kept += int64_t(g_route->Controls());
            ++calls;
        }
    state.counters["controls kept"] = double(kept) / double(calls ? calls : 1);
    Report(state, calls);
}

void ProjectGeos(benchmark::State& state)
{
    const TWorkload& w = Workload();
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, unsigned(w.track.size()), 2);
    for (size_t k = 0; k < w.track.size(); ++k)
        GEOSCoordSeq_setXY_r(geos, sequence, unsigned(k), w.track[k].x, w.track[k].y);
    // The line takes ownership of the sequence, so only the line is destroyed below.
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, sequence);
    std::vector<GEOSGeometry*> points;
    for (const pz::Vec2<int>& p : w.positions)
        points.push_back(GEOSGeom_createPointFromXY_r(geos, p.x, p.y));
    int64_t calls = 0;
    double sum = 0;
    for (auto _ : state)
        for (GEOSGeometry* p : points) {
            sum += GEOSProject_r(geos, line, p);
            ++calls;
        }
    benchmark::DoNotOptimize(sum);
    for (GEOSGeometry* p : points)
        GEOSGeom_destroy_r(geos, p);
    GEOSGeom_destroy_r(geos, line);
    GEOS_finish_r(geos);
    Report(state, calls);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("TrimTraveledTrack/geos/1000positions", ProjectGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TrimTraveledTrack/ours/1000positions", TrimOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

// The route and the routing parameters it may load live on the platform heap.
void ReleaseAll()
{
    // Deleting null does nothing, which covers a run where only the GEOS benchmark was selected.
    delete g_route;
    g_route = nullptr;
    TrafficAndRoutingParams::ReleaseResource();
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "ours", RegisterAll, true, ReleaseAll);
}
