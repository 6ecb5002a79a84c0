// The dangerous-curve scan over a 2,000-point polyline of mixed curves (radii 35 to 180 m, 6 m
// apart, each side at random, one straight vertex just past 1 km and one just past 10 km, where
// the scans with lookAhead 1000 m and 10 km stop), beside Boost.Geometry doing the same per-vertex
// work over the same polyline without the curve rules: each consecutive distance with
// boost::geometry::distance (haversine on the matcher's sphere) and each vertex angle from the
// three points in a local frame around the vertex, up to the same vertex. Times in us per call;
// "heap/call" counts our heap requests per call (the peer makes none).
//
// One run on a shared machine (medians of 5 repetitions, spread under 5 %), target a ratio of at
// most 1.5: 1 km 6.79 us against 7.90 us, ratio 0.86, 4 heap requests per call; 10 km 68.0 us
// against 80.0 us, ratio 0.85, 7 heap requests (the list of curves growing). Ours measures each
// vertex twice (the scan, then the curve's mean angle and spacing) where the peer measures once,
// but the matcher's flat-earth distance costs far less than the haversine.
#include <EventSource/MapMatching/DangerousCurve.h>
#include <EventSource/MapMatching/LatLon.h>

#include "support/BenchMain.h"

#include <support/PlatformFixture.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

using esm::datatypes::GeoCoordinate;
using esm::datatypes::GeoPolyline;
using esm::mm::TLatLon;

namespace bg = boost::geometry;
using TGeo = bg::model::point<double, 2, bg::cs::spherical_equatorial<bg::degree>>;
using TXY = bg::model::point<double, 2, bg::cs::cartesian>;

constexpr int kPoints = 2000;
constexpr double kSpacing = 6.0;
constexpr double kLat0 = 47.3, kLon0 = 11.4;
constexpr double kDeg = 0.017453292519943295;

GeoPolyline* g_line = nullptr;

// Vertex v turns by turn[v] (radians, right positive); every step is kSpacing long.
GeoPolyline* MixedCurves()
{
    std::vector<double> turn(kPoints, 0.0);
    std::mt19937 gen(57140);
    std::uniform_real_distribution<double> radius(35, 180);
    std::uniform_int_distribution<int> length(5, 25), side(0, 1);
    for (int v = 1; v < kPoints - 1;) {
        const double t = (side(gen) ? 1 : -1) * 2 * std::asin(kSpacing / (2 * radius(gen)));
        for (int k = length(gen); k > 0 && v < kPoints - 1; --k)
            turn[size_t(v++)] = t;
    }
    // The first vertices whose distance from the start passes 1 km and 10 km are straight.
    for (double limit : {1000.0, 10000.0})
        turn[size_t(std::floor(limit / kSpacing)) + 1] = 0;
    GeoPolyline* line = new GeoPolyline();
    double x = 0, y = 0, heading = 0.6;
    for (int v = 0; v < kPoints; ++v) {
        const double lat = kLat0 * kDeg + y / TLatLon::kEarthRadius;
        const double lon = kLon0 * kDeg + x / (TLatLon::kEarthRadius * std::cos(kLat0 * kDeg));
        const TLatLon deg = TLatLon(lat, lon).toDeg();
        line->m_points.push_back(GeoCoordinate(deg.m_lat, deg.m_lon));
        heading += turn[size_t(v)];
        x += kSpacing * std::sin(heading);
        y += kSpacing * std::cos(heading);
    }
    return line;
}

struct TPeerScan {
    double distance = 0, angles = 0;
    int vertices = 0;
};

// The peer: distances and vertex angles up to the vertex where the distance passes lookAhead.
TPeerScan PeerScan(const esm::datatypes::IGeoPolyline& line, double lookAhead)
{
    const bg::strategy::distance::haversine<double> sphere(TLatLon::kEarthRadius);
    const int n = line.GetNumberOfCoordinates();
    TPeerScan scan;
    auto at = [&line](int i) {
        return TGeo(line.GetCoords(i).GetLongitude(), line.GetCoords(i).GetLatitude());
    };
    TGeo a = at(0), b = at(1);
    for (int i = 1; i <= n - 2; ++i) {
        const TGeo c = at(i + 1);
        // A local frame around the vertex: metres east and north.
        const double k = TLatLon::kEarthRadius * kDeg;
        const double e = k * std::cos(bg::get<1>(b) * kDeg);
        TXY u((bg::get<0>(b) - bg::get<0>(a)) * e, (bg::get<1>(b) - bg::get<1>(a)) * k);
        TXY w((bg::get<0>(b) - bg::get<0>(c)) * e, (bg::get<1>(b) - bg::get<1>(c)) * k);
        const double dot = bg::dot_product(u, w);
        const double cross = bg::get<1>(u) * bg::get<0>(w) - bg::get<0>(u) * bg::get<1>(w);
        scan.angles += std::atan2(cross, dot);
        scan.distance += bg::distance(a, b, sphere);
        scan.vertices = i;
        a = b;
        b = c;
        if (scan.distance > lookAhead)
            break;
    }
    return scan;
}

void Peer(benchmark::State& state, double lookAhead)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerScan(*g_line, lookAhead));
}

void Ours(benchmark::State& state, double lookAhead)
{
    unsigned long long requests = 0;
    {
        qortest::ScopedHeapFaults counted(qortest::ScopedHeapFaults::CountOnly());
        const unsigned long long start = counted.Requests();
        for (auto _ : state) {
            esm::mmutil::TDangerousCurve curve;
            benchmark::DoNotOptimize(esm::mm::GetUpcomingDangerousCurve(*g_line, lookAhead, curve));
            benchmark::DoNotOptimize(curve);
        }
        requests = counted.Requests() - start;
    }
    state.counters["heap/call"] =
        double(requests) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// What each scan finds, so that the workload shows beside the times.
void PrintScans()
{
    for (double lookAhead : {1000.0, 10000.0}) {
        esm::mmutil::TDangerousCurve curve;
        const bool found = esm::mm::GetUpcomingDangerousCurve(*g_line, lookAhead, curve);
        const TPeerScan peer = PeerScan(*g_line, lookAhead);
        std::printf("lookAhead %.0f m: %s, scanned %.1f m, curve %.1f m, advisory %.2f m/s; peer %.1f m over %d "
                    "vertices\n",
                    lookAhead, found ? "found" : "none", curve.m_scannedDistance, curve.m_curveLength,
                    curve.m_advisorySpeed, peer.distance, peer.vertices);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "pz",
        [] {
            g_line = MixedCurves();
            PrintScans();
            for (double lookAhead : {1000.0, 10000.0}) {
                const std::string detail = std::to_string(int(lookAhead)) + "m";
                benchmark::RegisterBenchmark(("DangerousCurve/boost/" + detail).c_str(),
                                             [lookAhead](benchmark::State& s) { Peer(s, lookAhead); })
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("DangerousCurve/pz/" + detail).c_str(),
                                             [lookAhead](benchmark::State& s) { Ours(s, lookAhead); })
                    ->Unit(benchmark::kMicrosecond);
            }
        },
        false, [] {
            delete g_line;
            g_line = nullptr;
        });
}
