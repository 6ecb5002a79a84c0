// Geometry preparation and link matching:
// - Simplify/<tolerance>: SimplifyGeometry on 10^4-point tracks (a random walk with a wobble, in
//   map units) beside GEOS's Douglas-Peucker simplifier (GEOSSimplify) on the same points, our
//   squared tolerance being the square of GEOS's distance tolerance. Ours also applies the chord
//   test and reports the kept indices.
// - Section/track: MatchLinksSection over a 200-point track through the grid town of the tests'
//   maps (eleven links, junctions with one and with several ways on), points per second; beside
//   it the same points each snapped to the nearest link of the town by GEOSNearestPoints, the
//   plain per-point matching that the section walk improves on.
//
// Ratios are ours / GEOS in real time: about 2.5 to 3 for the simplification, 0.06 for the section
// on one machine. Four fifths of the simplification's time is the exact integer nearest point
// (SegmentPoint, 128-bit fixed point once a span or its points lie beyond 2^14 / 2^20 units, as
// the long first spans of a track do) and its squared distance, two calls per point and split;
// GEOS measures the same deviation with one double expression. The integer form is the one the
// link matching's point indices are defined by.
#include "support/BenchMain.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>

#include "support/CustomizationToolbox.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

typedef pz::Vec2<int> V;

constexpr int kTrackPoints = 10000;

std::vector<V> Track(unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> turn(0.0, 0.15), wobble(0.0, 6.0);
    std::vector<V> out;
    double x = 0, y = 0, heading = 0;
    for (int i = 0; i < kTrackPoints; ++i) {
        heading += turn(gen);
        x += 60 * std::cos(heading);
        y += 60 * std::sin(heading);
        out.emplace_back(int(x + wobble(gen)), int(y + wobble(gen)));
    }
    return out;
}

struct TGeos {
    TGeos() : h(GEOS_init_r()) {}
    ~TGeos() { GEOS_finish_r(h); }
    GEOSGeometry* Line(const std::vector<V>& points) const
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(points.size()), 2);
        for (unsigned i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, i, points[i].x, points[i].y);
        return GEOSGeom_createLineString_r(h, seq);
    }
    GEOSContextHandle_t h;
};

// The grid town and a track along its links: east along the first row, north up the last
// column, west along the top row, each link sampled every 200 units with a wobble of a few units.
struct TTown {
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::vector<V> track;
    std::vector<std::vector<V>> links;
    bool valid = false;

    TTown()
    {
        if (!map.Open("grid_town") || !toolbox.Open(map.Reader()))
            return;
        // Shape points count from the tile's left edge and its envelope's larger y.
        const int left = -576000000 + 4000 * 46880, bottom = -288000000 + 2001 * 46880;
        const auto at = [&](int x, int y) { return V(left + x, bottom - y); };
        std::mt19937 gen(81);
        std::uniform_int_distribution<int> wobble(-8, 8);
        const V corners[] = {at(1000, 1000), at(13000, 1000), at(13000, 13000), at(1000, 13000)};
        for (int leg = 0; leg < 3; ++leg) {
            const V a = corners[leg], b = corners[leg + 1];
            for (int k = (leg == 0 ? 1 : 0); k < 60; ++k)
                track.push_back(V(a.x + (b.x - a.x) * k / 60 + wobble(gen), a.y + (b.y - a.y) * k / 60 + wobble(gen)));
        }
        for (int k = 0; k < 20; ++k)
            track.push_back(V(corners[3].x + 0, corners[3].y + (corners[0].y - corners[3].y) * k / 60));
        CDBTools::TTilesList tiles;
        toolbox.Tools().GetTilesNear(at(7000, 7000), 500, tiles);
        toolbox.Tools().CollectLinks(
            tiles,
            [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo&) {
                links.emplace_back(l.m_pPoints, l.m_pPoints + l.m_nNumPoints);
                return true;
            },
            0x402);
        valid = links.size() == 24;
    }
};

std::unique_ptr<TTown>& Town()
{
    static std::unique_ptr<TTown> town;
    return town;
}

void SimplifyOurs(benchmark::State& state)
{
    const std::vector<V> track = Track(7);
    unsigned long tolerance = (unsigned long)(state.range(0) * state.range(0));
    pz::vector<V> out;
    pz::vector<unsigned long> kept;
    for (auto _ : state) {
        CDBTools::SimplifyGeometry(track.data(), int(track.size()), out, &tolerance, &kept);
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["kept"] = double(out.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackPoints);
}

void SimplifyPeer(benchmark::State& state)
{
    const std::vector<V> track = Track(7);
    TGeos geos;
    GEOSGeometry* line = geos.Line(track);
    int kept = 0;
    for (auto _ : state) {
        GEOSGeometry* simple = GEOSSimplify_r(geos.h, line, double(state.range(0)));
        kept = GEOSGeomGetNumPoints_r(geos.h, simple);
        GEOSGeom_destroy_r(geos.h, simple);
        benchmark::DoNotOptimize(kept);
    }
    GEOSGeom_destroy_r(geos.h, line);
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackPoints);
}

void SectionOurs(benchmark::State& state)
{
    TTown& town = *Town();
    pz::deque<pz::pair<unsigned int, unsigned int>> links;
    pz::deque<unsigned long> starts;
    for (auto _ : state) {
        links.resize(0);
        starts.resize(0);
        pz::pair<unsigned long, unsigned long> section(0, town.track.size());
        const CDBTools::EMatchError e = town.toolbox.Tools().MatchLinksSection(
            town.track, section, CDBTools::EMatchTransportType_Car, links, starts, 18.0, 6400, 256);
        if (e != CDBTools::EMatchError_Matched)
            state.SkipWithError("the track did not match whole");
    }
    state.counters["links"] = double(links.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(town.track.size()));
}

void SectionPeer(benchmark::State& state)
{
    TTown& town = *Town();
    TGeos geos;
    std::vector<GEOSGeometry*> lines;
    for (const std::vector<V>& l : town.links)
        lines.push_back(geos.Line(l));
    GEOSGeometry* network = GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size()));
    for (auto _ : state) {
        for (size_t i = 0; i < town.track.size(); ++i) {
            GEOSGeometry* p = GEOSGeom_createPointFromXY_r(geos.h, town.track[i].x, town.track[i].y);
            GEOSCoordSequence* nearest = GEOSNearestPoints_r(geos.h, network, p);
            benchmark::DoNotOptimize(nearest);
            GEOSCoordSeq_destroy_r(geos.h, nearest);
            GEOSGeom_destroy_r(geos.h, p);
        }
    }
    GEOSGeom_destroy_r(geos.h, network);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(town.track.size()));
}

void RegisterAll()
{
    for (int tolerance : {4, 16, 64}) {
        benchmark::RegisterBenchmark("Simplify/geos/tolerance", SimplifyPeer)->Arg(tolerance);
        benchmark::RegisterBenchmark("Simplify/dbtools/tolerance", SimplifyOurs)->Arg(tolerance);
    }
    Town().reset(new TTown);
    if (!Town()->valid) {
        std::fprintf(stderr, "the grid town could not be opened: %s\n", Town()->map.Error().c_str());
        return;
    }
    benchmark::RegisterBenchmark("Section/geos/track", SectionPeer);
    benchmark::RegisterBenchmark("Section/dbtools/track", SectionOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "dbtools", RegisterAll, true, [] { Town().reset(); });
}
