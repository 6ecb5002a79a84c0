#include <EventSource/MapMatching/TunnelHandler.h>

#include <EventSource/DataTypes/RouteObject.h>

#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "TunnelLayoutFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace qortest {
namespace road {

using esm::mm::TTunnelPosition;
using esm::mm::TunnelHandler;

class TunnelHandlerTest : public RoadTest {
protected:
    // r (approach) | t (tunnel of tunnelM) | a (150 m) southwards (the tile is taller than wide).
    void Straight(double tunnelM)
    {
        Write({{"r", 3, {{0, 790}, {0, 700}}, {}, {"t"}},
               {"t", 3, {{0, 700}, {0, 700 - tunnelM / 2}, {0, 700 - tunnelM}}, {"r"}, {"a"}, 0, false, kTunnel},
               {"a", 3, {{0, 700 - tunnelM}, {0, 625 - tunnelM}, {0, 550 - tunnelM}}, {"t"}, {}}});
        m_th->SetMapDataHandler(m_handler.get());
    }
    float Len(const char* name) { return esm::mm::GetSplineLength(Link(name)->m_points); }
    TLatLon Rad(const char* name, double t) { return On(name, t).toRad(); }
    TLatLon Cur() const { return TLatLon(m_th->m_current.m_lat, m_th->m_current.m_lon); }
    // The path's nodes go back to the platform's heap before it stops.
    void TearDown() override
    {
        m_th.reset();
        RoadTest::TearDown();
    }

    std::unique_ptr<TunnelHandler> m_th{new TunnelHandler()};
};

TEST_F(TunnelHandlerTest, LaysOutTheTunnelAndTheRoadBeyond)
{
    Straight(1000);
    m_th->ForceTunnelEntry(100.0, Id("t"), true, 20.0f, nullptr);
    // The starting point, the tunnel's two further points, the road beyond's two.
    ASSERT_EQ(5u, m_th->m_path.size());
    const bool inTunnel[] = {true, true, true, false, false};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(inTunnel[i], m_th->m_path[i].m_inTunnel) << i;
    }
    EXPECT_LT(Cur().DistanceTo(Link("t")->m_points.front().toRad()), 0.01f);
    EXPECT_FALSE(m_th->m_current.m_valid);
    EXPECT_EQ(100.0, m_th->m_current.m_time);
    EXPECT_TRUE(m_th->IsExtrapolationActive(100.0));
    EXPECT_TRUE(m_th->IsWaitingValidGpsAfterExtrapolation());
    EXPECT_EQ(100.0, m_th->m_entryTime);
    const double expected = 100.0 + double((0.5f * Len("a") + Len("t")) / 19.0f);
    EXPECT_DOUBLE_EQ(expected, m_th->m_extrapolateUntil);
    EXPECT_NEAR(100.0 + 1075.0 / 19.0, m_th->m_extrapolateUntil, 0.5);

    // A second entry while the extrapolation runs changes nothing.
    m_th->m_path.erase(m_th->m_path.begin());
    m_th->ForceTunnelEntry(120.0, Id("t"), true, 5.0f, nullptr);
    EXPECT_EQ(4u, m_th->m_path.size());
    EXPECT_DOUBLE_EQ(expected, m_th->m_extrapolateUntil);
    // Once expired both times clear.
    EXPECT_FALSE(m_th->IsExtrapolationActive(expected + 0.1));
    EXPECT_EQ(-0.05, m_th->m_entryTime);
    EXPECT_EQ(-0.05, m_th->m_extrapolateUntil);
}

TEST_F(TunnelHandlerTest, ExtrapolationTimeClampsTheEntrySpeed)
{
    Straight(1000);
    const float metres = 0.5f * Len("a") + Len("t");
    const struct {
        float speed, divisor;
    } table[] = {{20.0f, 19.0f}, {5.0f, 10.0f}, {50.0f, 35.0f}};
    for (const auto& c : table) {
        m_th->ResetAll();
        m_th->ForceTunnelEntry(10.0, Id("t"), true, c.speed, nullptr);
        EXPECT_DOUBLE_EQ(10.0 + double(metres / c.divisor), m_th->m_extrapolateUntil) << c.speed;
    }
}

TEST_F(TunnelHandlerTest, ShortTunnelLaysOutWithoutExtrapolation)
{
    Straight(40);
    m_th->ForceTunnelEntry(10.0, Id("t"), true, 20.0f, nullptr);
    EXPECT_EQ(5u, m_th->m_path.size());
    EXPECT_FALSE(m_th->IsExtrapolationActive(10.0));
    EXPECT_FALSE(m_th->IsWaitingValidGpsAfterExtrapolation());
}

TEST_F(TunnelHandlerTest, StartingLinkThatIsNoTunnelLaysOutNothing)
{
    Straight(1000);
    m_th->ForceTunnelEntry(10.0, Id("r"), true, 20.0f, nullptr);
    EXPECT_TRUE(m_th->m_path.empty());
    EXPECT_FALSE(m_th->IsExtrapolationActive(10.0));
}

TEST_F(TunnelHandlerTest, BackwardsTravelReversesACopy)
{
    Straight(1000);
    const pz::vector<TLatLon> before = m_handler->GetLink(Id("t"), true)->m_points;
    m_th->ForceTunnelEntry(10.0, Id("t"), false, 20.0f, nullptr);
    // Through the tunnel westwards onto r.
    ASSERT_EQ(4u, m_th->m_path.size());
    EXPECT_LT(Cur().DistanceTo(Link("t")->m_points.back().toRad()), 0.01f);
    EXPECT_LT(TLatLon(m_th->m_path[3].m_lat, m_th->m_path[3].m_lon).DistanceTo(Link("r")->m_points.front().toRad()), 0.01f);
    EXPECT_FALSE(m_th->m_path[3].m_inTunnel);
    const pz::vector<TLatLon>& after = m_handler->GetLink(Id("t"), true)->m_points;
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(before.front(), after.front());
}

TEST_F(TunnelHandlerTest, JunctionInsideTheTunnelPrefersTunnels)
{
    // Southwards; at t1's end: o runs straight on in the open, t2 bends 45 degrees in the tunnel,
    // t3 bends 30 degrees the other way in the tunnel (the straighter tunnel wins).
    Write({{"t1", 3, {{0, 790}, {0, 490}}, {}, {"o", "t2", "t3"}, 0, false, kTunnel},
           {"o", 3, {{0, 490}, {0, 290}}, {"t1"}, {}},
           {"t2", 3, {{0, 490}, {141, 349}}, {"t1"}, {}, 0, false, kTunnel},
           // Drawn towards the junction: its direction comes from the nearer end.
           {"t3", 3, {{-100, 317}, {0, 490}}, {}, {"t1"}, 0, false, kTunnel}});
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(10.0, Id("t1"), true, 20.0f, nullptr);
    ASSERT_EQ(3u, m_th->m_path.size());
    EXPECT_LT(TLatLon(m_th->m_path[2].m_lat, m_th->m_path[2].m_lon).DistanceTo(Link("t3")->m_points.front().toRad()), 0.01f);

    // Dead reckoning follows the bend: 40 s at 10 m/s (420 m) end 420 m - t1 along t3.
    const TLatLon j = Link("t1")->m_points.back().toRad(), far = Link("t3")->m_points.front().toRad();
    const double r = (420.0 - Len("t1")) / Len("t3");
    const TLatLon expected(j.m_lat + (far.m_lat - j.m_lat) * r, j.m_lon + (far.m_lon - j.m_lon) * r);
    const TTunnelPosition p = m_th->GetPosition(50.0, false, TLatLon(), 250.0f, 10.0f, -1.0f);
    EXPECT_LT(TLatLon(p.m_lat, p.m_lon).DistanceTo(expected), 0.5f);
    EXPECT_NEAR(j.CourseTo(far), p.m_course, 1e-3);
    EXPECT_EQ(2u, m_th->m_path.size());
}

TEST_F(TunnelHandlerTest, JunctionNeverTurnsBackOntoTheWayIn)
{
    // t1's end leads back onto t1 itself (and to an open road, passed over for the tunnel): the
    // only tunnel candidate runs exactly opposite and scores 0, so the layout stops.
    Write({{"t1", 3, {{0, 790}, {0, 490}}, {}, {"t1", "o"}, 0, false, kTunnel},
           {"o", 3, {{0, 490}, {0, 290}}, {"t1"}, {}}});
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(10.0, Id("t1"), true, 20.0f, nullptr);
    EXPECT_EQ(2u, m_th->m_path.size());
}

TEST_F(TunnelHandlerTest, TunnelAfterTheRoadBeyondStops)
{
    Write({{"t", 3, {{0, 790}, {0, 490}}, {}, {"a"}, 0, false, kTunnel},
           {"a", 3, {{0, 490}, {0, 390}}, {"t"}, {"u"}},
           {"u", 3, {{0, 390}, {0, 90}}, {"a"}, {}, 0, false, kTunnel}});
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(10.0, Id("t"), true, 20.0f, nullptr);
    EXPECT_EQ(3u, m_th->m_path.size());
    EXPECT_DOUBLE_EQ(10.0 + double((0.5f * Len("a") + Len("t")) / 19.0f), m_th->m_extrapolateUntil);
}

TEST_F(TunnelHandlerTest, LayoutStopsBeyondTwentyFiveKilometresOfTunnel)
{
    Write(TunnelChain());
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(10.0, Id("c0"), true, 30.0f, nullptr);
    // Thirteen links pass 25 km; the fourteenth is not laid out.
    EXPECT_EQ(1u + 13u * 2u, m_th->m_path.size());
    float tunnel = 0;
    for (int i = 0; i < 13; ++i) {
        tunnel += Len(("c" + std::to_string(i)).c_str());
    }
    EXPECT_GT(tunnel, 25000.0f);
    EXPECT_DOUBLE_EQ(10.0 + double(tunnel / 28.5f), m_th->m_extrapolateUntil);
}

TEST_F(TunnelHandlerTest, LayoutTakesAtMost101Links)
{
    // A ring of four 100 m tunnel links: the layout goes round until its step limit.
    Write({{"n0", 3, {{0, 0}, {100, 0}}, {"n3"}, {"n1"}, 0, false, kTunnel},
           {"n1", 3, {{100, 0}, {100, -100}}, {"n0"}, {"n2"}, 0, false, kTunnel},
           {"n2", 3, {{100, -100}, {0, -100}}, {"n1"}, {"n3"}, 0, false, kTunnel},
           {"n3", 3, {{0, -100}, {0, 0}}, {"n2"}, {"n0"}, 0, false, kTunnel}});
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(10.0, Id("n0"), true, 20.0f, nullptr);
    EXPECT_EQ(1u + 101u, m_th->m_path.size());
}

TEST_F(TunnelHandlerTest, RoadBeyondStopsPast150Metres)
{
    Write({{"t", 3, {{0, 790}, {0, 490}}, {}, {"a"}, 0, false, kTunnel},
           {"a", 3, {{0, 490}, {0, 390}}, {"t"}, {"b"}},
           {"b", 3, {{0, 390}, {0, 290}}, {"a"}, {"c"}},
           {"c", 3, {{0, 290}, {0, 190}}, {"b"}, {}}});
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(10.0, Id("t"), true, 20.0f, nullptr);
    EXPECT_EQ(4u, m_th->m_path.size());
    EXPECT_DOUBLE_EQ(10.0 + double((0.5f * (Len("a") + Len("b")) + Len("t")) / 19.0f), m_th->m_extrapolateUntil);
}

TEST_F(TunnelHandlerTest, RouteLinksServeWithoutAMapDataHandler)
{
    pz::shared_ptr<esm::datatypes::RouteObjectImpl> route =
        pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1);
    esm::datatypes::AbstractRouteLink* l = route->AddEmptyRouteLink();
    ASSERT_TRUE(l);
    l->SetLinkUUID(7);
    l->SetIsTunnel(true);
    l->AddPointToGeometry(10.0, 20.0);
    l->AddPointToGeometry(10.01, 20.0);
    esm::mm::RouteCandidate candidate;
    esm::mm::MatchState match;
    ASSERT_TRUE(candidate.LoadPlannedRoute(route, 0.0, match, 1200.0f));
    TunnelHandler th;
    // A link the route does not hold lays out nothing.
    th.ForceTunnelEntry(10.0, 8, true, 20.0f, &candidate);
    EXPECT_TRUE(th.m_path.empty());
    th.ForceTunnelEntry(10.0, 7, true, 20.0f, &candidate);
    ASSERT_EQ(2u, th.m_path.size());
    EXPECT_TRUE(th.m_path[1].m_inTunnel);
    EXPECT_TRUE(th.IsExtrapolationActive(10.0));
    const float len = esm::mm::GetSplineLength(candidate.GetRouteLink(7, -1)->m_points);
    EXPECT_NEAR(1112.0f, len, 5.0f);
    EXPECT_DOUBLE_EQ(10.0 + double(len / 19.0f), th.m_extrapolateUntil);
}

TEST_F(TunnelHandlerTest, NoLinkSourceLaysOutNothing)
{
    Straight(1000);
    TunnelHandler th;
    esm::mm::RouteCandidate noRoute;
    th.ForceTunnelEntry(10.0, Id("t"), true, 20.0f, &noRoute);
    th.ForceTunnelEntry(10.0, Id("t"), true, 20.0f, nullptr);
    EXPECT_TRUE(th.m_path.empty());
    EXPECT_FALSE(th.IsExtrapolationActive(10.0));
}

TEST_F(TunnelHandlerTest, DeadReckonsAlongThePath)
{
    Straight(1000);
    m_th->ForceTunnelEntry(100.0, Id("t"), true, 10.0f, nullptr);
    const TLatLon start = Cur();
    // Within 5 s of entry a good satellite position is ignored.
    TTunnelPosition p = m_th->GetCurrentPosition(102.0, Rad("t", 0.9), 5.0f, 0.0f, 0.0f);
    EXPECT_NEAR(21.0, start.DistanceTo(TLatLon(p.m_lat, p.m_lon)), 0.05);
    EXPECT_TRUE(p.m_valid);
    EXPECT_NEAR(3.1415927, p.m_course, 0.01);
    // An inaccurate one is ignored later too; 60 s at 10 m/s cross the tunnel's middle point.
    p = m_th->GetCurrentPosition(162.0, Rad("t", 0.9), 60.0f, 0.0f, 0.0f);
    EXPECT_NEAR(21.0 + 630.0, start.DistanceTo(TLatLon(p.m_lat, p.m_lon)), 0.5);
    EXPECT_EQ(4u, m_th->m_path.size());
    // Time going back only moves the query time.
    p = m_th->GetPosition(150.0, true, TLatLon(), 5.0f, 0.0f, 0.0f);
    EXPECT_EQ(150.0, p.m_time);
    EXPECT_NEAR(651.0, start.DistanceTo(TLatLon(p.m_lat, p.m_lon)), 0.5);
    EXPECT_FLOAT_EQ(-12.0f, m_th->m_gpsTime);
    // The path runs out: the last point, no longer valid.
    p = m_th->GetPosition(1150.0, false, TLatLon(), 250.0f, -1.0f, -1.0f);
    EXPECT_FALSE(p.m_valid);
    EXPECT_LT(TLatLon(p.m_lat, p.m_lon).DistanceTo(Link("a")->m_points.back().toRad()), 0.01f);
}

TEST_F(TunnelHandlerTest, SnapsWithCourseWeighting)
{
    Straight(1000);
    m_th->ForceTunnelEntry(100.0, Id("t"), true, 10.0f, nullptr);
    const float east = 3.1415927f; // the path's course (southwards)
    // 30 m east of the tunnel's 750 m point: along the path it snaps, 100 degrees off it does not.
    const TLatLon mid = Link("t")->m_points[1].toRad(), end = Link("t")->m_points[2].toRad();
    const TLatLon onPath((mid.m_lat + end.m_lat) / 2, (mid.m_lon + end.m_lon) / 2);
    const TLatLon off(onPath.m_lat, onPath.m_lon + 30.0 / (esm::mm::TLatLon::kEarthRadius * std::cos(onPath.m_lat)));
    TTunnelPosition p = m_th->GetCurrentPosition(110.0, off, 5.0f, 10.0f, east + 1.745329f);
    EXPECT_NEAR(105.0, TLatLon(Rad("t", 0.0)).DistanceTo(TLatLon(p.m_lat, p.m_lon)), 0.5) << "dead-reckoned";
    p = m_th->GetCurrentPosition(111.0, off, 5.0f, 10.0f, east + 0.3f);
    EXPECT_LT(TLatLon(p.m_lat, p.m_lon).DistanceTo(onPath), 0.5f);
    EXPECT_EQ(4u, m_th->m_path.size()) << "cut at the snapped segment";
    EXPECT_LT(TLatLon(m_th->m_path[0].m_lat, m_th->m_path[0].m_lon).DistanceTo(onPath), 0.5f);
    EXPECT_TRUE(m_th->IsWaitingValidGpsAfterExtrapolation()) << "still in the tunnel";
    // 10 s and 1 s of satellite time at a fifth while extrapolating.
    EXPECT_FLOAT_EQ(2.0f + 0.2f, m_th->m_gpsTime);

    // Good and close beyond the tunnel: out, the state reset.
    const TLatLon a1 = Link("a")->m_points[1].toRad(), a2 = Link("a")->m_points[2].toRad();
    const TLatLon beyond((a1.m_lat + a2.m_lat) / 2, (a1.m_lon + a2.m_lon) / 2);
    m_th->GetCurrentPosition(112.0, beyond, 5.0f, 10.0f, east);
    EXPECT_FALSE(m_th->IsWaitingValidGpsAfterExtrapolation());
    EXPECT_TRUE(m_th->m_path.empty());
}

TEST_F(TunnelHandlerTest, SatelliteTimeBeyondThreeSecondsResets)
{
    Straight(1000);
    m_th->ForceTunnelEntry(100.0, Id("t"), true, 10.0f, nullptr);
    m_th->ResetTimer();
    // No extrapolation: the account grows at the full rate.
    m_th->GetPosition(104.0, true, TLatLon(), 5.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(4.0f, m_th->m_gpsTime);
    m_th->GetPosition(105.0, true, TLatLon(), 5.0f, 0.0f, 0.0f);
    EXPECT_TRUE(m_th->m_path.empty());
}

} // namespace road
} // namespace qortest
