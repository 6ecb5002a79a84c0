// Route links filled from a written map: 100 links of 8 shape points in one tile of the routing
// map writer, each filled 100 times per pass (10^4 fills, times per link in the per_link counter):
// - RouteLinkAssign/floor: reading the link's draw data (GetLinkDrawData, mask 0x147F) and its
//   routing record (ReadLinkRouteData) alone, what any fill must pay;
// - RouteLinkAssign/routing/Loader: IRDRouteLink::Assign with a calculation link and one 50-link
//   CLinkDD for all fills, as the description builder passes it; /NoLoader: without one, a
//   draw-data record made and freed per fill.
// - RouteLinkClip/geos and /routing: the cut of the same links at 25 % and 75 % of their length:
//   GEOS's linear referencing (GEOSInterpolate_r, the extraction of a point at a length along the
//   line, for both ends, making point geometries; Debian's libgeos-dev ships only the C API, so
//   LengthIndexedLine::extractLine itself is not reachable) against our cut and walk, which emit
//   the used points without building any geometry. Target: routing / geos at most 1.
// The closing table gives routing / peer per workload.
//
// Medians over 3 repetitions on a shared machine: floor 0.95 us per link; Assign 1.88 us without a
// loader and 2.15 us with one (ratios 1.97 and 2.24: the 100 links cycle through the loader's 50
// entries, so every load misses and pays the cache's upkeep besides); the cut 0.26 us beside
// GEOS's 0.35 us (ratio 0.72).
#include "support/BenchMain.h"

#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RCLink.h>

#include "RDRouteLinkClip.h"
#include "support/AGMapLinks.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLinks = 100, kRounds = 100;

struct TMap {
    std::unique_ptr<qortest::RoutingMapTree> tree;
    pz::shared_ptr<CDBTools> tools;
    std::vector<uint64> ids;
    std::vector<std::vector<pz::Vec2<int>>> shapes;
    std::vector<uint32> lengths;
};

TMap& Map()
{
    static TMap m;
    if (m.tree)
        return m;
    std::vector<qortest::TAGMapLink> links;
    for (int i = 0; i < kLinks; ++i) {
        qortest::TAGMapLink l;
        l.name = "l" + std::to_string(i);
        for (int p = 0; p < 8; ++p)
            l.metres.emplace_back(30.0 * p, 3.0 * i + (p % 2 ? 4.0 : 0.0));
        links.push_back(l);
    }
    m.tree = std::make_unique<qortest::RoutingMapTree>();
    if (!m.tree->OpenJson(qortest::OneTileRoutingJson(qortest::AGLinksJson(links)))) {
        std::fprintf(stderr, "map: %s\n", m.tree->Error().c_str());
        std::abort();
    }
    m.tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m.tree->Reader());
    for (int i = 0; i < kLinks; ++i) {
        const uint64 id = m.tree->Id("l" + std::to_string(i));
        m.ids.push_back(id);
        DBReader::TLinkAllDataEx draw(m.tools->GetReaderPtr());
        DBReader::TLinkRoutingDataEx routing(m.tools->GetReaderPtr());
        if (!m.tools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x147F) ||
            !m.tools->ReadLinkRouteData(&routing, int64(id))) {
            std::fprintf(stderr, "link %d unreadable\n", i);
            std::abort();
        }
        m.shapes.emplace_back(draw.m_pPoints, draw.m_pPoints + draw.m_nNumPoints);
        m.lengths.push_back(routing.unLength);
    }
    return m;
}

void Floor(benchmark::State& state)
{
    TMap& m = Map();
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (uint64 id : m.ids) {
                DBReader::TLinkAllDataEx draw(m.tools->GetReaderPtr());
                DBReader::TLinkRoutingDataEx routing(m.tools->GetReaderPtr());
                bool ok = m.tools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x147F);
                ok = m.tools->ReadLinkRouteData(&routing, int64(id)) && ok;
                benchmark::DoNotOptimize(ok);
            }
    state.counters["per_link"] =
        benchmark::Counter(double(kLinks * kRounds), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void Fill(benchmark::State& state, bool loader)
{
    TMap& m = Map();
    CLinkDD linkDD(*m.tools, 50);
    CRDRouteLink link;
    CRCLink calc;
    calc.m_dSpeedMS = 12.5;
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (size_t i = 0; i < m.ids.size(); ++i) {
                calc.m_uuid = m.ids[i];
                calc.m_nLengthM = m.lengths[i];
                const bool ok = IRDRouteLink::Assign(link, m.tools.get(), loader ? &linkDD : nullptr, m.ids[i], 0.0,
                                                     100.0, &calc, nullptr);
                benchmark::DoNotOptimize(ok);
            }
    state.counters["per_link"] =
        benchmark::Counter(double(kLinks * kRounds), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void ClipRouting(benchmark::State& state)
{
    TMap& m = Map();
    CWGS84Utils* utils = const_cast<CWGS84Utils*>(&m.tools->GetWGS84Utils());
    pz::Vec2<int> out[16];
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (size_t i = 0; i < m.shapes.size(); ++i) {
                const std::vector<pz::Vec2<int>>& shape = m.shapes[i];
                const rdclip::TLinkClip clip =
                    rdclip::Cut(utils, shape.data(), int32(shape.size()), m.lengths[i], 25.0, 75.0, false);
                int n = 0;
                rdclip::Walk(shape.data(), int32(shape.size()), false, clip,
                             [&](const pz::Vec2<int>& p) { out[n++ & 15] = p; });
                benchmark::DoNotOptimize(out);
                benchmark::DoNotOptimize(n);
            }
    state.counters["per_link"] =
        benchmark::Counter(double(kLinks * kRounds), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void ClipGeos(benchmark::State& state)
{
    TMap& m = Map();
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    std::vector<double> lengths;
    for (const std::vector<pz::Vec2<int>>& shape : m.shapes) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(shape.size()), 2);
        for (unsigned k = 0; k < shape.size(); ++k)
            GEOSCoordSeq_setXY_r(geos, seq, k, shape[k].x, shape[k].y);
        lines.push_back(GEOSGeom_createLineString_r(geos, seq));
        double length = 0;
        GEOSLength_r(geos, lines.back(), &length);
        lengths.push_back(length);
    }
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (size_t i = 0; i < lines.size(); ++i) {
                GEOSGeometry* s = GEOSInterpolate_r(geos, lines[i], lengths[i] * 0.25);
                GEOSGeometry* e = GEOSInterpolate_r(geos, lines[i], lengths[i] * 0.75);
                benchmark::DoNotOptimize(s);
                benchmark::DoNotOptimize(e);
                GEOSGeom_destroy_r(geos, s);
                GEOSGeom_destroy_r(geos, e);
            }
    state.counters["per_link"] =
        benchmark::Counter(double(kLinks * kRounds), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(geos, line);
    GEOS_finish_r(geos);
}

} // namespace

int main(int argc, char** argv)
{
    qorbench::BenchFlags flags(argc, argv, false);
    return qorbench::RunWithPlatform(
        flags, "floor:floor,geos", "routing",
        [] {
            benchmark::RegisterBenchmark("RouteLinkAssign/floor/Loader", Floor)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("RouteLinkAssign/routing/Loader", [](benchmark::State& s) { Fill(s, true); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("RouteLinkAssign/floor/NoLoader", Floor)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("RouteLinkAssign/routing/NoLoader", [](benchmark::State& s) { Fill(s, false); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("RouteLinkClip/geos/25to75", ClipGeos)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("RouteLinkClip/routing/25to75", ClipRouting)->Unit(benchmark::kMillisecond);
        },
        [] { Map() = TMap(); });
}
