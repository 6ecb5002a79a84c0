// Geometry and elevation queries of a 1,000 km route of 10^5 links of 10 m.
// Geometry, beside GEOS (C API, engine units as its plane): the stretch inside an area whose box
// holds the whole route and whose predicate holds only near the route's middle (about 200,000
// predicate calls, 5 m apart, half from each end) against the route line intersected with the
// small polygon, its ends projected onto the line; samples every 100 m (10^4) against
// GEOSInterpolate (linear referencing's point extraction, one walk from the start per point).
// Elevation, beside linear interpolation of the same 500 positions over a plain std::vector<float>
// of the profile's 50,001 samples at spacing 20: 500 resampled elevations, and the steep sections.
// Milliseconds a call for geometry, microseconds for elevation; the summary gives the ratios.
#include "support/BenchLegRoute.h"
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKObject.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/TerrainProfile.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kLinks = 100000;
constexpr uint32 kLinkMetres = 10;
constexpr unsigned kSpacing = 20;
constexpr int kSamples = 500;
constexpr int kSampleStep = 100;
constexpr double kUnitsPerDegree = 3200000.0;

// Northwards along 10 E from 40 N, 10 m a link.
std::vector<pz::Vec2<int>> RoutePoints()
{
    std::vector<pz::Vec2<int>> points;
    // A hair under 10 m of geometry a link: two area samples each, 5 m apart.
    const double step = (double(kLinkMetres) - 0.02) / 111195.0;
    for (int i = 0; i <= kLinks; ++i)
        points.emplace_back(int(std::lround(10.0 * kUnitsPerDegree)),
                            int(std::lround((40.0 + step * i) * kUnitsPerDegree)));
    return points;
}

// A route object over a computed route built in memory, with a rolling terrain profile.
class BenchRoute : public CRouteSys {
public:
    BenchRoute() { m_state = CRoutingEngine::Ready; }
    void Build(const std::vector<pz::Vec2<int>>& points)
    {
        m_baseRoute = qorbench::LegRoute(points, 1, kLinkMetres, 12.5, m_pathSegments, m_pathLinks);
        CRouteDescription& description = static_cast<CRouteDescription&>(*m_baseRoute->GetDescription());
        CTerrainProfile* profile = new CTerrainProfile(kSpacing, 0.0f);
        for (const float e : Elevations())
            profile->m_elevations.push_back(e);
        profile->m_coveredLength = int32(kLinks * kLinkMetres);
        profile->RebuildMinMax();
        description.m_terrainProfile = profile;
    }
    static std::vector<float> Elevations()
    {
        std::vector<float> out;
        for (uint32 i = 0; i * kSpacing <= kLinks * kLinkMetres; ++i)
            out.push_back(float(400.0 + 300.0 * std::sin(i * 0.002) + 20.0 * std::sin(i * 0.09)));
        return out;
    }
};

struct TBench {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    std::unique_ptr<BenchRoute> route;
    std::vector<pz::Vec2<int>> points;
    std::vector<float> elevations;
    // The small area around the route's middle, engine units.
    pz::Envelope<int> middle;
};
TBench* g_bench = nullptr;

TBench& Bench()
{
    if (!g_bench) {
        g_bench = new TBench();
        g_bench->registry = std::make_unique<qortest::ScopedRegistry>();
        g_bench->sdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = g_bench->sdk.get();
        g_bench->points = RoutePoints();
        g_bench->route.reset(new BenchRoute());
        g_bench->route->Build(g_bench->points);
        g_bench->elevations = BenchRoute::Elevations();
        const pz::Vec2<int> centre = g_bench->points[kLinks / 2];
        g_bench->middle = pz::Envelope<int>(centre - pz::Vec2<int>(500, 500), centre + pz::Vec2<int>(500, 500));
    }
    return *g_bench;
}

void Report(benchmark::State& state, int64_t calls, double scale, const char* unit)
{
    state.SetItemsProcessed(calls);
    state.counters[unit] =
        benchmark::Counter(double(calls) * scale, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The route's points as one GEOS line in engine units.
GEOSGeometry* GeosLine(GEOSContextHandle_t h, const std::vector<pz::Vec2<int>>& points)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(points.size()), 2);
    for (size_t k = 0; k < points.size(); ++k)
        GEOSCoordSeq_setXY_r(h, seq, unsigned(k), points[k].x, points[k].y);
    return GEOSGeom_createLineString_r(h, seq);
}

double LineLength(GEOSContextHandle_t h, const GEOSGeometry* line)
{
    double length = 0;
    GEOSLength_r(h, line, &length);
    return length;
}

// --- the stretch inside an area ---

void IntervalOurs(benchmark::State& state)
{
    TBench& b = Bench();
    const pz::Envelope<int> box(b.points.front() - pz::Vec2<int>(10, 10), b.points.back() + pz::Vec2<int>(10, 10));
    const pz::Envelope<int> middle = b.middle;
    int64_t calls = 0, predicates = 0, sum = 0;
    for (auto _ : state) {
        const pz::Interval<int> found = b.route->GetRouteIntervalInsideArea(
            pz::function<bool, const pz::Vec2<int>&>([&predicates, middle](const pz::Vec2<int>& p) {
                ++predicates;
                return p.x >= middle.left && p.x <= middle.right && p.y >= middle.top && p.y <= middle.bottom;
            }),
            box);
        sum += found.high - found.low;
        ++calls;
    }
    benchmark::DoNotOptimize(sum);
    Report(state, calls, 1e-3, "ms/call");
    state.counters["predicates/call"] = double(predicates) / double(calls ? calls : 1);
}

void IntervalGeos(benchmark::State& state)
{
    TBench& b = Bench();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* line = GeosLine(h, b.points);
    const double metresPerUnit = double(kLinks * kLinkMetres) / LineLength(h, line);
    int64_t calls = 0;
    double sum = 0;
    for (auto _ : state) {
        const pz::Envelope<int>& m = b.middle;
        GEOSGeometry* area = GEOSGeom_createRectangle_r(h, m.left, m.top, m.right, m.bottom);
        GEOSGeometry* inside = GEOSIntersection_r(h, line, area);
        // The first and last point of what lies inside, back onto the route.
        GEOSGeometry* first = GEOSGeomGetStartPoint_r(h, GEOSGetGeometryN_r(h, inside, 0));
        GEOSGeometry* last =
            GEOSGeomGetEndPoint_r(h, GEOSGetGeometryN_r(h, inside, GEOSGetNumGeometries_r(h, inside) - 1));
        sum += (GEOSProject_r(h, line, last) - GEOSProject_r(h, line, first)) * metresPerUnit;
        GEOSGeom_destroy_r(h, last);
        GEOSGeom_destroy_r(h, first);
        GEOSGeom_destroy_r(h, inside);
        GEOSGeom_destroy_r(h, area);
        ++calls;
    }
    benchmark::DoNotOptimize(sum);
    Report(state, calls, 1e-3, "ms/call");
    GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
}

// --- samples every 100 m ---

void SamplesOurs(benchmark::State& state)
{
    TBench& b = Bench();
    const int total = int(kLinks * kLinkMetres);
    int64_t calls = 0, made = 0;
    for (auto _ : state) {
        qor::IList<qor::TimeDistanceCoordinate>* list = nullptr;
        if (b.route->GetTimeDistanceCoordinates(0, total, kSampleStep, true, list) == 0) {
            made += list->GetCount();
            list->Release();
        }
        ++calls;
    }
    benchmark::DoNotOptimize(made);
    Report(state, calls, 1e-3, "ms/call");
    state.counters["samples/call"] = double(made) / double(calls ? calls : 1);
}

void SamplesGeos(benchmark::State& state)
{
    TBench& b = Bench();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* line = GeosLine(h, b.points);
    const double unitsPerMetre = LineLength(h, line) / double(kLinks * kLinkMetres);
    const int total = int(kLinks * kLinkMetres);
    int64_t calls = 0, made = 0;
    std::vector<std::pair<double, double>> out;
    for (auto _ : state) {
        out.clear();
        for (int d = 0;; d = std::min(d + kSampleStep, total)) {
            GEOSGeometry* p = GEOSInterpolate_r(h, line, d * unitsPerMetre);
            double x = 0, y = 0;
            GEOSGeomGetX_r(h, p, &x);
            GEOSGeomGetY_r(h, p, &y);
            out.emplace_back(y / kUnitsPerDegree, x / kUnitsPerDegree);
            GEOSGeom_destroy_r(h, p);
            if (d == total)
                break;
        }
        made += int64_t(out.size());
        ++calls;
    }
    benchmark::DoNotOptimize(made);
    Report(state, calls, 1e-3, "ms/call");
    state.counters["samples/call"] = double(made) / double(calls ? calls : 1);
    GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
}

// --- elevations ---

// The plain interpolation of kSamples positions over the samples.
float Interpolated(const std::vector<float>& e, std::vector<float>& out)
{
    out.clear();
    const double total = double(kLinks * kLinkMetres), delta = total / (kSamples - 1);
    for (int k = 0; k < kSamples; ++k) {
        const double p = k * delta;
        const size_t i = size_t(p / kSpacing);
        if (i + 1 >= e.size()) {
            out.push_back(e.back());
            continue;
        }
        const double r = (p - double(i) * kSpacing) / kSpacing;
        out.push_back(float(e[i] + r * (e[i + 1] - e[i])));
    }
    return out.back();
}

void ElevationVector(benchmark::State& state)
{
    TBench& b = Bench();
    std::vector<float> out;
    int64_t calls = 0;
    double sum = 0;
    for (auto _ : state) {
        sum += Interpolated(b.elevations, out);
        ++calls;
    }
    benchmark::DoNotOptimize(sum);
    Report(state, calls, 1e-6, "us/call");
}

void ElevationOurs(benchmark::State& state)
{
    TBench& b = Bench();
    qorImpl::CListImpl<float, float> list;
    int64_t calls = 0;
    double sum = 0;
    for (auto _ : state) {
        list.RemoveAll();
        float step = 0;
        if (b.route->GetElevationSamples(kSamples, list, step) == 0)
            sum += list.ToStd().back();
        ++calls;
    }
    benchmark::DoNotOptimize(sum);
    Report(state, calls, 1e-6, "us/call");
}

void SteepOurs(benchmark::State& state)
{
    TBench& b = Bench();
    qorImpl::CListImpl<float, float> categories;
    for (float f : {2.0f, 4.0f, 6.0f, 10.0f})
        categories.AppendItem(f);
    int64_t calls = 0, made = 0;
    for (auto _ : state) {
        qor::IList<qor::SteepSection>* sections = nullptr;
        if (b.route->GetSteepSections(categories, sections) == 0) {
            made += sections->GetCount();
            sections->Release();
        }
        ++calls;
    }
    benchmark::DoNotOptimize(made);
    Report(state, calls, 1e-6, "us/call");
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("IntervalInsideArea/geos/1000km", IntervalGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IntervalInsideArea/ours/1000km", IntervalOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SamplesEvery100m/geos/1000km", SamplesGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SamplesEvery100m/ours/1000km", SamplesOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ElevationSamples/vector/500", ElevationVector)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ElevationSamples/ours/500", ElevationOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SteepSections/vector/500", ElevationVector)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SteepSections/ours/500", SteepOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

// The route, the SDK and the routing parameters live on the platform heap.
void ReleaseAll()
{
    if (g_bench) {
        g_bench->route.reset();
        g_bench->sdk.reset();
        qor::SDKPtr = nullptr;
        g_bench->registry.reset();
        delete g_bench;
        g_bench = nullptr;
    }
    CRouteSys::ReleaseStaticData();
    TrafficAndRoutingParams::ReleaseResource();
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos,vector", "ours", RegisterAll, true, ReleaseAll);
}
