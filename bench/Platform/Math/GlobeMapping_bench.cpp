// pz::OrthoMappingi beside PROJ's orthographic projection on a sphere of the disc's radius (metres
// are pixels), one point per call (proj_trans). IMapP walks a radius-1000 disc row by row, every
// second pixel of every second row, the way the sphere blit does: with the row protocol (the first
// pixel of a row on the floating-point formulas) and on the fixed-point path alone, against
// PROJ's inverse. MapP takes random points of the visible hemisphere against PROJ's forward. The
// summary gives the time of one pass and the ratio pz/proj; the runs themselves ns per call.
#include "support/BenchMain.h"
#include <Platform/Math/OrthoMappingi.h>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using pz::OrthoMappingi;
using pz::Vec2;

constexpr int kRadius = 1000;
constexpr int kUnits = 3200000; // engine coordinates
constexpr double kDeg = 0.017453292519943295;

struct Centre {
    const char* name;
    double lon, lat;
};
const Centre kCentres[] = {{"mid", 10, 50}, {"pole", 30, 90}};

// The pixels of the disc in row order; a row starts where y changes.
std::vector<Vec2<int>> DiscPixels()
{
    std::vector<Vec2<int>> v;
    for (int y = -kRadius; y <= kRadius; y += 2)
        for (int x = -kRadius; x <= kRadius; x += 2)
            if (x * x + y * y <= kRadius * kRadius)
                v.push_back(Vec2<int>(x, y));
    return v;
}

// Random points of the hemisphere seen from the centre, in engine units.
std::vector<Vec2<int>> VisiblePoints(const Centre& c, int count)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> lon(-180, 180), z(-1, 1);
    std::vector<Vec2<int>> v;
    while (int(v.size()) < count) {
        const double lo = lon(gen), la = std::asin(z(gen)) / kDeg;
        const double cosC = std::sin(c.lat * kDeg) * std::sin(la * kDeg) +
                            std::cos(c.lat * kDeg) * std::cos(la * kDeg) * std::cos((lo - c.lon) * kDeg);
        if (cosC > 0.01)
            v.push_back(Vec2<int>(int(lo * kUnits), int(la * kUnits)));
    }
    return v;
}

OrthoMappingi Mapping(const Centre& c)
{
    OrthoMappingi m(false, false, kUnits);
    m.Initialize(Vec2<int>(kRadius, kRadius), kRadius, Vec2<int>(int(c.lon * kUnits), int(c.lat * kUnits)));
    return m;
}

// One PROJ context and operation per benchmark run.
struct Peer {
    PJ_CONTEXT* ctx;
    PJ* p;
    explicit Peer(const Centre& c)
    {
        ctx = proj_context_create();
        proj_log_level(ctx, PJ_LOG_NONE);
        const std::string def = "+proj=ortho +lat_0=" + std::to_string(c.lat) + " +lon_0=" + std::to_string(c.lon) +
                                " +R=" + std::to_string(kRadius);
        p = proj_create(ctx, def.c_str());
    }
    ~Peer()
    {
        proj_destroy(p);
        proj_context_destroy(ctx);
    }
};

void PerCall(benchmark::State& state, size_t n)
{
    state.SetItemsProcessed(int64_t(state.iterations() * n));
    state.counters["ns/call"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Register(const Centre& c)
{
    static const std::vector<Vec2<int>> disc = DiscPixels();
    const std::vector<Vec2<int>> points = VisiblePoints(c, 100000);
    const std::string n = c.name;

    // The same walk for both protocols; rows == true marks each row's first pixel.
    auto walk = [c](benchmark::State& s, bool rows) {
        OrthoMappingi m = Mapping(c);
        for (auto _ : s) {
            int64_t sum = 0;
            int rowY = disc.front().y + 1;
            for (const Vec2<int>& p : disc) {
                if (rows && p.y != rowY) {
                    m.precisionState = 1;
                    rowY = p.y;
                }
                Vec2<int> geo;
                m.IMapP(p, geo);
                sum += geo.x + geo.y;
            }
            benchmark::DoNotOptimize(sum);
        }
        PerCall(s, disc.size());
    };
    benchmark::RegisterBenchmark(("imap/" + n + "/rows/pz/").c_str(), [walk](benchmark::State& s) { walk(s, true); });
    benchmark::RegisterBenchmark(("imap/" + n + "/fixed/pz/").c_str(), [walk](benchmark::State& s) { walk(s, false); });
    auto inverse = [c](benchmark::State& s) {
        Peer peer(c);
        for (auto _ : s) {
            double sum = 0;
            for (const Vec2<int>& p : disc) {
                const PJ_COORD r = proj_trans(peer.p, PJ_INV, proj_coord(p.x, p.y, 0, 0));
                sum += r.lp.lam + r.lp.phi;
            }
            benchmark::DoNotOptimize(sum);
        }
        PerCall(s, disc.size());
    };
    // The peer has one inverse; both of our protocols pair with it.
    benchmark::RegisterBenchmark(("imap/" + n + "/rows/proj/").c_str(), inverse);
    benchmark::RegisterBenchmark(("imap/" + n + "/fixed/proj/").c_str(), inverse);

    benchmark::RegisterBenchmark(("map/" + n + "/pz/").c_str(), [c, points](benchmark::State& s) {
        const OrthoMappingi m = Mapping(c);
        for (auto _ : s) {
            int64_t sum = 0;
            for (const Vec2<int>& g : points) {
                Vec2<int> pixel;
                m.MapP(g, pixel);
                sum += pixel.x + pixel.y;
            }
            benchmark::DoNotOptimize(sum);
        }
        PerCall(s, points.size());
    });
    benchmark::RegisterBenchmark(("map/" + n + "/proj/").c_str(), [c, points](benchmark::State& s) {
        Peer peer(c);
        for (auto _ : s) {
            double sum = 0;
            for (const Vec2<int>& g : points) {
                const PJ_COORD r =
                    proj_trans(peer.p, PJ_FWD, proj_coord(g.x * (kDeg / kUnits), g.y * (kDeg / kUnits), 0, 0));
                sum += r.xy.x + r.xy.y;
            }
            benchmark::DoNotOptimize(sum);
        }
        PerCall(s, points.size());
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "proj", "pz", [] {
        for (const Centre& c : kCentres)
            Register(c);
    }, true);
}
