// The unicity test of an alternative: a 10^4-link candidate against the main route and a second
// alternative of 10^4 links each, every one sharing the candidate's first and last link and, in
// between, half of the candidate's links (the main route the even ones, the second the odd ones,
// each interleaved with links of its own):
// - Unicity/regular: CheckRouteUnicity, whose shared middle puts the main route's middle into a
//   table of its own once and looks every candidate link up there;
// - Unicity/unordered_set: the same decision (common beginning and end walked the same way) with
//   the main route's middle put into a std::unordered_set of (id, direction) first.
// Times are per call in microseconds; the closing table gives regular / unordered_set.
//
// On a shared machine, median of 5: 117 us beside 514 us, ratio 0.23 (both decide "unique"). When
// the middle was scanned afresh for every candidate link (about 7.5 * 10^7 link comparisons a
// call at this size) the same run gave 307 ms beside 550 us, ratio about 560.
#include "support/BenchMain.h"

#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32 kLinks = 10000;

struct TRoutes {
    std::vector<std::unique_ptr<CRCLink>> owned;
    pz::deque<IRCLink*> candidate, main, second;
    uint32 length = 0;

    IRCLink* Make(uint64 id, bool inverse, uint32 metres)
    {
        owned.emplace_back(new CRCLink);
        CRCLink* link = owned.back().get();
        link->m_uuid = id;
        link->m_bInverse = inverse;
        link->m_nLengthM = metres;
        return link;
    }
    TRoutes()
    {
        for (uint32 i = 0; i < kLinks; ++i) {
            candidate.push_back(Make(uint64(1) << 32 | i, (i & 4) != 0, 50 + i % 100));
            length += candidate.back()->GetLengthM();
        }
        // The references: the first link, then candidate links and links of their own by turns,
        // then the last link.
        main.push_back(candidate.front());
        second.push_back(candidate.front());
        for (uint32 i = 1; i + 1 < kLinks; ++i) {
            pz::deque<IRCLink*>& reference = i % 2 == 0 ? main : second;
            reference.push_back(candidate[i]);
            reference.push_back(Make(uint64(2 + i % 2) << 32 | i, false, 80));
        }
        for (pz::deque<IRCLink*>* reference : {&main, &second}) {
            while (reference->size() + 1 < kLinks)
                reference->push_back(Make(uint64(4) << 32 | reference->size(), false, 80));
            reference->push_back(candidate.back());
        }
    }
};

struct TLinkKey {
    size_t operator()(const std::pair<uint64, bool>& k) const { return std::hash<uint64>()(k.first * 2 + k.second); }
};

// The same decision with a hashed middle.
bool UniqueWithSet(const pz::deque<IRCLink*>& candidate, uint32 length, const pz::deque<IRCLink*>* const refs[2],
                   uint32 minUnique)
{
    if (candidate.empty())
        return false;
    size_t begin[2] = {0, 0}, end[2] = {0, 0};
    bool active[2];
    for (int r = 0; r < 2; ++r)
        active[r] = refs[r] != nullptr;
    uint32 beginning = 0;
    size_t first = 0;
    for (;;) {
        if (first == candidate.size())
            return false;
        bool shared = false;
        for (int r = 0; r < 2; ++r) {
            if (!active[r])
                continue;
            if (begin[r] == refs[r]->size())
                return false;
            if ((*refs[r])[begin[r]]->GetUUID() == candidate[first]->GetUUID()) {
                ++begin[r];
                shared = true;
            } else {
                active[r] = false;
            }
        }
        if (!shared)
            break;
        beginning += candidate[first++]->GetLengthM();
    }
    if (length < minUnique + beginning)
        return false;
    uint32 ending = 0;
    size_t last = candidate.size();
    for (int r = 0; r < 2; ++r) {
        active[r] = refs[r] != nullptr;
        end[r] = active[r] ? refs[r]->size() : 0;
    }
    for (;;) {
        if (last == 0)
            return false;
        bool shared = false;
        for (int r = 0; r < 2; ++r) {
            if (!active[r])
                continue;
            if (end[r] == 0)
                return false;
            if ((*refs[r])[end[r] - 1]->GetUUID() == candidate[last - 1]->GetUUID()) {
                --end[r];
                shared = true;
            } else {
                active[r] = false;
            }
        }
        if (!shared)
            break;
        ending += candidate[--last]->GetLengthM();
    }
    if (length < minUnique + beginning + ending)
        return false;
    for (int r = 0; r < 2; ++r)
        if (refs[r] && end[r] < begin[r])
            return false;
    std::unordered_set<std::pair<uint64, bool>, TLinkKey> middle;
    middle.reserve(end[0] - begin[0]);
    for (size_t j = begin[0]; j < end[0]; ++j)
        middle.insert({(*refs[0])[j]->GetUUID(), (*refs[0])[j]->GetInverse()});
    uint32 shared = 0;
    for (size_t i = first; i < last; ++i)
        if (middle.count({candidate[i]->GetUUID(), candidate[i]->GetInverse()}))
            shared += candidate[i]->GetLengthM();
    return minUnique + beginning + ending + shared <= length;
}

// Made on first use and dropped before the platform stops, whose allocator holds the deques.
std::unique_ptr<TRoutes> g_routes;
TRoutes& Routes()
{
    if (!g_routes)
        g_routes.reset(new TRoutes);
    return *g_routes;
}

// Half the length must be unique: the main route shares about half, so the decision is close.
uint32 MinUnique() { return Routes().length / 2; }

void Regular(benchmark::State& state)
{
    TRoutes& routes = Routes();
    CRouteCalculationModule_Regular module;
    bool unique = false;
    for (auto _ : state) {
        unique = module.CheckRouteUnicity(routes.candidate, routes.length, &routes.main, &routes.second, MinUnique());
        benchmark::DoNotOptimize(unique);
    }
    state.counters["unique"] = unique;
}

void HashedSet(benchmark::State& state)
{
    const TRoutes& routes = Routes();
    const pz::deque<IRCLink*>* const refs[2] = {&routes.main, &routes.second};
    bool unique = false;
    for (auto _ : state) {
        unique = UniqueWithSet(routes.candidate, routes.length, refs, MinUnique());
        benchmark::DoNotOptimize(unique);
    }
    state.counters["unique"] = unique;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "unordered_set", "regular",
        [] {
            benchmark::RegisterBenchmark("Unicity/unordered_set/1e4links", HashedSet)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Unicity/regular/1e4links", Regular)->Unit(benchmark::kMicrosecond);
        },
        false, [] { g_routes.reset(); });
}
