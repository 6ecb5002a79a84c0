// The next-instruction status on a 10,000-link route of 50 m links with its next instruction 5 km
// ahead, beside the floor: a plain loop adding the lengths of the same links over the same
// pz::deque. And one navigation event to 8 listeners bound to member functions, beside 8
// std::function calls of the same members with the same arguments.
#include "support/BenchMain.h"
#include "support/LegacyRouteBuilder.h"

#include <Engine/Navigation/NavigationSys.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingParams.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kLinks = 10000;
constexpr int32 kMetres = 50;
// Instructions every 101 links from the departure on: the first 5,050 m ahead of the start.
constexpr int kStretch = 101;
constexpr int kListeners = 8;

class BenchNavigation : public CNavigationSys {
public:
    using CNavigationSys::FillNavInfo;
    using CNavigationSys::m_gpsInfo;
};

class Counter {
public:
    void Hear(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value)
    {
        m_sum += uint64_t(event) + value + (position ? 1u : 0u);
    }
    uint64_t m_sum = 0;
};

struct World {
    // Held for the whole run: the fill asks for the parameters every time.
    pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    pz::shared_ptr<qortest::FakeRouteSys> route = qortest::FakeRouteSys::New();
    std::unique_ptr<BenchNavigation> navigation{new BenchNavigation()};
    std::vector<Counter> counters = std::vector<Counter>(kListeners);
    std::vector<std::function<void(TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned)>> functions;
    std::shared_ptr<qor::sense::IPosition> position = qor2esm::toQor(pz::make_shared<esm::datatypes::Position>(), true);

    World()
    {
        qortest::LegacyRouteBuilder builder(*route);
        std::vector<qortest::LegacyRouteBuilder::TLinkSpec> links;
        for (int i = 0; i < kLinks; ++i) {
            qortest::LegacyRouteBuilder::TLinkSpec spec;
            spec.shape = {pz::Vec2<int>(i * kMetres, 0), pz::Vec2<int>((i + 1) * kMetres, 0)};
            spec.metres = kMetres;
            links.push_back(spec);
        }
        builder.Links(links);
        builder.Instruction(0, eSE_Departure);
        for (int d = kStretch; d < kLinks; d += kStretch)
            builder.Instruction(d, eSE_Right);
        builder.Instruction(kLinks - 1, eSE_Waypoint);
        pz::deque<TLinkPathData>& path = route->m_pathLinks;
        for (int d = 0; d < kLinks; ++d) {
            TLinkPathData& link = path[size_t(kLinks - 1 - d)];
            link.m_elementIndex = std::min(d / kStretch + 1, int(route->m_pathSegments.size()) - 1);
            static_cast<CRDRouteLink&>(*link.m_routeLink).m_timeDistance.Assign(4, uint32(kMetres));
        }
        navigation->SetRoutingObj(route);
        navigation->m_gpsInfo.nNearestPathLinkID = kLinks - 1;
        navigation->m_gpsInfo.ndProgressOnPolyline = 0.0;
        for (Counter& counter : counters) {
            navigation->AddNavigationEventsListener(CNavigationSys::BindEventsListener(counter, &Counter::Hear));
            functions.push_back(std::bind(&Counter::Hear, &counter, std::placeholders::_1, std::placeholders::_2,
                                          std::placeholders::_3));
        }
    }
    ~World()
    {
        navigation.reset();
        route.reset();
        params.reset();
    }
};

World* g_World = nullptr;

void OursFill(benchmark::State& state)
{
    for (auto _ : state)
        g_World->navigation->FillNavInfo();
    state.counters["metres"] = double(g_World->navigation->m_gpsInfo.nDistToNextTurn);
}

// The same links' lengths from the current one to the next instruction: the least any walk does.
void FloorFill(benchmark::State& state)
{
    const pz::deque<TLinkPathData>& links = g_World->route->m_pathLinks;
    uint32 metres = 0;
    for (auto _ : state) {
        const int32 i = g_World->navigation->m_gpsInfo.nNearestPathLinkID;
        const int32 s = links[size_t(i)].m_elementIndex;
        metres = uint32(links[size_t(i)].m_length2);
        for (int32 k = i - 1; k >= 0 && links[size_t(k)].m_elementIndex == s; --k)
            metres += uint32(links[size_t(k)].m_length2);
        benchmark::DoNotOptimize(metres);
    }
    state.counters["metres"] = double(metres);
}

void OursNotify(benchmark::State& state)
{
    for (auto _ : state)
        g_World->navigation->NotifyNavigationEvent(eNavEventPosition, g_World->position, 7);
    benchmark::DoNotOptimize(g_World->counters.front().m_sum);
}

void PeerNotify(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& f : g_World->functions)
            f(eNavEventPosition, g_World->position, 7);
    benchmark::DoNotOptimize(g_World->counters.front().m_sum);
}

void RegisterAll()
{
    g_World = new World();
    benchmark::RegisterBenchmark("NavigationSys/floor/fill10000links5km", FloorFill)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("NavigationSys/engine/fill10000links5km", OursFill)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("NavigationSys/std_function/notify8", PeerNotify)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("NavigationSys/engine/notify8", OursNotify)->Unit(benchmark::kNanosecond);
}

void DropTheWorld()
{
    delete g_World;
    g_World = nullptr;
    // The parameters' record outlives its last user until the SDK shuts down: this program
    // has no SDK to do it.
    TrafficAndRoutingParams::ReleaseResource();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:floor,std_function", "engine", RegisterAll, true, DropTheWorld);
}
