// Band points of a thick line: the margin-points creator's strip of a 100,000-point road-like
// polyline beside Boost.Geometry's buffer of the same line (mitred joins, flat ends, the same half
// width), and its sector classification beside atan2 on the same 4096 directions. Time per
// input point or direction.
#include "support/BenchMain.h"
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;

constexpr int kPoints = 100000;
constexpr float kWidth = 4.f; // 32 * 4 engine units to each side
constexpr std::size_t kDirections = 4096;

// A road-like line that never crosses itself (the buffer's cost would then be its overlay of the
// crossings): segments of 200 to 2000 units heading within 60 degrees of east.
const std::vector<pz::Vec2<int>>& Line()
{
    static const std::vector<pz::Vec2<int>> line = [] {
        std::vector<pz::Vec2<int>> out;
        std::mt19937 rng(172);
        std::uniform_real_distribution<double> turn(-1.05, 1.05), len(200, 2000);
        double x = 0, y = 0;
        for (int i = 0; i < kPoints; ++i) {
            out.emplace_back(int(x), int(y));
            const double heading = turn(rng);
            const double l = len(rng);
            x += l * std::cos(heading);
            y += l * std::sin(heading);
        }
        return out;
    }();
    return line;
}

void StripPz(benchmark::State& state)
{
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(0.7f);
    const std::vector<pz::Vec2<int>>& line = Line();
    std::vector<pz::Vec2<int>> out(4 * line.size());
    for (auto _ : state) {
        int count = 0;
        creator.ComputeMarginPoints(line.data(), int(line.size()), count, kWidth, out.data(), 0.f, nullptr, true,
                                    nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
}

void StripBoost(benchmark::State& state)
{
    bg::model::linestring<BPoint> ls;
    for (const pz::Vec2<int>& p : Line())
        ls.push_back(BPoint(p.x, p.y));
    const bg::strategy::buffer::distance_symmetric<double> distance(32.0 * kWidth);
    const bg::strategy::buffer::side_straight side;
    const bg::strategy::buffer::join_miter join;
    const bg::strategy::buffer::end_flat end;
    const bg::strategy::buffer::point_circle circle(8);
    for (auto _ : state) {
        bg::model::multi_polygon<bg::model::polygon<BPoint>> result;
        bg::buffer(ls, result, distance, side, join, end, circle);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(ls.size()));
}

const std::vector<pz::Vec2<int>>& Directions()
{
    static const std::vector<pz::Vec2<int>> dirs = [] {
        std::vector<pz::Vec2<int>> out;
        std::mt19937 rng(1720);
        std::uniform_int_distribution<int> d(-100000, 100000);
        for (std::size_t i = 0; i < kDirections; ++i)
            out.emplace_back(d(rng), d(rng));
        return out;
    }();
    return dirs;
}

void SectorPz(benchmark::State& state)
{
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(1.f);
    const std::vector<pz::Vec2<int>>& dirs = Directions();
    for (auto _ : state) {
        int sum = 0;
        for (const pz::Vec2<int>& d : dirs)
            sum += creator.GetArea32(d.x, d.y);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dirs.size()));
}

// The same 11.25-degree sectors from the angle itself.
void SectorAtan2(benchmark::State& state)
{
    const std::vector<pz::Vec2<int>>& dirs = Directions();
    const double perSector = 32.0 / (2.0 * 3.14159265358979323846);
    for (auto _ : state) {
        int sum = 0;
        for (const pz::Vec2<int>& d : dirs) {
            double a = std::atan2(double(d.y), double(d.x));
            if (a < 0)
                a += 2.0 * 3.14159265358979323846;
            sum += int(a * perSector) & 31;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dirs.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost,atan2", "pz", [] {
        benchmark::RegisterBenchmark("strip/boost/line100k", StripBoost)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("strip/pz/line100k", StripPz)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("sector/atan2/dirs4096", SectorAtan2);
        benchmark::RegisterBenchmark("sector/pz/dirs4096", SectorPz);
    }, true);
}
