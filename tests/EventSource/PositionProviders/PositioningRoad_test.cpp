// The positioning road end to end over the process-wide event source manager: a GPX drive written
// by the test goes through the data source factory, the provider that Produce makes for it and
// its graph, with pause and resume through the provider; a route simulation over a route reader
// runs the same road with simulated positions. The matching of this build matches nothing, so
// what is checked of the improved position is its rate only.
#include <EventSource/PositionProviders/PositionProvider.h>

#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/DataStorage/RouteReader.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <Platform/Math/Math.h>
#include <support/Eventually.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogFiles.h>
#include <support/ProgramOutput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
namespace PositioningRoad_test {

using esm::datasource::IPlaybackDataSource;
using esm::newdp::IPositionProvider;
using TPoint = std::pair<double, double>; // latitude, longitude

// A drive of two streets of a block: 60 m north, then 60 m east.
const std::vector<TPoint> kDrive = {{48.1, 11.5}, {48.1 + 60 / 111200.0, 11.5}, {48.1 + 60 / 111200.0, 11.5 + 60 / 74300.0}};

double Dist(const TPoint& a, const TPoint& b)
{
    double d = 0;
    pz::Math<double>::GetDistWGS84(pz::Vec2<double>(a.second, a.first), pz::Vec2<double>(b.second, b.first), d);
    return d;
}

// Metres from p to the drive's polyline (sampled every 10 cm of each street).
double DistToDrive(const TPoint& p)
{
    double best = 1e9;
    for (size_t i = 0; i + 1 < kDrive.size(); ++i)
        for (int k = 0; k <= 1000; ++k) {
            const double f = k / 1000.0;
            const TPoint q = {kDrive[i].first + f * (kDrive[i + 1].first - kDrive[i].first),
                              kDrive[i].second + f * (kDrive[i + 1].second - kDrive[i].second)};
            best = std::min(best, Dist(p, q));
        }
    return best;
}

// The drive as a track, its points 12 s apart (5 m/s).
std::string DriveGpx()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>";
    char point[160];
    for (size_t i = 0; i < kDrive.size(); ++i) {
        std::snprintf(point, sizeof point, "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2024-05-01T06:00:%02dZ</time></trkpt>",
                      kDrive[i].first, kDrive[i].second, int(12 * i));
        out += point;
    }
    return out + "</trkseg></trk></gpx>\n";
}

// The drive as a route of id 5: one link a street.
pz::shared_ptr<esm::datatypes::RouteObjectImpl> DriveRoute()
{
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 5);
    for (size_t i = 0; i + 1 < kDrive.size(); ++i) {
        esm::datatypes::AbstractRouteLink* link = route->AddEmptyRouteLink();
        link->AddPointToGeometry(kDrive[i].first, kDrive[i].second);
        link->AddPointToGeometry(kDrive[i + 1].first, kDrive[i + 1].second);
        link->SetLinkSpeedLimit(8.0);
        link->SetLinkLengthM(Dist(kDrive[i], kDrive[i + 1]));
        link->SetLinkUUID(100 + i);
    }
    return route;
}

pz::shared_ptr<esm::datatypes::IPosition> RawPosition(const IPositionProvider& provider)
{
    const pz::shared_ptr<esm::datatypes::IData> raw = provider.GetRawData(esm::datatypes::DT_Position);
    return raw ? raw->CastPtr<esm::datatypes::IPosition>() : pz::shared_ptr<esm::datatypes::IPosition>();
}

// What a poll of the provider every 10 ms saw: the distinct raw positions in order, and the most
// improved positions flagged within any one second.
struct TPolled {
    std::vector<pz::shared_ptr<esm::datatypes::IPosition>> raw;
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
        if (provider.GetImprovedPosition().second)
            flags.push_back(now);
        flags.erase(flags.begin(), std::lower_bound(flags.begin(), flags.end(), now - std::chrono::seconds(1)));
        polled.mostFlaggedPerSecond = std::max(polled.mostFlaggedPerSecond, int(flags.size()));
        const pz::shared_ptr<esm::datatypes::IPosition> raw = RawPosition(provider);
        if (raw && (polled.raw.empty() || polled.raw.back() != raw))
            polled.raw.push_back(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class PositioningRoadTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        if (m_provider)
            m_provider->Stop();
        m_provider.reset();
        if (m_playback)
            m_playback->StopSource();
        m_playback.reset();
        qortest::PlatformTest::TearDown();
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

    pz::shared_ptr<IPlaybackDataSource> m_playback;
    pz::shared_ptr<IPositionProvider> m_provider;
};

TEST_F(PositioningRoadTest, ARecordedDrivePlaysFromTheFileThroughTheFactoryAndItsProvider)
{
    const qortest::TempLog file(DriveGpx(), "drive.gpx");
    const std::string csv = qortest::ProgramOutput("gpsbabel -t -i gpx -f " + file.path() + " -o unicsv -F -", "");
    if (!csv.empty()) {
        EXPECT_EQ(qortest::UnicsvPositions(csv).size(), kDrive.size()) << "the drive is a track gpsbabel reads";
    }
    m_playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(pz::StringA(file.path().c_str()));
    ProduceAndStart(1);
    ASSERT_TRUE(dynamic_cast<esm::newdp::LogPositionProvider*>(m_provider.get()));
    EXPECT_EQ(m_provider->GetPlaybackDataSource(), m_playback);

    TPolled polled;
    Poll(*m_provider, polled, std::chrono::seconds(5), [&] { return polled.raw.size() >= 4; });
    ASSERT_GE(polled.raw.size(), 4u);

    // Paused through the provider, the drive stands still; resumed, it goes on.
    ASSERT_EQ(m_provider->Stop(), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Paused; }));
    const pz::shared_ptr<esm::datatypes::IPosition> paused = RawPosition(*m_provider);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(RawPosition(*m_provider), paused);
    ASSERT_EQ(m_provider->Start(), 0);
    EXPECT_EQ(m_playback->GetState(), esm::datasource::Playing);
    const size_t beforeResume = polled.raw.size();
    Poll(*m_provider, polled, std::chrono::seconds(8), [&] {
        const auto& last = polled.raw.back();
        return m_playback->GetState() == esm::datasource::Stopped ||
               Dist(TPoint(last->GetLatitude(), last->GetLongitude()), kDrive.back()) < 6;
    });
    EXPECT_GT(polled.raw.size(), beforeResume + 1) << "the playback went on after its resume";

    // The records are the drive's, in time order, and reach its second street.
    for (size_t i = 0; i < polled.raw.size(); ++i) {
        const TPoint p(polled.raw[i]->GetLatitude(), polled.raw[i]->GetLongitude());
        EXPECT_LT(DistToDrive(p), 1.0) << "record " << i;
        if (i > 0) {
            EXPECT_GT(polled.raw[i]->GetAcquisitionTimestamp(), polled.raw[i - 1]->GetAcquisitionTimestamp());
        }
    }
    EXPECT_GT(polled.raw.back()->GetLongitude(), kDrive[1].second + 20 / 74300.0);
    EXPECT_LE(polled.mostFlaggedPerSecond, 30);
}

TEST_F(PositioningRoadTest, ARouteSimulationRunsThePlannedRoadWithSimulatedPositions)
{
    const pz::shared_ptr<esm::datatypes::RouteObjectImpl> route = DriveRoute();
    m_playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(
        pz::make_shared<esm::datastorage::RouteReader>(route));
    ProduceAndStart(2);

    TPolled polled;
    Poll(*m_provider, polled, std::chrono::seconds(8), [&] { return polled.raw.size() >= 8; });
    ASSERT_GE(polled.raw.size(), 8u);
    // The same route attached again leaves the simulation going.
    EXPECT_EQ(m_provider->AttachPlannedRoute(route), 0);
    EXPECT_EQ(m_playback->GetState(), esm::datasource::Playing);
    const size_t beforeAttach = polled.raw.size();
    Poll(*m_provider, polled, std::chrono::seconds(3), [&] { return polled.raw.size() >= beforeAttach + 3; });
    EXPECT_GE(polled.raw.size(), beforeAttach + 3);

    for (size_t i = 0; i < polled.raw.size(); ++i) {
        const auto& p = polled.raw[i];
        EXPECT_EQ(p->GetProvider(), esm::datatypes::LP_Provider5) << "record " << i;
        EXPECT_LT(DistToDrive(TPoint(p->GetLatitude(), p->GetLongitude())), 10.0) << "record " << i;
    }
    EXPECT_LE(polled.mostFlaggedPerSecond, 30);
}

} // namespace PositioningRoad_test
} // namespace
