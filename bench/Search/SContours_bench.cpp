// The contour surface and boxes of an area node of 5,000 points in 10 rings, read and decoded
// from its tile, beside GEOS building the same rings from their points and taking each ring's
// area and envelope (the same work: the target is a ratio of at most 1); and one house-number
// interpolation on a range along a 50-point street, beside GEOS's linear referencing
// (GEOSInterpolate_r) of the four numbers the range offers and the estimate. Microseconds.
#include "support/BenchMain.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"

#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SAddressInterpolation.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRings = 10;
constexpr int kRingPoints = 500;
constexpr int kStreetPoints = 50;

qortest::LocationRecordsMap* g_pMap = nullptr;
uint32 g_node = 0;
pz::Vec2<int> g_origin;

// Ring r: a closed circle of kRingPoints points, radius growing with r.
std::vector<std::pair<int, int>> Ring(int r)
{
    std::vector<std::pair<int, int>> ring;
    // Gives kRingPoints - 1 = 499 different points. The angle is divided by 499 as well, so the
    // last of them stops short of the first, and the copy of the first point added below closes
    // the ring as the 500th.
    for (int i = 0; i + 1 < kRingPoints; ++i) {
        const double a = 2 * M_PI * i / (kRingPoints - 1);
        // Ring r has radius 1000 + 50r around x = 3000r. The two largest neighbours have radii
        // 1400 and 1450, together less than the 3000 between centres, so the rings do not touch.
        ring.push_back({int(std::cos(a) * (1000 + 50 * r)) + r * 3000, int(std::sin(a) * (1000 + 50 * r))});
    }
    ring.push_back(ring.front());
    return ring;
}

void Ours(benchmark::State& state)
{
    int64 sum = 0;
    for (auto _ : state) {
        // The box starts as the single point of the node and is made anew in each iteration, so
        // nothing carries over from the last read.
        pz::Envelope<int> box(g_origin.x, g_origin.y, g_origin.x, g_origin.y, false), largest;
        int64 s1 = 0, s2 = 0;
        // Reads the node from its tile on each call, so reading and decoding are both inside the
        // timing.
        if (!CSSearchMaps::CalculateContourSurface(g_node, qortest::LocationRecordsMap::NodeTile(), &g_pMap->Tools(), box,
                                                   largest, s1, s2)) {
            state.SkipWithError("contour read failed");
            return;
        }
        sum += int64(largest.right) - largest.left + box.top;
    }
    benchmark::DoNotOptimize(sum);
}

void Geos(benchmark::State& state)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    // The points are computed before the loop; the timed part is building the geometries and
    // measuring them.
    std::vector<std::vector<std::pair<int, int>>> rings;
    for (int r = 0; r < kRings; ++r)
        rings.push_back(Ring(r));
    double sum = 0;
    for (auto _ : state) {
        for (const auto& ring : rings) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(ring.size()), 2);
            for (unsigned k = 0; k < ring.size(); ++k)
                GEOSCoordSeq_setXY_r(geos, seq, k, g_origin.x + ring[k].first, g_origin.y + ring[k].second);
            // Ownership moves along: the ring takes the coordinate sequence and the polygon takes
            // the ring. Destroying the polygon therefore frees all three, while the envelope is a
            // separate geometry with its own destroy call.
            GEOSGeometry* shell = GEOSGeom_createLinearRing_r(geos, seq);
            GEOSGeometry* polygon = GEOSGeom_createPolygon_r(geos, shell, nullptr, 0);
            double area = 0;
            GEOSArea_r(geos, polygon, &area);
            GEOSGeometry* envelope = GEOSEnvelope_r(geos, polygon);
            sum += area + GEOSGetNumCoordinates_r(geos, envelope);
            GEOSGeom_destroy_r(geos, envelope);
            GEOSGeom_destroy_r(geos, polygon);
        }
    }
    GEOS_finish_r(geos);
    benchmark::DoNotOptimize(sum);
}

// A zigzag of 50 points, 2000 apart in x with y switching between 0 and 300, so the line has a
// bend at each inner point. Both interpolation benchmarks use it.
std::vector<pz::Vec2<int>> Street()
{
    std::vector<pz::Vec2<int>> street;
    for (int i = 0; i < kStreetPoints; ++i)
        street.push_back(pz::Vec2<int>(g_origin.x + i * 2000, g_origin.y + (i % 2) * 300));
    return street;
}

void InterpolateOurs(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pMap->Tools(), &info, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    engine.m_pMaps = &maps;
    DBReader::TLinkAddressPoints::TRange range;
    for (const pz::Vec2<int>& p : Street())
        range.m_vecPoints.push_back(p);
    range.m_uiNumPoints = kStreetPoints;
    // The odd numbers 1 to 199, with 101, the number asked for below, among them.
    range.m_Numbers[1] = {1, 199};
    DBReader::TLinkAddressPoints data;
    // data points at the local range, which is declared before it and so is still there when data
    // is destroyed.
    data.m_pRanges = &range;
    data.m_uiRangesCount = 1;
    TLocationData location;
    int64 sum = 0;
    for (auto _ : state) {
        // A new object per iteration, so that no estimate is left over from the one before.
        CSAddressInterpolation in(&engine);
        if (!in.InterpolateHouseNumber(&data, location, 101, false)) {
            state.SkipWithError("no estimate");
            break;
        }
        sum += in.m_point.x;
    }
    // maps is declared after engine and is destroyed first, so the engine's pointer to it is
    // cleared before that.
    engine.m_pMaps = nullptr;
    benchmark::DoNotOptimize(sum);
}

void InterpolateGeos(benchmark::State& state)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    const std::vector<pz::Vec2<int>> street = Street();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(street.size()), 2);
    for (unsigned k = 0; k < street.size(); ++k)
        GEOSCoordSeq_setXY_r(geos, seq, k, street[k].x, street[k].y);
    // The line string takes over the coordinate sequence, so destroying the line at the end frees
    // both.
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, seq);
    double length = 0;
    // GEOSInterpolate_r takes a distance along the line, so the length is measured once here and
    // multiplied by the fractions.
    GEOSLength_r(geos, line, &length);
    double sum = 0;
    for (auto _ : state) {
        // The range's four known numbers and the estimate between 99 and 103.
        const double fractions[5] = {0, 2.0 / 198, 1, 1 - 2.0 / 198, 0.5};
        // With 1 at the start and 199 at the end, number n lies at (n - 1) / 198: 3 at 2 / 198 and
        // 197 at 1 - 2 / 198. The points are freed at once, as each call returns a new geometry.
        for (double f : fractions) {
            GEOSGeometry* p = GEOSInterpolate_r(geos, line, length * f);
            double x = 0;
            GEOSGeomGetX_r(geos, p, &x);
            sum += x;
            GEOSGeom_destroy_r(geos, p);
        }
    }
    GEOSGeom_destroy_r(geos, line);
    GEOS_finish_r(geos);
    benchmark::DoNotOptimize(sum);
}

bool MakeMap()
{
    g_pMap = new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact);
    mapwriter::TNodeRecordDesc n;
    n.type = 3;
    n.x = 40;
    n.y = 60;
    n.names = mapwriter::NameFields({g_pMap->AddName(u"See")});
    n.admin = 3;
    n.hasWiki = n.hasImportance = n.hasContour = true;
    n.contour.surface1 = 1;
    n.contour.partCounts = {0};
    // The contour is stored as steps from point to point, and at is not reset between rings. Ring
    // 0 begins with the step (1000, 0) and closes at (1000, 0); ring 1 begins at (4050, 0), so its
    // first step is (3050, 0).
    std::pair<int, int> at{0, 0};
    for (int r = 0; r < kRings; ++r) {
        const auto ring = Ring(r);
        n.contour.partCounts.push_back(uint32_t(ring.size()));
        for (const auto& p : ring) {
            n.contour.deltas.push_back({p.first - at.first, p.second - at.second});
            at = p;
        }
    }
    g_node = g_pMap->AddNode(n);
    const pz::Envelope<int> tile = g_pMap->NodeEnvelope();
    // Repeats n.x and n.y from above, with y counted from the tile's bottom by subtraction. The
    // three have to change together, or the GEOS rings would lie elsewhere than the node's.
    g_origin = pz::Vec2<int>(tile.left + 40, tile.bottom - 60);
    return g_pMap->IsValid() && g_pMap->Publish();
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    // If the map fails, no benchmark is registered, so none runs on an unpublished map.
    if (!MakeMap()) {
        std::fprintf(stderr, "the map could not be written\n");
        return;
    }
    benchmark::RegisterBenchmark("contour_surface/geos/5000", Geos)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("contour_surface/search/5000", Ours)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("interpolation/geos/street50", InterpolateGeos)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("interpolation/search/street50", InterpolateOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    // The map goes before the log hook is reset, so its destruction still logs to SilentLog.
    delete g_pMap;
    g_pMap = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "search", RegisterAll, true, TearDown);
}
