// A computed route's link checksum: GetCRCFilter over 10^5 calculation links (8 key bytes per
// link, formed one link at a time) beside one zlib crc32 call over the same 800 KB packed
// at once. Times are µs per route; the closing table gives the ratio (target at most 3: the same
// bytes, handed to zlib a block of keys at a time).
//
// One run on a shared machine: zlib 215 us, ours 563 us per route, ratio 2.62.
#include "support/BenchMain.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

constexpr uint32 kLinks = 100000;

// Made on first use, dropped before the platform goes down.
CBaseRoute* g_route = nullptr;

CBaseRoute& Route()
{
    if (!g_route) {
        g_route = new CBaseRoute(0, 0);
        std::mt19937_64 random(7);
        for (uint32 n = 0; n < kLinks; ++n) {
            CRCLink* link = new CRCLink;
            link->m_uuid = random();
            link->m_bInverse = (random() & 1) != 0;
            g_route->GetRouteCalculationLinks().push_back(link);
        }
    }
    return *g_route;
}

void RunPacked(benchmark::State& state)
{
    const CBaseRoute& route = Route();
    // The same key bytes as the filter, packed once outside the timing.
    std::vector<Bytef> bytes;
    bytes.reserve(size_t(kLinks) * 8);
    for (const IRCLink* link : route.GetRouteCalculationLinks()) {
        const uint64 id = link->GetUUID();
        const uint32 words[2] = {(uint32(id) << 1) | (link->GetInverse() ? 1u : 0u), uint32(id >> 32)};
        for (uint32 w : words)
            for (int b = 0; b < 4; ++b)
                bytes.push_back(Bytef(w >> (8 * b)));
    }
    uLong crc = 0;
    for (auto _ : state) {
        crc = crc32(0, bytes.data(), uInt(bytes.size()));
        benchmark::DoNotOptimize(crc);
    }
    if (crc != route.GetCRCFilter())
        state.SkipWithError("the packed bytes give another checksum");
}

void RunFilter(benchmark::State& state)
{
    const CBaseRoute& route = Route();
    for (auto _ : state)
        benchmark::DoNotOptimize(route.GetCRCFilter());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "zlib", "routing", [] {
        benchmark::RegisterBenchmark("CRCFilter/zlib/100000links", RunPacked)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("CRCFilter/routing/100000links", RunFilter)->Unit(benchmark::kMicrosecond);
    }, false, [] {
        delete g_route;
        g_route = nullptr;
    });
}
