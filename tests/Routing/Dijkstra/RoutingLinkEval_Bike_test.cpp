// Cycling prices: the speed rules in their order over the street classes, surfaces and lanes,
// slopes with the hill penalties and extrapolation, and the tables built once per evaluator.
#include <Routing/Dijkstra/RoutingLinkEval_Bike.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/WalkEvalTestSupport.h"

#include <gtest/gtest.h>

namespace {
namespace RoutingLinkEval_Bike_test {

using qortest::MakeLink;
using qortest::SampledLink;

// Make binds an evaluator to whatever m_prefs holds at that moment. Preferences that feed the
// tables must therefore be set before the call; changing them later does not alter an evaluator
// already made.
class BikeEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        // A private copy that a test may edit without touching the shared parameters. It has no
        // effect until a test points m_prefs.params at it.
        m_tuned.reset(new qortest::TunedRoutingParams(*m_params));
        m_prefs.params = m_params.get();
        m_prefs.mode = 3;
        m_values = qortest::MakeBaseValues(100);
    }
    void TearDown() override
    {
        // Everything obtained after the platform started is released before it stops, in reverse
        // order of creation.
        m_values.reset();
        m_tuned.reset();
        m_params.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<CBikeRoutingLinkEval> Make()
    {
        m_cdm.SetInfo(&m_prefs, 0, 0);
        std::unique_ptr<CBikeRoutingLinkEval> eval(new CBikeRoutingLinkEval);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(qortest::BindWalkEval(*eval, m_prefs, &m_cdm, m_values.get()));
        return eval;
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    std::unique_ptr<qortest::TunedRoutingParams> m_tuned;
    std::unique_ptr<DBReader::CMapBaseValues> m_values;
    qortest::WalkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    ICostListener m_plain;
};

// Several rows match more than one rule, and their result shows which comes first. A fast class 1
// road with a lane gives 19 x 0.95 = 18.05 and not the class 1 lane speed 19 x 0.9 = 17.1, so the
// fast-road rule precedes the class rule.
TEST_F(BikeEvalTest, SpeedRulesInOrder)
{
    struct Case {
        const char* name;
        unsigned profile;
        uint8 roadType;
        uint32 surface;
        uint32 attributes;
        // The reverse speed counts for a ferry travelled backward. The fast-road test uses the
        // forward speed in both directions.
        uint8 speed, speedReverse;
        bool dir;
        float expected;
    };
    // City: 19 km/h, lane 0.95, lane minor 0.9, class 0 0.75, class 1 0.7, class 3 0.5; class 4
    // 0.55, footway 0.5, class 2 walk 1.0, push 0.5, walking 5 km/h, fast roads above 55 km/h.
    const Case cases[] = {
        {"banned to cyclists: walking speed", 2, 0, 0, 0x20, 50, 50, true, 5.0f},
        {"ferry at its speed even on road type 22", 2, 22, 0, 0x2000, 30, 12, true, 30.0f},
        {"ferry backward", 2, 0, 0, 0x2000, 30, 12, false, 12.0f},
        {"stairs: pushed", 2, 22, 0, 0, 50, 50, true, 2.5f},
        {"bit 31: pushed", 2, 0, 0, 0x80000000u, 50, 50, true, 2.5f},
        {"cycleway: surface speed as it is", 2, 20, 0, 0, 50, 50, true, 19.0f},
        {"lane closed to cars: surface speed", 2, 0, 0, 0x240, 50, 50, true, 19.0f},
        {"fast road", 2, 5, 0, 0, 60, 60, true, 14.25f},
        {"fast road with a lane", 2, 5, 0, 0x40, 60, 60, true, 18.05f},
        {"fast shared footway", 2, 14, 0, 0x10, 60, 60, true, 9.5f},
        {"fast-road test reads the forward speed", 2, 5, 0, 0, 60, 20, false, 14.25f},
        {"slow forward speed is no fast road backward", 2, 5, 0, 0, 20, 60, false, 13.3f},
        {"class 1", 2, 5, 0, 0, 50, 50, true, 13.3f},
        {"class 0 with a lane", 2, 0, 0, 0x40, 50, 50, true, 18.05f},
        {"class 1 with a lane", 2, 5, 0, 0x40, 50, 50, true, 17.1f},
        {"class 2 walks", 2, 14, 0, 0x10, 50, 50, true, 5.0f},
        {"class 3", 2, 15, 0, 0, 50, 50, true, 9.5f},
        {"class 4", 2, 29, 0, 0, 50, 50, true, 10.45f},
        {"class 4 shared footway", 2, 16, 0, 0x10, 50, 50, true, 9.5f},
        {"surface 4 of City", 2, 0, 4, 0, 50, 50, true, 9.5f * 0.75f},
        {"surface the profile pushes starts from walking", 0, 0, 7, 0, 50, 50, true, 3.75f},
        {"surface outside the table: profile speed", 2, 0, 8, 0, 50, 50, true, 14.25f},
        {"road profile", 0, 5, 0, 0, 50, 50, true, 17.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs.bikeProfile = c.profile;
        // A new evaluator for each row, since one that is already bound would keep the surface
        // speeds of the previous profile.
        auto eval = Make();
        auto link = MakeLink(1000, c.speed, c.attributes);
        link->nbSpeedReverse = c.speedReverse;
        link->nbLinkDrawType = c.roadType;
        link->unSurfaceType = c.surface;
        EXPECT_NEAR(eval->GetLinkCostSpeedF(*link, c.dir), c.expected, 1e-4);
    }
}

TEST_F(BikeEvalTest, UnknownRoadTypeIsReportedAndPricedAsRoadTypeZero)
{
    auto eval = Make();
    auto link = MakeLink(1000);
    link->nbLinkDrawType = 200;
    qortest::ScopedCaptureLog log;
    EXPECT_NEAR(eval->GetLinkCostSpeedF(*link, true), 14.25f, 1e-4);
    EXPECT_EQ(eval->GetLinkCost(*link, true, true, m_plain), 4042u); // 57600 / 14.25
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    // Two lines because each of the two calls above looks up the street and reports once.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("|infRutFrom.uiDrawType < PZ_COUNTOF(_BikeStreets)|RoutingLinkEval_Bike.cpp:194"),
              std::string::npos)
        << lines[0];
}

// At 19 km/h the flat costs 57600 / 19 = 3031.6. A grade divides this by its factor, so 15 % gives
// 3031.6 / 0.3 = 10105, and 20 % uses 0.3 x 15 / 20 = 0.225 and gives 13474. A hill penalty
// multiplies by one plus the penalty: 11 x 10105.3 = 111158.
TEST_F(BikeEvalTest, SlopesWithHillPenaltiesAndExtrapolation)
{
    struct Case {
        const char* name;
        float hill;
        float rise; // metres per 100 m sample
        // Travelling backward turns the climb into a descent of the same grade.
        bool dir;
        unsigned expected;
    };
    // A cycleway at 19 km/h, 1000 m in ten 100 m segments.
    const Case cases[] = {
        {"15 % takes the last grade's factor 0.3", 0, 15, true, 10105},
        {"20 % scales it by 15 / 20", 0, 20, true, 13474},
        {"-20 % scales the first factor 2.5 by -10 / -20", 0, 20, false, 2425},
        {"hill penalty 10 at 15 % with the user's factor 1", 1, 15, true, 111158},
        {"the flat pays its own penalty 0.05", 1, 0, true, 3183},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs.hillFactor = c.hill;
        auto eval = Make();
        SampledLink link(1000);
        link->nbLinkDrawType = 20;
        // Eleven samples bound ten segments of 100 m, so the rise in metres is also the grade in
        // percent.
        link.Climb(11, c.rise);
        EXPECT_EQ(eval->GetLinkCost(*link, c.dir, true, m_plain), c.expected);
    }
}

TEST_F(BikeEvalTest, TablesAreBuiltByTheFirstBindingOnly)
{
    m_prefs.hillFactor = 1.0f;
    auto eval = Make();
    // Copied, so that the comparison below is with the values from before the second binding.
    const std::vector<float> first(eval->GetSlopeFactorTable().begin(), eval->GetSlopeFactorTable().end());
    ASSERT_EQ(first.size(), 16u);
    // One entry joins the slope factor 0.3, the hill term 1 + 10 = 11 and the 3.6 between km/h and
    // m/s. If the second binding rebuilt the table with hill factor 0, the 11 would drop out.
    EXPECT_NEAR(first[15], 0.3f / (11.0f * 3.6f), 1e-7);
    m_prefs.hillFactor = 0.0f;
    m_prefs.bikeProfile = 0;
    ASSERT_TRUE(qortest::BindWalkEval(*eval, m_prefs, &m_cdm, m_values.get()));
    EXPECT_EQ(std::vector<float>(eval->GetSlopeFactorTable().begin(), eval->GetSlopeFactorTable().end()), first);
    ASSERT_EQ(eval->GetSurfaceSpeeds().size(), 8u);
    EXPECT_FLOAT_EQ(eval->GetSurfaceSpeeds()[4], 9.5f) << "City's surface speeds stay";
}

// The grades, factors and penalties are parallel vectors, and the table takes the length of the
// shortest. Steeper grades are then extrapolated from the last entry kept.
TEST_F(BikeEvalTest, UnequalGradeVectorsReadNoFurtherThanTheShortest)
{
    // Must come before Make, because the first binding fixes the table.
    m_tuned->bike.m_slopeHillPenalties.resize(10); // grades up to 5 %
    m_prefs.params = m_tuned.get();
    auto eval = Make();
    EXPECT_EQ(eval->GetSlopeFactorTable().size(), 10u);
    SampledLink link(1000);
    link->nbLinkDrawType = 20;
    link.Climb(11, 15);
    // Beyond the last usable grade 5 % (factor 0.75): 0.75 x 5 / 15 = 0.25.
    EXPECT_EQ(eval->GetLinkCost(*link, true, true, m_plain), 12126u);
}

// Checks the link first without height samples and then with them, so that a zero speed gives the
// no-route cost both times instead of a division by zero.
TEST_F(BikeEvalTest, NoSpeedMeansNoRoute)
{
    auto eval = Make();
    SampledLink ferry(1000, 0, 0x2000);
    EXPECT_EQ(eval->GetLinkCost(*ferry, true, true, m_plain), 0x7FFFFFu);
    ferry.Climb(11, 5);
    EXPECT_EQ(eval->GetLinkCost(*ferry, true, true, m_plain), 0x7FFFFFu);
}

TEST_F(BikeEvalTest, RouteSpeedThroughRawFactorsWithoutExtrapolation)
{
    auto eval = Make();
    SampledLink link(1000);
    link->nbLinkDrawType = 20;
    link.Climb(11, 15);
    EXPECT_NEAR(eval->GetLinkSpeedKmH(*link, true), 19.0f * 0.3f, 1e-4);
    link.Climb(11, 20);
    EXPECT_NEAR(eval->GetLinkSpeedKmH(*link, true), 19.0f * 0.3f, 1e-4);
}

TEST_F(BikeEvalTest, PenaltiesAndTheIntegerSpeedForm)
{
    auto eval = Make();
    EXPECT_EQ(eval->GetRestrictedTypeMask(), 0x20u);
    // In 1/16 s, so 4800 is 300 s.
    EXPECT_EQ(eval->GetUTurnPenalty(), 4800u);
    EXPECT_EQ(eval->GetAstarCost(1000), 240u * 16); // 1000 m at 15 km/h
    DBReader::TLinkConnectedLinks conn{1, 2, 3, 40};
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(true, conn, false, false), 0u);
    // Only the last argument differs from the call above, and it alone brings in the 900 s.
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(true, conn, false, true), 900u * 16);
    // Capture starts here so that the count below covers the integer call alone.
    qortest::ScopedCaptureLog log;
    // Cycling speeds are fractional, and the integer form is not served: it reports an assertion
    // and returns 0. Callers have to use GetLinkCostSpeedF.
    EXPECT_EQ(eval->GetLinkCostSpeedI(*MakeLink(), true), 0u);
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|false|RoutingLinkEval_Bike.cpp:246"), std::string::npos) << lines[0];
}

} // namespace RoutingLinkEval_Bike_test
} // namespace
