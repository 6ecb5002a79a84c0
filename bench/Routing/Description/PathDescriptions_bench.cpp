// Descriptions without guidance and the debug holders' hot path:
// - RawTrack/routing/10k: CRDBuilder::AddRawTrackSegment of a 10^4-point synthetic track that
//   crosses a level-12 tile about every 50 points (200 tiles), into a fresh description per pass:
//   the cut into tile pieces, one route link per piece with its coordinates, box, length and time.
// - RawTrack/geos/10k: GEOS (libgeos-dev, C API) building the same polyline and clipping it with
//   each level-12 tile rectangle it crosses (GEOSClipByRect_r), the pieces only.
// - Debug/routing/IsModifierSet: NavigationDbg::IsModifierSet over changing masks, beside
//   Debug/atomic/IsModifierSet, a std::atomic<int> load and the same mask. Both reload the word
//   every call (ClobberMemory). Target: routing / atomic at most 1.5.
// The closing table gives routing / peer per workload.
//
// Medians over 3 repetitions on a shared machine: the raw track 0.76 ms (200 links) beside GEOS's
// 2.65 ms (ratio 0.29: each rectangle clip walks the whole line again); the modifier test 1.09 ns
// beside the atomic's 1.09 ns (ratio 1.00: the same load and mask).
#include "support/BenchMain.h"

#include <Routing/Description/NavigationDbg.h>
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr int kTile = 46880;
constexpr int kGridLeft = -576000000, kGridBottom = -288000000;
constexpr int kPoints = 10000, kPointsPerTile = 50;

// Eastwards near 45 N 7 E with a small north-south wave that stays inside one tile row.
std::vector<pz::Vec2<int>> MakeTrack()
{
    std::vector<pz::Vec2<int>> points;
    const int left = kGridLeft + 12764 * kTile + 100, bottom = kGridBottom + 9215 * kTile + kTile / 2;
    for (int i = 0; i < kPoints; ++i)
        points.push_back({left + i * (kTile / kPointsPerTile), bottom + int(8000.0 * std::sin(i * 0.1))});
    return points;
}

const std::vector<pz::Vec2<int>>& Track()
{
    static const std::vector<pz::Vec2<int>> track = MakeTrack();
    return track;
}

class Preferences : public CRoutePreferencesData {
public:
    Preferences() : CRoutePreferencesData(nullptr) {}
    unsigned GetTransportDefaultSpeed() const override { return 36; }
};

pz::shared_ptr<IRouteWaypoint> WaypointAt(const pz::Vec2<int>& p)
{
    pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
    CCoordinate at;
    at.AssignN(p);
    waypoint->SetCoordinate(at);
    waypoint->SetCoordinateOnLink(at);
    return waypoint;
}

void RawTrackRouting(benchmark::State& state)
{
    Preferences preferences;
    CRDBuilder builder(nullptr, nullptr, &preferences, nullptr, nullptr);
    CRCLink_CustomGeometry link;
    link.m_customCoords.assign(Track().begin(), Track().end());
    const pz::shared_ptr<IRouteWaypoint> from = WaypointAt(Track().front()), to = WaypointAt(Track().back());
    size_t links = 0;
    for (auto _ : state) {
        CRouteDescription description;
        if (!builder.AddRawTrackSegment(from, to, &description, &link)) {
            state.SkipWithError("no raw-track segment");
            break;
        }
        links = description.GetRouteLinksCount();
        benchmark::DoNotOptimize(description.m_envelope);
    }
    state.counters["links"] = double(links);
}

void RawTrackGeos(benchmark::State& state)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    const std::vector<pz::Vec2<int>>& track = Track();
    const int first = (track.front().x - kGridLeft) / kTile, last = (track.back().x - kGridLeft) / kTile;
    const int row = (track.front().y - kGridBottom) / kTile;
    size_t pieces = 0;
    for (auto _ : state) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, unsigned(track.size()), 2);
        for (size_t k = 0; k < track.size(); ++k)
            GEOSCoordSeq_setXY_r(geos, sequence, unsigned(k), track[k].x, track[k].y);
        GEOSGeometry* line = GEOSGeom_createLineString_r(geos, sequence);
        pieces = 0;
        for (int column = first; column <= last; ++column) {
            const double x0 = double(kGridLeft) + double(column) * kTile;
            const double y0 = double(kGridBottom) + double(row) * kTile;
            GEOSGeometry* piece = GEOSClipByRect_r(geos, line, x0, y0, x0 + kTile, y0 + kTile);
            pieces += piece && !GEOSisEmpty_r(geos, piece) ? 1 : 0;
            GEOSGeom_destroy_r(geos, piece);
        }
        GEOSGeom_destroy_r(geos, line);
    }
    GEOS_finish_r(geos);
    state.counters["links"] = double(pieces);
}

std::atomic<int> g_atomicModifiers{0};

void ModifierRouting(benchmark::State& state)
{
    NavigationDbg::SetModifiers(0x5A5A);
    int mask = 1;
    for (auto _ : state) {
        benchmark::ClobberMemory();
        bool set = NavigationDbg::IsModifierSet(mask);
        benchmark::DoNotOptimize(set);
        mask = mask << 1 | (mask >> 30 & 1);
    }
    NavigationDbg::SetModifiers(0);
}

void ModifierAtomic(benchmark::State& state)
{
    g_atomicModifiers.store(0x5A5A);
    int mask = 1;
    for (auto _ : state) {
        benchmark::ClobberMemory();
        bool set = (g_atomicModifiers.load() & mask) != 0;
        benchmark::DoNotOptimize(set);
        mask = mask << 1 | (mask >> 30 & 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos,atomic", "routing", [] {
        benchmark::RegisterBenchmark("RawTrack/geos/10k", RawTrackGeos)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RawTrack/routing/10k", RawTrackRouting)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Debug/atomic/IsModifierSet", ModifierAtomic)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark("Debug/routing/IsModifierSet", ModifierRouting)->Unit(benchmark::kNanosecond);
    });
}
