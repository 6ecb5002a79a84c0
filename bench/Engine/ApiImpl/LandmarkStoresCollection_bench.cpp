// The landmark stores collection and the generic categories mapping:
//   contains: Contains(store, category) 10^7 times over 20 stores with 500 selected categories each
//     (ids below 2000, a quarter of the questions members), beside a std::map of
//     boost::dynamic_bitset asked the same ids with test; the counter per_call is each run's time
//     over the 10^7 calls;
//   init: the mapping's Init over a map scheme of 300 POI categories in 30 generic categories of 10
//     (each POI category read from the map POI store), beside the same records read into a sorted
//     std::vector of categories, std::vector lists and a std::map from POI category to generic one.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"

#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Icon/IconUidUtils.h>
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeResource.h>
#include <benchmark/benchmark.h>
#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// kQuestions has to stay a power of two, because the loops wrap their index with a mask of
// kQuestions - 1.
constexpr int kStores = 20, kSelected = 500, kIdRange = 2000, kQuestions = 4096;
constexpr long kCalls = 10000000;
// kGenerics has to divide kPoiCategories: WriteScheme gives each generic category 300 / 30 = 10
// members, and a remainder would leave POI categories without one, which PeerInit's size check
// rejects.
constexpr int kPoiCategories = 300, kGenerics = 30;
// The stores take the 20 ids from here to 0x08000014. AnyStoreMgr lends its store only for ids of
// type 1 (and the map POI store's id), so the whole range has to be of that type.
constexpr int kFirstStore = 0x08000001;

// Lends one store object for every user store id: the collection only needs them registered.
class AnyStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    // Each successful lookup adds a use to the one shared m_store, whichever id was asked for.
    // Other ids give null and leave the count alone.
    qorImpl::CLandmarkStoreBase* GetLandmarkStore(int storeId) override
    {
        if (GetLandmarkStoreTypeFromId(storeId) != 1 && storeId != kMapPoisStoreId)
            return nullptr;
        m_store.IncUseCount();
        return &m_store;
    }
    qorImpl::CMapPoiLandmarkStore m_store{unsigned(kMapPoisStoreId)};
};

struct TQuestion {
    int store, category;
};

// Members are destroyed in reverse order, so sdk, declared first, outlives the registry, the
// manager and the scheme. A failed WriteScheme only clears ok, which the init benchmarks test; the
// contains benchmarks need just the selected ids and the questions.
struct TWorld {
    qortest::FakeSdk sdk;
    qortest::ScopedRegistry registry;
    AnyStoreMgr manager;
    std::vector<std::vector<int>> selected;
    std::vector<TQuestion> questions;
    std::string schemePath;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme;
    bool ok = false;
    TWorld()
    {
        qor::SDKPtr = &sdk;
        registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&manager));
        std::mt19937 random(11);
        // Taking the first 500 of a shuffled 0 to 1999 gives each store 500 different ids. With
        // questions drawn evenly from the same range, 500 / 2000 makes a quarter of them members.
        std::vector<int> ids(kIdRange);
        for (int i = 0; i < kIdRange; ++i)
            ids[size_t(i)] = i;
        for (int s = 0; s < kStores; ++s) {
            std::shuffle(ids.begin(), ids.end(), random);
            selected.emplace_back(ids.begin(), ids.begin() + kSelected);
        }
        std::uniform_int_distribution<int> store(0, kStores - 1), category(0, kIdRange - 1);
        for (int q = 0; q < kQuestions; ++q)
            questions.push_back({kFirstStore + store(random), category(random)});
        ok = WriteScheme();
    }
    ~TWorld()
    {
        // Both this reference and the one held as the instance are dropped before the cleanups run
        // and SDKPtr is cleared.
        scheme.reset();
        mapcustomization::CMapSchemeResource::SetInstance(pz::shared_ptr<mapcustomization::CMapSchemeResource>());
        std::remove(schemePath.c_str());
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
    }
    // Writes the scheme to a file, loads it back as the instance, selects its language and
    // registers a map POI store for it. False if any of the last three fails.
    bool WriteScheme()
    {
        namespace msw = mapschemewriter;
        msw::TMapScheme m;
        m.schemes.resize(1);
        m.schemes[0].id = std::string("day");
        m.schemes[0].defPoi = msw::TLabel();
        msw::TLanguage english;
        // The strings carry no ids, so they are added in the order of the records: the scheme's
        // one, then two for each POI category, then two for each generic one, 1 + 600 + 60 = 661.
        // POI category 5 has indexes 11 and 12.
        english.code = std::string("eng");
        english.strings = {"Day"};
        for (int id = 0; id < kPoiCategories; ++id) {
            m.poiCategories.push_back({uint32_t(id), {}});
            english.strings.insert(english.strings.end(), {"Category " + std::to_string(id), ""});
        }
        for (int g = 0; g < kGenerics; ++g) {
            msw::TGenericCategory generic;
            // Steps of 30 put every POI id in exactly one generic category, the one at id % 30:
            // category 3 gets 3, 33, 63 and so on to 273. Both init benchmarks rely on there being
            // no duplicates and no gaps.
            for (int k = 0; k < kPoiCategories / kGenerics; ++k)
                generic.categories.push_back(uint16_t(k * kGenerics + g));
            m.genericCategories.push_back(generic);
            english.strings.insert(english.strings.end(), {"Generic " + std::to_string(g), ""});
        }
        m.translations = std::vector<msw::TLanguage>{english};
        schemePath = "/dev/shm/qor-bench-generic-" + std::to_string(getpid()) + ".proto";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before Instance reads it.
        std::ofstream(schemePath, std::ios::binary) << msw::WriteMapScheme(m);
        const std::u16string wide(schemePath.begin(), schemePath.end());
        scheme = mapcustomization::CMapSchemeResource::Instance(wide.c_str());
        // The order counts: a null scheme stops the chain before it is used, and the store is
        // added only once the language is selected. The manager receives the store with the
        // deleter that frees it.
        return scheme && scheme->SelectLanguage(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource)) &&
               manager.AddLandmarkStore(qorImpl::CLandmarkStoreMgr::TStore(
                   new qorImpl::CMapPoiLandmarkStore(0x18000000u), [](qorImpl::CLandmarkStoreBase* s) { delete s; })) == 0;
    }
};

// Made in the registration callback and deleted in the closing one, not as a static object, so
// that its life stays within RunWithPlatform.
TWorld* g_world = nullptr;

// The rate is calls times iterations over time, and kInvert turns it into seconds per call: a run
// of 50 ms over 10^7 calls shows as 5n.
void PerCall(benchmark::State& state)
{
    state.counters["per_call"] =
        benchmark::Counter(double(kCalls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void OursContains(benchmark::State& state)
{
    qorImpl::CLandmarkStoresCollection stores(&g_world->manager);
    // Filling the collection is outside the timing. Any result but 0 ends the benchmark, as a
    // missing id would change the number of members.
    for (int s = 0; s < kStores; ++s)
        for (int id : g_world->selected[size_t(s)])
            if (stores.AddStoreCategoryId(kFirstStore + s, id) != 0) {
                state.SkipWithError("add");
                return;
            }
    const std::vector<TQuestion>& questions = g_world->questions;
    for (auto _ : state) {
        long members = 0;
        size_t next = 0;
        for (long i = 0; i < kCalls; ++i) {
            members += stores.Contains(questions[next].store, questions[next].category);
            // Wraps without a division: 4095 + 1 = 4096, and 4096 & 4095 is 0. The 10^7 calls go
            // round the questions about 2,441 times.
            next = (next + 1) & (kQuestions - 1);
        }
        // Using the sum keeps the compiler from dropping the calls.
        benchmark::DoNotOptimize(members);
    }
    PerCall(state);
}

void PeerContains(benchmark::State& state)
{
    std::map<int, boost::dynamic_bitset<>> stores;
    for (int s = 0; s < kStores; ++s) {
        boost::dynamic_bitset<>& set = stores[kFirstStore + s];
        // Sized before the ids are set, since set and test need an index below the size.
        set.resize(kIdRange);
        for (int id : g_world->selected[size_t(s)])
            set.set(size_t(id));
    }
    const std::vector<TQuestion>& questions = g_world->questions;
    for (auto _ : state) {
        long members = 0;
        size_t next = 0;
        for (long i = 0; i < kCalls; ++i) {
            const auto found = stores.find(questions[next].store);
            const size_t id = size_t(questions[next].category);
            // The tests run from left to right: an unknown store is never dereferenced, and an id
            // beyond the bitset counts as no member instead of reaching test.
            members += found != stores.end() && id < found->second.size() && found->second.test(id);
            next = (next + 1) & (kQuestions - 1);
        }
        benchmark::DoNotOptimize(members);
    }
    PerCall(state);
}

void OursInit(benchmark::State& state)
{
    if (!g_world->ok) {
        state.SkipWithError("map scheme");
        return;
    }
    qorImpl::CGenericCategoriesMapping mapping;
    for (auto _ : state) {
        // The last POI category proves that Init got to the end: 299 % 30 is 29, so it has to map
        // to 1029.
        if (!mapping.Init() || mapping.GetMappedCategory(kPoiCategories - 1) != 1000 + (kPoiCategories - 1) % kGenerics) {
            state.SkipWithError("init");
            break;
        }
        state.PauseTiming();
        // Emptied outside the timing, so that each Init starts from nothing.
        mapping.Reset();
        state.ResumeTiming();
    }
}

struct TPeerCategory {
    std::u16string name;
    int id = -1;
    unsigned icon = 0;
    int store = -1;
};

void PeerInit(benchmark::State& state)
{
    if (!g_world->ok) {
        state.SkipWithError("map scheme");
        return;
    }
    const mapcustomization::CMapSchemeResource& scheme = *g_world->scheme;
    for (auto _ : state) {
        std::vector<TPeerCategory> categories;
        std::vector<std::vector<TPeerCategory>> lists;
        std::map<unsigned, unsigned> mapping;
        bool whole = true;
        const uint32 count = scheme.GetGenericPoiCategoriesCount();
        lists.reserve(count);
        for (uint32 position = 0; position < count && whole; ++position) {
            const mapcustomization::CGenericPoiCategory& record = scheme.GetGenericPoiCategory(position);
            const pz::StringW& name = record.GetName();
            // A record without an id of its own (0xFFFFFFFF) gets 1000 plus its position, so the
            // first is 1000 and the thirtieth 1029.
            categories.push_back({std::u16string(name.GetString(), name.GetLength()),
                                  record.GetId() == 0xFFFFFFFFu ? int(1000 + position) : int(record.GetId()),
                                  IconUidUtils::CreateMainAndSubcategoryIconUid(31, 0, 0), 0x40000000});
            lists.emplace_back();
            for (uint32 i = 0; i < record.GetMapPoiCategoriesCount() && whole; ++i) {
                const unsigned short poi = record.GetMapPoiCategoryId(i);
                // emplace reports false when the POI category already belongs to a generic one.
                // That clears whole, which ends both loops and fails the run below.
                whole = mapping.emplace(poi, 1000 + position).second;
                const pz::StringW& poiName = scheme.GetPoiCategory(poi).GetName();
                const bool icon = scheme.GetDefScheme().GetPoiLabelInfo(poi).HasIcon();
                lists.back().push_back({std::u16string(poiName.GetString(), poiName.GetLength()), int(poi),
                                        icon ? IconUidUtils::CreateMainAndSubcategoryIconUid(1, poi, 0) : 0u,
                                        0x18000000});
            }
        }
        std::sort(categories.begin(), categories.end(),
                  [](const TPeerCategory& a, const TPeerCategory& b) { return a.id < b.id; });
        // Catches a duplicate as well as a scheme that gave fewer than the 300 POI categories.
        if (!whole || mapping.size() != size_t(kPoiCategories)) {
            state.SkipWithError("peer");
            break;
        }
        benchmark::DoNotOptimize(lists.data());
        state.PauseTiming();
        // Freeing is not the build's work on either side.
        categories.clear();
        lists.clear();
        mapping.clear();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "dynamic_bitset,std", "qor", [] {
        // The world has to exist before any benchmark runs, as they all go through g_world without
        // a null test.
        g_world = new TWorld();
        benchmark::RegisterBenchmark("contains20x500/dynamic_bitset/1e7", PeerContains)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("contains20x500/qor/1e7", OursContains)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("init300/std/30generic", PeerInit)
            ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("init300/qor/30generic", OursInit)
            ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);
    }, false, [] {
        delete g_world;
        g_world = nullptr;
    });
}
