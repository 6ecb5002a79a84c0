// Polygon measures of pz::Geometry2D beside Boost.Geometry on the same random star polygons
// (simple, counter-clockwise, about half of the corners reflex): the signed area (bg::area) and
// the point test (bg::within, whose default cartesian strategy is the winding rule) for the int
// and double instances, at 10 to 10,000 vertices; each point test times one query per iteration.
// Triangulate has no peer here: its runs give the time per call of the int and double instances
// on convex polygons and on star polygons.
#include "support/BenchMain.h"
#include <Platform/Math/Geometry2D.h>
#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
template <class T> using BPoint = bg::model::point<T, 2, bg::cs::cartesian>;
template <class T> using BRing = bg::model::ring<BPoint<T>, false, false>; // counter-clockwise, open

constexpr std::size_t kQueries = 4096; // a power of two: the index wraps with a mask
// The outer radius: a third of a degree, in engine units for int and in degrees for double (the
// double tolerance of the ear test is absolute, so its polygons are WGS84-sized).
template <class T> constexpr double kRadius = 1000000.0;
template <> constexpr double kRadius<double> = 0.3;

// A star polygon around the origin: vertex k at an angle within its own sector, so the ring is
// simple; radii vary by a factor of ten.
template <class T> std::vector<pz::Vec2<T>> Star(std::size_t n, bool convex)
{
    std::mt19937 gen{unsigned(n)};
    std::uniform_real_distribution<double> radius(0.1 * kRadius<T>, kRadius<T>), jitter(0.0, 0.9);
    const double tau = 2 * std::acos(-1.0);
    std::vector<pz::Vec2<T>> v;
    for (std::size_t k = 0; k < n; ++k) {
        const double a = convex ? tau * double(k) / double(n) : tau * (double(k) + jitter(gen)) / double(n);
        const double r = convex ? kRadius<T> : radius(gen);
        v.emplace_back(T(r * std::cos(a)), T(r * std::sin(a)));
    }
    return v;
}

template <class T> BRing<T> ToBoost(const std::vector<pz::Vec2<T>>& v)
{
    BRing<T> ring;
    for (const auto& p : v)
        ring.push_back(BPoint<T>(p.x, p.y));
    return ring;
}

template <class T> std::vector<pz::Vec2<T>> Queries()
{
    std::mt19937 gen(4242);
    std::uniform_real_distribution<double> c(-kRadius<T>, kRadius<T>);
    std::vector<pz::Vec2<T>> q(kQueries);
    for (auto& p : q)
        p = pz::Vec2<T>(T(c(gen)), T(c(gen)));
    return q;
}

template <class T> void AreaPz(benchmark::State& state)
{
    const auto v = Star<T>(std::size_t(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(pz::Geometry2D<T>::SignedPolygonArea(v.data(), unsigned(v.size())));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class T> void AreaBoost(benchmark::State& state)
{
    const auto ring = ToBoost(Star<T>(std::size_t(state.range(0)), false));
    for (auto _ : state)
        benchmark::DoNotOptimize(bg::area(ring));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class T> void WithinPz(benchmark::State& state)
{
    const auto v = Star<T>(std::size_t(state.range(0)), false);
    const auto q = Queries<T>();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += pz::Geometry2D<T>::PointInPolygon(v.data(), unsigned(v.size()), q[i++ & (kQueries - 1)]);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["inside"] = double(hits) / double(state.iterations());
}

template <class T> void WithinBoost(benchmark::State& state)
{
    const auto ring = ToBoost(Star<T>(std::size_t(state.range(0)), false));
    std::vector<BPoint<T>> q;
    for (const auto& p : Queries<T>())
        q.push_back(BPoint<T>(p.x, p.y));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += bg::within(q[i++ & (kQueries - 1)], ring);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["inside"] = double(hits) / double(state.iterations());
}

template <class T> void TriangulatePz(benchmark::State& state, bool convex)
{
    using G2 = pz::Geometry2D<T>;
    const auto v = Star<T>(std::size_t(state.range(0)), convex);
    int result = 0;
    for (auto _ : state) {
        pz::vector<typename G2::PTriangleIndex> indices;
        result |= G2::Triangulate(v.data(), unsigned(v.size()), indices);
        benchmark::DoNotOptimize(indices.data());
    }
    if (result != 0)
        state.SkipWithError("not cut completely");
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost", "pz", [] {
        for (int64_t n : {10, 100, 1000, 10000}) {
            benchmark::RegisterBenchmark("area/int/boost", &AreaBoost<int>)->Arg(n);
            benchmark::RegisterBenchmark("area/int/pz", &AreaPz<int>)->Arg(n);
            benchmark::RegisterBenchmark("area/double/boost", &AreaBoost<double>)->Arg(n);
            benchmark::RegisterBenchmark("area/double/pz", &AreaPz<double>)->Arg(n);
        }
        for (int64_t n : {10, 100, 1000}) {
            benchmark::RegisterBenchmark("within/int/boost", &WithinBoost<int>)->Arg(n);
            benchmark::RegisterBenchmark("within/int/pz", &WithinPz<int>)->Arg(n);
            benchmark::RegisterBenchmark("within/double/boost", &WithinBoost<double>)->Arg(n);
            benchmark::RegisterBenchmark("within/double/pz", &WithinPz<double>)->Arg(n);
        }
        for (int64_t n : {10, 100, 1000}) {
            benchmark::RegisterBenchmark("triangulate/int/convex", &TriangulatePz<int>, true)->Arg(n);
            benchmark::RegisterBenchmark("triangulate/int/star", &TriangulatePz<int>, false)->Arg(n);
            benchmark::RegisterBenchmark("triangulate/double/convex", &TriangulatePz<double>, true)->Arg(n);
            benchmark::RegisterBenchmark("triangulate/double/star", &TriangulatePz<double>, false)->Arg(n);
        }
    });
}
