#include <EventSource/MapMatching/AirplaneModeHandler.h>

#include "RoadLayoutFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qortest {
namespace road {

using esm::mm::AirplaneModeHandler;
using esm::mm::RawState;

class AirplaneModeHandlerTest : public RoadTest {
protected:
    // g runs 1 km eastwards; flat at 200 m, or climbing from 100 m to 200 m in eleven samples.
    void Road(bool climbing)
    {
        const std::string samples = climbing ? "[100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200]" : "[200, 200]";
        Open(Links({{"g", 3, {{-350, 0}, {650, 0}}, {}, {}, 0, false, R"(, "elevation": )" + samples}}),
             R"({"name": "x", "points": [[0, 0], [100, 0]]})", true);
        m_air.SetMapDataHandler(m_handler.get());
    }
    // A raw state northOffset metres north of share t of g.
    RawState At(double t, double time, float altitude, float speed, double northOffset = 20)
    {
        RawState raw;
        const TLatLon p = On("g", t).toRad();
        raw.m_pos = TLatLon(p.m_lat + northOffset / TLatLon::kEarthRadius, p.m_lon);
        raw.m_time = time;
        raw.m_altitude = altitude;
        raw.m_speed = speed;
        return raw;
    }

    AirplaneModeHandler m_air;
};

TEST_F(AirplaneModeHandlerTest, MapCheckAgainstTheGround)
{
    Road(false);
    const struct {
        float altitude, speed;
        double offset;
        bool conclusive, flying;
    } table[] = {
        {800, 60, 20, true, true},   {250, 20, 20, true, false}, {500, 30, 20, false, false},
        // The wider search finds the road 300 m off.
        {800, 60, 300, true, true},
        // Fast, or too slow to fly.
        {250, 45, 20, false, false}, {800, 10, 20, false, false},
        // No road within 500 m.
        {800, 60, 600, false, false},
    };
    for (const auto& c : table) {
        m_air = AirplaneModeHandler();
        m_air.SetMapDataHandler(m_handler.get());
        m_air.m_altitude = c.altitude;
        m_air.m_speed = c.speed;
        bool flying = !c.flying;
        const bool before = flying;
        EXPECT_EQ(c.conclusive, m_air.DoDetection(At(0.5, 1000, c.altitude, c.speed, c.offset), flying))
            << c.altitude << " " << c.speed << " " << c.offset;
        EXPECT_EQ(c.conclusive ? c.flying : before, flying) << c.altitude << " " << c.speed << " " << c.offset;
    }
}

TEST_F(AirplaneModeHandlerTest, GroundAtTheFootPointAlongTheLink)
{
    // At 90 % of a road climbing from 100 m to 200 m the ground is 190 m: 240 m at 20 m/s is on
    // the ground, and 800 m flying there is 610 m above it.
    Road(true);
    bool flying = true;
    m_air.m_altitude = 240;
    m_air.m_speed = 20;
    EXPECT_TRUE(m_air.DoDetection(At(0.9, 1000, 240, 20), flying));
    EXPECT_FALSE(flying);
    m_air.m_altitude = 760;
    m_air.m_speed = 60;
    EXPECT_FALSE(m_air.DoDetection(At(0.9, 1000, 760, 60), flying)) << "570 m above 190 m";
}

TEST_F(AirplaneModeHandlerTest, UpdateRulesAndTheCheckSchedule)
{
    Road(false);
    // Ignored: a time before zero, the null point.
    RawState raw = At(0.5, -1, 6000, 90);
    m_air.Update(raw);
    raw = At(0.5, 10, 6000, 90);
    raw.m_pos = TLatLon();
    m_air.Update(raw);
    EXPECT_FALSE(m_air.GetIsAirplane());
    EXPECT_EQ(0.0f, m_air.m_altitude);

    // Implausible altitude or speed at once; no map check before 300 s.
    m_air.Update(At(0.5, 10, 6000, 30));
    EXPECT_TRUE(m_air.GetIsAirplane());
    EXPECT_EQ(-0.5, m_air.m_lastCheckTime);
    AirplaneModeHandler fast;
    fast.Update(At(0.5, 400, 0, 90));
    EXPECT_TRUE(fast.GetIsAirplane());
    EXPECT_EQ(400.0 - 240.0, fast.m_lastCheckTime) << "no handler: inconclusive, retried 60 s later";

    // 300 m above the road: inconclusive, the verdict stays and the retry follows 60 s later.
    m_air.Update(At(0.5, 401, 500, 30));
    EXPECT_TRUE(m_air.GetIsAirplane());
    EXPECT_EQ(401.0 - 240.0, m_air.m_lastCheckTime);
    m_air.Update(At(0.5, 461, 250, 20));
    EXPECT_TRUE(m_air.GetIsAirplane()) << "not yet";
    // Altitude 0 keeps the last altitude, a negative speed the last speed: on the ground.
    m_air.Update(At(0.5, 462, 0, -1));
    EXPECT_EQ(250.0f, m_air.m_altitude);
    EXPECT_EQ(20.0f, m_air.m_speed);
    EXPECT_FALSE(m_air.GetIsAirplane());
    EXPECT_EQ(462.0, m_air.m_lastCheckTime);
    // The next check more than 300 s later.
    m_air.Update(At(0.5, 762, 800, 60));
    EXPECT_FALSE(m_air.GetIsAirplane());
    m_air.Update(At(0.5, 762.5, 800, 60));
    EXPECT_TRUE(m_air.GetIsAirplane());
    EXPECT_EQ(762.5, m_air.m_lastCheckTime);
}

TEST_F(AirplaneModeHandlerTest, RoadsWithoutProfileOrAtZeroAreInconclusive)
{
    for (const char* samples : {"[]", "[0, 0]"}) {
        Open(Links({{"g", 3, {{-350, 0}, {650, 0}}, {}, {}, 0, false,
                     std::string(R"(, "elevation": )") + samples}}),
             R"({"name": "x", "points": [[0, 0], [100, 0]]})", true);
        AirplaneModeHandler air;
        air.SetMapDataHandler(m_handler.get());
        air.m_altitude = 800;
        air.m_speed = 60;
        bool flying = false;
        EXPECT_FALSE(air.DoDetection(At(0.5, 1000, 800, 60), flying)) << samples;
    }
}

} // namespace road
} // namespace qortest
