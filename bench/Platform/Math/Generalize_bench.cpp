// pz::Geometry2D<T>::Generalize beside Boost.Geometry's bg::simplify (Douglas-Peucker) on the same
// track-like lines of 100 to 100,000 points, for int (engine units) and double. "generalize" times the
// whole call (keep set, prefilter, splits, sort) into a reused index vector; "dp" times the split
// step alone over every vertex, without the prefilter. Boost writes the kept points into a cleared
// linestring. The summary gives pz/boost per call.
#include "support/BenchMain.h"
#include <Platform/Math/Geometry2D.h>
#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;

// A vehicle track: a heading that drifts, steps of 20 to 60 units, so that about one vertex in six
// survives the tolerance.
template <class T> std::vector<pz::Vec2<T>> Track(std::size_t n)
{
    std::mt19937 gen(4242);
    std::uniform_real_distribution<double> turn(-0.35, 0.35), step(20.0, 60.0);
    std::vector<pz::Vec2<T>> pts(n);
    double x = 0, y = 0, heading = 0;
    for (auto& p : pts) {
        heading += turn(gen);
        const double s = step(gen);
        x += s * std::cos(heading);
        y += s * std::sin(heading);
        p = pz::Vec2<T>(T(x), T(y));
    }
    return pts;
}

constexpr double kTolerance = 40;

template <class T> void GeneralizePz(benchmark::State& state)
{
    const auto pts = Track<T>(std::size_t(state.range(0)));
    pz::vector<unsigned int> indices;
    std::size_t kept = 0;
    for (auto _ : state) {
        indices.clear();
        pz::Geometry2D<T>::Generalize(pts.data(), unsigned(pts.size()), T(kTolerance), indices);
        kept = indices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["kept"] = double(kept);
}

template <class T> void DPPz(benchmark::State& state)
{
    using G2 = pz::Geometry2D<T>;
    const auto pts = Track<T>(std::size_t(state.range(0)));
    std::vector<typename G2::GNPoint> records;
    for (unsigned int i = 0; i < pts.size(); ++i)
        records.push_back({i, pts[i]});
    pz::vector<unsigned int> indices;
    indices.reserve(records.size());
    const pz::set<unsigned int> keep;
    std::size_t kept = 0;
    for (auto _ : state) {
        indices.clear();
        G2::DPGeneralize(records.data(), records.data() + records.size() - 1, kTolerance, indices, keep);
        kept = indices.size() + 2;
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["kept"] = double(kept);
}

template <class T> void SimplifyBoost(benchmark::State& state)
{
    using BPoint = bg::model::d2::point_xy<T>;
    using BLine = bg::model::linestring<BPoint>;
    BLine line;
    for (const auto& p : Track<T>(std::size_t(state.range(0))))
        line.push_back(BPoint(p.x, p.y));
    BLine out;
    std::size_t kept = 0;
    for (auto _ : state) {
        out.clear();
        bg::simplify(line, out, T(kTolerance));
        kept = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["kept"] = double(kept);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "pz",
        [] {
            for (int64_t n : {100, 1000, 10000, 100000}) {
                benchmark::RegisterBenchmark("generalize/int/boost", &SimplifyBoost<int>)->Arg(n);
                benchmark::RegisterBenchmark("generalize/int/pz", &GeneralizePz<int>)->Arg(n);
                benchmark::RegisterBenchmark("generalize/double/boost", &SimplifyBoost<double>)->Arg(n);
                benchmark::RegisterBenchmark("generalize/double/pz", &GeneralizePz<double>)->Arg(n);
                benchmark::RegisterBenchmark("dp/int/boost", &SimplifyBoost<int>)->Arg(n);
                benchmark::RegisterBenchmark("dp/int/pz", &DPPz<int>)->Arg(n);
                benchmark::RegisterBenchmark("dp/double/boost", &SimplifyBoost<double>)->Arg(n);
                benchmark::RegisterBenchmark("dp/double/pz", &DPPz<double>)->Arg(n);
            }
        },
        true);
}
