// The flat-earth geodesy of map matching (DistanceTo, CourseTo, DistanceToSegment, ProbCalc)
// beside GeographicLib's Geodesic::Inverse on WGS84 (distance and both azimuths) over the same
// million pairs within 5 km. The peer solves the ellipsoid exactly, so the ratio is the price of
// that accuracy; the table printed first gives our error against the sphere of the matcher
// (6,371,010 m) and against WGS84, by latitude band. Each run also counts heap requests per call
// ("heap/call"), which should be 0.
#include <EventSource/MapMatching/MatchGeometry.h>

#include "support/BenchMain.h"

#include <support/PlatformFixture.h>

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using esm::mm::TLatLon;
using esm::mm::TLatLonEx;

constexpr std::size_t kPairs = 1000000;
constexpr double kToDeg = 57.29577951308232;

// a to b within 5 km; pos within 5 km of a (the position measured against segment a-b).
struct TPair {
    TLatLonEx a, b;
    TLatLon pos;
    float course;
    float latDeg;
};

std::vector<TPair>* g_pairs = nullptr;

const std::vector<TPair>& Pairs()
{
    if (g_pairs)
        return *g_pairs;
    g_pairs = new std::vector<TPair>(kPairs);
    const GeographicLib::Geodesic& wgs = GeographicLib::Geodesic::WGS84();
    std::mt19937_64 gen(446);
    std::uniform_real_distribution<double> lat(-75, 75), lon(-179, 179), azimuth(-180, 180), length(1, 5000),
        course(0.001, 6.28);
    for (TPair& p : *g_pairs) {
        const double lat1 = lat(gen), lon1 = lon(gen);
        double lat2, lon2, lat3, lon3;
        wgs.Direct(lat1, lon1, azimuth(gen), length(gen), lat2, lon2);
        wgs.Direct(lat1, lon1, azimuth(gen), length(gen), lat3, lon3);
        p.a = TLatLonEx(TLatLon(lat1, lon1).toRad(), 7, true);
        p.b = TLatLonEx(TLatLon(lat2, lon2).toRad(), 7, true);
        p.pos = TLatLon(lat3, lon3).toRad();
        p.course = static_cast<float>(course(gen));
        p.latDeg = static_cast<float>(lat1);
    }
    return *g_pairs;
}

template <class F> void Run(benchmark::State& state, F f)
{
    const std::vector<TPair>& pairs = Pairs();
    std::size_t i = 0;
    unsigned long long requests = 0;
    {
        qortest::ScopedHeapFaults counted(qortest::ScopedHeapFaults::CountOnly());
        const unsigned long long start = counted.Requests();
        for (auto _ : state) {
            benchmark::DoNotOptimize(f(pairs[i]));
            if (++i == kPairs)
                i = 0;
        }
        requests = counted.Requests() - start;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["heap/call"] = double(requests) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

double Peer(const TPair& p)
{
    double s12, azi1, azi2;
    GeographicLib::Geodesic::WGS84().Inverse(p.a.m_lat * kToDeg, p.a.m_lon * kToDeg, p.b.m_lat * kToDeg,
                                             p.b.m_lon * kToDeg, s12, azi1, azi2);
    return s12 + azi1 + azi2;
}

float Distance(const TPair& p)
{
    return p.a.DistanceTo(p.b);
}
float Course(const TPair& p)
{
    return p.a.CourseTo(p.b);
}
float ToSegment(const TPair& p)
{
    return p.pos.DistanceToSegment(p.a, p.b);
}
double Cost(const TPair& p)
{
    TLatLonEx foot;
    return esm::mm::ProbCalc(p.pos, p.a, p.b, foot, 5.0f, p.course, 0.2f);
}

template <class F> void Register(const char* name, F ours)
{
    benchmark::RegisterBenchmark((std::string(name) + "/geographiclib").c_str(),
                                 [](benchmark::State& s) { Run(s, Peer); });
    benchmark::RegisterBenchmark((std::string(name) + "/pz").c_str(), [ours](benchmark::State& s) { Run(s, ours); });
}

// Relative distance error against the sphere and WGS84, and the course error against the WGS84
// azimuth (degrees), by band of |latitude|.
void PrintErrorTable()
{
    const GeographicLib::Geodesic sphere(TLatLon::kEarthRadius, 0);
    const GeographicLib::Geodesic& wgs = GeographicLib::Geodesic::WGS84();
    struct TBand {
        double from, to;
        double sphereMax = 0, sphereSum = 0, wgsMax = 0, wgsSum = 0, courseMax = 0;
        std::size_t n = 0;
    } bands[] = {{0, 15}, {15, 35}, {35, 55}, {55, 65}, {65, 75}, {0, 75}};
    for (const TPair& p : Pairs()) {
        const double lat1 = p.a.m_lat * kToDeg, lon1 = p.a.m_lon * kToDeg;
        const double lat2 = p.b.m_lat * kToDeg, lon2 = p.b.m_lon * kToDeg;
        double sSphere, sWgs, azi1, azi2;
        sphere.Inverse(lat1, lon1, lat2, lon2, sSphere);
        wgs.Inverse(lat1, lon1, lat2, lon2, sWgs, azi1, azi2);
        if (sWgs < 10) // a course over a few metres is noise in either
            continue;
        const double ours = p.a.DistanceTo(p.b);
        const double eSphere = std::fabs(ours - sSphere) / sSphere, eWgs = std::fabs(ours - sWgs) / sWgs;
        double dCourse = std::fabs(std::fmod(p.a.CourseTo(p.b) * kToDeg - azi1 + 720.0, 360.0));
        dCourse = std::min(dCourse, 360.0 - dCourse);
        for (TBand& b : bands) {
            const double l = std::fabs(lat1);
            if (l < b.from || l >= b.to)
                continue;
            b.sphereMax = std::max(b.sphereMax, eSphere);
            b.sphereSum += eSphere;
            b.wgsMax = std::max(b.wgsMax, eWgs);
            b.wgsSum += eWgs;
            b.courseMax = std::max(b.courseMax, dCourse);
            ++b.n;
        }
    }
    std::printf("DistanceTo and CourseTo against GeographicLib on %zu pairs of 10 m to 5 km\n", kPairs);
    std::printf("%-10s %8s %12s %12s %12s %12s %14s\n", "|lat|", "pairs", "sphere mean", "sphere max", "WGS84 mean",
                "WGS84 max", "course max");
    for (const TBand& b : bands)
        std::printf("%4.0f-%-5.0f %8zu %11.4f%% %11.4f%% %11.4f%% %11.4f%% %12.4f deg\n", b.from, b.to, b.n,
                    100 * b.sphereSum / double(b.n), 100 * b.sphereMax, 100 * b.wgsSum / double(b.n), 100 * b.wgsMax,
                    b.courseMax);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "pz", [] {
        PrintErrorTable();
        Register("DistanceTo", Distance);
        Register("CourseTo", Course);
        Register("DistanceToSegment", ToSegment);
        Register("ProbCalc", Cost);
    });
}
