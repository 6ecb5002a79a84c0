// The candidate queues: FlushCandidates of a hit table of 10^6 hits (kinds 1 to 9 over the index
// ranges, 1 to 4 first-class hits, one in ten partial, tile ids changing every 64 hits) into the
// bounds 300/15/15/40/15/300, beside the same candidates made the same way (the same tile
// distances, cached while the tile repeats) and pushed into twelve std::priority_queue (libstdc++)
// with the same ranking order, cut to the bound by popping the worst. The hit table is refilled
// and the queues emptied outside the timing. Hits per second; the target is a ratio of at most 2.
// Then InitHashTable(0, ...) of one map, which zeroes its 21,875,033 slots (87.5 MB), beside a
// memset of the same bytes. The head's figures, median of 5 (range): the flush 42.5 ms (23.5 M
// hits/s) beside 74.6 ms (13.4 M hits/s), 0.57 (0.51-0.58); the table of one map 1.51 ms beside
// 1.50 ms, 1.01 (0.90-1.07).
#include "support/BenchMain.h"
#include "support/FakeSearchMaps.h"
#include "support/SilentLog.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeDef.h>
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr uint32 kHits = 1000000;
constexpr uint32 kSlots = 1024;

// One run's engine, maps and results with the hits of every iteration.
struct TRun {
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSKeywordTokens> tokens;
    std::unique_ptr<qortest::FakeSearchMaps> maps;
    std::unique_ptr<CSSearchResults> results;
    std::vector<CSSearchHashTable::Item> hits;
};
TRun* g_pRun = nullptr;

void MakeRun()
{
    g_pRun = new TRun;
    TRun& r = *g_pRun;
    r.info.m_input.m_maxMatches = 15;
    r.engine.reset(new CSSearchEngine(nullptr, &r.info, nullptr, nullptr));
    r.engine->m_searchKind = 1;
    r.engine->m_position = pz::Vec2<int>(48000000, 150000000);
    r.tokens.reset(new CSKeywordTokens(r.engine.get()));
    for (uint32 i = 0; i < 4; ++i) {
        CSKeywordTokens::Token t;
        t.m_text.SetString(u"word");
        t.m_mask = 1ull << i;
        r.tokens->m_tokens.push_back(t);
    }
    r.tokens->m_matchedTokens = 4;
    r.engine->m_pTokens = r.tokens.get();
    r.maps.reset(new qortest::FakeSearchMaps(r.engine.get()));
    // Kind ends by tenths of the index, no kind 10.
    r.maps->SetKindBounds({100000, 200000, 300000, 400000, 500000, 600000, 700000, 800000, 0});
    r.maps->m_capabilities = {8};
    r.engine->m_pMaps = r.maps.get();
    r.results.reset(new CSSearchResults(r.engine.get()));
    r.engine->m_pSearchResults = r.results.get();
    r.results->Init();

    const qttools::CQTDef def;
    std::mt19937 random(7);
    r.hits.resize(kHits);
    uint32 tile = 0;
    for (uint32 i = 0; i < kHits; ++i) {
        if (i % 64 == 0)
            tile = def.GetTileId(pz::Vec2<int>(int(random() % 64000000) + 16000000, int(random() % 64000000) + 118000000),
                                 10);
        CSSearchHashTable::Item& e = r.hits[i];
        std::memset(&e, 0, sizeof(e));
        e.m_recordIndex = random() % 900000;
        e.m_tileId = tile;
        const uint32 hits = 1 + random() % 4;
        e.m_primaryHits = (1u << hits) - 1;
        e.m_allHits = e.m_primaryHits | (random() % 2 ? 0x8u : 0u);
        e.m_flags = uint8(4 | (random() % 10 == 0 ? 1 : 0) | (random() % 7 == 0 ? 2 : 0));
        e.m_primaryHitCount = uint8(__builtin_popcount(e.m_primaryHits));
        e.m_allHitCount = uint8(__builtin_popcount(e.m_allHits));
    }
}

void FlushOurs(benchmark::State& state)
{
    TRun& r = *g_pRun;
    CSEstimationHashTable estimation;
    size_t queued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.results->ClearSearchInfo();
        r.results->InitHashTable(kSlots, kHits, false);
        CSSearchHashTable& t = *r.results->GetHashTable();
        std::memcpy(t.m_entries, r.hits.data(), kHits * sizeof(CSSearchHashTable::Item));
        t.m_count = kHits;
        t.m_filterMode = 1;
        state.ResumeTiming();
        r.results->FlushCandidates(true, 0, 4, 0, estimation);
        queued = r.results->m_pq[1].size();
    }
    benchmark::DoNotOptimize(queued);
    state.SetItemsProcessed(int64_t(state.iterations()) * kHits);
}

struct TWorstOnTop {
    bool operator()(const Candidate& a, const Candidate& b) const { return CSSearchResults::RanksBefore(a, b); }
};
using TStdQueue = std::priority_queue<Candidate, std::vector<Candidate>, TWorstOnTop>;

void FlushStd(benchmark::State& state)
{
    TRun& r = *g_pRun;
    CSSearchResults& results = *r.results;
    const uint32 bounds[6] = {300, 15, 15, 40, 15, 300};
    size_t queued = 0;
    for (auto _ : state) {
        TStdQueue queues[2][6];
        uint32 lastTile = 0, distance = 0;
        bool haveTile = false;
        for (const CSSearchHashTable::Item& e : r.hits) {
            Candidate c;
            c.m_kind = r.maps->GetIndexKind(e.m_recordIndex);
            c.m_partialHit = (e.m_flags & 1) != 0;
            c.m_inexactHit = (e.m_flags & 2) != 0;
            c.m_tokenMask = e.m_primaryHits | e.m_extraHits;
            c.m_hitCount = e.m_primaryHitCount & 0x3F;
            c.m_exactHitCount = std::min<uint32>(4, e.m_allHitCount & 0x3F);
            c.m_classRank = c.m_kind == 1 ? 2 : c.m_kind == 2 ? 1 : 0;
            c.m_distanceBonus = c.m_kind == 6 ? 15000 : 0;
            c.m_recordId = e.m_recordIndex;
            if (!haveTile || e.m_tileId != lastTile) {
                distance = results.GetDistanceToSquare(e.m_tileId);
                lastTile = e.m_tileId;
                haveTile = true;
            }
            c.m_distance = distance;
            const uint32 q = CSSearchResults::QueueOfKind(c.m_kind);
            TStdQueue& pq = queues[c.m_partialHit ? 1 : 0][q];
            pq.push(c);
            if (pq.size() > bounds[q])
                pq.pop();
        }
        queued = queues[0][1].size();
    }
    benchmark::DoNotOptimize(queued);
    state.SetItemsProcessed(int64_t(state.iterations()) * kHits);
}

void ZeroOurs(benchmark::State& state)
{
    TRun& r = *g_pRun;
    r.results->InitHashTable(0, 1000, false);
    for (auto _ : state)
        r.results->InitHashTable(0, 1000, false); // the same size: the buffer is reused and zeroed
    state.SetBytesProcessed(int64_t(state.iterations()) * CSSearchResults::kDefaultHashSize * 4);
}

void ZeroStd(benchmark::State& state)
{
    std::vector<uint8> bytes(size_t(CSSearchResults::kDefaultHashSize) * 4 + 2 * 1000 * sizeof(CSSearchHashTable::Item));
    for (auto _ : state) {
        std::memset(bytes.data(), 0, size_t(CSSearchResults::kDefaultHashSize) * 4);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * CSSearchResults::kDefaultHashSize * 4);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeRun();
    benchmark::RegisterBenchmark("flush_candidates/std/1000000", FlushStd)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("flush_candidates/search/1000000", FlushOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hash_table_per_map/std/87.5MB", ZeroStd)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hash_table_per_map/search/87.5MB", ZeroOurs)->Unit(benchmark::kMillisecond);
}

void TearDown()
{
    delete g_pRun;
    g_pRun = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "search", RegisterAll, true, TearDown);
}
