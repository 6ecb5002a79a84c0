// 10^6 traffic-on-route queries (IsTrafficRouteLink and IsTrafficRouteTile) over three routes shown
// in the current map view, whose route providers hold 10^4 sorted link ids each, against
// boost::container::flat_set over the same ids (contains for a link, lower_bound for a tile).
#include "support/ShownRoutes.h"
#include "support/BenchMain.h"
#include "support/MapViewBench.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKInternal.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/container/flat_set.hpp>
#include <memory>
#include <random>
#include <vector>

namespace {

// Both sides answer the same prepared queries over the same link ids. The workload generates
// sorted ids per route, copies them into a flat_set, moves them into a provider and shows that
// route in a map view, which it then makes current. The static CMapView calls get no view
// argument, so they depend on that registration. The setup lambda compares all the answers before
// registering the benchmarks, and the closing lambda deletes the workload.
constexpr int kRoutes = 3;
constexpr int kLinksPerRoute = 10000;
constexpr int kQueries = 1000000;

// The tile fills the upper 32 bits, so sorting the ids groups them by tile and then by link: tile
// 3, link 7 becomes 0x300000007. The cast has to come before the shift, because shifting a 32-bit
// value by 32 is undefined.
uint64 LinkId(unsigned int tile, unsigned int link) { return uint64(tile) << 32 | link; }

// The route provider's answer: a binary search of its sorted links, as the route presentation does.
class SortedLinksProvider : public CRouteDataProvider {
public:
    // The links must arrive in ascending order; nothing is sorted here, and both binary searches
    // rely on it.
    SortedLinksProvider(const pz::shared_ptr<CRouteSys>& route, std::vector<uint64> links)
        : CRouteDataProvider(route), m_links(std::move(links))
    {
    }
    bool IsTrafficRouteLink(unsigned int tile, unsigned int link) const override
    {
        return std::binary_search(m_links.begin(), m_links.end(), LinkId(tile, link));
    }
    bool IsTrafficRouteTile(unsigned int tile) const override
    {
        // Finds the first id not below the tile's smallest possible one, then checks whose tile it
        // is. With ids for tiles 1 and 3, asking for tile 2 lands on tile 3 and gives false;
        // asking for tile 4 reaches the end.
        const auto it = std::lower_bound(m_links.begin(), m_links.end(), LinkId(tile, 0));
        return it != m_links.end() && (*it >> 32) == tile;
    }

private:
    std::vector<uint64> m_links;
};

class ShownRoute : public CRouteSys {
public:
    CRouteDataProvider* GetDataProvider() const override { return provider.get(); }
    // Filled in after construction because the provider's constructor itself needs the finished
    // route.
    std::unique_ptr<CRouteDataProvider> provider;
};

struct Query {
    unsigned int tile, link;
};

// Three routes of 10^4 links each over 2000 tiles, and queries half of which hit a route link.
struct Workload {
    qorbench::SdkRegistry registry;
    qorImpl::CMapView view;
    std::vector<pz::shared_ptr<ShownRoute>> routes;
    std::vector<boost::container::flat_set<uint64>> peers;
    std::vector<Query> queries;

    Workload()
    {
        // A fixed seed repeats the same ids and queries from run to run, so times can be compared.
        std::mt19937 random(20261230);
        std::vector<uint64> all;
        for (int r = 0; r < kRoutes; ++r) {
            std::vector<uint64> links;
            // Removing duplicates can leave the list short, so the outer loop refills and sorts
            // again. If 3 of 10000 ids were repeats, 3 new ones are drawn and checked the same
            // way.
            while (int(links.size()) < kLinksPerRoute) {
                while (int(links.size()) < kLinksPerRoute)
                    links.push_back(LinkId(random() % 2000, random() % 100000));
                std::sort(links.begin(), links.end());
                links.erase(std::unique(links.begin(), links.end()), links.end());
            }
            all.insert(all.end(), links.begin(), links.end());
            // The tag promises sorted input without duplicates, so flat_set skips its own sorting.
            // This copy and the one into all have to be taken before the list is moved into the
            // provider below.
            peers.emplace_back(boost::container::ordered_unique_range, links.begin(), links.end());
            routes.push_back(pz::make_shared<ShownRoute>());
            routes.back()->provider.reset(new SortedLinksProvider(routes.back(), std::move(links)));
            qortest::ShowRoute(*view.RoutesCollection(), routes.back());
        }
        for (int q = 0; q < kQueries; ++q) {
            // Even queries take an id from a route and hit both as link and as tile. Odd ones draw
            // from twice the tile range, so about half name a tile no route has. The others nearly
            // always hit as a tile, at some 15 links per tile, yet hardly ever as a link.
            if (q % 2 == 0) {
                const uint64 id = all[random() % all.size()];
                queries.push_back({unsigned(id >> 32), unsigned(id & 0xFFFFFFFF)});
            } else {
                queries.push_back({unsigned(random() % 4000), unsigned(random() % 100000)});
            }
        }
        qorImpl::SDK::SetCurrentMapView(&view, false);
    }
    ~Workload()
    {
        // The current view is cleared first, so the SDK no longer points at this view when its
        // routes are removed and the member is destroyed.
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        view.RoutesCollection()->RemoveAll();
    }
    bool PeerLink(const Query& q) const
    {
        // Stops at the first set that holds the id, so a miss costs a search in each of the three.
        for (const auto& set : peers)
            if (set.contains(LinkId(q.tile, q.link)))
                return true;
        return false;
    }
    bool PeerTile(const Query& q) const
    {
        for (const auto& set : peers) {
            const auto it = set.lower_bound(LinkId(q.tile, 0));
            if (it != set.end() && (*it >> 32) == q.tile)
                return true;
        }
        return false;
    }
};

Workload* g_Workload = nullptr;

// Taking the callable as a template parameter lets the compiler inline it. One iteration is a pass
// over all the queries, and the hit count is kept alive so the loop can't be dropped.
template <class F> void Run(benchmark::State& state, F ask)
{
    for (auto _ : state) {
        int found = 0;
        for (const Query& q : g_Workload->queries)
            found += ask(q) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    // Counts single queries rather than passes, so the reported rate is queries per second.
    state.SetItemsProcessed(state.iterations() * kQueries);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "flat_set", "qor",
        [] {
            g_Workload = new Workload;
            // Both sides must agree before their times mean anything.
            int differ = 0;
            // A query adds up to two, one for the link answer and one for the tile answer. The sum
            // is only printed; the benchmarks are registered whatever it is.
            for (const Query& q : g_Workload->queries)
                differ += (qorImpl::CMapView::IsTrafficRouteLink(q.tile, q.link) != g_Workload->PeerLink(q)) +
                          (qorImpl::CMapView::IsTrafficRouteTile(q.tile) != g_Workload->PeerTile(q));
            std::printf("answers that differ: %d\n", differ);
            benchmark::RegisterBenchmark("link/flat_set/1M", [](benchmark::State& s) {
                Run(s, [](const Query& q) { return g_Workload->PeerLink(q); });
            });
            benchmark::RegisterBenchmark("link/qor/1M", [](benchmark::State& s) {
                Run(s, [](const Query& q) { return qorImpl::CMapView::IsTrafficRouteLink(q.tile, q.link); });
            });
            benchmark::RegisterBenchmark("tile/flat_set/1M", [](benchmark::State& s) {
                Run(s, [](const Query& q) { return g_Workload->PeerTile(q); });
            });
            benchmark::RegisterBenchmark("tile/qor/1M", [](benchmark::State& s) {
                Run(s, [](const Query& q) { return qorImpl::CMapView::IsTrafficRouteTile(q.tile); });
            });
        },
        true, [] {
            delete g_Workload;
            g_Workload = nullptr;
        });
}
