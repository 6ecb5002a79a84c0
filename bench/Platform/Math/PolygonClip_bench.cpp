// The int rectangle clip with removal of redundant points (pz::Geometry2D<int>::ClipPolygon, the
// tilers' call) beside Clipper's intersection of the ring with the rectangle, on star-shaped rings
// of n points in engine coordinates cut by a tile over a quarter of them. Each iteration clips one
// of 64 rings in turn; our two work buffers and Clipper's object are made once, as a tiler keeps
// them. The summary gives pz/clipper.
#include "support/BenchMain.h"
#include <Platform/Math/Geometry2D.h>
#include <benchmark/benchmark.h>
#include <clipper.hpp>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Point = pz::Vec2<int>;
using Box = pz::Envelope<int>;
using G = pz::Geometry2D<int>;

constexpr std::size_t kRings = 64;
constexpr int kRadius = 3200000; // one degree
constexpr double kPi = 3.14159265358979323846;

// A ring around the origin with its first point repeated: n - 1 vertices at evenly spread angles,
// their radii between `inner` and 1 of kRadius (1: a circle, small: spikes crossing the tile's
// edges often).
std::vector<Point> StarRing(int n, double inner, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> radius(inner, 1.0);
    std::vector<Point> ring;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = 2 * kPi * i / (n - 1), r = kRadius * radius(gen);
        ring.emplace_back(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a))));
    }
    ring.push_back(ring.front());
    return ring;
}

// A tile whose corner lies inside the rings: it cuts them on two edges.
const Box kTile(-kRadius / 3, -kRadius / 4, 2 * kRadius, 2 * kRadius, false);

std::vector<std::vector<Point>> Rings(int n, double inner)
{
    std::vector<std::vector<Point>> rings;
    for (unsigned k = 0; k < kRings; ++k)
        rings.push_back(StarRing(n, inner, 1000 + k));
    return rings;
}

void ClipPz(benchmark::State& state, double inner)
{
    const int n = int(state.range(0));
    const auto rings = Rings(n, inner);
    std::vector<Box> envelopes;
    for (const auto& r : rings)
        envelopes.emplace_back(r.data(), unsigned(r.size()));
    std::vector<Point> one(G::GetClipPolygonBuffSize(unsigned(n))), two(one.size());
    std::size_t i = 0, points = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (kRings - 1);
        Point* out = nullptr;
        points += G::ClipPolygon(rings[k].data(), n, envelopes[k], one.data(), two.data(), kTile, out, true, true);
        benchmark::DoNotOptimize(out);
    }
    state.counters["points"] = double(points) / double(state.iterations());
}

void ClipClipper(benchmark::State& state, double inner)
{
    const int n = int(state.range(0));
    std::vector<ClipperLib::Path> rings;
    for (const auto& r : Rings(n, inner)) {
        ClipperLib::Path path;
        // Clipper's rings are closed implicitly.
        for (std::size_t j = 0; j + 1 < r.size(); ++j)
            path.emplace_back(r[j].x, r[j].y);
        rings.push_back(path);
    }
    const ClipperLib::Path tile = {{kTile.left, kTile.top}, {kTile.right, kTile.top}, {kTile.right, kTile.bottom},
                                   {kTile.left, kTile.bottom}};
    ClipperLib::Clipper clipper;
    ClipperLib::Paths solution;
    std::size_t i = 0, points = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (kRings - 1);
        clipper.Clear();
        clipper.AddPath(rings[k], ClipperLib::ptSubject, true);
        clipper.AddPath(tile, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctIntersection, solution);
        for (const auto& p : solution)
            points += p.size() + 1;
        benchmark::DoNotOptimize(solution.data());
    }
    state.counters["points"] = double(points) / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "clipper", "pz", [] {
        struct Shape {
            const char* name;
            double inner;
        } shapes[] = {{"round", 1.0}, {"star", 0.3}};
        for (const Shape& s : shapes)
            for (int64_t n : {10, 30, 100, 300, 1000}) {
                const double inner = s.inner;
                benchmark::RegisterBenchmark((std::string("clip/clipper/") + s.name).c_str(),
                                             [inner](benchmark::State& st) { ClipClipper(st, inner); })
                    ->Arg(n);
                benchmark::RegisterBenchmark((std::string("clip/pz/") + s.name).c_str(),
                                             [inner](benchmark::State& st) { ClipPz(st, inner); })
                    ->Arg(n);
            }
    });
}
