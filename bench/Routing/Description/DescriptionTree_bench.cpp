// Building and destroying a route description of 10^5 route links, 5 shape points each (one heap
// CCoordinate per point), 100 links per route element after the departure element: the tree of
// shared pointers in deques beside the same route links and coordinates held in one
// std::vector<std::unique_ptr<CRDRouteLink>>. Times are ms per description; the counters give
// the heap requests per description (the platform heap and the global operator new together).
// The closing table gives the ratio (target at most 2: the same records and allocations, the
// tree's own nodes and deque blocks beside the vector's growth).
//
// Two runs on a shared machine: std::vector 75.1 and 54.0 ms, ours 74.5 and 87.0 ms, ratios 0.99
// and 1.61; 700,018 and 708,046 heap requests.
#include "support/BenchMain.h"

#include <Platform/Alloc/MemMgr.h>
#include <Routing/Description/RouteDescriptionImpl.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<unsigned long long> g_globalNews{0};

constexpr uint32 kLinks = 100000;
constexpr uint32 kPoints = 5;
constexpr uint32 kLinksPerElement = 100;

void Fill(CRDRouteLink& link, uint32 n)
{
    link.m_uuid = 0x0000000300000000ull + n;
    link.m_linkType = 0;
    link.m_timeDistance.Assign(3 + n % 5, 40 + n % 7);
    link.m_geometryRaw.reserve(kPoints);
    for (uint32 k = 0; k < kPoints; ++k) {
        CCoordinate* c = new CCoordinate;
        c->AssignN(pz::Vec2<int>(int(n * 25 + k), int(n * 10 + k)));
        link.m_geometryRaw.push_back(c);
    }
}

// Heap requests of both kinds since the last call.
class Requests {
public:
    Requests() { pz::MemMgr::SetFaultPlan(&m_plan); }
    ~Requests() { pz::MemMgr::SetFaultPlan(nullptr); }
    unsigned long long Count() const { return pz::MemMgr::GetRequestCount() + g_globalNews.load() - m_globalStart; }

private:
    pz::MemMgr::PFaultPlan m_plan = [] {
        pz::MemMgr::PFaultPlan p;
        p.skip = ~0ull; // count only
        return p;
    }();
    unsigned long long m_globalStart = g_globalNews.load();
};

void RunVector(benchmark::State& state)
{
    unsigned long long requests = 0;
    for (auto _ : state) {
        Requests counting;
        {
            std::vector<std::unique_ptr<CRDRouteLink>> links;
            for (uint32 n = 0; n < kLinks; ++n) {
                links.emplace_back(new CRDRouteLink);
                Fill(*links.back(), n);
            }
            benchmark::DoNotOptimize(links.data());
        }
        requests = counting.Count();
    }
    state.counters["allocations"] = double(requests);
}

void RunTree(benchmark::State& state)
{
    unsigned long long requests = 0;
    for (auto _ : state) {
        Requests counting;
        {
            CRouteDescription description;
            pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
            segment->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
            CRDRouteElement* element = nullptr;
            for (uint32 n = 0; n < kLinks; ++n) {
                if (n % kLinksPerElement == 0) {
                    pz::shared_ptr<CRDRouteElement> e = pz::make_shared<CRDRouteElement>();
                    element = e.get();
                    segment->m_routeElements.push_back(e);
                }
                pz::shared_ptr<IRDRouteLink> link = IRDRouteLink::Produce();
                Fill(static_cast<CRDRouteLink&>(*link), n);
                element->m_routeLinks.push_back(link);
            }
            description.m_segments.push_back(segment);
            benchmark::DoNotOptimize(description.GetRouteLinksCount());
        }
        requests = counting.Count();
    }
    state.counters["allocations"] = double(requests);
}

} // namespace

// Global operator new of this program, counted; the platform heap counts its own requests.
void* operator new(std::size_t size)
{
    ++g_globalNews;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "stdvector", "routing", [] {
        benchmark::RegisterBenchmark("DescriptionTree/stdvector/100000links", RunVector)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark("DescriptionTree/routing/100000links", RunTree)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    });
}
