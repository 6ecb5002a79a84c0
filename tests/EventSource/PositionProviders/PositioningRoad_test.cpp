// The positioning road end to end over the process-wide event source manager and its fusion and
// matching engines, on a town written by the routing map writer and read through the process-wide
// reader: a GPX drive written by the test from the town's link geometry goes through the data
// source factory, the provider that Produce makes for it and its graph, with pause and resume
// through the provider and with a planned route of part of the drive attached; a route simulation
// over a route reader runs the same road with simulated positions.
#include <EventSource/PositionProviders/PositionProvider.h>

#include "EventSource/MapMatching/RoadLayoutFixture.h"

#include <DBTools/MapReader.h>
#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/DataStorage/RouteReader.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/MMApiImpl.h>
#include <support/Eventually.h>
#include <support/PositionLogFiles.h>
#include <support/ProgramOutput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
namespace PositioningRoad_test {

using esm::datasource::IPlaybackDataSource;
using esm::mm::TLatLon;
using esm::newdp::IPositionProvider;
using qortest::road::L;
namespace dt = esm::datatypes;

// The town: a block of two 100 m squares side by side, two-way streets. The drive goes round it
// anticlockwise from its south-west corner: s1, s2 east, s3 north, s4, s5 west.
//   F --s5-- E --s4-- D
//   |        |        |
//   s6       s7       s3
//   |        |        |
//   A --s1-- B --s2-- C
std::vector<L> Town()
{
    return {
        {"s1", 3, {{0, 0}, {100, 0}}, {"s6"}, {"s2", "s7"}},
        {"s2", 3, {{100, 0}, {200, 0}}, {"s1", "s7"}, {"s3"}},
        {"s3", 3, {{200, 0}, {200, 100}}, {"s2"}, {"s4"}},
        {"s4", 3, {{200, 100}, {100, 100}}, {"s3"}, {"s5", "s7"}},
        {"s5", 3, {{100, 100}, {0, 100}}, {"s4", "s7"}, {"s6"}},
        {"s6", 3, {{0, 100}, {0, 0}}, {"s5"}, {"s1"}},
        {"s7", 3, {{100, 0}, {100, 100}}, {"s1", "s2"}, {"s4", "s5"}},
    };
}
const std::vector<std::string> kDrive = {"s1", "s2", "s3", "s4", "s5"};
// The planned route: the drive's first three streets, so that the drive passes its end.
constexpr size_t kRouteLinks = 3;

// Metres east and north of a reference point, flat: the town is a few hundred metres across.
struct TLocal {
    explicit TLocal(const TLatLon& origin) : m_origin(origin), m_cos(std::cos(origin.m_lat * M_PI / 180.0)) {}
    std::pair<double, double> operator()(double lat, double lon) const
    {
        const double perDegree = 6371010.0 * M_PI / 180.0;
        return {(lon - m_origin.m_lon) * perDegree * m_cos, (lat - m_origin.m_lat) * perDegree};
    }
    TLatLon m_origin;
    double m_cos;
};

double SegmentDistance(std::pair<double, double> p, std::pair<double, double> a, std::pair<double, double> b)
{
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double len2 = dx * dx + dy * dy;
    const double t =
        len2 > 0 ? std::max(0.0, std::min(1.0, ((p.first - a.first) * dx + (p.second - a.second) * dy) / len2)) : 0.0;
    return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
}

// A street of the drive as the map holds it: its id and its points in driving order (degrees).
struct TStreet {
    uint64 id;
    bool forward;
    std::vector<TLatLon> points;
};

pz::shared_ptr<dt::IPosition> RawPosition(const IPositionProvider& provider)
{
    const pz::shared_ptr<dt::IData> raw = provider.GetRawData(dt::DT_Position);
    return raw ? raw->CastPtr<dt::IPosition>() : pz::shared_ptr<dt::IPosition>();
}

// What a poll of the provider every 10 ms saw: the distinct raw positions in order, the flagged
// improved positions in order, and the most improved positions flagged within any one second.
struct TPolled {
    std::vector<pz::shared_ptr<dt::IPosition>> raw;
    std::vector<pz::shared_ptr<dt::IPosition>> flagged;
    int mostFlaggedPerSecond = 0;
};

// Polls until done() or the time is up.
template <class F> void Poll(IPositionProvider& provider, TPolled& polled, std::chrono::milliseconds limit, F done)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    std::vector<Clock::time_point> flags;
    while (!done() && Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        const std::pair<pz::shared_ptr<dt::IPosition>, bool> improved = provider.GetImprovedPosition();
        if (improved.second) {
            flags.push_back(now);
            polled.flagged.push_back(improved.first);
        }
        flags.erase(flags.begin(), std::lower_bound(flags.begin(), flags.end(), now - std::chrono::seconds(1)));
        polled.mostFlaggedPerSecond = std::max(polled.mostFlaggedPerSecond, int(flags.size()));
        const pz::shared_ptr<dt::IPosition> raw = RawPosition(provider);
        if (raw && (polled.raw.empty() || polled.raw.back() != raw))
            polled.raw.push_back(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The matched link of an improved position; all ones without one.
uint64 MatchedLink(dt::IPosition& position)
{
    const pz::shared_ptr<dt::IMapMatchPosition> match = position.GetMapMatchPosition();
    return match && match->HasMatchedLink() ? match->GetMatchedLink().GetLinkId() : ~uint64(0);
}

int32_t RouteLinkIndex(dt::IPosition& position)
{
    const pz::shared_ptr<dt::IMapMatchPosition> match = position.GetMapMatchPosition();
    return match ? match->GetRouteProgress().GetRouteLinkIndex() : dt::IRouteProgress::kNoRouteProgress;
}

// The route link indexes of the flagged improved positions, each run of one index once.
std::vector<int32_t> RouteLinkIndexes(const TPolled& polled)
{
    std::vector<int32_t> indexes;
    for (const auto& p : polled.flagged) {
        const int32_t index = RouteLinkIndex(*p);
        if (indexes.empty() || indexes.back() != index)
            indexes.push_back(index);
    }
    return indexes;
}

// The indexes on the route before its end was passed.
std::vector<int32_t> OnRoute(const std::vector<int32_t>& indexes)
{
    std::vector<int32_t> on;
    for (int32_t index : indexes) {
        if (index == dt::IRouteProgress::kPassedEnd)
            break;
        if (index >= 0)
            on.push_back(index);
    }
    return on;
}

class PositioningRoadTest : public qortest::MapDataHandlerTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // A reader of the kind that serves route calculation: its tile access answers the
        // matching's walks around a position.
        m_map.reset(new qortest::RoutingMapTree());
        ASSERT_TRUE(m_map->WriteJson(qortest::MapDataHandlerJson(qortest::road::Links(Town()), "", false)))
            << m_map->Error();
        const pz::shared_ptr<DBReader::CMapReader> reader = pz::make_shared<DBReader::CMapReader>();
        ASSERT_TRUE(reader->Init(m_map->WorldMapPath().c_str(), m_map->ZoneFolder().c_str(), nullptr));
        m_map->Adopt(reader);
        ASSERT_TRUE(m_toolbox.Open(reader));
        m_tools = m_toolbox.m_pTools;
        m_handler = esm::mm::MapDataHandler::BuildMapDataHandler(m_tools);
        ASSERT_TRUE(m_handler);
        for (const std::string& name : kDrive) {
            const pz::shared_ptr<esm::mm::TLink> link = m_handler->GetRawLink(Id(name.c_str()));
            ASSERT_EQ(link->m_linkId, Id(name.c_str())) << name;
            TStreet street{link->m_linkId, true, std::vector<TLatLon>(link->m_points.begin(), link->m_points.end())};
            // Every street is laid out in driving order but the map may store it reversed.
            if (!m_streets.empty()) {
                const TLatLon& end = m_streets.back().points.back();
                const auto near = [&](const TLatLon& p) {
                    return std::fabs(p.m_lat - end.m_lat) < 1e-6 && std::fabs(p.m_lon - end.m_lon) < 1e-6;
                };
                if (!near(street.points.front())) {
                    ASSERT_TRUE(near(street.points.back())) << name;
                    street.forward = false;
                    std::reverse(street.points.begin(), street.points.end());
                }
            }
            m_streets.push_back(street);
        }
    }
    void TearDown() override
    {
        ReleaseTheRoad();
        qortest::MapDataHandlerTest::TearDown();
    }
    // The matching's engine reads the town: the provider, its sources and the playback go before
    // the town closes, and the weak handles on them before the platform stops.
    void ReleaseTheRoad()
    {
        if (m_provider)
            m_provider->Stop();
        const pz::weak_ptr<esm::eventsource::IEventSource> matching =
            m_provider ? m_provider->GetMMEventSource() : pz::shared_ptr<esm::eventsource::IEventSource>();
        m_provider.reset();
        if (m_playback)
            m_playback->StopSource();
        const pz::weak_ptr<IPlaybackDataSource> playback(m_playback);
        m_playback.reset();
        EXPECT_TRUE(qortest::Eventually([&] { return matching.expired() && playback.expired(); }));
    }

    // The drive as a track: every street's points, as the map holds them.
    std::string DriveGpx() const
    {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                          "<trk><trkseg>";
        char point[160];
        int second = 0;
        for (size_t s = 0; s < m_streets.size(); ++s)
            for (size_t i = s == 0 ? 0 : 1; i < m_streets[s].points.size(); ++i) {
                const TLatLon& p = m_streets[s].points[i];
                std::snprintf(point, sizeof point,
                              "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2024-05-01T06:%02d:%02dZ</time></trkpt>", p.m_lat,
                              p.m_lon, second / 60, second % 60);
                out += point;
                second += 20;
            }
        return out + "</trkseg></trk></gpx>\n";
    }
    size_t DrivePoints() const
    {
        size_t n = 1;
        for (const TStreet& s : m_streets)
            n += s.points.size() - 1;
        return n;
    }

    // The first `links` streets of the drive as a route of id 5, as a route calculation gives it.
    pz::shared_ptr<dt::RouteObjectImpl> DriveRoute(size_t links) const
    {
        auto route = pz::make_shared<dt::RouteObjectImpl>(dt::ETransportMode_Car, 5);
        for (size_t i = 0; i < links; ++i) {
            const TStreet& s = m_streets[i];
            dt::AbstractRouteLink* link = route->AddEmptyRouteLink();
            link->SetLinkUUID(s.id);
            link->SetIsGeometryInverse(!s.forward);
            std::vector<TLatLon> stored = s.points;
            if (!s.forward)
                std::reverse(stored.begin(), stored.end());
            for (const TLatLon& p : stored)
                link->AddPointToGeometry(p.m_lat, p.m_lon);
            link->SetLinkSpeedLimit(8.0);
            link->SetLinkLengthM(100.0);
        }
        return route;
    }

    // Metres from a position to the street of that id on the drive; a large figure for a street
    // not driven.
    double DistToStreet(double lat, double lon, uint64 id) const
    {
        const TLocal local(m_streets.front().points.front());
        double best = 1e9;
        for (const TStreet& s : m_streets)
            if (s.id == id)
                for (size_t i = 0; i + 1 < s.points.size(); ++i)
                    best = std::min(best, SegmentDistance(local(lat, lon),
                                                          local(s.points[i].m_lat, s.points[i].m_lon),
                                                          local(s.points[i + 1].m_lat, s.points[i + 1].m_lon)));
        return best;
    }
    double DistToDrive(const dt::IPosition& p) const
    {
        double best = 1e9;
        for (const TStreet& s : m_streets)
            best = std::min(best, DistToStreet(p.GetLatitude(), p.GetLongitude(), s.id));
        return best;
    }
    // The index on the drive of a street id; -1 for a street not driven.
    int StreetIndex(uint64 id) const
    {
        for (size_t i = 0; i < m_streets.size(); ++i)
            if (m_streets[i].id == id)
                return int(i);
        return -1;
    }

    // The provider Produce makes for m_playback, started.
    void ProduceAndStart(int expectedType)
    {
        ASSERT_TRUE(m_playback);
        m_playback->SetPlaybackSpeed(10.0);
        IPositionProvider::PProduced made = IPositionProvider::Produce(m_playback);
        ASSERT_EQ(made.first, 0);
        ASSERT_TRUE(made.second);
        m_provider = std::move(made.second);
        EXPECT_EQ(m_provider->GetType(), expectedType);
        ASSERT_EQ(m_provider->Start(), 0);
        EXPECT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Playing; }));
        ASSERT_TRUE(m_provider->GetMMEventSource());
        EXPECT_EQ(m_provider->GetMMEventSource()->GetMMPtr()->GetMinPeriod(), 33333);
    }

    // Every flagged improved position is a matched one (provider 4) on the street it is matched
    // to, a street of the drive, and the matched streets follow the drive's order; returns the
    // last street index reached.
    int ExpectOnTheDrive(const TPolled& polled) const
    {
        int street = 0;
        for (size_t i = 0; i < polled.flagged.size(); ++i) {
            dt::IPosition& p = *polled.flagged[i];
            const uint64 link = MatchedLink(p);
            EXPECT_EQ(p.GetProvider(), dt::LP_Provider4) << "improved " << i;
            const int index = StreetIndex(link);
            EXPECT_GE(index, street) << "improved " << i << " on link " << link;
            if (index < 0) {
                continue;
            }
            street = std::max(street, index);
            const dt::IGeoCoordinate& foot = p.GetMapMatchPosition()->GetMatchedLink().GetPolylinePosition();
            EXPECT_LT(DistToStreet(foot.GetLatitude(), foot.GetLongitude(), link), 0.1)
                << "improved " << i << " on " << kDrive[size_t(index)];
            // The smoothed position rounds the corners off a little.
            EXPECT_LT(DistToDrive(p), 3.0) << "improved " << i << " on " << kDrive[size_t(index)];
        }
        return street;
    }

    std::vector<TStreet> m_streets;
    pz::shared_ptr<IPlaybackDataSource> m_playback;
    pz::shared_ptr<IPositionProvider> m_provider;
};

TEST_F(PositioningRoadTest, ARecordedDrivePlaysFromTheFileOntoTheTownsRoads)
{
    const qortest::TempLog file(DriveGpx(), "drive.gpx");
    const std::string csv = qortest::ProgramOutput("gpsbabel -t -i gpx -f " + file.path() + " -o unicsv -F -", "");
    if (!csv.empty()) {
        EXPECT_EQ(qortest::UnicsvPositions(csv).size(), DrivePoints()) << "the drive is a track gpsbabel reads";
    }
    m_playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(pz::StringA(file.path().c_str()));
    ProduceAndStart(1);
    ASSERT_TRUE(dynamic_cast<esm::newdp::LogPositionProvider*>(m_provider.get()));
    EXPECT_EQ(m_provider->GetPlaybackDataSource(), m_playback);

    TPolled polled;
    Poll(*m_provider, polled, std::chrono::seconds(10), [&] { return polled.flagged.size() >= 10; });
    ASSERT_GE(polled.flagged.size(), 10u) << "improved positions are flagged";
    // Paused through the provider, the drive stands still; resumed, it goes on.
    ASSERT_EQ(m_provider->Stop(), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Paused; }));
    const pz::shared_ptr<dt::IPosition> paused = RawPosition(*m_provider);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(RawPosition(*m_provider), paused);
    ASSERT_EQ(m_provider->Start(), 0);
    EXPECT_EQ(m_playback->GetState(), esm::datasource::Playing);
    const size_t beforeResume = polled.raw.size();
    Poll(*m_provider, polled, std::chrono::seconds(30),
         [&] { return m_playback->GetState() == esm::datasource::Stopped; });
    EXPECT_GT(polled.raw.size(), beforeResume + 1) << "the playback went on after its resume";

    // The records are the drive's, in time order.
    for (size_t i = 0; i < polled.raw.size(); ++i) {
        EXPECT_LT(DistToDrive(*polled.raw[i]), 0.5) << "record " << i;
        if (i > 0) {
            EXPECT_GT(polled.raw[i]->GetAcquisitionTimestamp(), polled.raw[i - 1]->GetAcquisitionTimestamp());
        }
    }
    // Matched along the whole drive, never faster than the matching's period.
    EXPECT_EQ(ExpectOnTheDrive(polled), int(kDrive.size()) - 1);
    EXPECT_LE(polled.mostFlaggedPerSecond, 30);
}

TEST_F(PositioningRoadTest, AnAttachedRouteIsFollowedAlongTheDriveAndUnloadedPastItsEnd)
{
    const qortest::TempLog file(DriveGpx(), "drive.gpx");
    m_playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(pz::StringA(file.path().c_str()));
    ProduceAndStart(1);
    EXPECT_EQ(m_provider->AttachPlannedRoute(DriveRoute(kRouteLinks)), 0);

    TPolled polled;
    Poll(*m_provider, polled, std::chrono::seconds(30),
         [&] { return m_playback->GetState() == esm::datasource::Stopped; });
    EXPECT_EQ(ExpectOnTheDrive(polled), int(kDrive.size()) - 1);

    // On the route the index is the matched street's; past its end it is -1 once, and from then
    // on the route is unloaded.
    for (const auto& p : polled.flagged) {
        if (RouteLinkIndex(*p) >= 0) {
            EXPECT_EQ(RouteLinkIndex(*p), StreetIndex(MatchedLink(*p))) << "on the route";
        }
    }
    const std::vector<int32_t> indexes = RouteLinkIndexes(polled);
    const auto passed = std::find(indexes.begin(), indexes.end(), int32_t(dt::IRouteProgress::kPassedEnd));
    ASSERT_NE(passed, indexes.end());
    EXPECT_EQ(OnRoute(indexes), (std::vector<int32_t>{0, 1, 2}));
    for (auto it = passed + 1; it != indexes.end(); ++it) {
        EXPECT_EQ(*it, int32_t(dt::IRouteProgress::kNoRouteProgress)) << "the route is unloaded";
    }
}

TEST_F(PositioningRoadTest, ARouteSimulationRunsThePlannedRoadWithSimulatedPositions)
{
    const pz::shared_ptr<dt::RouteObjectImpl> route = DriveRoute(kDrive.size());
    m_playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(
        pz::make_shared<esm::datastorage::RouteReader>(route));
    ProduceAndStart(2);

    TPolled polled;
    Poll(*m_provider, polled, std::chrono::seconds(8), [&] { return polled.flagged.size() >= 10; });
    ASSERT_GE(polled.flagged.size(), 10u);
    // The same route attached again leaves the simulation going.
    EXPECT_EQ(m_provider->AttachPlannedRoute(route), 0);
    EXPECT_EQ(m_playback->GetState(), esm::datasource::Playing);
    // The simulation never ends by itself: until the matching has passed the route's end.
    Poll(*m_provider, polled, std::chrono::seconds(30), [&] {
        return !polled.flagged.empty() && RouteLinkIndex(*polled.flagged.back()) == dt::IRouteProgress::kPassedEnd;
    });

    for (size_t i = 0; i < polled.raw.size(); ++i) {
        const auto& p = polled.raw[i];
        EXPECT_EQ(p->GetProvider(), dt::LP_Provider5) << "record " << i;
        // The simulation rounds the corners off.
        EXPECT_LT(DistToDrive(*p), 3.0) << "record " << i;
    }
    const std::vector<int32_t> indexes = RouteLinkIndexes(polled);
    ASSERT_FALSE(indexes.empty());
    EXPECT_EQ(indexes.back(), int32_t(dt::IRouteProgress::kPassedEnd));
    EXPECT_EQ(OnRoute(indexes), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    polled.flagged.pop_back();
    EXPECT_EQ(ExpectOnTheDrive(polled), int(kDrive.size()) - 1);
    EXPECT_LE(polled.mostFlaggedPerSecond, 30);
}

} // namespace PositioningRoad_test
} // namespace
