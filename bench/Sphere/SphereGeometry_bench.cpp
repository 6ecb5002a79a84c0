// The globe's shifted-with-height to cartesian conversion and back, beside PROJ's geocentric
// conversion on the same sphere (proj_trans of "+proj=cart +R=6371000", forward then inverse),
// on the same 1024 points; one round trip per item.
#include "support/BenchMain.h"
#include <Sphere/CSphere.h>
#include <benchmark/benchmark.h>

#include <proj.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kPoints = 1024;

// Both benchmarks read this one vector, and the fixed seed makes it the same in each run, so a
// timing difference can't come from the inputs.
const std::vector<pz::Vec3<int>>& Points()
{
    static const std::vector<pz::Vec3<int>> points = [] {
        std::vector<pz::Vec3<int>> out;
        std::mt19937 rng(144);
        // Limits are in the shifted units that RoundTripProj divides out: 576000000 / 3200000 =
        // 180 degrees, 288000000 / 3200000 = 90 degrees, and heights from -352000 / 32 = -11000 m
        // to 288000 / 32 = 9000 m.
        std::uniform_int_distribution<int> lon(-576000000, 576000000), lat(-288000000, 288000000), h(-352000, 288000);
        for (std::size_t i = 0; i < kPoints; ++i)
            out.emplace_back(lon(rng), lat(rng), h(rng));
        return out;
    }();
    return points;
}

void RoundTripPz(benchmark::State& state)
{
    const CSphere sphere(0);
    const std::vector<pz::Vec3<int>>& points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        const pz::Vec3<double> p = sphere.TransformShiftedToCartesian(points[i]);
        // The inverse takes the forward result, so neither conversion can be dropped and one
        // iteration counts as one item.
        benchmark::DoNotOptimize(sphere.TransformCartesianToShifted(p));
        i = (i + 1) % kPoints;
    }
    state.SetItemsProcessed(state.iterations());
}

void RoundTripProj(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    PJ* cart = proj_create(ctx, "+proj=cart +R=6371000");
    const std::vector<pz::Vec3<int>>& points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        const pz::Vec3<int>& s = points[i];
        // PROJ wants radians and metres here, so unit scaling is part of its timed work.
        const PJ_COORD g = proj_coord(proj_torad(s.x / 3200000.0), proj_torad(s.y / 3200000.0), s.z / 32.0, 0);
        const PJ_COORD x = proj_trans(cart, PJ_FWD, g);
        benchmark::DoNotOptimize(proj_trans(cart, PJ_INV, x));
        i = (i + 1) % kPoints;
    }
    state.SetItemsProcessed(state.iterations());
    // The PJ was created in ctx, so it has to go before the context does.
    proj_destroy(cart);
    proj_context_destroy(ctx);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "proj", "pz", [] {
        benchmark::RegisterBenchmark("geometry/proj/round_trip", RoundTripProj);
        benchmark::RegisterBenchmark("geometry/pz/round_trip", RoundTripPz);
    }, true);
}
