// pz::Envelope<int> beside Boost.Geometry's box of int points on the same engine coordinates: the
// bounding box of n points (Compute against bg::envelope of a multi-point), the growing union of
// boxes (SetUnion against bg::expand) and the closed box test (Intersect against bg::intersects).
// Each union and intersection run times one call per iteration; the summary gives pz/boost.
#include "support/BenchMain.h"
#include <Platform/Math/Envelope.h>
#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BPoints = bg::model::multi_point<BPoint>;
using Box = pz::Envelope<int>;
using Point = pz::Vec2<int>;

// Engine coordinates of the whole world: longitude +-180 and latitude +-90 degrees in 1/3,200,000.
constexpr int kLon = 576000000;
constexpr int kLat = 288000000;
constexpr std::size_t kBoxes = 4096; // a power of two: the index wraps with a mask

std::vector<Point> Points(std::size_t n)
{
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> lon(-kLon, kLon), lat(-kLat, kLat);
    std::vector<Point> pts(n);
    for (Point& p : pts)
        p = Point(lon(gen), lat(gen));
    return pts;
}

// Tile-sized boxes in a region small enough that about half of the neighbouring pairs meet.
std::vector<Box> Boxes(unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> corner(0, 20000000), extent(0, 10000000);
    std::vector<Box> boxes(kBoxes);
    for (Box& b : boxes) {
        const int x = corner(gen), y = corner(gen);
        b = Box(x, y, x + extent(gen), y + extent(gen), false);
    }
    return boxes;
}

BBox ToBoost(const Box& b)
{
    return BBox(BPoint(b.left, b.top), BPoint(b.right, b.bottom));
}

void ComputePz(benchmark::State& state)
{
    const std::vector<Point> pts = Points(std::size_t(state.range(0)));
    Box box;
    for (auto _ : state) {
        box.Compute(pts.data(), unsigned(pts.size()));
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ComputeBoost(benchmark::State& state)
{
    BPoints pts;
    for (const Point& p : Points(std::size_t(state.range(0))))
        pts.push_back(BPoint(p.x, p.y));
    BBox box;
    for (auto _ : state) {
        bg::envelope(pts, box);
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void UnionPz(benchmark::State& state)
{
    const std::vector<Box> boxes = Boxes(1);
    Box acc;
    std::size_t i = 0;
    for (auto _ : state) {
        acc.SetUnion(boxes[i++ & (kBoxes - 1)]);
        benchmark::DoNotOptimize(acc);
    }
}

void UnionBoost(benchmark::State& state)
{
    std::vector<BBox> boxes;
    for (const Box& b : Boxes(1))
        boxes.push_back(ToBoost(b));
    BBox acc = boxes[0];
    std::size_t i = 0;
    for (auto _ : state) {
        bg::expand(acc, boxes[i++ & (kBoxes - 1)]);
        benchmark::DoNotOptimize(acc);
    }
}

void IntersectPz(benchmark::State& state)
{
    const std::vector<Box> a = Boxes(1), b = Boxes(2);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (kBoxes - 1);
        hits += a[k].Intersect(b[k]);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

void IntersectBoost(benchmark::State& state)
{
    std::vector<BBox> a, b;
    for (const Box& x : Boxes(1))
        a.push_back(ToBoost(x));
    for (const Box& x : Boxes(2))
        b.push_back(ToBoost(x));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (kBoxes - 1);
        hits += bg::intersects(a[k], b[k]);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost", "pz", [] {
        for (int64_t n : {10, 100, 1000, 10000}) {
            benchmark::RegisterBenchmark("compute/boost", &ComputeBoost)->Arg(n);
            benchmark::RegisterBenchmark("compute/pz", &ComputePz)->Arg(n);
        }
        benchmark::RegisterBenchmark("union/boost/", &UnionBoost);
        benchmark::RegisterBenchmark("union/pz/", &UnionPz);
        benchmark::RegisterBenchmark("intersect/boost/", &IntersectBoost);
        benchmark::RegisterBenchmark("intersect/pz/", &IntersectPz);
    });
}
