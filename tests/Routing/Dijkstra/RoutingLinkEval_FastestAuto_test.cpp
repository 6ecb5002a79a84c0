// Car and truck pricing: link times, walking speed on banned links, the maximum speed, user
// roadblocks, traffic slow-downs and closures, the enter-traffic penalty, connection times, the
// distance family and the emergency exemptions.
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
namespace RoutingLinkEval_FastestAuto_test {

using qortest::MakeLink;
using qortest::RecordingListener;
using qortest::RecordingRoadblocks;
using qortest::RecordingTrafficHelper;

// Links from MakeLink carry this tile and link word 7. The speeds and roadblocks given to the
// recorders must use the same pair, or the evaluator's lookups will not find them.
constexpr unsigned kTile = 0x80000001u;

// Selects the evaluator class in Make. The first three price time in sixteenths of a second, the
// two shortest kinds price metres.
enum EKind { eFastest, eTraffic, eClosures, eShortest, eShortestClosures };

class CarEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        m_prefs.params = m_params.get();
    }
    void TearDown() override
    {
        m_params.reset();
        PlatformTest::TearDown();
    }
    // Reads the preferences when called, so mode, avoidance and toll settings must be in place
    // before it. The recorders are passed by address, so a speed set later is still seen by an
    // evaluator that is already bound.
    template <class T> std::unique_ptr<T> Bind(std::unique_ptr<T> eval, bool closuresAsRoadblocks = false)
    {
        m_cdm.SetInfo(&m_prefs, 0, 0);
        EXPECT_TRUE(qortest::BindEval(*eval, m_prefs, &m_cdm, &m_traffic, &m_roadblocks, closuresAsRoadblocks));
        return eval;
    }
    template <class T> std::unique_ptr<T> Make(bool closuresAsRoadblocks = false)
    {
        return Bind(std::unique_ptr<T>(new T), closuresAsRoadblocks);
    }
    // Returns the base class, which is enough for pricing. Tests that read the traffic members,
    // such as GetLastAffectedSpeed, use the template form with the concrete class instead.
    std::unique_ptr<CRoutingLinkEval> Make(EKind kind, bool closuresAsRoadblocks = false)
    {
        switch (kind) {
        case eFastest:
            return Make<CAutoFastestRoutingLinkEval>(closuresAsRoadblocks);
        case eTraffic:
            return Make<CAutoFastestRoutingLinkEval_Traffic>(closuresAsRoadblocks);
        case eClosures:
            return Make<CAutoFastestRoutingLinkEval_Roadblock>(closuresAsRoadblocks);
        case eShortest:
            return Make<CAutoShortestRoutingLinkEval>(closuresAsRoadblocks);
        case eShortestClosures:
            return Make<CAutoShortestRoutingLinkEval_Roadblock>(closuresAsRoadblocks);
        }
        // Reached only by a value outside the enumeration, as the switch has a case for each kind.
        return nullptr;
    }
    // The maximum is a constructor argument, so this cannot go through Make, which
    // default-constructs, and calls Bind directly.
    template <class T> std::unique_ptr<CMaxAutoSpeedRoutingLinkEval<T>> MakeMax(uint32 kmh)
    {
        return Bind(std::unique_ptr<CMaxAutoSpeedRoutingLinkEval<T>>(new CMaxAutoSpeedRoutingLinkEval<T>(kmh)));
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    qortest::LinkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    RecordingTrafficHelper m_traffic;
    RecordingRoadblocks m_roadblocks;
    ICostListener m_plain;
};

TEST_F(CarEvalTest, LinkPrices)
{
    struct Case {
        const char* name;
        EKind kind;
        int mode;
        uint32 length;
        uint8 speed;
        uint32 attributes;
        unsigned expected;
    };
    // With the factor 57.6 = 16 x 3.6, 100 m at 50 km/h are 115.2, so 115. Banned links are priced
    // at 5 km/h: 57600 / 5 = 11520, ten times the 1152 of the open link.
    const Case cases[] = {
        // length x 16 x 3.6 / speed, rounded half away from zero.
        {"100 m at 50 km/h", eFastest, 0, 100, 50, 0, 115},
        {"rounds up from one half", eFastest, 0, 5, 48, 0, 6},   // 6.0 exactly
        {"1 m at 115 km/h", eFastest, 0, 1, 115, 0, 1},          // 0.5009 -> 1
        {"1 m at 116 km/h", eFastest, 0, 1, 116, 0, 0},          // 0.4966 -> 0
        {"car ban: walking speed", eFastest, 0, 1000, 50, kLinkNoCar, 11520},
        {"truck ban means nothing to a car", eFastest, 0, 1000, 50, kLinkNoTruck, 1152},
        {"truck ban: walking speed", eFastest, 1, 1000, 50, kLinkNoTruck, 11520},
        {"car ban means nothing to a truck", eFastest, 1, 1000, 50, kLinkNoCar, 1152},
        {"no speed is no route, never a division by zero", eFastest, 0, 1000, 0, 0, 0x7FFFFF},
        {"no speed with traffic", eTraffic, 0, 1000, 0, 0, 0x7FFFFF},
        {"no speed, closures only", eClosures, 0, 1000, 0, 0, 0x7FFFFF},
        {"shortest prices metres", eShortest, 0, 1234, 50, 0, 1234},
        {"shortest at no speed prices metres", eShortest, 0, 1234, 0, 0, 1234},
        {"shortest on a banned link prices metres", eShortest, 0, 1234, 50, kLinkNoCar, 1234},
        {"shortest with closures, no traffic", eShortestClosures, 0, 777, 0, 0, 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 0 is the car and mode 1 the truck; it decides which of the two ban bits counts.
        m_prefs.mode = c.mode;
        // Traffic avoidance is on for the whole table, so the traffic kind runs its lookup too. No
        // speed is set in the recorder, and the prices must then equal those without traffic.
        m_prefs.avoidance = 1;
        auto eval = Make(c.kind);
        EXPECT_EQ(eval->GetLinkCost(*MakeLink(c.length, c.speed, c.attributes), true, true, m_plain), c.expected);
    }
}

TEST_F(CarEvalTest, DirectionPicksTheSpeed)
{
    auto eval = Make(eFastest);
    auto link = MakeLink(100, 50);
    // The two directions get different speeds, so reading the wrong field would show: 5760 / 50 =
    // 115.2 forward and 5760 / 100 = 57.6 backward.
    link->nbSpeedReverse = 100;
    EXPECT_EQ(eval->GetLinkCost(*link, true, true, m_plain), 115u);
    EXPECT_EQ(eval->GetLinkCost(*link, false, true, m_plain), 58u); // 57.6
    EXPECT_EQ(eval->GetLinkCostSpeedI(*link, false), 100u);
    EXPECT_FLOAT_EQ(eval->GetLinkSpeedKmH(*link, true), 50.0f);
}

TEST_F(CarEvalTest, FixedCostsOfBothFamilies)
{
    auto fastest = Make(eFastest);
    auto shortest = Make(eShortest);
    EXPECT_EQ(fastest->GetAstarCost(1000), 480u); // 1000 m at 120 km/h: 30 s
    // The estimate is rounded to whole seconds before it is multiplied by 16. Rounding only at the
    // end would give 490 for 30.6 s.
    EXPECT_EQ(fastest->GetAstarCost(1020), 496u); // 30.6 s -> 31
    EXPECT_EQ(shortest->GetAstarCost(1000), 1000u);
    // 300 s for the time family, against 3000 m for the distance family on the next line.
    EXPECT_EQ(fastest->GetUTurnPenalty(), 4800u);
    EXPECT_EQ(shortest->GetUTurnPenalty(), 3000u);
    EXPECT_FALSE(fastest->IsShortestRoute());
    EXPECT_TRUE(shortest->IsShortestRoute());
    // Costs of the distance family pass through unchanged in both directions of the conversion, so
    // nothing is lost on the way.
    EXPECT_EQ(shortest->UpdateCostWithResolution(17, false), 17u);
    EXPECT_EQ(shortest->UpdateCostWithResolution(17, true), 17u);
    // Entering costs 50 s and leaving 20 s. The distance family charges 800 m and 200 m for the
    // same two events.
    EXPECT_EQ(fastest->GetConnectionPenalty_ToNoThroughTraffic(true), 50u * 16);
    EXPECT_EQ(fastest->GetConnectionPenalty_ToNoThroughTraffic(false), 20u * 16);
    EXPECT_EQ(shortest->GetConnectionPenalty_ToNoThroughTraffic(true), 800u);
    EXPECT_EQ(shortest->GetConnectionPenalty_ToNoThroughTraffic(false), 200u);
    EXPECT_EQ(shortest->GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::eRestrictionRestricted), 100000u);
    EXPECT_EQ(shortest->GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::eRestrictionNoRouting), 15000u);
    EXPECT_EQ(shortest->GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::eRestrictionAvoided), 20000u);
}

TEST_F(CarEvalTest, EscapeBitFollowsTheDirection)
{
    auto eval = Make(eFastest);
    // Each escape bit opens one direction only, so both bits are tried both ways; a swapped test
    // would pass half of these checks and fail the others.
    EXPECT_TRUE(eval->IsNoThroughTrafficEscape(*MakeLink(1, 1, kLinkEscapeFirstToSecond), true));
    EXPECT_FALSE(eval->IsNoThroughTrafficEscape(*MakeLink(1, 1, kLinkEscapeFirstToSecond), false));
    EXPECT_TRUE(eval->IsNoThroughTrafficEscape(*MakeLink(1, 1, kLinkEscapeSecondToFirst), false));
    EXPECT_FALSE(eval->IsNoThroughTrafficEscape(*MakeLink(1, 1, kLinkEscapeSecondToFirst), true));
}

TEST_F(CarEvalTest, ConnectionTimeIsPaidOnceOnEitherSide)
{
    // The last field is the connection time in seconds: 6 x 16 = 96.
    DBReader::TLinkConnectedLinks conn = {9, kTile, 0, 6};
    for (EKind kind : {eFastest, eTraffic}) {
        auto eval = Make(kind);
        // Forward when the connected link is queued, backward when the link is settled.
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectToLink(true, conn), 96u);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectToLink(false, conn), 0u);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(true, conn, false, false), 0u);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(false, conn, false, false), 96u);
        // Each side looks at a different one of the two flags: forward the last, backward the one
        // before it. A set flag adds 900 s, and backward it comes on top of the connection time,
        // 96 + 14400.
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(true, conn, false, true), 900u * 16);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(false, conn, true, false), 96u + 900u * 16);
    }
    for (EKind kind : {eShortest, eShortestClosures}) {
        auto eval = Make(kind);
        for (bool side : {true, false}) {
            EXPECT_EQ(eval->GetConnectionPenalty_ConnectToLink(side, conn), 0u);
            // The flags are set in just the combinations that cost 900 s in the time family, so a
            // zero here shows that the distance family leaves out both the time and the surcharge.
            EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink(side, conn, !side, side), 0u);
        }
    }
}

TEST_F(CarEvalTest, MaximumSpeedBoundsTheLinkSpeed)
{
    struct Case {
        uint32 maxKmh;
        uint8 linkSpeed;
        unsigned priced;
    };
    const Case cases[] = {
        {80, 100, 80}, {80, 60, 60}, {80, 80, 80},
        // Larger than any link speed: bounds nothing (not its low byte: 288 would be 32, 256 0).
        {288, 100, 100}, {256, 100, 100}, {255, 200, 200}, {0xFFFFFFFFu, 90, 90},
        {0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxKmh << " km/h on a " << int(c.linkSpeed) << " km/h link");
        auto eval = MakeMax<CAutoFastestRoutingLinkEval>(c.maxKmh);
        auto link = MakeLink(1000, c.linkSpeed);
        EXPECT_EQ(eval->GetLinkCostSpeedI(*link, true), c.priced);
        EXPECT_FLOAT_EQ(eval->GetLinkSpeedKmH(*link, true), float(c.priced));
        // A maximum of 0 leaves no speed to divide by and must give the no-route price. Otherwise
        // adding one half and truncating rounds to nearest, for example 57600 / 80 = 720.
        const unsigned time = c.priced ? unsigned(1000 * 16 * 3.6 / c.priced + 0.5) : 0x7FFFFFu;
        EXPECT_EQ(eval->GetLinkCost(*link, true, true, m_plain), time);
    }
    // A banned link stays at walking speed under the maximum.
    m_prefs.mode = 1;
    // The walking speed of 5 km/h is already below the maximum of 80, so the bound must not raise
    // it.
    EXPECT_EQ(MakeMax<CAutoFastestRoutingLinkEval_Traffic>(80)->GetLinkCostSpeedI(*MakeLink(1, 100, kLinkNoTruck), true),
              5u);
    // The shortest family reports the bounded speed to the conditional evaluator.
    auto shortest = MakeMax<CAutoShortestRoutingLinkEval>(80);
    // The price in metres would not reveal the speed, so the test reads what reached the
    // conditional evaluator: 80, not the link's 100.
    shortest->GetLinkCost(*MakeLink(1000, 100), true, true, m_plain);
    EXPECT_EQ(m_cdm.SpeedSum(true), 80u);
}

TEST_F(CarEvalTest, CarsHaveNoFloatSpeed)
{
    auto eval = Make(eFastest);
    // The call is expected to raise an assertion and return 0. Capturing the log lets the test
    // examine that message.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(eval->GetLinkCostSpeedF(*MakeLink(), true), 0.0f);
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    // Stops the test when the count is wrong, so that lines[0] is never read from an empty vector.
    ASSERT_EQ(lines.size(), 1u);
    // The text pins the source line of the assertion. Moving that line within
    // RoutingLinkEval_FastestAuto.cpp breaks this check even when the behaviour is the same.
    EXPECT_NE(lines[0].find("|false|RoutingLinkEval_FastestAuto.cpp:79"), std::string::npos) << lines[0];
}

TEST_F(CarEvalTest, UserRoadblockCostsItsPenaltyAlone)
{
    struct Case {
        EKind kind;
        int mode;
        bool entering;
        unsigned expected;
    };
    // Entering a blocked stretch costs 600 s or 5000 m, and going on inside it a tenth of that.
    // The link's own price, 1152 or 1000, is not added.
    const Case cases[] = {
        {eFastest, 0, true, 600u * 16},   {eFastest, 0, false, 60u * 16},  {eTraffic, 0, true, 600u * 16},
        {eClosures, 0, false, 60u * 16},  {eShortest, 0, true, 5000},      {eShortest, 0, false, 500},
        {eShortestClosures, 0, true, 5000}, {eFastest, 1, true, 600u * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mode " << c.mode << " entering " << c.entering);
        // Fresh recorders for each case keep the call counts below at exactly one. The previous
        // evaluator is gone by then, so nothing still relies on their old contents.
        m_roadblocks = RecordingRoadblocks();
        m_traffic = RecordingTrafficHelper();
        // The roadblock is registered for the mode under test; the truck row would otherwise get
        // the ordinary price.
        m_roadblocks.Block(7, kTile, true, unsigned(c.mode));
        m_prefs.mode = c.mode;
        m_prefs.avoidance = 1;
        auto eval = Make(c.kind);
        RecordingListener listener;
        // The evaluator learns from the listener whether the route is just entering the roadblock,
        // and this answer selects the larger or the smaller penalty.
        listener.entering = c.entering;
        auto link = MakeLink(1000, 50);
        EXPECT_EQ(eval->GetLinkCost(*link, true, true, listener), c.expected);
        EXPECT_EQ(listener.marks, 1u);
        ASSERT_EQ(m_roadblocks.penaltyCalls.size(), 1u);
        EXPECT_EQ(m_roadblocks.penaltyCalls[0].shortest, c.kind == eShortest || c.kind == eShortestClosures);
        EXPECT_EQ(m_roadblocks.penaltyCalls[0].entering, c.entering);
        EXPECT_TRUE(m_traffic.speedCalls.empty()) << "no other pricing for a roadblock link";
        // The other direction, and another transport mode, are not blocked.
        EXPECT_NE(eval->GetLinkCost(*link, false, true, listener), c.expected);
        // The opposite direction is priced as an ordinary link, so the listener gets no second
        // mark.
        EXPECT_EQ(listener.marks, 1u);
    }
    // Made without a roadblock service, as for path arrays: no roadblocks at all.
    m_prefs.mode = 0;
    CAutoFastestRoutingLinkEval bare;
    ASSERT_TRUE(qortest::BindEval(bare, m_prefs, &m_cdm));
    RecordingListener listener;
    EXPECT_EQ(bare.GetLinkCost(*MakeLink(100, 50), true, true, listener), 115u);
    EXPECT_EQ(listener.marks, 0u);
}

TEST_F(CarEvalTest, TrafficSlowDownsByAvoidanceAndRoadKind)
{
    struct Case {
        uint32 avoidance;
        bool motorway;
        unsigned affected;
        unsigned pricedSpeed;
        bool enterPenalty;
    };
    // Values 1 and 3 leave motorways at free-flow speed and switch their enter penalty off, while
    // 2 applies the slow-down there as well. 0xFFFFFFFF stands for no traffic on the link and must
    // not be taken for a speed.
    const Case cases[] = {
        {1, false, 25, 25, true},  {3, false, 25, 25, true},  {2, false, 25, 25, true},
        {1, true, 25, 50, false},  {3, true, 25, 50, false},  {2, true, 25, 25, true},
        {1, false, 70, 50, true},  // not slower: the free-flow speed
        {2, true, 0xFFFFFFFFu, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "avoidance " << c.avoidance << " motorway " << c.motorway << " speed "
                                        << c.affected);
        m_traffic = RecordingTrafficHelper();
        m_traffic.SetSpeed(7, kTile, true, c.affected);
        m_prefs.avoidance = c.avoidance;
        auto eval = Make<CAutoFastestRoutingLinkEval_Traffic>();
        auto link = MakeLink(1000, 50, c.motorway ? uint32(kLinkMotorway) : 0u);
        // A slow-down to 25 km/h doubles the price from 1152 to 2304.
        EXPECT_EQ(eval->GetLinkCost(*link, true, true, m_plain), unsigned(1000 * 16 * 3.6 / c.pricedSpeed + 0.5));
        EXPECT_EQ(eval->IsEnterTrafficPenaltyEnabled(c.motorway), c.enterPenalty);
        // The reported speed is kept even where it does not change the price, as on a motorway
        // with avoidance 1.
        EXPECT_EQ(eval->GetLastAffectedSpeed(), c.affected);
        EXPECT_EQ(eval->GetLastLinkSpeed(), 50u);
        ASSERT_EQ(m_traffic.speedCalls.size(), 1u);
        const auto& call = m_traffic.speedCalls[0];
        EXPECT_EQ(call.linkWord, 7u);
        EXPECT_EQ(call.tileId, kTile);
        EXPECT_TRUE(call.dir);
        EXPECT_EQ(call.roadClass, 3u);
        EXPECT_TRUE(call.withFreeSpeed);
        EXPECT_EQ(call.freeSpeedIn, 50u);
        // The service is given the end the ride heads for: ptEnd in the forward direction, and
        // ptStart when the link is travelled backward, as the next test shows.
        EXPECT_EQ(call.point, link->ptEnd);
    }
}

TEST_F(CarEvalTest, TrafficIsAskedForEveryLinkAndMaySetTheFreeFlowSpeed)
{
    m_prefs.avoidance = 1;
    auto eval = Make<CAutoFastestRoutingLinkEval_Traffic>();
    auto link = MakeLink(1000, 50);
    // The level has no road class, and the service must then be asked with class 0 instead of the
    // call being skipped.
    link->nbLinkDrawType = 255; // unified level: no road class
    EXPECT_EQ(eval->GetLinkCost(*link, false, true, m_plain), 1152u);
    // Sets a slowed speed of 40 and a free-flow speed of 80. The price follows the first, 57600 /
    // 40 = 1440, while the second replaces the link's own 50 as the last link speed.
    m_traffic.SetSpeed(7, kTile, false, 40, 80);
    EXPECT_EQ(eval->GetLinkCost(*link, false, true, m_plain), 1440u);
    EXPECT_EQ(eval->GetLastLinkSpeed(), 80u);
    ASSERT_EQ(m_traffic.speedCalls.size(), 2u);
    EXPECT_EQ(m_traffic.speedCalls[1].roadClass, 0u);
    EXPECT_FALSE(m_traffic.speedCalls[1].dir);
    EXPECT_EQ(m_traffic.speedCalls[1].point, link->ptStart);
    // Without traffic avoidance the slow-down only feeds the enter-traffic penalty, which is off.
    m_prefs.avoidance = 0;
    // A new evaluator is needed, as the avoidance setting is taken over when it is bound.
    auto off = Make<CAutoFastestRoutingLinkEval_Traffic>();
    EXPECT_FALSE(off->IsEnterTrafficPenaltyEnabled(false));
    EXPECT_EQ(off->GetTrafficFlags(), 0u);
}

TEST_F(CarEvalTest, ClosedLinks)
{
    struct Case {
        EKind kind;
        bool closuresAsRoadblocks;
        unsigned expected;
    };
    // As a roadblock, a closure costs the entering penalty of the family, 600 s or 5000 m;
    // otherwise the link is no route at all.
    const Case cases[] = {
        {eTraffic, false, 0x7FFFFF}, {eTraffic, true, 600u * 16}, {eClosures, false, 0x7FFFFF},
        {eClosures, true, 600u * 16}, {eShortestClosures, false, 0x7FFFFF}, {eShortestClosures, true, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " as roadblocks " << c.closuresAsRoadblocks);
        m_traffic = RecordingTrafficHelper();
        m_roadblocks = RecordingRoadblocks();
        // Speed 0 is how the service reports a closure. It binds on the motorway link used below
        // too, unlike a mere slow-down, which some avoidance settings ignore there.
        m_traffic.SetSpeed(7, kTile, true, 0);
        m_prefs.avoidance = 4;
        auto eval = Make(c.kind, c.closuresAsRoadblocks);
        RecordingListener listener;
        listener.entering = false; // closures always price as entering
        EXPECT_EQ(eval->GetLinkCost(*MakeLink(1000, 50, kLinkMotorway), true, true, listener), c.expected);
        // Unlike a user roadblock, a closure is not marked on the listener, even when it is priced
        // by the roadblock service.
        EXPECT_EQ(listener.marks, 0u);
        if (c.closuresAsRoadblocks) {
            ASSERT_EQ(m_roadblocks.penaltyCalls.size(), 1u);
            EXPECT_TRUE(m_roadblocks.penaltyCalls[0].entering);
        }
    }
}

TEST_F(CarEvalTest, ClosuresOnlyIgnoresSlowDownsAndKeepsTheTrafficMembers)
{
    m_prefs.avoidance = 4;
    auto eval = Make<CAutoFastestRoutingLinkEval_Roadblock>();
    // The slow-down to 10 km/h would give 5760. Only the free-flow speed of 100 is taken over,
    // 57600 / 100 = 576.
    m_traffic.SetSpeed(7, kTile, true, 10, 100);
    EXPECT_EQ(eval->GetLinkCost(*MakeLink(1000, 50), true, true, m_plain), 576u); // at the service's 100
    // Both members still hold their starting values, no traffic and speed 0, so no enter-traffic
    // penalty can arise from this evaluator.
    EXPECT_EQ(eval->GetLastAffectedSpeed(), 0xFFFFFFFFu);
    EXPECT_EQ(eval->GetLastLinkSpeed(), 0u);
    EXPECT_FALSE(eval->IsEnterTrafficPenaltyEnabled(false));
    EXPECT_EQ(eval->GetTraffic(), &m_traffic);
    // The shortest form asks with no road class and no free-speed pointer.
    auto shortest = Make<CAutoShortestRoutingLinkEval_Roadblock>();
    EXPECT_EQ(shortest->GetLinkCost(*MakeLink(1000, 50), true, true, m_plain), 1000u);
    EXPECT_EQ(m_traffic.speedCalls.back().roadClass, 0u);
    EXPECT_FALSE(m_traffic.speedCalls.back().withFreeSpeed);
    EXPECT_FALSE(shortest->IsEnterTrafficPenaltyEnabled(false));
    EXPECT_EQ(shortest->GetTraffic(), &m_traffic);
    // Bind offers the traffic helper to these two as well, but the plain forms do not keep it.
    EXPECT_EQ(Make(eShortest)->GetTraffic(), nullptr);
    EXPECT_EQ(Make(eFastest)->GetTraffic(), nullptr);
}

TEST_F(CarEvalTest, EnterTrafficRatiosInTravelOrder)
{
    m_prefs.avoidance = 1;
    // The link being entered: 7, priced at 30 of its 60 km/h (50 %). The one left behind: 9,
    // at 80 of 100 (80 %).
    m_traffic.SetSpeed(7, kTile, true, 30);
    m_traffic.SetSpeed(9, kTile, true, 80, 100);
    m_traffic.SetEnterPenalty(80, 50, 12);
    m_traffic.SetEnterPenalty(50, 80, 99);
    // The direction travels in a bit of the link word. The evaluator has to split it off: the
    // service is asked below for word 9 with the direction as a separate flag.
    SEdgeDirID behind{kTile, 9u | SEdgeDirID::kDirBit};
    const pz::Vec2<int> point(5, 6);
    struct Case {
        bool side, majorRoad;
        unsigned first, second, roadClass, expected;
    };
    // Forward, the link behind is travelled first, so the ratios go 80 then 50 and cost 12 s.
    // Backward the order turns round and costs 99 s. The two penalties differ so that swapped
    // arguments cannot go unnoticed.
    for (const Case& c : {Case{true, true, 80, 50, 0, 12u * 16}, Case{false, false, 50, 80, 2, 99u * 16}}) {
        SCOPED_TRACE(c.side);
        // Only the call records are cleared. Replacing the whole recorder, as other tests do,
        // would also lose the speeds and penalties set above.
        m_traffic.speedCalls.clear();
        m_traffic.penaltyCalls.clear();
        auto eval = Make<CAutoFastestRoutingLinkEval_Traffic>();
        // The connection penalty uses the traffic of the link priced last, so this call has to
        // come first.
        eval->GetLinkCost(*MakeLink(1000, 60), true, c.side, m_plain);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectToTraffic(behind, c.side, c.majorRoad, point), c.expected);
        ASSERT_EQ(m_traffic.penaltyCalls.size(), 1u);
        EXPECT_EQ(m_traffic.penaltyCalls[0].first, c.first);
        EXPECT_EQ(m_traffic.penaltyCalls[0].second, c.second);
        EXPECT_EQ(m_traffic.penaltyCalls[0].roadClass, c.roadClass);
        const auto& ask = m_traffic.speedCalls.back();
        EXPECT_EQ(ask.linkWord, 9u);
        EXPECT_TRUE(ask.dir);
        EXPECT_EQ(ask.roadClass, c.roadClass);
        // The evaluator holds no record of the link behind, so it passes no free speed and relies
        // on the 100 that the service returns.
        EXPECT_EQ(ask.freeSpeedIn, 0u);
        EXPECT_EQ(ask.point, point);
    }
}

TEST_F(CarEvalTest, ARoadblockLinkCarriesNoTrafficOfTheLinkPricedBeforeIt)
{
    m_prefs.avoidance = 1;
    m_traffic.SetSpeed(5, kTile, true, 10);
    m_traffic.SetSpeed(9, kTile, true, 80, 100);
    // Link 5 runs at 10 of 60 km/h, which is 16 % after truncation. If its values outlived the
    // blocked link, the last check would find this pair and return 30 x 16 = 480.
    m_traffic.SetEnterPenalty(80, 16, 30);
    m_roadblocks.Block(7, kTile, true, 0);
    auto eval = Make<CAutoFastestRoutingLinkEval_Traffic>();
    auto slowed = MakeLink(1000, 60);
    slowed->unRecordOffset = 5;
    eval->GetLinkCost(*slowed, true, true, m_plain);
    EXPECT_EQ(eval->GetLastAffectedSpeed(), 10u);
    eval->GetLinkCost(*MakeLink(1000, 60), true, true, m_plain); // link 7, blocked
    // The roadblock branch prices without asking for traffic, so the stored speed must be reset
    // before it, not only overwritten by the next lookup.
    EXPECT_EQ(eval->GetLastAffectedSpeed(), 0xFFFFFFFFu);
    SEdgeDirID behind{kTile, 9u | SEdgeDirID::kDirBit};
    EXPECT_EQ(eval->GetConnectionPenalty_ConnectToTraffic(behind, true, true, pz::Vec2<int>(0, 0)), 0u);
}

TEST_F(CarEvalTest, NoEnterTrafficPenaltyWhenTheSecondLinkHasNoTraffic)
{
    m_prefs.avoidance = 1;
    const pz::Vec2<int> point(0, 0);
    // Without the direction bit this is link 9 travelled backward, which is why its speed is set
    // for direction false below.
    SEdgeDirID behind{kTile, 9u};
    {
        // Forward, the link priced last is travelled second: without traffic nothing is asked.
        m_traffic.SetSpeed(9, kTile, false, 10, 100);
        auto eval = Make<CAutoFastestRoutingLinkEval_Traffic>();
        eval->GetLinkCost(*MakeLink(1000, 60), true, true, m_plain);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectToTraffic(behind, true, true, point), 0u);
        // The one call comes from pricing link 7. The penalty gives up before it asks about the
        // link behind, although that one is slowed to 10 %.
        EXPECT_EQ(m_traffic.speedCalls.size(), 1u);
    }
    {
        // Backward, the link left behind is travelled second.
        m_traffic = RecordingTrafficHelper();
        // The roles are reversed: link 7 is slowed and link 9 has no traffic. Travelled second,
        // link 9 gives no ratio, so the penalty table is not consulted.
        m_traffic.SetSpeed(7, kTile, true, 10);
        auto eval = Make<CAutoFastestRoutingLinkEval_Traffic>();
        eval->GetLinkCost(*MakeLink(1000, 60), true, false, m_plain);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectToTraffic(behind, false, true, point), 0u);
        EXPECT_TRUE(m_traffic.penaltyCalls.empty());
    }
}

TEST_F(CarEvalTest, ShortestReportsEachLinkSpeedToTheConditionalEvaluator)
{
    auto eval = Make(eShortest);
    eval->GetLinkCost(*MakeLink(100, 40), true, true, m_plain);
    // Direction and search side differ in these calls on purpose: the speeds are summed by side,
    // the third argument, not by the direction of travel.
    eval->GetLinkCost(*MakeLink(100, 90), false, false, m_plain);
    eval->GetLinkCost(*MakeLink(100, 90, kLinkNoCar), true, false, m_plain);
    EXPECT_EQ(m_cdm.SpeedSum(true), 40u);
    EXPECT_EQ(m_cdm.SpeedCount(true), 1u);
    EXPECT_EQ(m_cdm.SpeedSum(false), 95u); // 90 plus walking speed on the banned link
    EXPECT_EQ(m_cdm.SpeedCount(false), 2u);
}

TEST_F(CarEvalTest, EmergencyVehiclesPassExemptBansOnly)
{
    struct Case {
        const char* name;
        uint32 attributes;
        bool avoidToll;
        bool restricted, avoided;
    };
    const Case cases[] = {
        {"exempt ban", kLinkNoCar | kLinkEmergencyOpen, false, false, false},
        {"exempt ban, second bit", kLinkNoCar | kLinkEmergencyOpen2, false, false, false},
        {"exempt but avoided", kLinkNoCar | kLinkEmergencyOpen | kLinkToll, true, false, true},
        {"ban without exemption", kLinkNoCar, false, true, false},
        {"destination only never binds", kLinkCarNoRouting, false, false, false},
        {"avoided", kLinkToll, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before Make, which takes the preferences over.
        m_prefs.avoidToll = c.avoidToll;
        auto eval = Make<CEmergencyVehicleRoutingLinkEval<CAutoFastestRoutingLinkEval_Traffic>>();
        auto link = MakeLink(100, 50, c.attributes);
        // A conditional destination-only rule is added to each case, so the noRouting check covers
        // that source besides the permanent attribute.
        qortest::AddCdm(*link, kCdmDestOnly);
        // Two flags start true although noRouting must end false and restricted mostly so, which
        // proves that the evaluator writes them instead of leaving them as they were.
        bool restricted = true, noRouting = true, avoided = false;
        EXPECT_EQ(eval->LinkIsRestrictedByType(*link, restricted, noRouting, avoided), c.restricted || c.avoided);
        EXPECT_EQ(restricted, c.restricted);
        EXPECT_FALSE(noRouting);
        EXPECT_EQ(avoided, c.avoided);
    }
    m_prefs.avoidToll = false;
    // The exemption is a wrapper around any pricing class; here it is put on the distance family
    // to show that the rules do not depend on how links are priced.
    auto eval = Make<CEmergencyVehicleRoutingLinkEval<CAutoShortestRoutingLinkEval>>();
    // An active conditional ban still binds where no exemption bit is set.
    auto banned = MakeLink(100, 50);
    qortest::AddCdm(*banned, kCdmAccessNo);
    bool restricted = false, noRouting = false, avoided = false;
    EXPECT_TRUE(eval->LinkIsRestrictedByType(*banned, restricted, noRouting, avoided));
    EXPECT_TRUE(restricted);
    EXPECT_FALSE(eval->IsNoThroughTraffic(*MakeLink(1, 1, kLinkNoThroughTraffic | kLinkCarNoRouting)));
    EXPECT_FALSE(eval->IsNoRouting(*MakeLink(1, 1, kLinkCarNoRouting)));
    // The exemptions cover bans and destination-only rules, not one-way streets: the entrance
    // against the permitted direction stays closed.
    auto oneWay = MakeLink();
    oneWay->nbDirection = 1;
    EXPECT_TRUE(eval->LinkEntranceIsRestricted(true, *oneWay, false));
    // The starting value -1 is neither expected result, so both outputs must have been written.
    int first = -1, second = -1;
    eval->GetAllowedVisit(true, *oneWay, first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(CarEvalTest, PricingCallsTakeNothingFromTheHeap)
{
    m_prefs.avoidance = 2;
    m_traffic.SetSpeed(7, kTile, true, 30);
    m_traffic.SetSpeed(9, kTile, true, 80, 100);
    // Only direction false is blocked. The loop below therefore takes link 7 through the traffic
    // branch forward and through the roadblock branch backward.
    m_roadblocks.Block(7, kTile, false, 0);
    // The recorders log their calls, and a growing log would be counted against the evaluators.
    // Seven evaluators in two directions stay below 64 entries; more evaluators or calls in the
    // loop may need a larger reserve.
    m_traffic.Reserve(64);
    m_roadblocks.Reserve(64);
    std::vector<std::unique_ptr<CRoutingLinkEval>> evals;
    for (EKind kind : {eFastest, eTraffic, eClosures, eShortest, eShortestClosures})
        evals.push_back(Make(kind, true));
    evals.push_back(MakeMax<CAutoFastestRoutingLinkEval_Traffic>(80));
    evals.push_back(Make<CEmergencyVehicleRoutingLinkEval<CAutoFastestRoutingLinkEval>>());
    auto link = MakeLink(1000, 60, kLinkMotorway | kLinkNoThroughTraffic);
    DBReader::TLinkConnectedLinks conn = {9, kTile, 0, 4};
    SEdgeDirID behind{kTile, 9u | SEdgeDirID::kDirBit};
    RecordingListener listener;
    unsigned sink = 0;
    // Counting starts after the evaluators, links and recorders are built, so only the calls in
    // the loop are measured. Keep new set-up code above this line.
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    for (const auto& eval : evals) {
        for (bool dir : {true, false}) {
            bool r, n, a;
            sink += eval->GetLinkCost(*link, dir, dir, listener);
            sink += eval->GetConnectionPenalty_ConnectToTraffic(behind, dir, true, link->ptEnd);
            sink += eval->GetConnectionPenalty_ConnectFromLink(dir, conn, false, true);
            sink += eval->LinkIsRestrictedByType(*link, r, n, a);
            sink += eval->GetAstarCost(5000) + eval->GetLinkCostSpeedI(*link, dir);
        }
    }
    EXPECT_EQ(counting.Requests(), 0u);
    // Adding the results up and checking the sum keeps the calls in use and shows that they did
    // price something.
    EXPECT_NE(sink, 0u);
}

} // namespace RoutingLinkEval_FastestAuto_test
} // namespace
