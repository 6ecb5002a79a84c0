// The path link array (GenPathLinkArray: shortcuts expanded, every link's record read, lengths,
// speeds, turn costs, trims and static times) over a 1000-link path round a block of shortcut
// chains twice (tools/RoadNet, chains along every 16th row and column, none left out), beside a
// ReadLinkRouteData loop over the same 1000 links:
// - PathLinkArray/routing/<form>/<decoder>: the path as the search leaves it, its runs along the
//   chains as shortcuts ("shortcuts": the chains cut at crossings of primaries and at unified
//   tile edges, each shortcut twice) or all
//   map links ("plain"), through the caching or the direct decoder, one generator converting the
//   path again and again (as GetRoute does for a route and its alternatives); counters ns per
//   link of the expanded path and the caching decoder's hit ratio (percent of expansions
//   answered from memory: its store outlives one conversion);
// - PathLinkArray/readlinkroute/<form>/<decoder>: the records of the same 1000 links read one by
//   one, the floor of any conversion.
//
// One run on a shared machine at the head (the writer's shortcuts named by their end components;
// ns per link; ratio to the read loop of the same form, 131-132 ns with the shortcuts, 69-72 ns
// plain; 248 path entries with the shortcuts):
//   shortcuts, cache:  217 ns, hit ratio 99 (every expansion but the first pass's from memory); 1.64
//   shortcuts, direct: 230 ns (every component read again after its expansion);                 1.76
//   plain, cache:      123 ns;                                                                 1.78
//   plain, direct:     151 ns;                                                                 2.10
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <DBTools/UFUtils.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingPathArrayGen.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/LinkRouteTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPathLinks = 1000;

// The block: rows 0 and 20, columns 0 and 240 of nodes, all primary lines.
constexpr uint32_t kRows = 21, kColumns = 241;

// The grid written and opened, and both forms of the path over it; made once the platform is up.
struct TBlock {
    std::unique_ptr<roadnet::Grid> grid;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    qorbench::TSearchPrefs prefs;
    pz::deque<SEdgeDirID> plain, shortcuts;
    bool valid = false;

    const roadnet::TNetwork& Net() const { return grid->Network(); }

    SEdgeDirID Directed(const std::string& name, bool firstToSecond) const
    {
        const uint64_t id = map.Id(name);
        return {uint32(id >> 32), uint32(id) | (firstToSecond ? SEdgeDirID::kDirBit : 0u)};
    }

    TBlock()
    {
        roadnet::TGridOptions o;
        o.rows = kRows;
        o.columns = kColumns;
        o.seed = 5;
        o.dropOneIn = 0;
        o.oneWayOneIn = 0;
        o.hierarchy = true;
        grid.reset(new roadnet::Grid(o));
        if (!qorbench::OpenNetwork("block", Net(), map, tools))
            return;
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();

        // Round the block: east along row 0, north up the last column, west along row 20,
        // south down column 0; twice, cut at 1000 links. A link travelled from its first node is
        // forward (east and north).
        struct TStep {
            uint32_t link;
            bool forward;
        };
        std::vector<TStep> round;
        for (uint32_t c = 0; c + 1 < kColumns; ++c)
            round.push_back({grid->East(grid->Node(0, c)), true});
        for (uint32_t r = 0; r + 1 < kRows; ++r)
            round.push_back({grid->North(grid->Node(r, kColumns - 1)), true});
        for (uint32_t c = kColumns - 1; c-- > 0;)
            round.push_back({grid->East(grid->Node(kRows - 1, c)), false});
        for (uint32_t r = kRows - 1; r-- > 0;)
            round.push_back({grid->North(grid->Node(r, 0)), false});
        std::vector<TStep> steps;
        while (steps.size() < kPathLinks)
            for (const TStep& s : round)
                if (steps.size() < kPathLinks)
                    steps.push_back(s);
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].link == roadnet::Grid::kNone)
                return;
            const roadnet::TLink& l = Net().links[steps[i].link];
            plain.push_back(Directed(l.name, steps[i].forward));
        }
        // The writer's shortcut of each step's link and its components, first node to second.
        CUFUtils utils;
        if (!utils.SetInfo(tools.get()))
            return;
        std::map<uint64_t, uint32_t> byId;
        for (uint32_t l = 0; l < Net().links.size(); ++l)
            byId[map.Id(Net().links[l].name)] = l;
        std::unique_ptr<DBReader::TLinkRoutingData> rec = qortest::FilledRouting();
        const auto shortcutOf = [&](uint32_t link, std::vector<uint32_t>& parts) -> uint64_t {
            parts.clear();
            if (!tools->ReadLinkRouteData(rec.get(), int64(map.Id(Net().links[link].name))) ||
                rec->unUFLinkRef == 0xFFFFFFFFu)
                return 0;
            int64 id = int64(rec->unUFLinkRef);
            if (!tools->ComputeUnifiedTileIdFromDetId(uint32_t(rec->ullLinkId >> 32), id) ||
                !tools->ReadLinkRouteData(rec.get(), id))
                return 0;
            const uint32_t n = utils.ReadUFComponents(*rec);
            for (uint32_t k = 0; n != 0xFFFFFFFFu && k < n; ++k)
                parts.push_back(byId.at(uint64_t(utils.m_components[k])));
            return uint64_t(id);
        };
        // A whole shortcut, entered at its first or last component, after a map link.
        std::vector<uint32_t> parts;
        for (size_t i = 0; i < steps.size();) {
            const uint64_t id = i > 0 ? shortcutOf(steps[i].link, parts) : 0;
            const size_t n = parts.size();
            bool whole = id != 0 && n > 0 && i + n <= steps.size(), inOrder = whole && steps[i].link == parts.front();
            for (size_t k = 0; whole && k < n; ++k)
                whole = steps[i + k].link == parts[inOrder ? k : n - 1 - k] && steps[i + k].forward == steps[i].forward;
            if (whole) {
                shortcuts.push_back({uint32(id >> 32), uint32(id) | (inOrder ? SEdgeDirID::kDirBit : 0u)});
                i += n;
            } else {
                shortcuts.push_back(plain[i]);
                ++i;
            }
        }
        valid = tools != nullptr;
    }
    ~TBlock()
    {
        tools.reset();
        map.Close();
    }
};

std::unique_ptr<TBlock>& Block()
{
    static std::unique_ptr<TBlock> block;
    if (!block)
        block.reset(new TBlock());
    return block;
}

void RunOurs(benchmark::State& state, bool viaShortcuts, bool cached)
{
    TBlock& b = *Block();
    if (!b.valid) {
        state.SkipWithError("no block");
        return;
    }
    const pz::deque<SEdgeDirID>& path = viaShortcuts ? b.shortcuts : b.plain;
    CRouteWaypoint start(0), dest(0);
    start.SetLinkUUID(path.front().GetLinkId());
    start.SetPositionOnLink(0.5);
    dest.SetLinkUUID(b.plain.back().GetLinkId());
    dest.SetPositionOnLink(0.5);
    CRoutingPathArrayGen gen;
    if (!gen.SetInfo(&start, &dest, &b.prefs, b.tools.get(), cached, {}, {}, false)) {
        state.SkipWithError("no generator");
        return;
    }
    int32 ratio = 0;
    size_t links = 0;
    for (auto _ : state) {
        CBaseRoute route;
        if (gen.GenPathLinkArray(path, route, 0, false) != CRoutingPathArrayGen::PathOk) {
            state.SkipWithError("the path did not convert");
            return;
        }
        ratio = route.GetRCData()->m_nOptimizeRatio;
        links = route.GetRCData()->m_links.size();
        state.PauseTiming();
        route.ReleaseRouteCalculationData();
        state.ResumeTiming();
    }
    state.counters["ns_per_link"] =
        benchmark::Counter(double(state.iterations()) * double(kPathLinks), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
    state.counters["hit_ratio"] = ratio;
    state.counters["links"] = double(links);
    state.counters["path_entries"] = double(path.size());
}

void RunRead(benchmark::State& state)
{
    TBlock& b = *Block();
    if (!b.valid) {
        state.SkipWithError("no block");
        return;
    }
    std::unique_ptr<DBReader::TLinkRoutingData> rec = qortest::FilledRouting();
    for (auto _ : state)
        for (const SEdgeDirID& id : b.plain) {
            benchmark::DoNotOptimize(b.tools->ReadLinkRouteData(rec.get(), int64(id.GetLinkId())));
            benchmark::ClobberMemory();
        }
    state.counters["ns_per_link"] =
        benchmark::Counter(double(state.iterations()) * double(kPathLinks), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "readlinkroute", "routing",
        [] {
            for (bool viaShortcuts : {true, false})
                for (bool cached : {true, false}) {
                    const std::string detail =
                        std::string(viaShortcuts ? "shortcuts" : "plain") + (cached ? "/cache" : "/direct");
                    benchmark::RegisterBenchmark(("PathLinkArray/readlinkroute/" + detail).c_str(), RunRead)
                        ->Unit(benchmark::kMicrosecond);
                    benchmark::RegisterBenchmark(("PathLinkArray/routing/" + detail).c_str(),
                                                 [viaShortcuts, cached](benchmark::State& s) {
                                                     RunOurs(s, viaShortcuts, cached);
                                                 })
                        ->Unit(benchmark::kMicrosecond);
                }
        },
        false, [] { Block().reset(); });
}
