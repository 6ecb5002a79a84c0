// The order of computed alternatives: ours, the service's insertion sort with the balanced
// threshold (60 s as shipped), beside libstdc++'s std::sort given the same comparison, on 3, 10
// and 100 car routes whose faster routes are also shorter, so that the comparison is a strict
// order there and std::sort is defined. Each iteration sorts a fresh copy of one shuffled list.
#include "support/BenchMain.h"
#include "support/DescribedRouteFakes.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingEngine.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

class OrderRoute : public CRouteSys {
public:
    OrderRoute(const qorImpl::CRoutePreferences& preferences, uint32 time, uint32 length)
        : CRouteSys(qor::Listener<qor::IProgressListener>(), preferences, pz::shared_ptr<CRouteSys>())
    {
        m_described.description.totals.time = time;
        m_described.description.totals.length = length;
        m_baseRoute = qortest::described::Unowned<CBaseRoute>(&m_described);
    }

private:
    qortest::described::DescribedRoute m_described;
};

struct Fixture {
    explicit Fixture(int count)
    {
        preferences.SetAlternativeRoutesBalancedSorting(true);
        std::mt19937 random(338u + unsigned(count));
        std::uniform_int_distribution<uint32> step(1, 400);
        uint32 time = 600, length = 9000;
        for (int i = 0; i < count; ++i) {
            time += step(random);
            length += 10 * step(random);
            routes.push_back(pz::make_shared<OrderRoute>(preferences, time, length));
        }
        std::shuffle(routes.begin(), routes.end(), random);
    }
    qorImpl::CRoutePreferences preferences;
    qorImpl::CNavigationService::TRouteList routes;
};

void OrderOurs(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        qorImpl::CNavigationService::TRouteList routes = fixture.routes;
        qorImpl::CNavigationService::SortRoutes(routes, fixture.preferences);
        benchmark::DoNotOptimize(routes[0].get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OrderPeer(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    const unsigned int threshold = CTrafficParamsEx::Instance().GetRoutesSortThreshold();
    for (auto _ : state) {
        qorImpl::CNavigationService::TRouteList routes = fixture.routes;
        std::sort(routes.begin(), routes.end(), [threshold](const pz::shared_ptr<CRouteSys>& a, const pz::shared_ptr<CRouteSys>& b) {
            return CRoutingEngine::RoutesSort(a.get(), b.get(), 0, 0, threshold);
        });
        benchmark::DoNotOptimize(routes[0].get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RegisterAll()
{
    for (int count : {3, 10, 100}) {
        const std::string detail = "/" + std::to_string(count) + "routes";
        benchmark::RegisterBenchmark(("Order/std_sort" + detail).c_str(), OrderPeer)->Arg(count);
        benchmark::RegisterBenchmark(("Order/ours" + detail).c_str(), OrderOurs)->Arg(count);
    }
}

} // namespace

// The routing parameters the routes loaded live on the platform heap.
void ReleaseParameters() { TrafficAndRoutingParams::ReleaseResource(); }

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std_sort", "ours", RegisterAll, true, ReleaseParameters);
}
