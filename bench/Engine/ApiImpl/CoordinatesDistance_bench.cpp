// The coordinates' GetDistance and GetAzimuth beside GeographicLib's Geodesic::Inverse on the same
// 10^6 WGS84 pairs (long and short mixed), ns per call; before the runs the largest differences
// from the geodesic are printed (distance in metres, azimuth in degrees, short and long pairs
// apart: the azimuth's quadrant rule follows the other position's side, not the great circle).
#include "support/BenchMain.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

struct Pair {
    qorImpl::CCoordinates a, b;
};

constexpr std::size_t kPairs = 1000000;

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = [] {
        std::mt19937_64 gen(45);
        std::uniform_real_distribution<double> u(-1, 1), lon(-180, 180), step(-0.0199, 0.0199);
        std::vector<Pair> v;
        v.reserve(kPairs);
        for (std::size_t i = 0; i < kPairs; ++i) {
            const double lat1 = std::asin(u(gen)) * 57.29577951308232, lon1 = lon(gen);
            if (i & 1)
                v.push_back({qorImpl::CCoordinates(lat1, lon1, 0),
                             qorImpl::CCoordinates(std::max(-89.99, std::min(89.99, lat1 + step(gen))), lon1 + step(gen), 0)});
            else
                v.push_back({qorImpl::CCoordinates(lat1, lon1, 0),
                             qorImpl::CCoordinates(std::asin(u(gen)) * 57.29577951308232, lon(gen), 0)});
        }
        return v;
    }();
    return pairs;
}

double AngleGap(double a, double b)
{
    const double d = std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
    return d;
}

void PrintDifferences()
{
    double distance[2] = {0, 0}, azimuth[2] = {0, 0};
    // Nearly antipodal pairs where the foundation's ellipsoid solution gives up (0 m) dominate the
    // long pairs' largest distance difference: count the pairs more than 1 m off.
    std::size_t overOneMetre[2] = {0, 0};
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    for (std::size_t i = 0; i < kPairs; ++i) {
        const Pair& p = Pairs()[i];
        double s12, azi1, azi2;
        g.Inverse(p.a.GetLatitude(), p.a.GetLongitude(), p.b.GetLatitude(), p.b.GetLongitude(), s12, azi1, azi2);
        const int k = int(i & 1);
        const double gap = std::fabs(p.a.GetDistance(p.b) - s12);
        distance[k] = std::max(distance[k], gap);
        overOneMetre[k] += gap > 1.0;
        azimuth[k] = std::max(azimuth[k], AngleGap(p.a.GetAzimuth(p.b), azi1 < 0 ? azi1 + 360 : azi1));
    }
    std::printf("largest difference from Geodesic::Inverse: short pairs %.6f m (%zu over 1 m), %.4f deg; long pairs "
                "%.6f m (%zu over 1 m), %.4f deg\n",
                distance[1], overOneMetre[1], azimuth[1], distance[0], overOneMetre[0], azimuth[0]);
}

template <class F> void Run(benchmark::State& state, F f)
{
    const std::vector<Pair>& pairs = Pairs();
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i];
        i = i + 1 == kPairs ? 0 : i + 1;
        benchmark::DoNotOptimize(f(p));
    }
    state.SetItemsProcessed(state.iterations());
}

double PeerDistance(const Pair& p)
{
    double s12;
    GeographicLib::Geodesic::WGS84().Inverse(p.a.GetLatitude(), p.a.GetLongitude(), p.b.GetLatitude(),
                                             p.b.GetLongitude(), s12);
    return s12;
}

double PeerAzimuth(const Pair& p)
{
    double azi1, azi2;
    GeographicLib::Geodesic::WGS84().Inverse(p.a.GetLatitude(), p.a.GetLongitude(), p.b.GetLatitude(),
                                             p.b.GetLongitude(), azi1, azi2);
    return azi1;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "qor", [] {
        PrintDifferences();
        benchmark::RegisterBenchmark("distance/geographiclib/1M", [](benchmark::State& s) { Run(s, PeerDistance); });
        benchmark::RegisterBenchmark("distance/qor/1M", [](benchmark::State& s) {
            Run(s, [](const Pair& p) { return p.a.GetDistance(p.b); });
        });
        benchmark::RegisterBenchmark("azimuth/geographiclib/1M", [](benchmark::State& s) { Run(s, PeerAzimuth); });
        benchmark::RegisterBenchmark("azimuth/qor/1M", [](benchmark::State& s) {
            Run(s, [](const Pair& p) { return p.a.GetAzimuth(p.b); });
        });
    }, true);
}
