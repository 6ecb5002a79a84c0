// Paths on tracks of 10^5 points: the length beside GeographicLib's PolygonArea in polyline mode,
// and the clone between two points beside a cut by GEOS linear referencing (project both points,
// interpolate them, keep the vertices between).
#include "support/BenchMain.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/PathImpl.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using CoordinateList = qorImpl::CPath::TCoordinateList;

struct Geo {
    double lat, lon;
};

// A seeded walk near 48 degrees north, 8 to 12 m steps with a drifting heading.
const std::vector<Geo>& TrackOf(std::size_t n)
{
    // Only one size is cached. Asking for another rebuilds the same vector, so references from
    // earlier calls then see the new track.
    static std::vector<Geo> track;
    if (track.size() == n)
        return track;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(8, 12), turn(-0.17, 0.17);
    double lat = 48.0, lon = 11.0, heading = 0;
    track.clear();
    for (std::size_t i = 0; i < n; ++i) {
        // The point is stored before the step is taken, so the track starts exactly at 48, 11 and
        // has n points.
        track.push_back({lat, lon});
        heading += turn(random);
        const double d = step(random);
        lat += d * std::cos(heading) / 111229.0;
        // A degree of longitude shrinks with the cosine of the latitude: at 48 degrees, 10 m east
        // is about 0.000134 degrees, while 10 m north is about 0.00009.
        lon += d * std::sin(heading) / (111229.0 * std::cos(lat * M_PI / 180));
    }
    return track;
}

// The caller owns the returned list and gives it up with Release, not delete.
CoordinateList* ListOf(const std::vector<Geo>& track)
{
    auto* list = new CoordinateList();
    for (const Geo& g : track)
        list->AppendItem(qorImpl::CCoordinates(g.lat, g.lon, 0));
    return list;
}

void LengthGeographicLib(benchmark::State& state)
{
    const std::vector<Geo>& track = TrackOf(std::size_t(state.range(0)));
    for (auto _ : state) {
        // The second argument selects polyline mode: no closing edge from the last point back to
        // the first, which would otherwise be added to the length.
        GeographicLib::PolygonArea line(GeographicLib::Geodesic::WGS84(), true);
        for (const Geo& g : track)
            line.AddPoint(g.lat, g.lon);
        double perimeter = 0, area = 0;
        // The two flags concern the area only, and in polyline mode no area is computed.
        line.Compute(false, true, perimeter, area);
        benchmark::DoNotOptimize(perimeter);
    }
}

void LengthOurs(benchmark::State& state)
{
    CoordinateList* list = ListOf(TrackOf(std::size_t(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh path, so that the length is computed and not served from the cache.
        auto* path = new qorImpl::CPath(*list, nullptr, true);
        // Only GetLength is timed; building and releasing the path happen while the clock is
        // paused.
        state.ResumeTiming();
        benchmark::DoNotOptimize(path->GetLength());
        state.PauseTiming();
        path->Release();
        state.ResumeTiming();
    }
    list->Release();
}

// Start at a quarter, end at three quarters of the track, both 5 m off it.
Geo Near(const std::vector<Geo>& track, double fraction)
{
    // The index is truncated: of 100,000 points, 0.25 picks 24,999 (from 24,999.75) and 0.75 picks
    // 74,999. A fraction of 1 gives the last point, so the range is 0 to 1.
    const Geo& g = track[std::size_t(fraction * double(track.size() - 1))];
    return {g.lat + 5 / 111229.0, g.lon};
}

void CloneGeos(benchmark::State& state)
{
    const std::vector<Geo>& track = TrackOf(std::size_t(state.range(0)));
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(track.size()), 2);
    for (unsigned i = 0; i < track.size(); ++i)
        GEOSCoordSeq_setXY_r(geos, seq, i, track[i].lon, track[i].lat);
    // The line string takes ownership of seq, so the sequence is not destroyed separately; it goes
    // with the line below.
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, seq);
    const Geo a = Near(track, 0.25), b = Near(track, 0.75);
    GEOSGeometry* pa = GEOSGeom_createPointFromXY_r(geos, a.lon, a.lat);
    GEOSGeometry* pb = GEOSGeom_createPointFromXY_r(geos, b.lon, b.lat);
    for (auto _ : state) {
        // GEOS works in the plane of the coordinates, so both distances along the line are in
        // degrees and not in metres.
        const double from = GEOSProject_r(geos, line, pa), to = GEOSProject_r(geos, line, pb);
        GEOSGeometry* s = GEOSInterpolate_r(geos, line, from);
        GEOSGeometry* e = GEOSInterpolate_r(geos, line, to);
        std::vector<Geo> cut;
        double x = 0, y = 0;
        GEOSGeomGetX_r(geos, s, &x);
        GEOSGeomGetY_r(geos, s, &y);
        cut.push_back({y, x});
        // The running length is measured with hypot on the same degrees as GEOSProject, which is
        // what makes it comparable with from and to.
        double run = 0;
        for (std::size_t i = 1; i < track.size() && run <= to; ++i) {
            run += std::hypot(track[i].lon - track[i - 1].lon, track[i].lat - track[i - 1].lat);
            // Strict comparisons keep out a vertex lying exactly on a cut, which the interpolated
            // end already supplies. With vertices at 0, 1, 2 and 3, from 0.5 and to 2.5, vertices
            // 1 and 2 are kept and the result has four points.
            if (run > from && run < to)
                cut.push_back(track[i]);
        }
        GEOSGeomGetX_r(geos, e, &x);
        GEOSGeomGetY_r(geos, e, &y);
        cut.push_back({y, x});
        benchmark::DoNotOptimize(cut.data());
        GEOSGeom_destroy_r(geos, s);
        GEOSGeom_destroy_r(geos, e);
    }
    GEOSGeom_destroy_r(geos, pa);
    GEOSGeom_destroy_r(geos, pb);
    GEOSGeom_destroy_r(geos, line);
    // The context goes last, because every destroy call above needs it.
    GEOS_finish_r(geos);
}

void CloneOurs(benchmark::State& state)
{
    const std::vector<Geo>& track = TrackOf(std::size_t(state.range(0)));
    CoordinateList* list = ListOf(track);
    auto* path = new qorImpl::CPath(*list, nullptr, true);
    const Geo a = Near(track, 0.25), b = Near(track, 0.75);
    const qorImpl::CCoordinates start(a.lat, a.lon, 0), end(b.lat, b.lon, 0);
    for (auto _ : state) {
        // Starting from null lets the check below tell whether there is a clone to release.
        qor::IPath* out = nullptr;
        benchmark::DoNotOptimize(path->CloneStartEnd(start, end, out));
        if (out)
            out->Release();
    }
    path->Release();
    list->Release();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib,geos", "qor", [] {
        // The argument is the number of points, read through state.range; as all four use the same
        // one, TrackOf builds the track once.
        benchmark::RegisterBenchmark("length/geographiclib", LengthGeographicLib)->Arg(100000)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("length/qor", LengthOurs)->Arg(100000)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("clone/geos", CloneGeos)->Arg(100000)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("clone/qor", CloneOurs)->Arg(100000)->Unit(benchmark::kMillisecond);
    }, true);
}
