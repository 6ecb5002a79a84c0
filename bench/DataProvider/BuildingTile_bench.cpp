// Building strips beside their peer: 10^4 buildings of 4 to 64 outline vertices with roof
// triangulations (random ear removal), ComputeIndices (walls, roof and edge skips into one strip,
// storage from a bump arena) against meshopt_stripify over the same roof triangles alone.
#include "support/BenchMain.h"

#include "DBReader/BumpAllocator.h"

#include <DataProvider/BuildingDataProvider.h>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using CBuildingData = dp::CBuildingDataProvider::CBuildingTile::CBuildingData;

// Times two ways of turning the same random roofs into triangle strips. One BuildingSet holds
// parallel arrays indexed by building, with each roof stored twice: as plain 32-bit indices for
// StripsPeer and as remapped 16-bit ones for StripsOurs. RegisterAll fills g_set before it
// registers the benchmarks, which read the pointer and need it set; main passes along the callback
// that frees it. Both sides count buildings as items, so their rates compare directly.
constexpr uint32 kBuildings = 10000;

struct BuildingSet {
    BuildingSet()
    {
        std::mt19937 rng(96);
        for (uint32 i = 0; i < kBuildings; ++i) {
            const uint32 n = std::uniform_int_distribution<uint32>(4, 64)(rng);
            counts.push_back(uint16(n));
            std::vector<uint32> ring;
            for (uint32 k = 0; k < n; ++k)
                ring.push_back(k);
            std::vector<uint32> tris;
            // A pass joins the picked vertex with its two neighbours and then drops it from the
            // ring, so n vertices give n - 2 triangles. The modulo wraps at both ends: in ring 0 1
            // 2 3, picking 0 gives 3, 0, 1 and leaves 1 2 3.
            while (ring.size() >= 3) {
                const size_t at = std::uniform_int_distribution<size_t>(0, ring.size() - 1)(rng);
                tris.push_back(ring[(at + ring.size() - 1) % ring.size()]);
                tris.push_back(ring[at]);
                tris.push_back(ring[(at + 1) % ring.size()]);
                ring.erase(ring.begin() + long(at));
            }
            plain.push_back(tris);
            std::vector<uint16> odd;
            // Vertex v becomes 2v + 1, so a roof uses odd indices alone: 0, 1, 2 turn into 1, 3,
            // 5, and the largest, 63, into 127.
            for (uint32 v : tris)
                odd.push_back(uint16(2 * v + 1));
            roofs.push_back(odd);
            skips.push_back({uint16(n / 2)});
        }
    }
    std::vector<uint16> counts;
    std::vector<std::vector<uint32>> plain;
    std::vector<std::vector<uint16>> roofs, skips;
};

std::unique_ptr<BuildingSet> g_set;

void StripsOurs(benchmark::State& state)
{
    qorbench::BumpAllocator arena(64u << 20);
    for (auto _ : state) {
        arena.Reset();
        for (uint32 i = 0; i < kBuildings; ++i) {
            CBuildingData b;
            b.m_unVerticesCount = g_set->counts[i];
            b.m_pIndices = g_set->roofs[i].data();
            b.m_unIndicesCount = uint16(g_set->roofs[i].size());
            b.m_pEdgeSkips = g_set->skips[i].data();
            b.m_unEdgeSkipsCount = 1;
            benchmark::DoNotOptimize(b.ComputeIndices(arena));
            benchmark::DoNotOptimize(b.m_pIndices);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBuildings);
}

void StripsPeer(benchmark::State& state)
{
    // A roof has at most 62 triangles, or 186 indices, so a bound taken for 192 covers every
    // building and one buffer serves the whole run.
    std::vector<unsigned int> out(meshopt_stripifyBound(64 * 3));
    for (auto _ : state) {
        for (uint32 i = 0; i < kBuildings; ++i) {
            const std::vector<uint32>& tris = g_set->plain[i];
            benchmark::DoNotOptimize(
                meshopt_stripify(out.data(), tris.data(), tris.size(), g_set->counts[i], ~0u));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBuildings);
}

void RegisterAll()
{
    g_set.reset(new BuildingSet());
    benchmark::RegisterBenchmark("Strips/peer/buildings", StripsPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Strips/ours/buildings", StripsOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, [] { g_set.reset(); });
}
