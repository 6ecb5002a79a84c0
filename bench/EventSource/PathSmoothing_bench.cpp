// The smoothing spline of a candidate's path (SmoothSpline::Smooth: both coordinates fitted over
// arc length with the secant search for the smoothing parameter, then sampled every 1.5 m) beside
// ALGLIB's spline1dfitpenalized fitting the same points, latitude and longitude each with as many
// basis functions as points, and evaluated at the same abscissae; paths of 10, 50, 100 and 500
// points 8 to 12 m apart along a noisy curve. "steps" counts the secant steps of both fits of one
// call. The B-spline of 50 points runs alone.
#include <EventSource/MapMatching/Spline.h>

#include "support/BenchMain.h"


#include <benchmark/benchmark.h>
#include <libalglib/interpolation.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using esm::mm::BSpline;
using esm::mm::SmoothSpline;
using esm::mm::TLatLon;
using esm::mm::TLatLonEx;
using esm::mm::TPathElement;

constexpr double R = 6371010.0;

// A drive along a slow curve with a metre of noise, in radians around (0.8, 0.1).
pz::vector<TPathElement> Path(size_t n)
{
    std::mt19937 gen(449 + unsigned(n));
    std::uniform_real_distribution<double> step(8, 12), noise(-1, 1);
    pz::vector<TPathElement> path;
    double along = 0;
    for (size_t i = 0; i < n; ++i) {
        along += step(gen);
        const double heading = along / 400.0;
        const double east = 400.0 * std::sin(heading) + noise(gen);
        const double north = 400.0 * (1 - std::cos(heading)) + noise(gen);
        TPathElement e;
        e.m_pathPos = TLatLonEx(0.8 + north / R, 0.1 + east / (R * std::cos(0.8)), 1 + i / 20);
        path.push_back(e);
    }
    return path;
}

void Ours(benchmark::State& state)
{
    const pz::vector<TPathElement> path = Path(size_t(state.range(0)));
    double steps = 0;
    for (auto _ : state) {
        SmoothSpline::TFitInfo lat, lon;
        pz::vector<TLatLonEx> out = SmoothSpline::Smooth(path, &lat, &lon);
        benchmark::DoNotOptimize(out.data());
        steps = lat.m_steps + lon.m_steps;
    }
    state.counters["steps"] = steps;
}

void Peer(benchmark::State& state)
{
    const pz::vector<TPathElement> path = Path(size_t(state.range(0)));
    const size_t n = path.size();
    alglib::real_1d_array x, lat, lon;
    x.setlength(alglib::ae_int_t(n));
    lat.setlength(alglib::ae_int_t(n));
    lon.setlength(alglib::ae_int_t(n));
    std::vector<double> samples;
    double along = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            const float len = path[i - 1].m_pathPos.DistanceTo(path[i].m_pathPos);
            for (float t = 0; t <= len; t += 1.5f)
                samples.push_back(along + t);
            along += len;
        }
        x[alglib::ae_int_t(i)] = along;
        lat[alglib::ae_int_t(i)] = path[i].m_pathPos.m_lat;
        lon[alglib::ae_int_t(i)] = path[i].m_pathPos.m_lon;
    }
    for (auto _ : state) {
        alglib::ae_int_t info = 0;
        alglib::spline1dinterpolant sLat, sLon;
        alglib::spline1dfitreport rep;
        alglib::spline1dfitpenalized(x, lat, alglib::ae_int_t(n), 0.0, info, sLat, rep);
        alglib::spline1dfitpenalized(x, lon, alglib::ae_int_t(n), 0.0, info, sLon, rep);
        double sum = 0;
        for (double t : samples)
            sum += alglib::spline1dcalc(sLat, t) + alglib::spline1dcalc(sLon, t);
        benchmark::DoNotOptimize(sum);
    }
}

void BSplineOurs(benchmark::State& state)
{
    const pz::vector<TPathElement> path = Path(50);
    for (auto _ : state) {
        pz::vector<TLatLonEx> out = BSpline::Smooth(path);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "alglib", "pz", [] {
        for (auto run : {std::make_pair("SmoothSpline/alglib", Peer), std::make_pair("SmoothSpline/pz", Ours)})
            benchmark::RegisterBenchmark(run.first, run.second)->Arg(10)->Arg(50)->Arg(100)->Arg(500)->Unit(
                benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BSpline/pz/50", BSplineOurs)->Unit(benchmark::kMicrosecond);
    });
}
