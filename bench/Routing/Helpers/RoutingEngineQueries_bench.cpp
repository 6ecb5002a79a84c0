// The routing engine's route queries over a route of 10^4 path links (lengths 10-500 m, about
// 2,550 km in all) whose terrain profile holds a sample every 10 m, 10^6 calls per iteration with
// query points drawn beforehand:
// - route_links/pz: GetRouteLinks(end, distance), the links covering up to 20 km before a link,
//   beside route_links/lower_bound, the floor: std::lower_bound over the prefix sums of the same
//   lengths (the answers are checked equal before the runs);
// - elevation/pz: GetElevation(distance) anywhere on the route, beside elevation/interpolation,
//   the floor: a plain linear interpolation of the same samples.
// Counter per_call (seconds, with an SI prefix); the closing table gives the ratios to the floors.
//
// One run on a shared machine (per call, median of 3):
//   route_links: 88.7 ns beside 40.3 ns, ratio 2.20 (the walk back covers about 80 links; the
//   floor's binary search needs the prefix sums the legacy links do not keep)
//   elevation:   23.4 ns beside 2.9 ns, ratio 8.05 (per call the route's description, profile and
//   the map's sample step are asked through their interfaces, and a sample is two dependent loads
//   in the profile's deque)
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/TerrainProfile.h>

#include "support/TileStorageTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLinks = 10000;
constexpr int kCalls = 1000000;
constexpr unsigned int kStep = 10;
constexpr unsigned int kMaxBefore = 20000;

class Description : public CRouteDescription {
public:
    const IRDTimeDistance& GetTimeDistance() const override { return totals; }
    const CTerrainProfile* GetTerrainProfile() const override { return profile.get(); }
    CRDTimeDistance totals;
    std::unique_ptr<CTerrainProfile> profile;
};

class DescribedRoute : public CBaseRoute {
public:
    IRouteDescription* GetDescription() const override { return &description; }
    mutable Description description;
};

class CBenchEngine : public CRoutingEngine {
public:
    CBenchEngine() : CRoutingEngine(nullptr) {}
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_pathLinks;
};

struct TWorld {
    std::unique_ptr<qortest::TileReader> tiles;
    std::unique_ptr<CBenchEngine> engine;
    // prefix[i]: metres of links 0..i-1.
    std::vector<int64_t> prefix;
    std::vector<float> samples;
    uint32 length = 0;
    std::vector<int> ends;
    std::vector<unsigned int> before;
    std::vector<int> distances;
};

TWorld* g_world = nullptr;

// The floor's answer of GetRouteLinks: the largest s <= end whose links s..end cover more than
// distance metres, else 0.
int LowerBoundStart(const std::vector<int64_t>& prefix, int end, unsigned int distance)
{
    const int64_t target = prefix[size_t(end) + 1] - int64_t(distance);
    // The first s with prefix[s] >= target; links s..end then cover at most distance.
    const auto it = std::lower_bound(prefix.begin(), prefix.begin() + end + 1, target);
    const int s = int(it - prefix.begin()) - 1;
    return s < 0 ? 0 : s;
}

float Interpolate(const std::vector<float>& samples, int distance)
{
    const size_t i = size_t(distance) / kStep;
    if (i + 1 >= samples.size())
        return samples.back();
    const float f = float(distance - int(i * kStep)) / float(kStep);
    return samples[i] + (samples[i + 1] - samples[i]) * f;
}

bool Build(TWorld& world)
{
    world.tiles.reset(new qortest::TileReader);
    if (!world.tiles->IsValid())
        return false;
    world.tiles->Reader().MapBaseValues()->ELEVATION_STEP = kStep;
    world.engine.reset(new CBenchEngine);
    if (!world.engine)
        return false;
    CBenchEngine& engine = *world.engine;
    engine.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &world.tiles->Reader());

    std::mt19937 random(47);
    std::uniform_int_distribution<int> lengths(10, 500);
    world.prefix.push_back(0);
    for (int i = 0; i < kLinks; ++i) {
        TLinkPathData record;
        record.m_length = lengths(random);
        record.m_elementIndex = i;
        engine.m_pathLinks.push_back(record);
        world.prefix.push_back(world.prefix.back() + record.m_length);
    }
    world.length = uint32(world.prefix.back());

    const pz::shared_ptr<DescribedRoute> route = pz::make_shared<DescribedRoute>();
    route->description.totals.Assign(0, world.length);
    route->description.profile.reset(new CTerrainProfile(kStep, 0.0f));
    // A rolling terrain: a sample at every multiple of the step below the length, and the end.
    for (uint32 d = 0; d < world.length; d += kStep)
        world.samples.push_back(float(400.0 + 150.0 * std::sin(d / 3000.0) + 20.0 * std::sin(d / 170.0)));
    world.samples.push_back(world.samples.back());
    for (float e : world.samples)
        route->description.profile->m_elevations.push_back(e);
    engine.m_baseRoute = route;

    std::uniform_int_distribution<int> ends(0, kLinks - 1);
    std::uniform_int_distribution<unsigned int> before(0, kMaxBefore);
    std::uniform_int_distribution<int> distances(0, int(world.length) - 1);
    for (int i = 0; i < kCalls; ++i) {
        world.ends.push_back(ends(random));
        world.before.push_back(before(random));
        world.distances.push_back(distances(random));
    }

    // Both sides answer alike.
    for (int i = 0; i < kCalls; i += 97) {
        int end = world.ends[size_t(i)], start = -1;
        if (!engine.GetRouteLinks(end, world.before[size_t(i)], start) ||
            start != LowerBoundStart(world.prefix, end, world.before[size_t(i)])) {
            std::fprintf(stderr, "route links differ at call %d\n", i);
            return false;
        }
        float elevation = 0;
        if (engine.GetElevation(world.distances[size_t(i)], elevation) != 0 ||
            std::fabs(elevation - Interpolate(world.samples, world.distances[size_t(i)])) > 1e-3f) {
            std::fprintf(stderr, "elevations differ at call %d\n", i);
            return false;
        }
    }
    return true;
}

void PerCall(benchmark::State& state)
{
    // Seconds per call, printed with its prefix ("88.7n" is 88.7 ns).
    state.counters["per_call"] =
        benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BenchRouteLinksPz(benchmark::State& state)
{
    CBenchEngine& engine = *g_world->engine;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kCalls; ++i) {
            int end = g_world->ends[size_t(i)], start = -1;
            engine.GetRouteLinks(end, g_world->before[size_t(i)], start);
            sum += start;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerCall(state);
}

void BenchRouteLinksLowerBound(benchmark::State& state)
{
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kCalls; ++i)
            sum += LowerBoundStart(g_world->prefix, g_world->ends[size_t(i)], g_world->before[size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
    PerCall(state);
}

void BenchElevationPz(benchmark::State& state)
{
    const CBenchEngine& engine = *g_world->engine;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kCalls; ++i) {
            float elevation = 0;
            engine.GetElevation(g_world->distances[size_t(i)], elevation);
            sum += elevation;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerCall(state);
}

void BenchElevationInterpolation(benchmark::State& state)
{
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kCalls; ++i)
            sum += Interpolate(g_world->samples, g_world->distances[size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
    PerCall(state);
}

} // namespace

int main(int argc, char** argv)
{
    TWorld world;
    g_world = &world;
    return qorbench::RunWithPlatform(
        argc, argv, "floor:lower_bound,floor:interpolation", "pz",
        [&world] {
            if (!Build(world)) {
                std::fprintf(stderr, "the route could not be made\n");
                std::exit(1);
            }
            benchmark::RegisterBenchmark("route_links/lower_bound", BenchRouteLinksLowerBound)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("route_links/pz", BenchRouteLinksPz)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("elevation/interpolation", BenchElevationInterpolation)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("elevation/pz", BenchElevationPz)->Unit(benchmark::kMillisecond);
        },
        false,
        [&world] {
            // The engine's route and tools go before the platform does.
            world.engine.reset();
            world.tiles.reset();
        });
}
