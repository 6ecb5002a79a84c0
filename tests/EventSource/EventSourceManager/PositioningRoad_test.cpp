// The positioning road over the real engines: positions and accelerations of a simulated drive
// pushed into a data source at 100 Hz, the matching over the fusion (id 19) built by the manager
// and ticked every 10 ms, the town's road written by the routing map writer and read through the
// reader. The matching answers positions of its own provider on the road, made from the fusion's,
// and follows the planned route on through a re-opened world map.
#include <EventSource/EventSourceManager/EventSourceManager.h>

#include <EventSource/DataTypes/MapLink.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/EventSources/MMEventSource.h>
#include <Platform/DateTime/MultiTimer.h>

#include "../MapMatching/RoadLayoutFixture.h"
#include <support/RoutingMapReader.h>
#include <support/EventSourceDoubles.h>
#include <support/EventSourceManagerProbe.h>
#include <support/FusionSensorRecords.h>
#include <support/FusionTrajectory.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {
namespace PositioningRoad_test {

namespace dt = esm::datatypes;
using namespace esm::eventsource;
using qortest::road::L;

constexpr long kBaseMs = 1700000000000L;

// The manager's clock, moved by the test one step at a time.
std::atomic<int64> g_nowUs{0};
int64 Now()
{
    return g_nowUs.load();
}

// A live data source whose current time is that of the latest sample it was given.
class DriveSource : public qortest::DescribedDataSource {
public:
    using DescribedDataSource::DescribedDataSource;
    int GetDataSourceType() override { return 0; }
    int64 GetCurrentTimestampInMillis() override { return m_now; }
    void Push(const pz::shared_ptr<dt::IData>& record)
    {
        m_now = record->GetAcquisitionTimestamp();
        UpdateData(record);
        NotifyNewData(record->GetType());
    }
    int64 m_now = 0;
};

// The drive's road in metres of the layouts: 400 m east-bound from 350 m west of their origin
// (rest, acceleration, cruise), a quarter circle to the left onto north, and north on; a side
// street at each end of the bend. All of it keeps 100 m (the matching's search radius) from the
// layouts' absent tile east of it.
std::vector<L> Town()
{
    const double radius = qortest::FusionTrajectory::kCruise / qortest::FusionTrajectory::kTurnRate;
    constexpr double x0 = -250.0;
    std::vector<std::pair<double, double>> bend;
    for (int degrees = 0; degrees <= 90; degrees += 15) {
        const double a = degrees * M_PI / 180.0;
        bend.push_back({x0 + 400.0 + radius * std::sin(a), radius - radius * std::cos(a)});
    }
    const double xd = x0 + 400.0 + radius;
    return {
        {"a", 3, {{x0 - 100, 0}, {x0 + 200, 0}}, {}, {"b"}},
        {"b", 3, {{x0 + 200, 0}, {x0 + 400, 0}}, {"a"}, {"c", "s"}},
        {"c", 3, bend, {"b", "s"}, {"d", "t"}},
        {"d", 3, {{xd, radius}, {xd, radius + 300}}, {"c", "t"}, {}},
        {"s", 3, {{x0 + 400, 0}, {x0 + 400, -200}}, {"b", "c"}, {}},
        {"t", 3, {{xd, radius}, {xd + 150, radius}}, {"c", "d"}, {}},
    };
}

class PositioningRoadTest : public qortest::road::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        g_nowUs = kBaseMs * 1000;
        pz::MultiTimer::SetNowFunc(&Now);
        // The engine's map reader: the matching's toolbox, bound to its access slot, finds the
        // town's tiles through the reader's customization, as it does over the world map.
        m_map.reset(new qortest::RoutingMapTree());
        ASSERT_TRUE(qortest::OpenWithMapReader(
            *m_map, qortest::MapDataHandlerJson(qortest::road::Links(Town()), R"({"name": "x", "points": [[0, 0], [100, 0]]})",
                                                false)))
            << m_map->Error();
        ASSERT_TRUE(m_toolbox.Open(m_map->Reader()));
        m_tools = m_toolbox.m_pTools;
        m_handler = esm::mm::MapDataHandler::BuildMapDataHandler(m_tools);
        ASSERT_TRUE(m_handler);
    }
    // The graph and its engines go while the map and the platform are up.
    void TearDown() override
    {
        m_matching.reset();
        m_manager.reset();
        m_data.reset();
        pz::MultiTimer::SetNowFunc(nullptr);
        RoadTest::TearDown();
    }
    // The planned route along a, b, c and d in their map direction.
    pz::shared_ptr<dt::RouteObjectImpl> Route()
    {
        pz::shared_ptr<dt::RouteObjectImpl> route = pz::make_shared<dt::RouteObjectImpl>(dt::ETransportMode_Car, 1);
        for (const char* name : {"a", "b", "c", "d"}) {
            const pz::shared_ptr<esm::mm::TLink> link = Link(name);
            dt::AbstractRouteLink* entry = route->AddEmptyRouteLink();
            entry->SetLinkUUID(link->m_linkId);
            for (const esm::mm::TLatLon& p : link->m_points)
                entry->AddPointToGeometry(p.m_lat, p.m_lon);
        }
        return route;
    }
    // The drive starts on a, 100 m from its start, eastwards.
    qortest::FusionTrajectoryConfig Drive()
    {
        const esm::mm::TLatLon start = On("a", 1.0 / 3.0);
        qortest::FusionTrajectoryConfig config;
        config.startLatitude = start.m_lat * M_PI / 180.0;
        config.startLongitude = start.m_lon * M_PI / 180.0;
        config.startCourse = M_PI / 2;
        config.gnssGaps = false;
        return config;
    }
    void Build()
    {
        m_data = pz::make_shared<DriveSource>(pz::vector<dt::EDataType>{dt::DT_Position, dt::DT_DeviceAcceleration});
        ASSERT_TRUE(m_data->DoTransition(esm::datasource::DataSource::Start));
        m_manager = pz::make_shared<qortest::ProbeEventSourceManager>();
        const IEventSourceManager::PResult result = m_manager->GetEventSource(static_cast<EEventSourceID>(19), m_data);
        ASSERT_EQ(result.second, 0);
        m_matching = result.first;
        ASSERT_TRUE(dynamic_cast<MMEventSource*>(m_matching.get()));
    }
    // One 10 ms step: the step's records reported, the clock moved, the manager's tick.
    void Step(const std::vector<pz::shared_ptr<dt::IData>>& records)
    {
        for (const pz::shared_ptr<dt::IData>& record : records)
            m_data->Push(record);
        g_nowUs += 10000;
        m_manager->Execute();
    }

    pz::shared_ptr<DriveSource> m_data;
    pz::shared_ptr<qortest::ProbeEventSourceManager> m_manager;
    pz::shared_ptr<IEventSource> m_matching;
};

// The matched position of a step: provider, link on the road, route index.
struct Matched {
    bool present = false;
    double latitude = 0, longitude = 0; // degrees
    dt::ELocationProvider provider = dt::LP_Provider1;
    uint64 link = ~uint64(0);
    int32_t routeIndex = dt::IRouteProgress::kNoRouteProgress;
};

Matched Read(const pz::shared_ptr<dt::IData>& data)
{
    Matched m;
    dt::IPosition* position = data ? dynamic_cast<dt::IPosition*>(data.get()) : nullptr;
    if (!position)
        return m;
    m.present = true;
    m.provider = position->GetProvider();
    m.latitude = position->GetLatitude();
    m.longitude = position->GetLongitude();
    if (pz::shared_ptr<dt::IMapMatchPosition> match = position->GetMapMatchPosition()) {
        if (match->HasMatchedLink())
            m.link = match->GetMatchedLink().GetLinkId();
        m.routeIndex = match->GetRouteProgress().GetRouteLinkIndex();
    }
    return m;
}

// From the first fixes every answer is a matched position on the town's road: on its first link
// without a route, then, once the route is given, on the route's link at an index that never
// falls; the re-opened map gives a new engine, which after its first output period goes on at the
// index the old one had reached.
TEST_F(PositioningRoadTest, MatchedPositionsFollowTheRouteThroughAReopenedMap)
{
    Build();
    const pz::shared_ptr<dt::RouteObjectImpl> route = Route();
    const qortest::FusionTrajectory drive(Drive());
    const std::vector<qortest::FusionFix>& fixes = drive.Fixes();
    const std::vector<qortest::FusionImuSample>& imu = drive.Imu();
    const MMEventSource& matching = dynamic_cast<const MMEventSource&>(*m_matching);
    // The fusion the matching was built over, shared by the manager.
    const pz::shared_ptr<IEventSource> fusion = m_manager->GetEventSource(static_cast<EEventSourceID>(16), m_data).first;
    ASSERT_TRUE(fusion);
    // Held, so that the new engine cannot take the old one's address.
    const pz::shared_ptr<esm::mm::IMapMatch> first = matching.GetMMPtr();
    ASSERT_TRUE(first);

    constexpr double kRouteAt = 8.0;
    constexpr double kReopenAt = 22.0;
    bool routed = false;
    // A new engine's first output comes one output period (33 ms) after its first position.
    constexpr int kStartSteps = 5;
    std::size_t fix = 0;
    int index = -1;          // the route index reached
    int indexAtReopen = -1;
    int sinceReopen = -1;    // steps since the map re-opened, -1 before
    int onRoad = 0;          // answers before the route
    int onRoute = 0;
    for (std::size_t i = 0; i < imu.size(); ++i) {
        const double t = imu[i].time;
        std::vector<pz::shared_ptr<dt::IData>> records;
        if (fix < fixes.size() && fixes[fix].time <= t + 1e-9)
            records.push_back(qortest::FusionPositionRecord(kBaseMs, fixes[fix++]));
        records.push_back(qortest::FusionAccelerationRecord(kBaseMs, imu[i]));
        Step(records);
        // The route reaches the matching with the next tick.
        const bool routedBefore = routed;
        if (!routed && t >= kRouteAt) {
            m_data->SetRoute(route);
            routed = true;
        }
        if (sinceReopen < 0 && t >= kReopenAt) {
            m_map->Reader()->NotifyMapUpdate(DBReader::IUpdateListener::eUpdWorldMapReopened);
            ASSERT_TRUE(matching.GetMMPtr());
            ASSERT_NE(matching.GetMMPtr(), first);
            indexAtReopen = index;
            sinceReopen = 0;
        } else if (sinceReopen >= 0) {
            ++sinceReopen;
        }
        // The fixes of the first seconds are fused before the matching is judged.
        if (fix < 3)
            continue;
        const pz::shared_ptr<dt::IData> fused = fusion->GetData(dt::DT_Position, 0);
        ASSERT_TRUE(fused) << t;
        ASSERT_EQ(static_cast<dt::IPosition*>(fused.get())->GetProvider(), dt::LP_Provider3) << t;
        const Matched m = Read(m_matching->GetData(dt::DT_Position, 0));
        ASSERT_TRUE(m.present) << t;
        if (m.provider == dt::LP_Provider4) {
            // Made from the fused position: put on the road beside it.
            const dt::IPosition& f = static_cast<const dt::IPosition&>(*fused);
            EXPECT_LT(esm::mm::TLatLon(m.latitude, m.longitude)
                          .toRad()
                          .DistanceTo(esm::mm::TLatLon(f.GetLatitude(), f.GetLongitude()).toRad()),
                      20.0f)
                << t;
        }
        if (!routedBefore) {
            // Matched on the town's road from the map alone: the first link, and no route.
            ASSERT_EQ(m.provider, dt::LP_Provider4) << t;
            ASSERT_EQ(m.link, Id("a")) << t;
            ASSERT_EQ(m.routeIndex, dt::IRouteProgress::kNoRouteProgress) << t;
            ++onRoad;
            continue;
        }
        if (sinceReopen >= 0 && sinceReopen < kStartSteps && m.provider != dt::LP_Provider4) {
            // The new engine before its first output: no match, no route.
            EXPECT_EQ(m.link, ~uint64(0)) << t;
            continue;
        }
        ASSERT_EQ(m.provider, dt::LP_Provider4) << t;
        ASSERT_GE(m.routeIndex, 0) << t << " s: off the route";
        ASSERT_LT(m.routeIndex, 4) << t;
        ASSERT_EQ(m.link, route->GetLink(static_cast<unsigned long>(m.routeIndex))->GetLinkUUID()) << t;
        ASSERT_GE(m.routeIndex, index) << t;
        if (sinceReopen >= 0 && indexAtReopen >= 0) {
            EXPECT_EQ(m.routeIndex, indexAtReopen) << t << " s: the first index after the re-opened map";
            indexAtReopen = -1;
        }
        index = m.routeIndex;
        ++onRoute;
    }
    EXPECT_GE(sinceReopen, 0);
    EXPECT_GT(onRoad, 500);
    EXPECT_GT(onRoute, 5000);
    // Past the bend and on: the route's last entry.
    EXPECT_EQ(index, 3);
}

} // namespace PositioningRoad_test
} // namespace
