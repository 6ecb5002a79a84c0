// Preprocessing a track to follow: the live route's Preprocess of a 10^5-point path with 100
// waypoints (legs cut at loops, handed to the preferences module), beside GEOS cutting the same
// line at the same waypoints (GEOSProject_r and GEOSInterpolate_r, the C API's
// LengthIndexedLine::project and extractPoint, with each leg's line built between them; Debian's
// libgeos-dev ships only the C API). Milliseconds a track.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kWaypoints = 100;

// Each waypoint is an index into coordinates, in ascending order, so two neighbouring entries
// bound one leg.
struct TWorkload {
    std::vector<std::pair<double, double>> coordinates; // latitude, longitude
    std::vector<int> waypoints;
};

const TWorkload& Workload()
{
    // Built on the first call and shared by both benchmarks. The fixed seed makes the generator
    // yield the same turns on each run.
    static const TWorkload w = [] {
        TWorkload out;
        std::mt19937 random(326);
        std::uniform_real_distribution<double> turn(-0.3, 0.3);
        double lat = 45.0, lon = 10.0, heading = 0.5;
        const double step = 10.0 / 111195.0;
        for (int i = 0; i < kPoints; ++i) {
            out.coordinates.emplace_back(lat, lon);
            heading += turn(random);
            lat += step * std::cos(heading);
            // Dividing by the cosine of the starting latitude widens the longitude step, so a step
            // covers about the same ground whichever way it heads.
            lon += step * std::sin(heading) / std::cos(45.0 * M_PI / 180.0);
        }
        // Spreads the indices evenly with both ends included: k = 0 gives 0, k = 1 gives 99999 /
        // 99 = 1010, k = 99 gives 99999. The divisor needs at least two waypoints.
        for (int k = 0; k < kWaypoints; ++k)
            out.waypoints.push_back(int(int64_t(k) * (kPoints - 1) / (kWaypoints - 1)));
        return out;
    }();
    return w;
}

pz::shared_ptr<qorImpl::CPath> g_path;
// The path's coordinate list makes its items through the SDK.
std::unique_ptr<qortest::ScopedFakeSdk> g_sdk;

void PreprocessOurs(benchmark::State& state)
{
    const TWorkload& w = Workload();
    // The library may call this function several times while it settles the iteration count, so
    // the path is built once and kept until ReleaseAll.
    if (!g_path) {
        g_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        qorImpl::CPath::TCoordinateList list;
        for (const auto& c : w.coordinates)
            list.AppendItem(qorImpl::CCoordinates(c.first, c.second, 0.0));
        qorImpl::CListImpl<int, int> indexes;
        for (int i : w.waypoints)
            indexes.AppendItem(i);
        g_path = qorImpl::CPath::Produce(list, &indexes, false);
    }
    size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new route for each iteration, made with the clock stopped, so each timed Preprocess
        // starts from a freshly initialised track.
        pz::shared_ptr<CRouteSys> route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(),
                                                            qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>(), false);
        if (!route || !route->Init(nullptr, g_path.get()) || !route->GetTrack()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the route does not take the track");
            break;
        }
        state.ResumeTiming();
        route->Preprocess();
        state.PauseTiming();
        // A flag from the latest iteration, 1 or 0, read before the route is released outside the
        // timing.
        points = route->IsOverTrack() ? 1 : 0;
        route.reset();
        state.ResumeTiming();
    }
    state.counters["over track"] = double(points);
}

void CutGeos(benchmark::State& state)
{
    const TWorkload& w = Workload();
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, unsigned(w.coordinates.size()), 2);
    // The pairs hold latitude first while GEOS takes x first, so second goes to x. Degrees are
    // scaled and rounded to whole units: 45.0 becomes 144000000.
    for (size_t k = 0; k < w.coordinates.size(); ++k)
        GEOSCoordSeq_setXY_r(geos, sequence, unsigned(k), std::lround(w.coordinates[k].second * 3200000.0),
                             std::lround(w.coordinates[k].first * 3200000.0));
    // The line takes ownership of the sequence, so only the line is destroyed later.
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, sequence);
    std::vector<GEOSGeometry*> marks;
    // Rounded exactly as the line's vertices are, so each mark coincides with one.
    for (int i : w.waypoints)
        marks.push_back(GEOSGeom_createPointFromXY_r(geos, std::lround(w.coordinates[size_t(i)].second * 3200000.0),
                                                     std::lround(w.coordinates[size_t(i)].first * 3200000.0)));
    double length = 0;
    for (auto _ : state) {
        // Leg n runs from mark n - 1 to mark n: 100 marks give 99 legs.
        for (size_t leg = 1; leg < marks.size(); ++leg) {
            const double from = GEOSProject_r(geos, line, marks[leg - 1]);
            const double to = GEOSProject_r(geos, line, marks[leg]);
            GEOSGeometry* a = GEOSInterpolate_r(geos, line, from);
            GEOSGeometry* b = GEOSInterpolate_r(geos, line, to);
            const unsigned first = unsigned(w.waypoints[leg - 1]), last = unsigned(w.waypoints[leg]);
            // Both end vertices belong to the leg, hence the + 1: indices 0 to 1010 make 1011
            // points, and the next leg starts again at 1010.
            GEOSCoordSequence* part = GEOSCoordSeq_create_r(geos, last - first + 1, 2);
            double x = 0, y = 0;
            for (unsigned k = first; k <= last; ++k) {
                // The sequence returned here still belongs to the line and must not be destroyed.
                GEOSCoordSeq_getXY_r(geos, GEOSGeom_getCoordSeq_r(geos, line), k, &x, &y);
                GEOSCoordSeq_setXY_r(geos, part, k - first, x, y);
            }
            GEOSGeometry* piece = GEOSGeom_createLineString_r(geos, part);
            double l = 0;
            GEOSLength_r(geos, piece, &l);
            length += l;
            // Also frees part, which the piece took over.
            GEOSGeom_destroy_r(geos, piece);
            GEOSGeom_destroy_r(geos, a);
            GEOSGeom_destroy_r(geos, b);
        }
    }
    benchmark::DoNotOptimize(length);
    for (GEOSGeometry* m : marks)
        GEOSGeom_destroy_r(geos, m);
    GEOSGeom_destroy_r(geos, line);
    // The context goes last, since destroying the geometries needs it.
    GEOS_finish_r(geos);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("Preprocess/geos/100000points", CutGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Preprocess/ours/100000points", PreprocessOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

void ReleaseAll()
{
    // The path goes before the fake SDK through which its coordinate items were made. Resetting is
    // harmless if PreprocessOurs never ran and both pointers are null.
    g_path.reset();
    CRouteSys::ReleaseStaticData();
    g_sdk.reset();
    TrafficAndRoutingParams::ReleaseResource();
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "ours", RegisterAll, true, ReleaseAll);
}
