// The current view's point-of-interest category filter asked for 10,000 category ids, as the node
// providers ask it label by label: runs of one id (repeated) and every id once (distinct), with
// half the categories shown. Beside it, an std::unordered_set of the shown ids asked the same.
#include "support/BenchMain.h"
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr unsigned kCategories = 10000;
// A label's neighbours on a tile are mostly of its own category.
constexpr unsigned kRun = 8;
constexpr int kPoiStore = 0x18000000;

bool Shown(unsigned id) { return id % 2 == 0; }

std::vector<uint32_t> Queries(bool repeated)
{
    std::vector<uint32_t> ids;
    std::mt19937 random(7);
    std::vector<uint32_t> order(kCategories);
    for (unsigned i = 0; i < kCategories; ++i)
        order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), random);
    if (!repeated)
        return order;
    for (unsigned i = 0; i < kCategories / kRun; ++i)
        ids.insert(ids.end(), kRun, order[i]);
    return ids;
}

void Ours(benchmark::State& state, bool repeated)
{
    const std::vector<uint32_t> ids = Queries(repeated);
    // The view's collection borrows the map's POI store from a manager of its own.
    qorImpl::CLandmarkStoreMgr manager;
    (void)manager.AddLandmarkStore(qorImpl::CLandmarkStoreMgr::TStore(
        new qorImpl::CMapPoiLandmarkStore(unsigned(kPoiStore)), [](qorImpl::CLandmarkStoreBase* s) { delete s; }));
    qorImpl::CMapView view(&manager, {});
    qorImpl::CLandmarkStoresCollection& stores = *view.LandmarkStores();
    stores.RemoveAllStoreCategories(kPoiStore);
    for (unsigned id = 1; id <= kCategories; ++id)
        if (Shown(id))
            stores.AddStoreCategoryId(kPoiStore, static_cast<int>(id));
    view.SetCurrentView(true);
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    for (auto _ : state) {
        unsigned hidden = 0;
        for (uint32_t id : ids)
            hidden += params->AskPairCallbacks(id, 0) ? 1 : 0;
        benchmark::DoNotOptimize(hidden);
    }
    view.SetCurrentView(false);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}

void Peer(benchmark::State& state, bool repeated)
{
    const std::vector<uint32_t> ids = Queries(repeated);
    std::unordered_set<uint32_t> shown;
    for (unsigned id = 1; id <= kCategories; ++id)
        if (Shown(id))
            shown.insert(id);
    for (auto _ : state) {
        unsigned hidden = 0;
        for (uint32_t id : ids)
            hidden += shown.count(id) == 0 ? 1 : 0;
        benchmark::DoNotOptimize(hidden);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "unordered_set", "qor",
        [] {
            for (bool repeated : {true, false}) {
                const std::string workload = repeated ? "repeated" : "distinct";
                // "<workload>/<side>/<ids>": the ratio table pairs the runs on their middle part.
                benchmark::RegisterBenchmark((workload + "/unordered_set/10000ids").c_str(), Peer, repeated);
                benchmark::RegisterBenchmark((workload + "/qor/10000ids").c_str(), Ours, repeated);
            }
        },
        true, [] { sdk_internal::CDataProviderCustomization::Release(); });
}
