// The route's alarm area and the navigation log.
// - Query: IsAlarmPointNearRoute for 1,000 alarm points beside a road 5 km ahead (50 links of
//   100 m, two segments each) against a Boost.Geometry rtree nearest-segment query over the same
//   planar pieces (the tree built outside the timing); microseconds per 1,000 points.
// - Rebuild: FillRouteAlarmLinks of that road against packing the rtree over its segments;
//   microseconds a rebuild.
// - Log: 100,000 fixes through the recorder (start, positions, stop: every 300 fixes appended to
//   its file) against gpsbabel writing the same fixes from unicsv to nmea; milliseconds.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/LegacyRouteBuilder.h"
#include "support/OverlayManagerFakes.h"

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/Navigation/GPSLogGenerator.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteAlarms.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <QString>
#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TSegment = bg::model::segment<TPoint>;
using TEntry = std::pair<TSegment, size_t>;
using TTree = bgi::rtree<TEntry, bgi::rstar<16>>;

constexpr int kLinks = 50;
constexpr int kPoints = 1000;
constexpr int kFixes = 100000;
// Longitude in x and latitude in y, at 3,200,000 units a degree: (32,000,000, 144,000,000), well
// within an int.
const pz::Vec2<int> kOrigin(int(10.0 * 3200000), int(45.0 * 3200000));

// Stands in for a driving navigation with a fixed position and link. Path links are stored from
// the destination back, so the last index, 49, is the link at the departure, where the rig puts
// the vehicle.
class BenchNavigation : public CNavigationSys {
public:
    pz::Vec2<int> GetGpsPos() const override { return m_gps; }
    int GetCurrentNavigationLinkId() const override { return kLinks - 1; }
    pz::Vec2<int> m_gps;
};

// Hands out the scripted navigation through the service interface; the rig lends it to the
// registry for as long as it lives.
class BenchNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    BenchNavigation m_sys;
};

// The alarm distance of 5,000 m equals the road's 50 links of 100 m, so the whole road lies within
// reach. GetRouteData returns the same object on every call, which is how Segments can read what
// the alarm code filled in.
class BenchAlarmService : public qortest::FakeAlarmCore {
public:
    unsigned GetMaxAlarmDistance() const override { return 5000; }
    pz::shared_ptr<IRouteAlarmData> GetRouteData() const override { return m_data; }
    pz::shared_ptr<IRouteAlarmData> m_data = IRouteAlarmData::Produce();
};

// The road: 5 km due north with a kink in each link, the vehicle at its start; the alarm
// points up to 20 m beside it.
struct AlarmRig {
    AlarmRig()
    {
        // Lent before the alarms are made, so that the scripted navigation is already registered
        // when they start.
        registry.Lend(registry.m_pNavigationService, &navigation);
        CWGS84Utils plane;
        plane.Init(kOrigin.y, 0.0);
        const pz::Vec2<int> o = plane.TransformWGS84ToPixel(kOrigin);
        // Turns an offset from the origin in planar units into engine coordinates. A link spans
        // 200 units for its 100 m, so one unit is half a metre.
        const auto engine = [&](int x, int y) { return plane.TransformPixelToWGS84(o + pz::Vec2<int>(x, y)); };
        std::vector<qortest::LegacyRouteBuilder::TLinkSpec> specs;
        for (int d = 0; d < kLinks; ++d) {
            qortest::LegacyRouteBuilder::TLinkSpec spec;
            // Link 1 runs (0, 200), (6, 300), (0, 400): it starts where link 0 ends, and its
            // middle point is 3 m off the axis. The kink gives each link two segments, 100 for the
            // road.
            spec.shape = {engine(0, 200 * d), engine(6, 200 * d + 100), engine(0, 200 * (d + 1))};
            spec.metres = 100;
            specs.push_back(spec);
        }
        route = qortest::FakeRouteSys::New();
        qortest::LegacyRouteBuilder(*route).Links(specs);
        // The second value repeats the 100 m of spec.metres; the two have to change together.
        for (TLinkPathData& path : route->m_pathLinks)
            static_cast<CRDRouteLink&>(*path.m_routeLink).m_timeDistance.Assign(10, 100);
        navigation.m_sys.m_gps = engine(0, 1);
        // The alarms are built on the bare route pointer, which gives them no share in its
        // ownership: the route has to outlive them.
        alarms = std::make_unique<CRouteAlarms>(route.get());
        alarms->Init();
        // The fixed seed gives the rigs of both query benchmarks the same points. They lie up to
        // 80 units to either side, beyond the 50 units (25 m) of the query, so both near and
        // distant points can occur.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> along(2, 200 * kLinks - 2), beside(-80, 80);
        for (int i = 0; i < kPoints; ++i)
            points.push_back(engine(beside(random), along(random)));
    }
    ~AlarmRig()
    {
        // The alarms go before the route they point to; left to the members' reverse order, the
        // service would go first.
        alarms.reset();
        route.reset();
        service.reset();
    }
    qortest::ScopedRegistry registry;
    BenchNavigationService navigation;
    pz::shared_ptr<qortest::FakeRouteSys> route;
    std::unique_ptr<CRouteAlarms> alarms;
    std::unique_ptr<BenchAlarmService> service = std::make_unique<BenchAlarmService>();
    std::vector<pz::Vec2<int>> points;
};

// Flattens the pieces the alarm code left in the service into single segments for the tree; they
// have to be filled before the call. A piece of three points gives two segments, both tagged with
// the piece's index.
std::vector<TEntry> Segments(const BenchAlarmService& service)
{
    std::vector<TEntry> out;
    const auto& pieces = static_cast<const TAlarmRouteData&>(*service.m_data).m_pieces;
    // Comparing k + 1 with the size keeps an empty piece out; size() - 1 would wrap round to a
    // huge unsigned number.
    for (size_t p = 0; p < pieces.size(); ++p)
        for (size_t k = 0; k + 1 < pieces[p].points.size(); ++k) {
            const pz::Vec2<int>& a = pieces[p].points[k];
            const pz::Vec2<int>& b = pieces[p].points[k + 1];
            out.emplace_back(TSegment(TPoint(a.x, a.y), TPoint(b.x, b.y)), p);
        }
    return out;
}

void QueryOurs(benchmark::State& state)
{
    AlarmRig rig;
    pz::Envelope<int> area;
    // Fills the alarm area once, outside the timing, so that the loop measures the queries alone.
    rig.alarms->ComputeAlarmPolygon(*rig.service, area);
    size_t near = 0;
    // One iteration asks for all 1,000 points, hence the share is divided by iterations times
    // kPoints. The share should be close to the peer's, or the two are not answering the same
    // question.
    for (auto _ : state)
        for (const pz::Vec2<int>& p : rig.points)
            near += rig.alarms->IsAlarmPointNearRoute(p, 25, nullptr, 0, 0) != CRouteAlarms::kNotNear;
    state.counters["near_share"] = double(near) / double(state.iterations() * kPoints);
}

void QueryPeer(benchmark::State& state)
{
    AlarmRig rig;
    pz::Envelope<int> area;
    // The alarm code runs here too, just to produce the pieces that the tree is built from.
    rig.alarms->ComputeAlarmPolygon(*rig.service, area);
    const std::vector<TEntry> segments = Segments(*rig.service);
    const TTree tree(segments.begin(), segments.end());
    CWGS84Utils plane;
    // Based on the vehicle's latitude, to bring the points into the plane of the pieces.
    plane.Init(rig.navigation.m_sys.m_gps.y, 0.0);
    size_t near = 0;
    std::vector<TEntry> nearest;
    for (auto _ : state)
        for (const pz::Vec2<int>& p : rig.points) {
            // The points are kept in engine coordinates, so their projection is part of the peer's
            // timed work.
            const pz::Vec2<int> at = plane.TransformWGS84ToPixel(p);
            const TPoint point(at.x, at.y);
            nearest.clear();
            tree.query(bgi::nearest(point, 1), std::back_inserter(nearest));
            // The limit of 50.0 is in half-metre units and equals the 25 m given to
            // IsAlarmPointNearRoute. The test for an empty result guards the access to the first
            // entry.
            near += !nearest.empty() && bg::distance(point, nearest[0].first) < 50.0;
        }
    state.counters["near_share"] = double(near) / double(state.iterations() * kPoints);
}

void RebuildOurs(benchmark::State& state)
{
    AlarmRig rig;
    pz::Envelope<int> area;
    for (auto _ : state) {
        // Runs again and again on the same service and its one data object, so from the second
        // iteration on it refills data that exists already.
        rig.alarms->FillRouteAlarmLinks(*rig.service, area);
        benchmark::DoNotOptimize(area);
    }
}

void RebuildPeer(benchmark::State& state)
{
    AlarmRig rig;
    pz::Envelope<int> area;
    rig.alarms->ComputeAlarmPolygon(*rig.service, area);
    const std::vector<TEntry> segments = Segments(*rig.service);
    for (auto _ : state) {
        // The tree lives for one iteration, so its destruction is timed along with the packing;
        // the segments are collected beforehand.
        const TTree tree(segments.begin(), segments.end());
        benchmark::DoNotOptimize(tree.size());
    }
}

// ---- the log ----

class FixPosition : public qor::sense::IPosition {
public:
    // Apart from the coordinates the answers are constant and the optional values are reported as
    // present. Altitude 120, speed 13.9 and course 45 are the figures LogPeer writes into its
    // rows.
    qor::sense::EDataType getType() const override { return qor::sense::Position; }
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    bool hasAltitude() const override { return true; }
    double getAltitude() const override { return 120.0; }
    int getFixQuality() const override { return 1; }
    double getCourse() const override { return 45.0; }
    double getHorizontalAccuracy() const override { return 5.0; }
    bool hasHorizontalAccuracy() const override { return true; }
    bool hasSpeed() const override { return true; }
    double getSpeed() const override { return 13.9; }
    bool hasCourse() const override { return true; }
    double m_latitude = 0.0, m_longitude = 0.0;
};

// A folder of its own for the files, removed at the end.
struct ScratchFolder {
    ScratchFolder()
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal. On failure the path stays empty, which tells the destructor that there is
        // nothing to remove.
        char pattern[] = "/tmp/qor-nmea-bench-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~ScratchFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

std::vector<std::shared_ptr<FixPosition>> Fixes()
{
    std::vector<std::shared_ptr<FixPosition>> out;
    // Fix i is a pure function of i, and LogPeer repeats the same formula: fix 1,000 is at 45.01
    // north, 10.013 east.
    for (int i = 0; i < kFixes; ++i) {
        auto p = std::make_shared<FixPosition>();
        p->m_latitude = 45.0 + i * 1e-5;
        p->m_longitude = 10.0 + i * 1.3e-5;
        out.push_back(p);
    }
    return out;
}

void LogOurs(benchmark::State& state)
{
    ScratchFolder folder;
    const std::u16string data = QString::fromStdString(folder.path).toStdU16String();
    // The test for an empty path comes first, so the application paths are never pointed at a
    // folder that could not be made.
    if (folder.path.empty() || !pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(data.c_str(), false, data.c_str(), true)) {
        state.SkipWithError("no folder");
        return;
    }
    qortest::ScopedRegistry registry;
    qortest::FakePositionService positions;
    registry.Lend(registry.m_pPositionService, static_cast<qorImpl::CPositionService*>(&positions));
    const auto fixes = Fixes();
    int second = 0;
    // A new second for every run: each recorder writes a file of its own.
    GPSLogGenerator::ClockSeam() = [&second](bool) { return pz::Time(int64(1700000000 + second) * 1000000); };
    for (auto _ : state) {
        ++second;
        GPSLogGenerator::Start();
        // Fetched anew after each Start, since the previous run ended with Stop.
        GPSLogGenerator* log = GPSLogGenerator::Current();
        for (const auto& p : fixes)
            log->onNewData(p);
        // Inside the timing on purpose: in blocks of 300, the 100,000 fixes leave 100 over after
        // 333 blocks, and writing those belongs to the cost.
        GPSLogGenerator::Stop();
    }
    GPSLogGenerator::ClockSeam() = nullptr;
}

void LogPeer(benchmark::State& state)
{
    ScratchFolder folder;
    const std::string csv = folder.path + "/fixes.csv", nmea = folder.path + "/fixes.nmea";
    {
        std::FILE* out = std::fopen(csv.c_str(), "w");
        if (!out) {
            state.SkipWithError("no folder");
            return;
        }
        std::fprintf(out, "No,Latitude,Longitude,Altitude,Speed,Course,HDOP,Date,Time\n");
        // Six decimals hold both steps, 0.00001 and 0.000013, without rounding them away. The time
        // is split out of the row index, one second a row: i = 3661 gives 01:01:01.
        for (int i = 0; i < kFixes; ++i)
            std::fprintf(out, "%d,%.6f,%.6f,120.0,13.9,45.0,1.3,2023/11/14,%02d:%02d:%02d\n", i + 1, 45.0 + i * 1e-5,
                         10.0 + i * 1.3e-5, (i / 3600) % 24, (i / 60) % 60, i % 60);
        // Closing flushes the rows to disk before gpsbabel opens the file.
        std::fclose(out);
    }
    const std::string command = "gpsbabel -t -i unicsv -f '" + csv + "' -o nmea -F '" + nmea + "'";
    // An iteration includes starting the shell and the program, besides reading and converting the
    // rows.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("AlarmQueryVsBoostRtree/peer/1000points", QueryPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AlarmQueryVsBoostRtree/ours/1000points", QueryOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AlarmRebuildVsRtreePacking/peer/5km", RebuildPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AlarmRebuildVsRtreePacking/ours/5km", RebuildOurs)->Unit(benchmark::kMicrosecond);
    // gpsbabel runs in a child process whose CPU time is not counted for this one, so wall time is
    // the measure, and ours uses it too. The iteration count is fixed at three because one run
    // handles the whole 100,000 fixes.
    benchmark::RegisterBenchmark("NmeaLogVsGpsbabel/peer/100000fixes", LogPeer)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("NmeaLogVsGpsbabel/ours/100000fixes", LogOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

// The routing parameters live on the platform heap.
void ReleaseAll() { TrafficAndRoutingParams::ReleaseResource(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, ReleaseAll);
}
