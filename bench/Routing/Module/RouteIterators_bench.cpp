// The description's walks over 10^5 route links (10 segments, each a departure and 100 elements
// of 100 links) beside nested loops over libstdc++ std::deques holding the same shared pointers:
// forward and reverse route link and route element walks reading each item, and the distance
// from the first to the end (beside the same count by the nested sizes). Times are per walk;
// items/s gives the steps. The closing table gives the ratio (target at most 2: the same steps).
//
// Pinned to one core on a shared machine (load 5-9), medians of 5 runs interleaved with the
// previous build (ratio [spread], before -> after): element walks forward 1.96 [1.93-1.98] ->
// 1.62 [1.60-1.73], reverse 2.08 [2.03-2.17] -> 1.82 [1.78-1.91]; link walks reverse 2.06
// [1.76-2.20] -> 1.69 [1.67-1.77], forward 1.75 [1.71-2.19] -> 1.77 [1.64-1.86]; distance 1.57.
// Both sides wait on the cache misses of the items they read; the core overlaps fewer of them the
// more instructions a step takes. The usual reverse element step is 33 instructions against the
// nested loops' 19: the type and reverse flags, the anchor and bound test of the comparison and
// the one-step-ahead read are what remains. The link rows swing with the machine's load.
#include "support/BenchMain.h"

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RouteIterator.h>

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

namespace {

using B = IRDIteratorBase;

constexpr int kSegments = 10, kElements = 100, kLinksPerElement = 100;

using StdElement = std::deque<pz::shared_ptr<IRDRouteLink>>;
using StdSegment = std::deque<StdElement>;

struct Routes {
    CRouteDescription description;
    std::deque<StdSegment> links;
    std::deque<std::deque<pz::shared_ptr<IRDRouteElement>>> elements;

    Routes()
    {
        uint64 id = 0;
        for (int s = 0; s < kSegments; ++s) {
            pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
            links.emplace_back();
            elements.emplace_back();
            for (int e = 0; e <= kElements; ++e) {
                pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
                links.back().emplace_back();
                for (int l = 0; e > 0 && l < kLinksPerElement; ++l) {
                    pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
                    link->m_uuid = ++id;
                    element->m_routeLinks.push_back(link);
                    links.back().back().push_back(link);
                }
                segment->m_routeElements.push_back(element);
                elements.back().push_back(element);
            }
            description.m_segments.push_back(segment);
        }
    }
};

// Made on first use and given back in the tear-down, before the platform stops and counts
// what is still held.
std::unique_ptr<Routes> g_routes;

Routes& Shared()
{
    if (!g_routes)
        g_routes.reset(new Routes);
    return *g_routes;
}

constexpr int64_t kLinks = int64_t(kSegments) * kElements * kLinksPerElement;
constexpr int64_t kAllElements = int64_t(kSegments) * (kElements + 1);

void StdLinksForward(benchmark::State& state)
{
    const Routes& r = Shared();
    for (auto _ : state) {
        uint64 sum = 0;
        for (const StdSegment& s : r.links)
            for (auto e = s.begin() + 1; e != s.end(); ++e)
                for (const pz::shared_ptr<IRDRouteLink>& l : *e)
                    sum += l->GetUUID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

void OurLinksForward(benchmark::State& state)
{
    const CRouteDescription& d = Shared().description;
    for (auto _ : state) {
        uint64 sum = 0;
        const IRDIterRL end = d.endRL(B::EIBRoute);
        for (IRDIterRL it = d.beginRL(B::EIBRoute); it != end; ++it)
            sum += it->GetUUID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

void StdLinksReverse(benchmark::State& state)
{
    const Routes& r = Shared();
    for (auto _ : state) {
        uint64 sum = 0;
        for (auto s = r.links.rbegin(); s != r.links.rend(); ++s)
            for (auto e = s->rbegin(); e + 1 != s->rend(); ++e)
                for (auto l = e->rbegin(); l != e->rend(); ++l)
                    sum += (*l)->GetUUID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

void OurLinksReverse(benchmark::State& state)
{
    const CRouteDescription& d = Shared().description;
    for (auto _ : state) {
        uint64 sum = 0;
        const IRDRevIterRL end = d.rendRL(B::EIBRoute);
        for (IRDRevIterRL it = d.rbeginRL(B::EIBRoute); it != end; ++it)
            sum += it->GetUUID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

void StdElementsForward(benchmark::State& state)
{
    const Routes& r = Shared();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& s : r.elements)
            for (const pz::shared_ptr<IRDRouteElement>& e : s)
                sum += e->GetElementType();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAllElements);
}

void OurElementsForward(benchmark::State& state)
{
    const CRouteDescription& d = Shared().description;
    for (auto _ : state) {
        int64_t sum = 0;
        const IRDIterRE end = d.endRE(B::EIBRoute);
        for (IRDIterRE it = d.beginRE(B::EIBRoute); it != end; ++it)
            sum += it->GetElementType();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAllElements);
}

void StdElementsReverse(benchmark::State& state)
{
    const Routes& r = Shared();
    for (auto _ : state) {
        int64_t sum = 0;
        for (auto s = r.elements.rbegin(); s != r.elements.rend(); ++s)
            for (auto e = s->rbegin(); e != s->rend(); ++e)
                sum += (*e)->GetElementType();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAllElements);
}

void OurElementsReverse(benchmark::State& state)
{
    const CRouteDescription& d = Shared().description;
    for (auto _ : state) {
        int64_t sum = 0;
        const IRDRevIterRE end = d.rendRE(B::EIBRoute);
        for (IRDRevIterRE it = d.rbeginRE(B::EIBRoute); it != end; ++it)
            sum += it->GetElementType();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAllElements);
}

// The number of links before the route end: the nested sizes beside operator-.
void StdDistance(benchmark::State& state)
{
    const Routes& r = Shared();
    for (auto _ : state) {
        uint64 count = 0;
        for (const StdSegment& s : r.links)
            for (const StdElement& e : s)
                count += e.size();
        benchmark::DoNotOptimize(count);
    }
}

void OurDistance(benchmark::State& state)
{
    const CRouteDescription& d = Shared().description;
    const IRDIterRL begin = d.beginRL(B::EIBRoute), end = d.endRL(B::EIBRoute);
    for (auto _ : state) {
        unsigned long count = end - begin;
        benchmark::DoNotOptimize(count);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "stddeque", "routing", [] {
        const struct {
            const char* workload;
            void (*peer)(benchmark::State&);
            void (*ours)(benchmark::State&);
        } runs[] = {
            {"LinksForward", StdLinksForward, OurLinksForward},
            {"LinksReverse", StdLinksReverse, OurLinksReverse},
            {"ElementsForward", StdElementsForward, OurElementsForward},
            {"ElementsReverse", StdElementsReverse, OurElementsReverse},
            {"Distance", StdDistance, OurDistance},
        };
        for (const auto& run : runs) {
            benchmark::RegisterBenchmark((std::string("RouteIterators/stddeque/") + run.workload).c_str(), run.peer)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(3);
            benchmark::RegisterBenchmark((std::string("RouteIterators/routing/") + run.workload).c_str(), run.ours)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(3);
        }
    }, false, [] { g_routes.reset(); });
}
