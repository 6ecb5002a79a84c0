// Walking prices: the walking speed by road type and attribute, ferries, the constant-speed mode,
// the elevation samples turned into slope-dependent time, and the rules walkers do without.
#include <Routing/Dijkstra/RoutingLinkEval_Pedestrian.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"
#include "support/WalkEvalTestSupport.h"

#include <gtest/gtest.h>

namespace {
namespace RoutingLinkEval_Pedestrian_test {

using qortest::MakeLink;
using qortest::SampledLink;

class PedestrianEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform is brought up before the shared parameters are fetched.
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        m_tuned.reset(new qortest::TunedRoutingParams(*m_params));
        m_prefs.params = m_params.get();
        m_prefs.mode = 2;
        m_values = qortest::MakeBaseValues(100);
    }
    void TearDown() override
    {
        // The values and parameters are let go while the platform is still up.
        m_values.reset();
        m_tuned.reset();
        m_params.reset();
        PlatformTest::TearDown();
    }
    // Builds an evaluator from the current m_prefs, with one elevation sample every sampleDistM
    // metres; 0 stands for no sample distance. The distance is written to m_values before binding,
    // so tests that vary it build a new evaluator.
    std::unique_ptr<CPedestrianRoutingLinkEval> Make(uint16 sampleDistM = 100)
    {
        m_values->ELEVATION_STEP = sampleDistM;
        m_cdm.SetInfo(&m_prefs, 0, 0);
        std::unique_ptr<CPedestrianRoutingLinkEval> eval(new CPedestrianRoutingLinkEval);
        // The roadblock recorder is bound by pointer here, so a test can add a block after the
        // evaluator exists.
        EXPECT_TRUE(qortest::BindWalkEval(*eval, m_prefs, &m_cdm, m_values.get(), &m_roadblocks));
        return eval;
    }
    unsigned Cost(CRoutingLinkEval& eval, const DBReader::TLinkRoutingData& link, bool dir = true)
    {
        return eval.GetLinkCost(link, dir, true, m_plain);
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    std::unique_ptr<qortest::TunedRoutingParams> m_tuned;
    std::unique_ptr<DBReader::CMapBaseValues> m_values;
    qortest::WalkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    qortest::RecordingRoadblocks m_roadblocks;
    ICostListener m_plain;
};

TEST_F(PedestrianEvalTest, MasksAndAvoidBits)
{
    struct Case {
        const char* name;
        // A pointer to a member lets one loop switch each preference; it applies to m_prefs
        // because the walking preferences derive from LinkEvalPrefs.
        bool qortest::LinkEvalPrefs::*flag;
        uint32 bit;
    };
    const Case cases[] = {{"motorways", &qortest::LinkEvalPrefs::avoidMotorways, 0x4000},
                          {"toll roads", &qortest::LinkEvalPrefs::avoidToll, 0x1000},
                          {"ferries", &qortest::LinkEvalPrefs::avoidFerries, 0x2000},
                          {"unpaved roads", &qortest::LinkEvalPrefs::avoidUnpaved, 0x1000000},
                          {"carpool lanes", &qortest::LinkEvalPrefs::avoidCarpool, 0x800000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs.*c.flag = true;
        auto eval = Make();
        // Exact equality also shows that the other avoid bits stay clear, which is why each flag
        // is reset at the end of its pass.
        EXPECT_EQ(eval->GetAvoidMask(), c.bit);
        // The restricted and no-through masks do not move with the avoid preferences.
        EXPECT_EQ(eval->GetRestrictedTypeMask(), 8u);
        EXPECT_EQ(eval->GetNoThroughTrafficMask(), 0x40000000u);
        EXPECT_EQ(eval->GetNoRoutingMask(), 0x40000000u);
        m_prefs.*c.flag = false;
    }
    m_prefs.params = nullptr;
    CPedestrianRoutingLinkEval unbound;
    // Binding is called directly because Make expects it to succeed.
    EXPECT_FALSE(qortest::BindWalkEval(unbound, m_prefs, &m_cdm, m_values.get()));
}

TEST_F(PedestrianEvalTest, FlatPricesByRoadTypeAndAttribute)
{
    struct Case {
        const char* name;
        uint8 roadType;
        uint32 attributes;
        uint8 speed, speedReverse;
        bool dir, constant;
        unsigned expected;
    };
    // The flat price is 57600 / speed for 1000 m. Full walking speed is 5 km/h, giving 11520, and
    // stairs halve it to 2.5 km/h, giving 23040. Constant speed drops the road and stairs factors
    // but not a ferry's own speed. A ferry with speed 0 gets the fixed price 0x7FFFFF instead of a
    // division by zero. The banned bit only changes the speed here; pricing does not refuse the
    // link.
    const Case cases[] = {
        // 1000 m x 16 x 3.6 / (5 x 0.75).
        {"road walked at the road factor", 0, 0, 50, 50, true, false, 15360},
        {"full-speed attribute", 0, 0x10, 50, 50, true, false, 11520},
        {"banned to walkers: full speed", 0, 0x8, 50, 50, true, false, 11520},
        {"road type 14", 14, 0, 50, 50, true, false, 11520},
        {"road type 19", 19, 0, 50, 50, true, false, 11520},
        {"stairs", 22, 0, 50, 50, true, false, 23040},
        {"constant speed", 0, 0, 50, 50, true, true, 11520},
        {"constant speed on stairs", 22, 0, 50, 50, true, true, 11520},
        {"ferry forward at its speed", 22, 0x2000, 20, 10, true, false, 2880},
        {"ferry backward at its speed", 22, 0x2000, 20, 10, false, false, 5760},
        {"ferry in constant-speed mode keeps its speed", 0, 0x2000, 20, 10, true, true, 2880},
        {"ferry without a speed is closed", 0, 0x2000, 0, 0, true, false, 0x7FFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs.constantSpeed = c.constant;
        auto eval = Make();
        auto link = MakeLink(1000, c.speed, c.attributes);
        // MakeLink is given one speed, so the reverse one is set separately; the backward ferry
        // case reads it: 57600 / 10 = 5760.
        link->nbSpeedReverse = c.speedReverse;
        link->nbLinkDrawType = c.roadType;
        EXPECT_EQ(Cost(*eval, *link, c.dir), c.expected);
    }
}

TEST_F(PedestrianEvalTest, RoadWalkFactorComesFromTheParameters)
{
    // A value other than the default 0.75 shows that the factor is read from the parameters.
    m_tuned->pedestrian.m_roadWalkFactor = 0.85f;
    m_prefs.params = m_tuned.get();
    auto eval = Make();
    // The price is rounded to nearest: cutting 13552.9 would give 13552.
    EXPECT_EQ(Cost(*eval, *MakeLink(1000)), 13553u); // 57600 / 4.25 = 13552.9
}

TEST_F(PedestrianEvalTest, ElevationShapesTheTime)
{
    struct Case {
        const char* name;
        uint32 length;
        std::vector<float> samples;
        bool dir;
        uint16 sampleDist;
        unsigned expected;
    };
    // At 3.75 km/h; factors 1 at 0 %, 0.94 at 2 %, 0.7352 at 9 %, 1.0432 at -9 %, 0.0156 at 119 %.
    const Case cases[] = {
        {"flat samples cost the flat time", 1000, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, true, 100, 15360},
        {"a grade on a table grade takes its factor", 1000, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}, true, 100,
         20892},
        {"travelled the other way it is a descent", 1000, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}, false, 100,
         14724},
        // 0.94 + 3.5 / 7 x (0.7352 - 0.94) = 0.8376.
        {"between two grades the factors interpolate", 200, {0, 5.5f, 11}, true, 100, 3668},
        {"beyond the last grade walkers keep its factor", 50, {0, 75}, true, 100, 49231},
        {"a link shorter than a sample distance is one segment", 60, {0, 5.4f}, true, 100, 1254},
        // 2 x 100 m and 50 m, all at 9 %.
        {"the last segment is what is left", 250, {0, 9, 18, 22.5f}, true, 100, 5223},
        {"a record with fewer samples than its length leaves nothing unpriced", 1000, {5, 5, 5}, true, 100, 15360},
        {"one sample costs the flat time", 1000, {40}, true, 100, 15360},
        {"no sample distance costs the flat time", 1000, {0, 9, 18}, true, 0, 15360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sample distance differs between cases, hence a new evaluator for each.
        auto eval = Make(c.sampleDist);
        // A segment's grade uses its real length, not the sample distance: 5.4 m over the 60 m
        // link is 9 %, and 75 m over the 50 m link is 150 %, past the last grade at 119 %. With
        // three samples, only 200 m of the 1000 m link are covered, yet the whole length is
        // charged.
        SampledLink link(c.length);
        link.samples = c.samples;
        // Taken after the samples are assigned, since the assignment can move the vector's storage
        // and leave an earlier pointer dangling.
        link->pElvSamples = link.samples.data();
        link->unElvSampleCount = uint16(link.samples.size());
        EXPECT_EQ(Cost(*eval, *link, c.dir), c.expected);
    }
}

TEST_F(PedestrianEvalTest, RouteSpeedIsTheWalkingOrFerrySpeedThroughTheSlopes)
{
    auto eval = Make();
    auto stairs = MakeLink(1000);
    stairs->nbLinkDrawType = 22;
    // The same stairs are priced at 2.5 km/h. The speed reported for the route starts from the
    // plain 5 km/h, and for a ferry from its own speed.
    EXPECT_FLOAT_EQ(eval->GetLinkSpeedKmH(*stairs, true), 5.0f) << "no stairs factor in the route's speed";
    EXPECT_FLOAT_EQ(eval->GetLinkSpeedKmH(*MakeLink(1000, 30, 0x2000), true), 30.0f);
    SampledLink climb(1000);
    climb.Climb(11, 9.0f);
    // The slope factor does apply, but to 5 km/h and not to the 3.75 km/h used for pricing a road.
    EXPECT_NEAR(eval->GetLinkSpeedKmH(*climb, true), 5.0f * 0.7352f, 1e-4);
    climb.Samples({12.0f});
    // A single sample spans no distance, so there is no grade to compute.
    EXPECT_FLOAT_EQ(eval->GetLinkSpeedKmH(*climb, true), 5.0f) << "one sample keeps the base speed";
}

TEST_F(PedestrianEvalTest, WalkersKeepNoDirectionsTurnsOrConditions)
{
    auto eval = Make();
    // The link has both a one-way code and a conditional direction record, so either one being
    // honoured would show below.
    auto link = MakeLink();
    link->nbDirection = 1;
    qortest::AddCdm(*link, kCdmDirection);
    EXPECT_FALSE(eval->LinkEntranceIsRestricted(true, *link, false));
    EXPECT_EQ(eval->GetCDMDirection(*link), 0);
    int first = 0, second = 0;
    // For a car on the backward side, code 1 allows only the first node; walkers may visit both.
    EXPECT_TRUE(eval->GetAllowedVisit(false, *link, first, second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(eval->UseRestrictionsAndCDMs());
    // Not even a lookup is made: the direction answers above never consult the conditional record.
    EXPECT_TRUE(m_cdm.asked.empty());

    // The last field is a turn time of 40 s. It would add 640 if walkers paid for turns.
    DBReader::TLinkConnectedLinks conn{1, 2, 3, 40};
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(true, conn, false, false), 0u) << "no turn time";
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(true, conn, false, true), 900u * 16);
    // On the backward side the boarding charge depends on the settled link being the ferry, so the
    // two flags trade places.
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(false, conn, true, false), 900u * 16);
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectToLink(true, conn), 0u);
    EXPECT_EQ(eval->GetConnectionPenalty_ToNoThroughTraffic(true), 50u * 16);
    EXPECT_EQ(eval->GetConnectionPenalty_ToNoThroughTraffic(false), 20u * 16);
    EXPECT_EQ(eval->GetUTurnPenalty(), 4800u);
    // The estimate uses the full 5 km/h: 1000 x 3.6 / 5 = 720 s. An ordinary flat road, at 3.75
    // km/h, takes 960 s.
    EXPECT_EQ(eval->GetAstarCost(1000), 720u * 16);
}

TEST_F(PedestrianEvalTest, RoadblockAndAverageSpeed)
{
    auto eval = Make();
    auto link = MakeLink(1000);
    // The identifiers must match the link built by MakeLink, or the ordinary price 15360 comes
    // back below.
    m_roadblocks.Block(7, 0x80000001u, true, 2);
    qortest::RecordingListener listener;
    listener.entering = false;
    // The blocked direction costs a flat 60 s in place of the walking time, and the listener is
    // marked once.
    EXPECT_EQ(eval->GetLinkCost(*link, true, true, listener), 60u * 16);
    EXPECT_EQ(listener.marks, 1u);
    EXPECT_EQ(eval->GetLinkCost(*link, false, false, listener), 15360u) << "blocked one way only";
    EXPECT_EQ(m_cdm.SpeedCount(false), 1u);
    // The reported speed is cut to 3, not rounded to 4, while the price itself still uses 3.75.
    EXPECT_EQ(m_cdm.SpeedSum(false), 3u) << "3.75 km/h reported in whole km/h";
}

TEST_F(PedestrianEvalTest, TheIntegerSpeedFormAssertsOnItsLine)
{
    auto eval = Make();
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(eval->GetLinkCostSpeedI(*MakeLink(), true), 0u);
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    ASSERT_EQ(lines.size(), 1u);
    // The match depends on where the assertion stands in the evaluator's source, so moving it
    // there means updating this text.
    EXPECT_NE(lines[0].find("|false|RoutingLinkEval_Pedestrian.cpp:107"), std::string::npos) << lines[0];
}

} // namespace RoutingLinkEval_Pedestrian_test
} // namespace
