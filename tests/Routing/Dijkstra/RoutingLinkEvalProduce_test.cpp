// Which evaluator a request gets, row by row, and what the factory answers where none fits, where
// binding fails or where the heap refuses.
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>

#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"
#include "support/WalkEvalTestSupport.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {
namespace RoutingLinkEvalProduce_test {

using qortest::MakeLink;

template <class T> using Max = CMaxAutoSpeedRoutingLinkEval<T>;
template <class T> using Emergency = CEmergencyVehicleRoutingLinkEval<T>;
using Fastest = CAutoFastestRoutingLinkEval;
using Traffic = CAutoFastestRoutingLinkEval_Traffic;
using Closures = CAutoFastestRoutingLinkEval_Roadblock;
using Shortest = CAutoShortestRoutingLinkEval;
using ShortestClosures = CAutoShortestRoutingLinkEval_Roadblock;

// Each test edits m_prefs and then calls Produce, so the preferences are the input and the class
// of the returned evaluator is the main output. The helpers are members because the factory gets
// their bare addresses and the evaluators are used after Produce returns.
class LinkEvalProduceTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // params pointer. TearDown still runs.
        ASSERT_TRUE(m_params);
        // Only the bare address goes into the preferences; m_params is the owner and must hold the
        // parameters for the whole test.
        m_prefs.params = m_params.get();
    }
    void TearDown() override
    {
        // Dropped by hand because members are destroyed only after TearDown, when the platform has
        // already stopped.
        m_params.reset();
        PlatformTest::TearDown();
    }
    // Roadblocks are passed on every call, even without traffic. The rows with traffic off
    // therefore show that roadblocks alone do not select a closures evaluator.
    pz::shared_ptr<CRoutingLinkEval> Produce(bool withTraffic, bool overTrack = false)
    {
        // Repeated on every call, since the tests change m_prefs between calls.
        m_cdm.SetInfo(&m_prefs, 0, 0);
        const CRouteWaypoint wp(0);
        return CRoutingLinkEval::Produce(wp, wp, &m_prefs, nullptr, withTraffic ? &m_traffic : nullptr,
                                         &m_roadblocks, &m_cdm, false, overTrack);
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    qortest::WalkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    qortest::RecordingTrafficHelper m_traffic;
    qortest::RecordingRoadblocks m_roadblocks;
};

// Compares exact dynamic types through typeid. A dynamic_cast would also accept a class derived
// from the expected one and could hide a wrong row.
TEST_F(LinkEvalProduceTest, ClassRowByRow)
{
    struct Case {
        int mode, routeType;
        // For the fastest route with traffic, 4 selects Closures, 1 to 3 select Traffic and 0
        // selects neither. For the shortest route each nonzero value in the table selects
        // ShortestClosures.
        uint32 avoidance;
        bool traffic, emergency;
        // In metres per second. Zero and negative values both count as no maximum, as the truck
        // row with -5 shows.
        double maxSpeed;
        // A reference is enough here: type_info objects live until the program ends and cannot be
        // copied.
        const std::type_info& expected;
    };
    const Case cases[] = {
        // Car table.
        {0, 0, 4, true, false, 0, typeid(Closures)},
        {0, 0, 1, true, false, 0, typeid(Traffic)},
        {0, 0, 2, true, false, 0, typeid(Traffic)},
        {0, 0, 3, true, false, 0, typeid(Traffic)},
        {0, 0, 0, true, false, 0, typeid(Fastest)},
        {0, 0, 1, false, false, 0, typeid(Fastest)},
        {0, 0, 4, false, false, 0, typeid(Fastest)},
        {0, 1, 1, true, false, 0, typeid(ShortestClosures)},
        {0, 2, 4, true, false, 0, typeid(ShortestClosures)},
        {0, 1, 0, true, false, 0, typeid(Shortest)},
        {0, 1, 1, false, false, 0, typeid(Shortest)},
        {0, 0, 4, true, true, 0, typeid(Emergency<Closures>)},
        {0, 0, 1, true, true, 0, typeid(Emergency<Traffic>)},
        {0, 0, 0, true, true, 0, typeid(Emergency<Fastest>)},
        {0, 1, 3, true, true, 0, typeid(Emergency<ShortestClosures>)},
        {0, 1, 3, false, true, 0, typeid(Emergency<Shortest>)},
        // A car's profile has no maximum speed, whatever the truck record says.
        {0, 0, 0, false, false, 22.3, typeid(Fastest)},
        // A truck without a maximum speed takes the car table.
        {1, 0, 0, false, false, 0, typeid(Fastest)},
        {1, 0, 0, false, true, -5, typeid(Emergency<Fastest>)},
        {1, 1, 4, true, false, 0, typeid(ShortestClosures)},
        // Truck table; emergency mode plays no part.
        {1, 0, 4, true, false, 22.3, typeid(Max<Closures>)},
        {1, 0, 1, true, false, 22.3, typeid(Max<Traffic>)},
        {1, 0, 0, true, false, 22.3, typeid(Max<Fastest>)},
        {1, 0, 2, false, false, 22.3, typeid(Max<Fastest>)},
        {1, 1, 2, true, false, 22.3, typeid(Max<ShortestClosures>)},
        {1, 1, 2, false, false, 22.3, typeid(Max<Shortest>)},
        {1, 0, 0, false, true, 22.3, typeid(Max<Fastest>)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.routeType << " avoidance " << c.avoidance
                                        << " traffic " << c.traffic << " emergency " << c.emergency << " max "
                                        << c.maxSpeed);
        // m_prefs is shared by all rows, so every field that a row varies is written again. A new
        // column needs its own assignment here, or the value of the previous row leaks into the
        // next.
        m_prefs.mode = c.mode;
        m_prefs.routeType = c.routeType;
        m_prefs.avoidance = c.avoidance;
        m_prefs.emergency = c.emergency;
        m_prefs.truck.maxSpeed = c.maxSpeed;
        pz::shared_ptr<CRoutingLinkEval> eval = Produce(c.traffic);
        // Has to be fatal, because the next checks dereference the pointer.
        ASSERT_TRUE(eval);
        EXPECT_EQ(typeid(*eval), c.expected) << typeid(*eval).name();
        // Bound: masks follow the transport mode whatever the class.
        EXPECT_EQ(eval->GetRestrictedTypeMask(), c.mode == 0 ? 0x200u : 0x80u);
    }
}

// The limit is converted with a factor of 3.6 and rounded to the nearest whole number, then caps
// the speed of the link.
TEST_F(LinkEvalProduceTest, TruckMaximumSpeedInWholeKilometresPerHour)
{
    struct Case {
        double metresPerSecond;
        uint32 kmh;
    };
    // 22.36 x 3.6 = 80.496 gives 80, while 22.37 x 3.6 = 80.532 gives 81. 0.1 gives 0.36 and so 0,
    // and 1e12 does not fit 32 bits and stops at the largest value.
    const Case cases[] = {{22.3, 80}, {22.36, 80}, {22.37, 81}, {0.1, 0}, {80.0, 288}, {1e12, 0xFFFFFFFFu}};
    m_prefs.mode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metresPerSecond);
        m_prefs.truck.maxSpeed = c.metresPerSecond;
        auto eval = Produce(false);
        auto* max = dynamic_cast<Max<Fastest>*>(eval.get());
        ASSERT_NE(max, nullptr);
        EXPECT_EQ(max->GetMaxSpeedKmh(), c.kmh);
    }
    // 22.3 m/s: a 100 km/h link at 80, a 60 km/h link at 60.
    m_prefs.truck.maxSpeed = 22.3;
    auto eval = Produce(false);
    ICostListener plain;
    EXPECT_EQ(eval->GetLinkCostSpeedI(*MakeLink(1000, 100), true), 80u);
    EXPECT_EQ(eval->GetLinkCostSpeedI(*MakeLink(1000, 60), true), 60u);
    // 1000 m at 80 km/h take 45 s, which is 720 in 1/16 s. Without the cap, 100 km/h would give 36
    // s, or 576.
    EXPECT_EQ(eval->GetLinkCost(*MakeLink(1000, 100), true, true, plain), 720u);
    // A maximum that rounds to nothing leaves no finite time.
    m_prefs.truck.maxSpeed = 0.1;
    // 0.1 m/s still counts as a maximum when the class is chosen, but it is 0 km/h when the cost
    // is worked out, so the result is the no-route cost.
    EXPECT_EQ(Produce(false)->GetLinkCost(*MakeLink(1000, 100), true, true, plain), 0x7FFFFFu);
}

// The same link and the same emergency preference are asked about twice, and only the maximum
// speed differs. With 20 m/s the truck table wins and the restrictions hold; with 0 the car table
// applies and gives the emergency evaluator, which lifts them.
TEST_F(LinkEvalProduceTest, EmergencyTruckWithAMaximumSpeedHasNoExemptions)
{
    m_prefs.mode = 1;
    m_prefs.emergency = true;
    auto link = MakeLink(100, 50, kLinkNoTruck | kLinkEmergencyOpen | kLinkTruckNoRouting);
    bool restricted = false, noRouting = false, avoided = false;
    m_prefs.truck.maxSpeed = 20;
    EXPECT_TRUE(Produce(false)->LinkIsRestrictedByType(*link, restricted, noRouting, avoided));
    EXPECT_TRUE(restricted);
    EXPECT_TRUE(noRouting);
    m_prefs.truck.maxSpeed = 0;
    // The flags still hold true from the first call, so this also checks that the evaluator writes
    // false into them rather than leaving them alone.
    EXPECT_FALSE(Produce(false)->LinkIsRestrictedByType(*link, restricted, noRouting, avoided));
    EXPECT_FALSE(restricted);
    EXPECT_FALSE(noRouting);
}

// Asking for a track does not rescue a mode that has no evaluator.
TEST_F(LinkEvalProduceTest, NothingFitsGivesAnEmptyPointerWithoutBinding)
{
    struct Case {
        const char* name;
        int mode;
        bool overTrack;
    };
    const Case cases[] = {{"public transport", 4, false},      {"unknown mode", 9, false},
                          {"negative mode", -1, false},        {"public transport over a track", 4, true},
                          {"unknown mode over a track", 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs.mode = c.mode;
        // The counter adds up over calls, so it starts again for each case. Zero afterwards means
        // the factory gave up before any evaluator read its parameters.
        m_prefs.paramReads = 0;
        EXPECT_FALSE(Produce(true, c.overTrack));
        EXPECT_EQ(m_prefs.paramReads, 0u) << "no binding was tried";
    }
}

// The electric bike evaluator needs both route type 2 and a nonzero e-bike type; the rows 3, 0, 1
// and 3, 2, 0 each lack one of them and get the plain bike.
TEST_F(LinkEvalProduceTest, WalkersCyclistsAndTracks)
{
    struct Case {
        int mode, routeType, ebikeType;
        bool overTrack, ignoreRestrictions;
        double maxSpeed;
        const std::type_info& expected;
        // Follows the mode and not the class: a truck over a track gets the same class as a car
        // but keeps 0x80 where the car has 0x200.
        uint32 restrictedMask;
    };
    using Walk = CPedestrianRoutingLinkEval;
    using Bike = CBikeRoutingLinkEval;
    using EBike = CElectricBikeRoutingLinkEval;
    const Case cases[] = {
        {2, 0, 0, false, false, 0, typeid(Walk), 0x8},
        {3, 0, 1, false, false, 0, typeid(Bike), 0x20},
        {3, 2, 0, false, false, 0, typeid(Bike), 0x20},
        {3, 2, 1, false, false, 0, typeid(EBike), 0x20},
        {0, 0, 0, true, false, 0, typeid(COverTrackRoutingLinkEval<Fastest>), 0x200},
        {0, 1, 0, true, false, 0, typeid(COverTrackRoutingLinkEval<Shortest>), 0x200},
        // A truck over a track: no maximum speed, no traffic.
        {1, 0, 0, true, false, 22.3, typeid(COverTrackRoutingLinkEval<Fastest>), 0x80},
        {2, 0, 0, true, false, 0, typeid(COverTrackRoutingLinkEval<Walk>), 0x8},
        {3, 0, 0, true, false, 0, typeid(COverTrackRoutingLinkEval<Bike>), 0x20},
        {3, 2, 2, true, false, 0, typeid(COverTrackRoutingLinkEval<EBike>), 0x20},
        {0, 2, 0, true, true, 0, typeid(COverTrackRoutingLinkEval_NoRestrictions<Shortest>), 0x200},
        {2, 0, 0, true, true, 0, typeid(COverTrackRoutingLinkEval_NoRestrictions<Walk>), 0x8},
        {3, 2, 1, true, true, 0, typeid(COverTrackRoutingLinkEval_NoRestrictions<EBike>), 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.routeType << " e-bike " << c.ebikeType
                                        << " track " << c.overTrack << " free " << c.ignoreRestrictions);
        m_prefs.mode = c.mode;
        m_prefs.routeType = c.routeType;
        m_prefs.ebike.type = c.ebikeType;
        m_prefs.ignoreRestrictionsOverTrack = c.ignoreRestrictions;
        m_prefs.truck.maxSpeed = c.maxSpeed;
        // Avoidance 1 together with a traffic helper would give a car the Traffic evaluator off
        // the track. Setting both here makes the null traffic check below meaningful.
        m_prefs.avoidance = 1;
        pz::shared_ptr<CRoutingLinkEval> eval = Produce(true, c.overTrack);
        ASSERT_TRUE(eval);
        EXPECT_EQ(typeid(*eval), c.expected) << typeid(*eval).name();
        EXPECT_EQ(eval->GetRestrictedTypeMask(), c.restrictedMask) << "bound";
        EXPECT_EQ(eval->GetTraffic(), nullptr);
    }
}

// Here a class does fit but binding fails. The single parameter read tells this apart from the
// modes with no evaluator, where the count stays at zero.
TEST_F(LinkEvalProduceTest, PreferencesWithoutParametersGiveAnEmptyPointer)
{
    m_prefs.params = nullptr;
    for (int mode : {0, 1, 2, 3}) {
        m_prefs.mode = mode;
        // A truck needs a maximum speed to reach its own table; with 0 it would only repeat the
        // car case.
        m_prefs.truck.maxSpeed = mode == 1 ? 20 : 0;
        m_prefs.paramReads = 0;
        EXPECT_FALSE(Produce(true));
        EXPECT_EQ(m_prefs.paramReads, 1u);
    }
    const CRouteWaypoint wp(0);
    // No preferences at all, as opposed to preferences without parameters.
    EXPECT_FALSE(CRoutingLinkEval::Produce(wp, wp, nullptr, nullptr, nullptr, nullptr, &m_cdm, false, false));
}

// Repeats the same request while allocations are refused. Each round must end either with a
// complete evaluator of the right class or with an empty pointer.
TEST_F(LinkEvalProduceTest, ARefusedAllocationGivesAnEmptyPointer)
{
    m_prefs.avoidance = 1;
    unsigned empty = 0;
    qortest::RefusalSweep sweep;
    while (sweep.Next()) {
        // Declared outside the inner block so that the result outlives the refusal guard.
        pz::shared_ptr<CRoutingLinkEval> eval;
        {
            // The guard lasts only to the end of this block, so the checks and their messages run
            // with allocation working again.
            auto refusing = sweep.Refusing();
            eval = Produce(true);
        }
        if (eval) {
            EXPECT_EQ(typeid(*eval), typeid(Traffic));
        } else {
            ++empty;
        }
    }
    // Without this lower bound a sweep that refused nothing would pass, since the next check would
    // compare 0 with 0.
    EXPECT_GE(sweep.RefusedSteps(), 1u);
    // Equal counts mean that no refusal was swallowed and no round came back empty without one.
    EXPECT_EQ(empty, sweep.RefusedSteps());
    // A refusal leaves nothing behind that stops later requests.
    EXPECT_TRUE(Produce(true));
}

// The first evaluator is used and altered, then the second must still show its initial state. A
// cached or shared evaluator would carry one search's settings into the next.
TEST_F(LinkEvalProduceTest, EverySearchGetsAFreshEvaluator)
{
    m_prefs.avoidance = 1;
    m_traffic.SetSpeed(7, 0x80000001u, true, 20);
    auto first = Produce(true);
    ICostListener plain;
    first->GetLinkCost(*MakeLink(1000, 50), true, true, plain);
    first->DisableNoThroughTrafficPenalty(true);
    auto second = Produce(true);
    ASSERT_TRUE(first && second);
    // Both pointers are still held, so the addresses cannot match through reuse of freed memory.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(second->IsNoThroughTrafficPenaltyApplied(true));
    auto* traffic = dynamic_cast<Traffic*>(second.get());
    ASSERT_NE(traffic, nullptr);
    // The all-ones value and the zero below are the state before any link has been priced.
    EXPECT_EQ(traffic->GetLastAffectedSpeed(), 0xFFFFFFFFu);
    EXPECT_EQ(traffic->GetLastLinkSpeed(), 0u);
}

} // namespace RoutingLinkEvalProduce_test
} // namespace
