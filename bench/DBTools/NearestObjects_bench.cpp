// Nearest map objects over the grid town of the tests' maps: the list form (count 4, 50 m) at
// random waypoints of the town, and the growing search (radius 0) at a position with no road
// within 5000 m; against GEOS's STRtree nearest query over the same segments held in memory (a
// tree of line strings in map units, built once), from the same positions.
//
// Ratios are ours / peer in real time (on one machine: about 1.4 for the list form, 2.5 for one
// pass of 5000 m, 50 for the growing search). Ours decodes every link record of every tile its
// search rectangle meets and reads each candidate's routing record by id; the tree compares boxes
// and then measures a few segments. A pass looks up every tile its rectangle meets through the
// tile access (none is present out there), so its cost grows with the rectangle's area: 0.7 us
// up to 500 m, 9.7 us at 5000 m. The growing search's 50 passes of 100 .. 5000 m cost about 20
// times its last pass (190 us, 3.9 us a pass on average), where the tree answers one query
// however far the nearest segment is; that the ratio comes near the pass count is a coincidence.
#include "support/BenchMain.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "support/CustomizationToolbox.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr unsigned int kWaypoints = 256;

// Made once, after the platform is up; released before it stops.
struct TSetup {
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    std::vector<pz::vec2i> waypoints;
    pz::vec2i empty;
    GEOSContextHandle_t geos = nullptr;
    GEOSSTRtree* tree = nullptr;
    std::vector<GEOSGeometry*> segments;
    size_t links = 0;
    bool valid = false;

    TSetup()
    {
        geos = GEOS_init_r();
        if (!map.Open("grid_town") || !toolbox.Open(map.Reader()))
            return;
        tree = GEOSSTRtree_create_r(geos, 10);
        pz::Envelope<int> all;
        bool first = true;
        // Every link of the town, from around one of its links.
        const pz::vec2i inside = LinkPoint();
        toolbox.Tools().CollectLinks(
            inside,
            [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo&) {
                ++links;
                for (int32 k = 0; k + 1 < l.m_nNumPoints; ++k) {
                    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, 2, 2);
                    GEOSCoordSeq_setXY_r(geos, seq, 0, l.m_pPoints[k].x, l.m_pPoints[k].y);
                    GEOSCoordSeq_setXY_r(geos, seq, 1, l.m_pPoints[k + 1].x, l.m_pPoints[k + 1].y);
                    GEOSGeometry* g = GEOSGeom_createLineString_r(geos, seq);
                    segments.push_back(g);
                    GEOSSTRtree_insert_r(geos, tree, g, g);
                }
                for (int32 k = 0; k < l.m_nNumPoints; ++k) {
                    if (first)
                        all = pz::Envelope<int>(l.m_pPoints[k], l.m_pPoints[k]);
                    else
                        all.Compute(l.m_pPoints[k]);
                    first = false;
                }
                return true;
            },
            5000, 0x0402);
        if (segments.empty())
            return;
        std::mt19937 gen(77);
        std::uniform_int_distribution<int> x(all.left, all.right), y(all.top, all.bottom);
        for (unsigned int i = 0; i < kWaypoints; ++i)
            waypoints.emplace_back(x(gen), y(gen));
        // About 40 km beyond the town: no road within the last pass's 5000 m.
        empty = pz::vec2i(all.right + 2000000, all.bottom + 2000000);
        valid = true;
    }
    ~TSetup()
    {
        if (tree)
            GEOSSTRtree_destroy_r(geos, tree);
        for (GEOSGeometry* g : segments)
            GEOSGeom_destroy_r(geos, g);
        GEOS_finish_r(geos);
    }
    // The first point of the first link of the description.
    pz::vec2i LinkPoint()
    {
        DBReader::TLinkAllDataEx l(map.Reader());
        const uint64 id = map.Id("h00");
        if (!toolbox.Tools().GetLinkDrawData(uint32(id), &l, uint32(id >> 32), 2) || l.m_nNumPoints < 1)
            return pz::vec2i(0, 0);
        return l.m_pPoints[0];
    }
    const GEOSGeometry* PeerNearest(const pz::vec2i& p)
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, 1, 2);
        GEOSCoordSeq_setXY_r(geos, seq, 0, p.x, p.y);
        GEOSGeometry* point = GEOSGeom_createPoint_r(geos, seq);
        const GEOSGeometry* found = GEOSSTRtree_nearest_r(geos, tree, point);
        GEOSGeom_destroy_r(geos, point);
        return found;
    }
};

std::unique_ptr<TSetup>& Setup()
{
    static std::unique_ptr<TSetup> setup;
    return setup;
}

void ListOurs(benchmark::State& state)
{
    TSetup& s = *Setup();
    CDBTools::TMapObject objects[4];
    size_t i = 0, found = 0;
    for (auto _ : state) {
        unsigned int count = 4;
        if (!s.toolbox.Tools().FindNearestMapObjects(s.waypoints[i++ % kWaypoints], objects, count, 0x200, 50))
            state.SkipWithError("FindNearestMapObjects failed");
        found += count;
        benchmark::DoNotOptimize(objects[0].uiDistance);
    }
    state.counters["found"] = benchmark::Counter(double(found) / double(state.iterations()));
}

void ListPeer(benchmark::State& state)
{
    TSetup& s = *Setup();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.PeerNearest(s.waypoints[i++ % kWaypoints]));
}

// radius 0: the growing search; else one pass of that radius.
void GrowingOurs(benchmark::State& state, unsigned int radius)
{
    TSetup& s = *Setup();
    DBReader::TLinkAllDataEx link(s.map.Reader());
    for (auto _ : state) {
        int distance = 0, segment = 0;
        if (!s.toolbox.Tools().FindNearestMapObjects(s.empty, &link, distance, segment, 0x402, 0x200, radius,
                                                      CDBTools::TExternalFilter()) ||
            distance != INT_MAX)
            state.SkipWithError("the empty area is not empty");
        benchmark::DoNotOptimize(distance);
    }
}

void GrowingPeer(benchmark::State& state)
{
    TSetup& s = *Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.PeerNearest(s.empty));
}

void RegisterAll()
{
    Setup().reset(new TSetup);
    if (!Setup()->valid) {
        std::fprintf(stderr, "the grid town could not be opened: %s\n", Setup()->map.Error().c_str());
        return;
    }
    std::printf("grid town: %zu links, %zu segments\n", Setup()->links, Setup()->segments.size());
    benchmark::RegisterBenchmark("ListForm/geos/count4_50m", ListPeer);
    benchmark::RegisterBenchmark("ListForm/dbtools/count4_50m", ListOurs);
    benchmark::RegisterBenchmark("GrowingSearch/geos/empty_area", GrowingPeer);
    benchmark::RegisterBenchmark("GrowingSearch/dbtools/empty_area", GrowingOurs, 0u);
    // The last pass alone: the growing search's cost per pass set against it.
    benchmark::RegisterBenchmark("GrowingSearch/geos/one_pass_5000m", GrowingPeer);
    benchmark::RegisterBenchmark("GrowingSearch/dbtools/one_pass_5000m", GrowingOurs, 5000u);
}

} // namespace

int main(int argc, char** argv)
{
    // The peer is GEOS's STRtree nearest query over the same segments.
    return qorbench::RunWithPlatform(argc, argv, "geos", "dbtools", RegisterAll, true, [] { Setup().reset(); });
}
