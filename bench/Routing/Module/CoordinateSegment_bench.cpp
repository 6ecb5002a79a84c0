// CCoordinate::AssignOnSegment(a, b, p) beside GeographicLib's LocalCartesian on the same city
// segments: the peer resets its frame at a, takes b and p forward, clamps the projection of p to
// the segment and takes the foot point back, with the altitude interpolated between the ends. The
// segments are 10 m to 800 m long around one city, p within 300 m of them (about a third projects
// past an end). Times are per call; the summary gives the ratio pz/geographiclib.
#include "support/BenchMain.h"
#include <Routing/Module/Coordinate.h>
#include <GeographicLib/LocalCartesian.hpp>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct TPoint {
    double lat, lon, alt;
};

struct TCase {
    TPoint a, b, p;
    CCoordinate ca, cb, cp;
};

constexpr std::size_t kCases = 4096;

CCoordinate Coordinate(const TPoint& t, bool withAltitude)
{
    CCoordinate c;
    c.Assign(pz::Vec2<double>(t.lon, t.lat));
    if (withAltitude)
        c.SetAltitude(t.alt);
    return c;
}

const std::vector<TCase>& Cases()
{
    static const std::vector<TCase> cases = [] {
        std::mt19937_64 gen(293);
        const double kMetre = 1.0 / 111229.0; // degrees of latitude
        const double kLat = 48.137, kLon = 11.575, kCos = std::cos(kLat * M_PI / 180.0);
        std::uniform_real_distribution<double> city(-5000.0, 5000.0), length(10.0, 800.0), angle(0.0, 2 * M_PI),
            off(-300.0, 300.0), along(-0.5, 1.5), alt(500.0, 560.0);
        std::vector<TCase> v;
        for (std::size_t i = 0; i < kCases; ++i) {
            const double ax = city(gen), ay = city(gen), l = length(gen), w = angle(gen), s = along(gen);
            const double bx = ax + l * std::sin(w), by = ay + l * std::cos(w);
            const double px = ax + s * (bx - ax) + off(gen) * std::cos(w), py = ay + s * (by - ay) - off(gen) * std::sin(w);
            TCase c;
            c.a = {kLat + ay * kMetre, kLon + ax * kMetre / kCos, alt(gen)};
            c.b = {kLat + by * kMetre, kLon + bx * kMetre / kCos, alt(gen)};
            c.p = {kLat + py * kMetre, kLon + px * kMetre / kCos, 0.0};
            c.ca = Coordinate(c.a, true);
            c.cb = Coordinate(c.b, true);
            c.cp = Coordinate(c.p, false);
            v.push_back(c);
        }
        return v;
    }();
    return cases;
}

void Ours(benchmark::State& state)
{
    const std::vector<TCase>& cases = Cases();
    std::size_t i = 0;
    CCoordinate target;
    for (auto _ : state) {
        const TCase& c = cases[i++ % kCases];
        target.AssignOnSegment(c.ca, c.cb, c.cp);
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State& state)
{
    const std::vector<TCase>& cases = Cases();
    std::size_t i = 0;
    GeographicLib::LocalCartesian frame;
    TPoint out{};
    for (auto _ : state) {
        const TCase& c = cases[i++ % kCases];
        frame.Reset(c.a.lat, c.a.lon, c.a.alt);
        double bx, by, bz, px, py, pz;
        frame.Forward(c.b.lat, c.b.lon, c.b.alt, bx, by, bz);
        frame.Forward(c.p.lat, c.p.lon, c.a.alt, px, py, pz);
        const double t = std::min(1.0, std::max(0.0, (px * bx + py * by) / (bx * bx + by * by)));
        frame.Reverse(t * bx, t * by, t * bz, out.lat, out.lon, out.alt);
        out.alt = c.a.alt + t * (c.b.alt - c.a.alt);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "pz", [] {
        Cases(); // built before the timed runs
        benchmark::RegisterBenchmark("assign_on_segment/city/geographiclib", Peer);
        benchmark::RegisterBenchmark("assign_on_segment/city/pz", Ours);
    }, true);
}
