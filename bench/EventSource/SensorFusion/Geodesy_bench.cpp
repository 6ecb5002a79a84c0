// The fusion's flat-earth DistanceBetween and CourseBetween beside GeographicLib's
// Geodesic::Inverse on the same 10^6 pairs of nearby points (the first anywhere below 80 degrees
// of latitude, the second up to 10 km away, so that the cosine cache mostly misses), ns per call.
// Before the runs the largest differences from the geodesic are printed for pairs 10 m, 1 km and
// 10 km apart (metres and degrees of course): the price of the local approximation on a sphere.
#include "support/BenchMain.h"

#include <EventSource/SensorFusion/Geodesy.h>

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double kDeg = M_PI / 180;
constexpr std::size_t kPairs = 1000000;

struct Pair {
    double lat1, lon1, lat2, lon2; // degrees, as the peer takes them
    double rlat1, rlon1, rlat2, rlon2; // radians, as ours takes them
};

Pair Make(double lat1, double lon1, double distance, double azimuth)
{
    double lat2, lon2;
    GeographicLib::Geodesic::WGS84().Direct(lat1, lon1, azimuth, distance, lat2, lon2);
    return {lat1, lon1, lat2, lon2, lat1 * kDeg, lon1 * kDeg, lat2 * kDeg, lon2 * kDeg};
}

std::vector<Pair> Generate(std::size_t n, double minDistance, double maxDistance, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-179, 179), az(-180, 180), d(minDistance, maxDistance);
    std::vector<Pair> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(Make(lat(gen), lon(gen), d(gen), az(gen)));
    return v;
}

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = Generate(kPairs, 1, 10000, 441);
    return pairs;
}

void PrintDifferences()
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    for (double distance : {10.0, 1000.0, 10000.0}) {
        double worst = 0, worstRelative = 0, worstCourse = 0;
        for (const Pair& p : Generate(100000, distance, distance, 7)) {
            double s12, azi1, azi2;
            g.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
            const double ours = esm::sf::DistanceBetween(p.rlat1, p.rlon1, p.rlat2, p.rlon2);
            worst = std::max(worst, std::fabs(ours - s12));
            worstRelative = std::max(worstRelative, std::fabs(ours - s12) / s12);
            const double course = esm::sf::CourseBetween(p.rlat1, p.rlon1, p.rlat2, p.rlon2) / kDeg;
            worstCourse = std::max(worstCourse, std::fabs(std::remainder(course - azi1, 360.0)));
        }
        std::printf("largest flat-earth difference from Geodesic::Inverse at %g m: %.4f m (%.3f%%), course %.4f deg\n",
                    distance, worst, 100 * worstRelative, worstCourse);
    }
}

template <class F> void Run(benchmark::State& state, F f)
{
    const std::vector<Pair>& pairs = Pairs();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(pairs[i]));
        i = i + 1 == kPairs ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

double PeerDistance(const Pair& p)
{
    double s12;
    GeographicLib::Geodesic::WGS84().Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12);
    return s12;
}

double PeerCourse(const Pair& p)
{
    double azi1, azi2;
    GeographicLib::Geodesic::WGS84().Inverse(p.lat1, p.lon1, p.lat2, p.lon2, azi1, azi2);
    return azi1;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "qor", [] {
        PrintDifferences();
        benchmark::RegisterBenchmark("distance/geographiclib/1M", [](benchmark::State& s) { Run(s, PeerDistance); });
        benchmark::RegisterBenchmark("distance/qor/1M", [](benchmark::State& s) {
            Run(s, [](const Pair& p) { return esm::sf::DistanceBetween(p.rlat1, p.rlon1, p.rlat2, p.rlon2); });
        });
        benchmark::RegisterBenchmark("course/geographiclib/1M", [](benchmark::State& s) { Run(s, PeerCourse); });
        benchmark::RegisterBenchmark("course/qor/1M", [](benchmark::State& s) {
            Run(s, [](const Pair& p) { return esm::sf::CourseBetween(p.rlat1, p.rlon1, p.rlat2, p.rlon2); });
        });
    }, true);
}
