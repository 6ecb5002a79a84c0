// The traffic sign validator and the position smoother of map matching:
// - Verify/matching: VerifySpeedLimit of a speed-limit sign 5 m beside a motorway or ramp link of
//   a street grid city (tools/RoadNet, 100 x 100 nodes, one link in ten a motorway of draw type 0
//   or a ramp of draw type 8): the links within 250 m read and built through the map data handler,
//   the nearest applicable motorway and ramp chosen and the sign judged;
// - Verify/geos: the nearest motorway and the nearest ramp of the same sign from two GEOS STRtrees
//   of the same links' shapes (in a flat metric frame), built once;
// - Nearby/matching/250m: the map data handler's read of the links within 250 m alone (no peer);
// - Smooth/matching: PositionSmoother::UpdatePos of one sample of a drive at 15 m/s sampled at
//   10 Hz with a little noise (no peer).
// Times in microseconds (the smoother's in nanoseconds); the closing table gives ours over GEOS's
// for the sign (target at most 3).
//
// One run on a shared machine (load 11, medians of 5 repetitions): the sign ours 48.9 us, GEOS
// 6.03 us, ratio 8.1 (before the map data handler's walk kept the tiles' record boxes and ordered
// connections once per walk: 101 us, ratio 16.4, in the same run); the read of the 26.7 links
// within 250 m alone 46.8 us (98.8 us before), so the verdict itself is about 4 % of ours. The
// target is still missed by building the links around the sign: each of them whole (shape,
// connections ordered through the shapes of their neighbours, lanes), where the trees hold the
// shapes in memory. The smoother: 19.1 ns a sample.
//
// A later run (load 7, medians of 5, the older handler and this one in turn, twice): the sign ours
// 55.4 us against 59.2 before, GEOS 7.4 us, ratio 7.5; the read within 250 m 52.6 us against
// 56.4. About four fifths of the read is the walk with the links it builds and ordering their
// connections through the shapes of their neighbours (bench_map_data_handler's header).
#include "support/BenchMain.h"

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/PositionSmoother.h>
#include <EventSource/MapMatching/TrafficSignValidator.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/CustomizationToolbox.h"
#include "support/RoadNetGridMap.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using esm::mm::MapDataHandler;
using esm::mm::TLatLon;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kMetresPerDegree = 111195.0;

struct TSign {
    TLatLon pos; // radians
    float course;
    double x, y; // the peer's frame, metres
};

struct TCity : qortest::RoadNetGridMap {
    TCity()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 100;
        o.unified = false;
        o.motorwaysPerMille = 100;
        if (!Open(o, "city"))
            return;
        validator.SetMapDataHandler(handler.get());
        geos = GEOS_init_r();
        motorways = GEOSSTRtree_create_r(geos, 10);
        ramps = GEOSSTRtree_create_r(geos, 10);
        DBReader::TLinkAllDataEx draw(toolbox.m_pTools->GetReader());
        size_t special = 0;
        for (const roadnet::TLink& l : net.links) {
            const uint64 id = map.Id(l.name);
            if (!toolbox.m_pTools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x1423) || draw.m_nNumPoints < 2)
                continue;
            ++links;
            const uint8 type = draw.m_ucDrawType;
            const bool motorway = type <= 1, ramp = type >= 7 && type <= 9;
            if (!motorway && !ramp)
                continue;
            if (lat0 == 0)
                lat0 = draw.m_pPoints[0].y / 3200000.0;
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(draw.m_nNumPoints), 2);
            for (int32 i = 0; i < draw.m_nNumPoints; ++i) {
                double x = 0, y = 0;
                Frame(draw.m_pPoints[i].y / 3200000.0, draw.m_pPoints[i].x / 3200000.0, x, y);
                GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), x, y);
            }
            GEOSGeometry* g = GEOSGeom_createLineString_r(geos, seq);
            geometries.push_back(g);
            GEOSSTRtree_insert_r(geos, motorway ? motorways : ramps, g, g);
            // A sign 5 m to the right of the middle of every third such link's first segment.
            if (special++ % 3 == 0) {
                const TLatLon a(draw.m_pPoints[0].y / 3200000.0, draw.m_pPoints[0].x / 3200000.0);
                const TLatLon b(draw.m_pPoints[1].y / 3200000.0, draw.m_pPoints[1].x / 3200000.0);
                TSign s;
                const TLatLon mid((a.m_lat + b.m_lat) / 2, (a.m_lon + b.m_lon) / 2);
                s.course = a.toRad().CourseTo(b.toRad());
                const double right = double(s.course) + 1.5707963267948966;
                const double lat = mid.m_lat + 5.0 * std::cos(right) / kMetresPerDegree;
                const double lon = mid.m_lon + 5.0 * std::sin(right) / (kMetresPerDegree * std::cos(mid.m_lat * kDegToRad));
                s.pos = TLatLon(lat, lon).toRad();
                Frame(lat, lon, s.x, s.y);
                signs.push_back(s);
            }
        }
        valid = !signs.empty();
    }
    ~TCity()
    {
        if (geos) {
            GEOSSTRtree_destroy_r(geos, motorways);
            GEOSSTRtree_destroy_r(geos, ramps);
            for (GEOSGeometry* g : geometries)
                GEOSGeom_destroy_r(geos, g);
            GEOS_finish_r(geos);
        }
        validator.SetMapDataHandler(nullptr);
    }
    void Frame(double lat, double lon, double& x, double& y) const
    {
        x = lon * kMetresPerDegree * std::cos(lat0 * kDegToRad);
        y = lat * kMetresPerDegree;
    }
    // The nearest link of the tree and its distance in metres.
    double Nearest(GEOSSTRtree* tree, const GEOSGeometry* point) const
    {
        const GEOSGeometry* found = GEOSSTRtree_nearest_r(geos, tree, point);
        double d = -1;
        if (found)
            GEOSDistance_r(geos, found, point, &d);
        return d;
    }

    esm::mm::TrafficSignValidator validator;
    GEOSContextHandle_t geos = nullptr;
    GEOSSTRtree* motorways = nullptr;
    GEOSSTRtree* ramps = nullptr;
    std::vector<GEOSGeometry*> geometries;
    std::vector<TSign> signs;
    size_t links = 0;
    double lat0 = 0;
    bool valid = false;
};

std::unique_ptr<TCity>& City()
{
    static std::unique_ptr<TCity> city;
    return city;
}

void VerifyOurs(benchmark::State& state)
{
    TCity& c = *City();
    size_t i = 0, junctions = 0;
    for (auto _ : state) {
        const TSign& s = c.signs[i++ % c.signs.size()];
        bool applies = false, confirmed = false, onRamp = false;
        benchmark::DoNotOptimize(
            c.validator.VerifySpeedLimit(s.pos, s.course, nullptr, true, 27.78f, applies, confirmed, onRamp));
        junctions += !confirmed;
    }
    state.counters["junctions"] = double(junctions) / double(state.iterations());
}

// The read of the links within 250 m alone, as the verdict makes it.
void NearbyOurs(benchmark::State& state)
{
    TCity& c = *City();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        MapDataHandler::TLinks links;
        c.handler->GetNearbyLinks(c.signs[i++ % c.signs.size()].pos, 250, links, false);
        found += links.size();
    }
    state.counters["links"] = double(found) / double(state.iterations());
}

void VerifyPeer(benchmark::State& state)
{
    TCity& c = *City();
    size_t i = 0;
    for (auto _ : state) {
        const TSign& s = c.signs[i++ % c.signs.size()];
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c.geos, 1, 2);
        GEOSCoordSeq_setXY_r(c.geos, seq, 0, s.x, s.y);
        GEOSGeometry* point = GEOSGeom_createPoint_r(c.geos, seq);
        const double motorway = c.Nearest(c.motorways, point), ramp = c.Nearest(c.ramps, point);
        benchmark::DoNotOptimize(motorway <= 30 && ramp <= 30);
        GEOSGeom_destroy_r(c.geos, point);
    }
}

void SmoothOurs(benchmark::State& state)
{
    // 600 samples of a drive eastwards and back, 1.5 m apart, with up to 2 m of noise.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-2.0, 2.0);
    std::vector<esm::mm::SmoothingData> samples(600);
    for (size_t k = 0; k < samples.size(); ++k) {
        const double east = 1.5 * double(k < 300 ? k : 600 - k) + noise(random);
        samples[k].m_pos = TLatLon((48.0 + noise(random) / kMetresPerDegree) * kDegToRad,
                                   (11.0 + east / (kMetresPerDegree * std::cos(48.0 * kDegToRad))) * kDegToRad);
        samples[k].m_speed = float(15.0 + noise(random));
        samples[k].m_course = k < 300 ? 1.5707964f : 4.712389f;
    }
    esm::mm::PositionSmoother smoother;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(smoother.UpdatePos(samples[i++ % samples.size()], 0.1, 0.033, false));
    }
}

void RegisterAll()
{
    City().reset(new TCity);
    if (!City()->valid) {
        std::fprintf(stderr, "the city could not be opened\n");
        return;
    }
    std::printf("city: %zu links, %zu signs beside motorways and ramps\n", City()->links, City()->signs.size());
    benchmark::RegisterBenchmark("Verify/geos/sign", VerifyPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Verify/matching/sign", VerifyOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Nearby/matching/250m", NearbyOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Smooth/matching/sample", SmoothOurs)->Unit(benchmark::kNanosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "matching", RegisterAll, true, [] { City().reset(); });
}
