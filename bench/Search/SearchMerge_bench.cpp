// The search run's merge of 8 finished datasets of 10^4 results each, every dataset ordered by
// (result class, distance): CSearch::MergeSearchResults, whose keys come through virtual fills of
// a landmark (0x21 for the keys of every head each round, 0x01 for the winner's position, which
// the owner's location hint accepts), beside a k-way merge of the same keys (class, distance,
// finish order) with std::priority_queue over the heads in libstdc++. Microseconds; the target
// is a ratio of at most 3. Every head is filled afresh each round and fill 0x21 carries the
// position bit, so each result costs eight key fills that each set the landmark's position. That
// setter converted the position to degrees at once (two divisions, two thirds of our time): 8.45
// ms beside 2.17 ms, ratio 3.91 (3.60-4.07). The landmark now converts when its coordinates are
// read, which the merge never does: median of 10 (range) in a quiet run 2.86 ms (2.80-2.90)
// beside 2.19 ms, ratio 1.31 (1.24-1.34); runs beside busy neighbours on the shared machine gave
// up to 4.9 ms and a ratio of 2.5. What is left is the virtual fill itself and the keys read back
// through the landmark.
#include "support/BenchMain.h"
#include "support/FakeSearchObj.h"
#include "support/SilentLog.h"

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/Search.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kDatasets = 8;
constexpr uint32 kResults = 10000;

struct TKey {
    uint8 resultClass;
    uint32 distance;
};

// One finished dataset: its ordered keys, filled as a map dataset fills them.
class KeyedDataset : public ISearchLocationDataset, public ISearchResultSet {
public:
    explicit KeyedDataset(std::vector<TKey> keys) : m_keys(std::move(keys)) {}
    ISearchResultSet* SearchResultSet(const ISearchListener*) const override { return const_cast<KeyedDataset*>(this); }
    void AsyncSearchAround(ISearchListener*) override {}
    void AsyncSearchInArea(ISearchListener*) override {}
    void AsyncSearchText(ISearchListener*) override {}
    uint32 GetCount() const override { return uint32(m_keys.size()); }
    void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const override
    {
        const TKey& key = m_keys[index];
        distance = key.distance;
        if (fields & 0x20)
            landmark.SetResultTag(key.resultClass);
        if (fields & 0x01)
            landmark.SetPosition(pz::Vec2<int>(int(index), int(key.distance & 0xFFFF)));
    }

    std::vector<TKey> m_keys;
};

struct TWorld {
    std::vector<std::unique_ptr<KeyedDataset>> datasets;
    std::unique_ptr<qortest::FakeSearchObj> owner;
    CSearch* run = nullptr;
};
TWorld* g_pWorld = nullptr;

void MakeWorld()
{
    g_pWorld = new TWorld();
    std::mt19937 random(396);
    for (int d = 0; d < kDatasets; ++d) {
        std::vector<TKey> keys(kResults);
        for (TKey& k : keys)
            k = {uint8(random() % 6), uint32(random() % 200000)};
        std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
            return std::tie(a.resultClass, a.distance) < std::tie(b.resultClass, b.distance);
        });
        g_pWorld->datasets.push_back(std::make_unique<KeyedDataset>(std::move(keys)));
    }
    g_pWorld->owner = std::make_unique<qortest::FakeSearchObj>("owner", nullptr);
    g_pWorld->run = CSearch::Produce(g_pWorld->owner.get());
}

void MergeOurs(benchmark::State& state)
{
    CSearch& run = *g_pWorld->run;
    for (auto _ : state) {
        for (const auto& d : g_pWorld->datasets)
            run.NotifySearchFinish(d.get());
        if (!run.MergeSearchResults())
            state.SkipWithError("no merge");
    }
    if (run.GetItemsCount() != kDatasets * kResults)
        state.SkipWithError("results lost");
    benchmark::DoNotOptimize(run.GetItemsCount());
}

// The heads in a heap: the smallest (class, distance, finish position) on top.
void MergeStd(benchmark::State& state)
{
    using THead = std::tuple<uint8, uint32, int, uint32>; // class, distance, dataset, index
    struct TResult {
        const KeyedDataset* dataset;
        uint32 index;
    };
    std::vector<TResult> merged;
    for (auto _ : state) {
        merged.clear();
        merged.reserve(kDatasets * kResults);
        std::priority_queue<THead, std::vector<THead>, std::greater<THead>> heads;
        for (int d = 0; d < kDatasets; ++d) {
            const TKey& k = g_pWorld->datasets[std::size_t(d)]->m_keys[0];
            heads.emplace(k.resultClass, k.distance, d, 0u);
        }
        while (!heads.empty()) {
            const THead top = heads.top();
            heads.pop();
            const int d = std::get<2>(top);
            const uint32 next = std::get<3>(top) + 1;
            const KeyedDataset& dataset = *g_pWorld->datasets[std::size_t(d)];
            merged.push_back({&dataset, std::get<3>(top)});
            if (next < dataset.m_keys.size())
                heads.emplace(dataset.m_keys[next].resultClass, dataset.m_keys[next].distance, d, next);
        }
        benchmark::DoNotOptimize(merged.data());
    }
    if (merged.size() != kDatasets * kResults)
        state.SkipWithError("results lost");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeWorld();
    const std::string n = "/" + std::to_string(kDatasets) + "x" + std::to_string(kResults);
    benchmark::RegisterBenchmark(("merge/std" + n).c_str(), MergeStd)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("merge/search" + n).c_str(), MergeOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    CSearch::Release(g_pWorld->run);
    delete g_pWorld;
    g_pWorld = nullptr;
    IAtomicSearchObj::ReleaseStaticData();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "search", RegisterAll, true, TearDown);
}
