// The dominant-road labels of three alternatives of one calculation, each 1,000 km of 10^5 links
// of 10 m over 10^3 names (500 streets, every other stretch also carrying one of 500 road
// numbers, 50 links a stretch, the alternatives sharing two thirds of their roads), beside the
// same names tallied into a std::map<std::u16string, uint32_t> over the same route links.
// What is timed of ours is what the first request of the calculation runs once it has found the
// three routes: each route's labels in turn with one set of used names. Milliseconds a call.
#include "support/BenchLegRoute.h"
#include "support/BenchMain.h"
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/BaseRoute.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRoutes = 3;
constexpr int kLinks = 100000;
constexpr uint32 kLinkMetres = 10;
constexpr int kStretch = 50;
constexpr int kStreets = 500;
constexpr double kUnitsPerDegree = 3200000.0;

class BenchRoute : public CRouteSys {
public:
    BenchRoute() { m_state = CRoutingEngine::Ready; }
    // Alternative k: its stretches walk the street list from a third of it further on per route.
    void Build(int k)
    {
        std::vector<pz::Vec2<int>> points;
        const double step = double(kLinkMetres) / 111195.0;
        for (int i = 0; i <= kLinks; ++i)
            points.emplace_back(int(std::lround((10.0 + 0.01 * k) * kUnitsPerDegree)),
                                int(std::lround((40.0 + step * i) * kUnitsPerDegree)));
        m_baseRoute = qorbench::LegRoute(points, 1, kLinkMetres, 12.5, m_pathSegments, m_pathLinks);
        const IRouteDescription& description = *m_baseRoute->GetDescription();
        const IRDIterRLEx end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
        int i = 0;
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0); it != end; ++it, ++i) {
            const int stretch = i / kStretch + k * (kStreets / 3);
            pz::vector<DBReader::TLinkName>& names = static_cast<CRDRouteLink&>(*it).m_attributes.m_names;
            DBReader::TLinkName street;
            street.m_strName.Format_(u"Street %d", stretch % kStreets);
            names.push_back(street);
            if (stretch % 2) {
                DBReader::TLinkName number;
                number.m_strName.Format_(u"R%d", (stretch / 2) % kStreets);
                number.m_uiKind = 1;
                names.push_back(number);
            }
        }
    }
    const IRouteDescription& Description() const { return *m_baseRoute->GetDescription(); }
};

struct TBench {
    std::unique_ptr<BenchRoute> routes[kRoutes];
};
TBench* g_bench = nullptr;

TBench& Bench()
{
    if (!g_bench) {
        g_bench = new TBench();
        for (int k = 0; k < kRoutes; ++k) {
            g_bench->routes[k].reset(new BenchRoute());
            g_bench->routes[k]->Build(k);
        }
    }
    return *g_bench;
}

void Report(benchmark::State& state, int64_t calls)
{
    state.SetItemsProcessed(calls);
    state.counters["ms/call"] =
        benchmark::Counter(double(calls) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TallyMap(benchmark::State& state)
{
    TBench& b = Bench();
    int64_t calls = 0;
    size_t names = 0;
    for (auto _ : state) {
        for (const std::unique_ptr<BenchRoute>& route : b.routes) {
            std::map<std::u16string, uint32_t, std::less<>> tally;
            const IRouteDescription& description = route->Description();
            const IRDIterRLEx end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
            for (IRDIterRLEx it = description.beginRLEx(0, 1, 0); it != end; ++it) {
                const uint32 length = it->GetTimeDistance().GetDistanceM(0);
                for (const DBReader::TLinkName& name : it->GetAttributes().GetNames()) {
                    const std::u16string_view text(name.m_strName.GetPtr(), name.m_strName.GetLength());
                    auto found = tally.find(text);
                    if (found == tally.end())
                        found = tally.emplace(std::u16string(text), 0u).first;
                    found->second += length;
                }
            }
            names += tally.size();
        }
        ++calls;
    }
    benchmark::DoNotOptimize(names);
    Report(state, calls);
}

void DominantRoadsOurs(benchmark::State& state)
{
    TBench& b = Bench();
    int64_t calls = 0;
    for (auto _ : state) {
        CRouteSys::TUsedNames used;
        for (const std::unique_ptr<BenchRoute>& route : b.routes)
            route->PrepareDominantRoads(&used);
        benchmark::DoNotOptimize(used.size());
        ++calls;
    }
    if (b.routes[0]->GetDominantRoads().GetCount() == 0)
        state.SkipWithError("no labels");
    Report(state, calls);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("DominantRoads/map/3x1000km", TallyMap)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DominantRoads/ours/3x1000km", DominantRoadsOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

// The routes and the routing parameters live on the platform heap.
void ReleaseAll()
{
    if (g_bench) {
        delete g_bench;
        g_bench = nullptr;
    }
    CRouteSys::ReleaseStaticData();
    TrafficAndRoutingParams::ReleaseResource();
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "map", "ours", RegisterAll, true, ReleaseAll);
}
