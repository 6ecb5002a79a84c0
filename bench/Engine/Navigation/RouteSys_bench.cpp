// The life of 10^4 route objects: ours creates each route, initialises it on the worker's timer,
// gives it a route list and releases it (its information line at destruction included), the
// list of live routes and the worker staying as they are across the batch; the peer is libstdc++'s std::make_shared of an object of the same size,
// zeroed, and its release.
#include "support/BenchMain.h"
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRoutes = 10000;

// An API route list that nobody frees and that takes nothing.
class EmptyRouteList : public qor::IList<qor::IRoute> {
public:
    int getPointerManagement() const override { return 2; }
    int Assign(const qor::IList<qor::IRoute>&) override { return -1; }
    int GetCount() const override { return 0; }
    const qor::IRoute* GetItem(int) const override { return nullptr; }
    qor::IRoute* GetItemAccess(int) override { return nullptr; }
    int GetItem(qor::IRoute&, int) const override { return -1; }
    void RemoveAll() override {}
    int RemoveItem(int) override { return -1; }
    int AppendItem(const qor::IRoute&) override { return -1; }
    qor::IRoute* AppendItem() override { return nullptr; }
    int AddItem(const qor::IRoute&, int) override { return -1; }
    qor::IRoute* AddItem(int) override { return nullptr; }
    std::vector<Item>& ToStd() override { return m_handles; }
    const std::vector<Item>& ToStd() const override { return m_handles; }

private:
    std::vector<Item> m_handles;
};

struct TSameSize {
    unsigned char bytes[sizeof(CRouteSys)];
};

void RouteLifeOurs(benchmark::State& state)
{
    EmptyRouteList list;
    const qorImpl::CRoutePreferences preferences;
    // One route kept across the runs: the live list and the worker are made once, as in use.
    pz::shared_ptr<CRouteSys> keep =
        CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences, pz::shared_ptr<CRouteSys>(), false);
    keep->Init(nullptr, nullptr);
    int64_t made = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRoutes; ++i) {
            pz::shared_ptr<CRouteSys> route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences,
                                                                pz::shared_ptr<CRouteSys>(), false);
            made += route && route->Init(nullptr, nullptr) && route->SetRoutesList(&list);
            benchmark::DoNotOptimize(route.get());
        }
    }
    keep.reset();
    CRouteSys::ReleaseStaticData();
    state.SetItemsProcessed(made);
    state.counters["us/route"] = benchmark::Counter(double(made) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RouteLifePeer(benchmark::State& state)
{
    int64_t made = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRoutes; ++i) {
            std::shared_ptr<TSameSize> object = std::make_shared<TSameSize>();
            made += object != nullptr;
            benchmark::DoNotOptimize(object.get());
        }
    }
    state.SetItemsProcessed(made);
    state.counters["us/route"] = benchmark::Counter(double(made) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("RouteLife/peer/10000routes", RouteLifePeer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RouteLife/ours/10000routes", RouteLifeOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

// The routing parameters the routes loaded live on the platform heap.
void ReleaseParameters() { TrafficAndRoutingParams::ReleaseResource(); }

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, ReleaseParameters);
}
