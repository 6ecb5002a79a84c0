// The cross-street walk along a street of 40 same-named links, each met by a side street, with
// the crossing results it gives (one: every side street has the same name), beside Boost.Graph's
// breadth-first search over the same connections. Microseconds, the ratio.
#include "support/BenchMain.h"
#include "support/CrossStreetTown.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"

#include <DBReader/LinkDataHolders.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr uint32 kStreetLinks = 40;

qortest::LocationRecordsMap* g_pMap = nullptr;
std::vector<qortest::TStreetTownLink> g_Town;
// What WriteTown returned for the links of g_Town; entry 0 is used as the first main link when
// reading and walking.
std::vector<uint32> g_At;

// Main links 0..39 in a row, side street i (40 + i) at link i's end node.
void MakeTown(uint32 main, uint32 side)
{
    // The numbers are indexes into g_Town. Link 0 has side street 40 at its start and {1, 40} at
    // its end, link 1 has {0, 41} and {2, 41}, and link 39 has {38, 79} and side street 79 alone.
    // Where a row end has no neighbour the side street fills both places.
    for (uint32 i = 0; i < kStreetLinks; ++i) {
        qortest::TStreetTownLink l;
        l.name = main;
        const uint32 s = kStreetLinks + i;
        l.start[0] = i ? i - 1 : s;
        l.start[1] = s;
        l.end[0] = i + 1 < kStreetLinks ? i + 1 : s;
        l.end[1] = s;
        g_Town.push_back(l);
    }
    // Must come after the main links, so that side street i gets index 40 + i. All its four
    // connections lead back to main link i.
    for (uint32 i = 0; i < kStreetLinks; ++i) {
        qortest::TStreetTownLink l;
        l.name = side;
        l.start[0] = l.start[1] = l.end[0] = l.end[1] = i;
        g_Town.push_back(l);
    }
}

void CrossingsOurs(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pMap->Tools(), &info, nullptr, nullptr);
    CSKeywordTokens tokens(&engine);
    CSSearchResults results(&engine);
    CSSearchMaps maps(&engine);
    engine.m_countryId = qortest::LocationRecordsMap::kCountryId;
    engine.m_pTokens = &tokens;
    engine.m_pSearchResults = &results;
    engine.m_pMaps = &maps;
    // The same text as street.m_Name and name below; the walk follows links of this name.
    results.m_streetNameFilter = u"Main"; // the street the query names after its crossing
    CSearchResults list;
    TLocationData street;
    street.m_Name = u"Main";
    DBReader::TLinkAllDataEx link(&g_pMap->Reader());
    const uint32 tile = qortest::LocationRecordsMap::NodeTile();
    const pz::StringW name(u"Main");
    // The steps depend on each other: files are collected, then loaded, and then the first link is
    // read into link. A failure stops the chain and is reported after the loop.
    bool ok = maps.CollectFiles(pz::Vec2<int>(0, 0)) && maps.Load(0) &&
              g_pMap->Reader().ReadLinkDraw(tile, g_At[0], nullptr, &link, 35, nullptr,
                                            g_pMap->Tools().GetCustomization(), 0) >= 1;
    size_t links = 0;
    for (auto _ : state) {
        // Both lists are emptied, so an iteration starts without the crossings and results of the
        // one before, and the counts below are those of a single walk.
        results.m_crossLinks.clear();
        list.m_locations.clear();
        // CheckLinkCrossings gathers the crossing links in the results, and FillCrossStreets turns
        // them into locations, so the order matters. Once ok is false, later iterations skip both.
        ok = ok && maps.CheckLinkCrossings(link, g_At[0], tile, name) && results.FillCrossStreets(&list, street);
        links = results.m_crossLinks.size();
    }
    // At least 40 links must have been gathered, yet they give one location, since the side
    // streets share the name "Side".
    if (!ok || list.m_locations.size() != 1 || links < kStreetLinks)
        state.SkipWithError("the walk did not reach every side street");
    state.SetLabel("40 links");
}

void CrossingsBfs(benchmark::State& state)
{
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
    // One vertex per link, 80 in all, and four directed edges from each. Repeated connections stay
    // as parallel edges, because vecS does not remove duplicates: link 0 has three edges to 40 and
    // one to 1.
    Graph g(g_Town.size());
    for (size_t i = 0; i < g_Town.size(); ++i)
        for (uint32 to : {g_Town[i].start[0], g_Town[i].start[1], g_Town[i].end[0], g_Town[i].end[1]})
            boost::add_edge(i, to, g);
    // Allocated once; breadth_first_search sets the colours back to white at the start of each
    // call.
    std::vector<boost::default_color_type> colours(g_Town.size());
    size_t reached = 0;
    for (auto _ : state) {
        reached = 0;
        // Boost takes the visitor by value, so it counts through a pointer; a plain member would
        // count in a copy.
        struct Visitor : boost::default_bfs_visitor {
            size_t* n;
            void discover_vertex(Graph::vertex_descriptor, const Graph&) const { ++*n; }
        } v;
        v.n = &reached;
        boost::breadth_first_search(g, 0, boost::visitor(v).color_map(colours.data()));
        benchmark::DoNotOptimize(reached);
    }
    // From link 0 the search runs down the row and into each side street, so it has to discover
    // all 80 vertices.
    if (reached != g_Town.size())
        state.SkipWithError("the search did not reach every link");
    state.SetLabel("40 links");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    g_pMap = new qortest::LocationRecordsMap(qortest::ELocRecordForm::ePlain, 0, true);
    MakeTown(g_pMap->AddName(u"Main"), g_pMap->AddName(u"Side"));
    // The town is written before Publish, and its links are kept in g_At for the walk to start
    // from.
    g_At = qortest::WriteTown(*g_pMap, g_Town);
    if (!g_pMap->IsValid() || !g_pMap->Publish()) {
        std::fprintf(stderr, "the town could not be written\n");
        return;
    }
    benchmark::RegisterBenchmark("cross_streets/bgl_bfs/street", CrossingsBfs)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("cross_streets/crossings/street", CrossingsOurs)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

void TearDown()
{
    // Deleted while the silent log is still hooked in, so the map's last messages do not reach the
    // output.
    delete g_pMap;
    g_pMap = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "bgl_bfs", "crossings", RegisterAll, true, TearDown);
}
