/*
 * Tests the route preferences as a store of values: the defaults, what the setters clamp, sort,
 * ignore or refuse, and the answers worked out from the transport mode while a value is unset.
 * Most tests run a table of cases and build a new object for each row, so no setting leaks into
 * the next. Tests that compare with the routing parameters first write a resource and then read
 * the expected numbers from the same store as the preferences. Copying is covered three ways: from
 * the same class, which hands over raw state and time, from a foreign implementation known only by
 * its getters, and through the shared handle, whose private copy relies on Assign.
 */
#include <Engine/ApiImpl/RoutePreferencesImpl.h>

#include <Engine/ApiImpl/TimeImpl.h>
#include <Platform/DateTime/Time.h>
#include <Routing/RoutingParams.h>

#include "Routing/Helpers/ParamsFixture.h"
#include "support/NeutralRoutePreferences.h"
#include "support/PlatformFixture.h"
#include "support/SdkObjectTest.h"

#include <ResourceWriter/TrafficWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace RoutePreferences_test {

using qorImpl::CRoutePreferences;
using qortest::PlatformTest;

using RoutePreferencesTest = PlatformTest;

// The routing parameters of the shipped resource, whose records differ per mode and profile.
class RoutePreferencesStoreTest : public qortest::ParamsTest {
protected:
    // The resource is written before the instance is requested, so that the parameters can be read
    // from it. If they are missing, the fatal check in SetUp makes the test framework skip the
    // test body, which uses the pointer unchecked.
    void SetUp() override
    {
        ParamsTest::SetUp();
        Write(resourcewriter::WriteShippedTraffic());
        params = CRoutingParams::Instance();
        ASSERT_TRUE(params);
    }
    void TearDown() override
    {
        // Gives up the fixture's share of the parameters before the base class takes down what
        // they were loaded from.
        params.reset();
        ParamsTest::TearDown();
    }
    pz::shared_ptr<CRoutingParams> params;
};

// Fills the list through its underlying container, so order and duplicates reach the setter under
// test exactly as written.
qorImpl::CListImpl<int, int> List(const std::vector<int>& values)
{
    qorImpl::CListImpl<int, int> list;
    list.ToStd() = values;
    return list;
}

std::vector<int> Values(const qor::IList<int>& list) { return list.ToStd(); }

// Seconds of local time now, as the preferences read it.
int64 LocalNowSeconds()
{
    pz::Time now;
    // Local time, not UTC, because the result is compared with what the preferences report as now.
    // A different clock would shift the bounds by the zone offset.
    now.SetLocalTime();
    return now.GetTimestamp();
}

// One table pins the defaults, so a changed default shows up as one named row. The raw timestamp
// -1 means that no time has been set, which differs from the 0 of an automatic time.
TEST_F(RoutePreferencesTest, ANewObjectHoldsTheDefaults)
{
    const CRoutePreferences p;
    const qor::EVProfile& ev = p.GetEVProfile();
    // Flags, enums, counts and floats are all held as double so that they fit one table. A float
    // keeps its rounded value when widened, so expectations such as 0.85f need the suffix: the
    // double 0.85 is a different number and would fail the exact comparison.
    struct Row {
        const char* name;
        double actual;
        double expected;
    };
    // Function parameters convert a bool or an integer to double silently, which a braced Row
    // would reject as narrowing.
    const auto R = [](const char* name, double actual, double expected) { return Row{name, actual, expected}; };
    const Row rows[] = {
        R("avoid motorways", p.GetAvoidMotorways(), 0),
        R("avoid toll roads", p.GetAvoidTollRoads(), 0),
        R("avoid ferries", p.GetAvoidFerries(), 0),
        R("turn-around state", double(p.GetAvoidTurnAroundInstructionState()), 0),
        R("avoid unpaved", p.GetAvoidUnpavedRoads(), 0),
        R("avoid carpool", p.GetAvoidCarpoolLanes(), 0),
        R("route type", double(p.GetRouteType()), 0),
        R("transport mode", double(p.GetTransportMode()), 0),
        R("algorithm type", double(p.GetAlgorithmType()), 0),
        R("sorting strategy", double(p.GetSortingStrategy()), 0),
        R("raw timestamp", double(p.GetRawTimestamp().GetTime().GetTime()), -1),
        R("wheelchair", p.GetUseWheelchair(), 0),
        R("bikes", p.GetUseBikes(), 0),
        R("traffic avoidance", double(p.GetAvoidTraffic()), 0),
        R("balanced sorting", p.GetAlternativeRoutesBalancedSorting(), 1),
        R("minimum transfer", double(p.GetMinimumTransferTimeInMinutes()), 1),
        R("maximum transfer", double(p.GetMaximumTransferTimeInMinutes()), 300),
        R("walk distance", double(p.GetMaximumWalkDistance()), 5000),
        R("route type preferences", double(p.GetRouteTypePreferences()), 0),
        R("group ids", double(p.GetRouteGroupIdsEarlierLater().GetCount()), 0),
        R("terrain profile", p.GetBuildTerrainProfile(), 0),
        R("bike profile", double(p.GetBikeProfile()), 2),
        R("hill factor", p.GetAvoidBikingHillFactor(), 0.5),
        R("pedestrian profile", double(p.GetPedestrianProfile()), 0),
        R("ranges", double(p.GetRouteRanges().GetCount()), 0),
        R("ranges quality", double(p.GetRouteRangesQuality()), 100),
        R("result details", double(p.GetResultDetails()), 0),
        R("alternatives schema", double(p.GetAlternativesSchema()), 0),
        R("path algorithm", double(p.GetPathAlgorithm()), 0),
        R("maximum distance constraint", p.GetMaximumDistanceConstraint(), 1),
        R("ignore restrictions over track", p.GetIgnoreRestrictionsOverTrack(), 0),
        R("strict track follow", p.GetStrictTrackFollow(), 1),
        R("accurate track match", p.GetAccurateTrackMatch(), 1),
        R("emergency", p.GetEmergencyVehicleMode(), 0),
        R("emergency levels", double(p.GetEmergencyVehicleExtraFreedomLevels()), 0),
        R("heading", p.GetDepartureHeading().first, -1.0),
        R("heading accuracy", p.GetDepartureHeading().second, 0.0),
        R("car code", double(p.GetCarProfile().vehicleCode), 0),
        R("car mass", double(p.GetCarProfile().mass), 0),
        R("car speed", p.GetCarProfile().maxSpeed, 0),
        R("truck code", double(p.GetTruckProfile().vehicleCode), 1),
        R("truck mass", double(p.GetTruckProfile().mass), 0),
        R("truck height", double(p.GetTruckProfile().height), 0),
        R("truck axle load", double(p.GetTruckProfile().axleLoad), 0),
        R("e-bike type", double(p.GetEBikeProfile().type), 1),
        R("e-bike mass", p.GetEBikeProfile().bikeMass, 0),
        R("e-bike night", p.GetEBikeProfile().auxConsumptionNight, 0),
        R("ev 1", double(ev.type), 0),
        R("ev 2", double(ev.connectors), 0xE00),
        R("ev 3", double(ev.value3), 0),
        R("ev 4", double(ev.value4), 0),
        R("ev 5", ev.share5, 0.85f),
        R("ev 6", ev.share6, 0.2f),
        R("ev 7", ev.share7, 0.1f),
        R("ev 8", ev.factor8, 1.0),
        R("ev 9", double(ev.count9), 5),
        R("ev 10", ev.factor10, 1.0),
        R("ev 11", double(ev.value11), 77000),
        R("ev 12", double(ev.value12), 50000),
        R("ev 13", double(ev.value13), 600000),
        R("waypoint turn-around rule", p.GetApplyAvoidTurnAroundInstructionForWaypoints(), 1),
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
    // Text does not fit the table of doubles. The default is an empty string, not null, since the
    // two compare as different here.
    EXPECT_STREQ(p.GetChServerURL(), "");

    // The waypoint rule is the interface's own: setting it changes nothing.
    CRoutePreferences q;
    // The default is true, so false is the value that would show if the setter stored anything.
    q.SetApplyAvoidTurnAroundInstructionForWaypoints(false);
    EXPECT_TRUE(q.GetApplyAvoidTurnAroundInstructionForWaypoints());
    // The stored minimum variation is -1: the answer is the store's, never -1.
    EXPECT_GE(p.GetBuildTerrainProfileMinVariation(), 0.0f);
}

// The state has three values: 0 leaves the decision to the transport mode, 1 is an explicit yes
// and 2 an explicit no. The getter for the plain flag merges them, so the state has to be read
// separately.
TEST_F(RoutePreferencesTest, TurnAroundFollowsTheModeUntilSet)
{
    struct Case {
        int mode;
        bool emergency;
        bool expected; // while the state is 0
    };
    // While unset, modes 0 and 1 avoid turning around unless the emergency mode is on. Mode 4
    // avoids it either way, and modes 2, 3 and 7 do not. The emergency flag thus matters only for
    // the two driving modes in this table.
    const Case cases[] = {
        {0, false, true}, {1, false, true}, {0, true, false}, {1, true, false}, {4, false, true},
        {4, true, true},  {2, false, false}, {3, false, false}, {7, false, false},
    };
    for (const Case& c : cases) {
        const std::string name = "mode " + std::to_string(c.mode) + (c.emergency ? " emergency" : "");
        CRoutePreferences p;
        p.SetTransportMode(qor::ERouteTransportMode(c.mode));
        p.SetEmergencyVehicleMode(c.emergency, 0);
        EXPECT_EQ(p.GetAvoidTurnAroundInstruction(), c.expected) << name;
        EXPECT_EQ(p.GetDefAvoidTurnAroundInstruction(), c.expected) << name;
        EXPECT_TRUE(p.IsDefAvoidTurnAroundInstruction()) << name;

        p.SetAvoidTurnAroundInstruction(false);
        // An explicit false is stored as 2. Stored as 0 it would mean unset, and mode 0 would then
        // answer true again.
        EXPECT_EQ(p.GetAvoidTurnAroundInstructionState(), 2u) << name;
        EXPECT_FALSE(p.GetAvoidTurnAroundInstruction()) << name;
        // Whether the default applies depends on the state, not on the value. In mode 2 the
        // explicit false equals the default answer, and the result is still false here.
        EXPECT_FALSE(p.IsDefAvoidTurnAroundInstruction()) << name;
        p.SetAvoidTurnAroundInstruction(true);
        EXPECT_EQ(p.GetAvoidTurnAroundInstructionState(), 1u) << name;
        EXPECT_TRUE(p.GetAvoidTurnAroundInstruction()) << name;

        // A state beyond 2 is ignored; 0 hands the decision back to the mode.
        p.SetAvoidTurnAroundInstructionState(3);
        // The refused 3 must leave the earlier 1 in place, neither resetting the state nor
        // clamping it to 2.
        EXPECT_EQ(p.GetAvoidTurnAroundInstructionState(), 1u) << name;
        p.SetAvoidTurnAroundInstructionState(0);
        EXPECT_TRUE(p.IsDefAvoidTurnAroundInstruction()) << name;
        EXPECT_EQ(p.GetAvoidTurnAroundInstruction(), c.expected) << name;
    }
}

// The on/off pair is a view of the avoidance value: any value but 0 reads as on, switching on
// stores 1 and switching off stores 0.
TEST_F(RoutePreferencesTest, TrafficUseIsAnyAvoidanceButNone)
{
    CRoutePreferences p;
    EXPECT_FALSE(p.GetUseTraffic());
    p.SetAvoidTraffic(qor::ETrafficAvoidance_Roadblocks);
    EXPECT_TRUE(p.GetUseTraffic());
    EXPECT_EQ(p.GetAvoidTraffic(), 2);
    p.SetUseTraffic(true);
    // Switching on is not neutral when traffic is already in use: the more specific value 2 set
    // above is replaced by 1.
    EXPECT_EQ(p.GetAvoidTraffic(), 1);
    p.SetUseTraffic(false);
    EXPECT_EQ(p.GetAvoidTraffic(), 0);
    EXPECT_FALSE(p.GetUseTraffic());
}

// The stored ranges are ascending and the quality lies within 0 to 100. The presence of ranges
// also decides the result type.
TEST_F(RoutePreferencesTest, RangesAreSortedAndTheQualityClamped)
{
    struct Case {
        std::vector<int> given;
        int quality;
        std::vector<int> stored;
        unsigned storedQuality;
    };
    // Quality 150 becomes 100 and -5 becomes 0. Sorting neither removes duplicates nor drops
    // negative values: 600, 300, 600, -20 is stored as -20, 300, 600, 600. An empty list is
    // accepted and leaves no ranges.
    const Case cases[] = {
        {{600, 300, 900}, 150, {300, 600, 900}, 100},
        {{600, 300, 900}, -5, {300, 600, 900}, 0},
        {{600, 300, 600, -20}, 40, {-20, 300, 600, 600}, 40},
        {{}, 100, {}, 100},
    };
    for (const Case& c : cases) {
        CRoutePreferences p;
        // Starts from three other values and quality 50, so the second call must replace the list.
        // Appending, or ignoring an empty list, would leave 1, 2, 3 behind.
        p.SetRouteRanges(List({1, 2, 3}), 50);
        p.SetRouteRanges(List(c.given), c.quality);
        EXPECT_EQ(Values(p.GetRouteRanges()), c.stored) << c.quality;
        EXPECT_EQ(p.GetRouteRangesQuality(), c.storedQuality) << c.quality;
        // The result type is not set directly: it is 1 while there are ranges and 0 when the list
        // is empty.
        EXPECT_EQ(p.GetRouteResultType(), c.stored.empty() ? 0 : 1) << c.quality;
        EXPECT_EQ(p.GetResultType(), p.GetRouteResultType());
    }
    // Its own list given back keeps its values.
    CRoutePreferences p;
    p.SetRouteRanges(List({900, 300}), 70);
    // The argument is a reference to the object's own list. A setter that emptied its list before
    // reading the argument would end up with nothing.
    p.SetRouteRanges(p.GetRouteRanges(), 70);
    EXPECT_EQ(Values(p.GetRouteRanges()), (std::vector<int>{300, 900}));

    // Group ids are kept as given.
    p.SetRouteGroupIdsEarlierLater(List({5, 1, 5}));
    // Unlike the ranges, the ids are neither sorted nor made unique: 5, 1, 5 comes back in that
    // order.
    EXPECT_EQ(Values(p.GetRouteGroupIdsEarlierLater()), (std::vector<int>{5, 1, 5}));
    p.SetRouteGroupIdsEarlierLater(List({}));
    EXPECT_EQ(p.GetRouteGroupIdsEarlierLater().GetCount(), 0);
}

// Three stages on one object: unset answers the current local time, automatic answers an invalid
// time and epoch 0, and a given time comes back to the millisecond.
TEST_F(RoutePreferencesTest, TimestampIsNowUntilSetAndZeroWhenAutomatic)
{
    CRoutePreferences p;
    qorImpl::CTime out;
    // The clock runs on during the test, so the answers are held between two readings. Comparing
    // with a single reading would fail whenever a second ticks over in between.
    const int64 before = LocalNowSeconds();
    p.GetTimestamp(out);
    const int epoch = p.GetEpochTimestamp();
    const int64 after = LocalNowSeconds();
    // The time object counts milliseconds and the bounds are seconds, hence the division by 1000.
    EXPECT_GE(out.AsInt() / 1000, before);
    EXPECT_LE(out.AsInt() / 1000, after);
    EXPECT_GE(epoch, before);
    EXPECT_LE(epoch, after);

    p.SetAutomaticTimestamp();
    // The output gets a valid time first, so finding it invalid afterwards proves that the getter
    // wrote to it.
    out.FromInt(5000);
    p.GetTimestamp(out);
    EXPECT_FALSE(out.IsValid());
    EXPECT_EQ(p.GetEpochTimestamp(), 0);

    // 2023-11-14 22:13:20.999 UTC: the epoch drops the milliseconds.
    qorImpl::CTime given;
    given.FromInt(1700000000999L);
    p.SetTimestamp(given);
    p.GetTimestamp(out);
    EXPECT_EQ(out.AsInt(), 1700000000999);
    // 1700000000999 / 1000 gives 1700000000: the fraction is cut off, not rounded up to the next
    // second.
    EXPECT_EQ(p.GetEpochTimestamp(), 1700000000);
}

// A negative stored threshold means unset, and the getter then looks up the record that goes with
// the current transport mode.
TEST_F(RoutePreferencesStoreTest, TerrainThresholdComesFromTheModesRecordWhileUnset)
{
    const float car = params->GetCarParams().m_climb.m_minVariation;
    const float bike = params->GetBikeParams().m_climb.m_minVariation;
    const float walk = params->GetPedestrianParams().m_climb.m_minVariation;
    // Distinct records, or a wrong choice would pass unseen.
    ASSERT_NE(car, bike);
    ASSERT_NE(car, walk);
    ASSERT_NE(bike, walk);
    struct Case {
        int mode;
        float stored;
        float expected;
    };
    // Mode 2 uses the pedestrian record, mode 3 the bike record, and modes 0, 1, 4 and 7 the car
    // record. The -0.5 row shows that other negatives besides -1 count as unset. The 0.0 row shows
    // that zero is a real threshold and is returned as stored.
    const Case cases[] = {
        {0, -1.0f, car}, {1, -1.0f, car},   {2, -1.0f, walk}, {3, -0.5f, bike},
        {4, -1.0f, car}, {7, -1.0f, car},   {2, 0.0f, 0.0f},  {3, 12.5f, 12.5f},
    };
    for (const Case& c : cases) {
        CRoutePreferences p;
        p.SetTransportMode(qor::ERouteTransportMode(c.mode));
        // The threshold travels with the switch in one call, so the negative value is what the
        // preferences hold when the getter runs.
        p.SetBuildTerrainProfile(true, c.stored);
        EXPECT_TRUE(p.GetBuildTerrainProfile());
        EXPECT_EQ(p.GetBuildTerrainProfileMinVariation(), c.expected) << c.mode << " " << c.stored;
    }
}

TEST_F(RoutePreferencesTest, HillFactorStaysWithinZeroAndOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float given;
        float stored;
    };
    // Infinities go to the nearer end of the range. NaN has no nearer end and compares false with
    // everything, so its result depends on how the clamp is written. These rows fix it at 0 for
    // either sign.
    const Case cases[] = {{-0.3f, 0.0f}, {7.0f, 1.0f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                          {nan, 0.0f},   {-nan, 0.0f}, {inf, 1.0f},    {-inf, 0.0f}};
    for (const Case& c : cases) {
        CRoutePreferences p;
        p.SetAvoidBikingHillFactor(c.given);
        EXPECT_EQ(p.GetAvoidBikingHillFactor(), c.stored) << c.given;
    }
}

// The pair is stored as a whole or not at all, and a refusal is reported with -15.
TEST_F(RoutePreferencesTest, DepartureHeadingRefusesOutOfRangeValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double heading, accuracy;
        int result;
    };
    // Accepted are headings from 0 to 360 and accuracies from 0 to 90, ends included, plus the
    // heading -1, which is also the default. The value -0.5 is refused, so -1 is a single special
    // value and not the start of a wider range. NaN is refused in either place.
    const Case cases[] = {
        {-1, 10, 0},  {0, 0, 0},      {360, 90, 0},   {361, 10, -15}, {-2, 10, -15},
        {90, 91, -15}, {-0.5, 0, -15}, {90, -1, -15}, {nan, 10, -15}, {90, nan, -15},
    };
    for (const Case& c : cases) {
        CRoutePreferences p;
        // Sets a known pair first, so that a refused call can be seen to leave both halves alone.
        // With 90 and 91 the heading alone would be acceptable, yet 45 and 5 must remain.
        ASSERT_EQ(p.SetDepartureHeading(45.0, 5.0), 0);
        EXPECT_EQ(p.SetDepartureHeading(c.heading, c.accuracy), c.result) << c.heading << " " << c.accuracy;
        const std::pair<double, double> expected =
            c.result == 0 ? std::make_pair(c.heading, c.accuracy) : std::make_pair(45.0, 5.0);
        EXPECT_EQ(p.GetDepartureHeading(), expected) << c.heading << " " << c.accuracy;
    }
}

// The check looks at combinations which the setters accept one by one: 0 means usable and -4 an
// unsupported mix.
TEST_F(RoutePreferencesTest, ValidationByTrackRouteTypeAndMode)
{
    struct Case {
        bool overTrack;
        int routeType;
        int mode;
        bool ranges;
        int eBikeType;
        int expected;
    };
    // Shortest is refused for modes 2 and 3 unless ranges are set, and for mode 4 even with them.
    // Economic passes with mode 3 and a non-zero e-bike type, while ranges do not help it in mode
    // 2. The last group, types 0, 3 and -1, passes without further conditions.
    const Case cases[] = {
        // Over a track: only fastest, and never public transport.
        {true, 0, 0, false, 1, 0},
        {true, 0, 3, false, 1, 0},
        {true, 0, 4, false, 1, -4},
        {true, 1, 0, false, 1, -4},
        {true, 2, 3, false, 1, -4},
        // Shortest.
        {false, 1, 0, false, 1, 0},
        {false, 1, 1, false, 1, 0},
        {false, 1, 2, false, 1, -4},
        {false, 1, 2, true, 1, 0},
        {false, 1, 3, false, 1, -4},
        {false, 1, 3, true, 1, 0},
        {false, 1, 4, false, 1, -4},
        {false, 1, 4, true, 1, -4},
        {false, 1, 5, false, 1, 0},
        // Economic: an e-bike only.
        {false, 2, 3, false, 1, 0},
        {false, 2, 3, false, 0, -4},
        {false, 2, 0, false, 1, -4},
        {false, 2, 2, true, 1, -4},
        // Other route types.
        {false, 0, 4, false, 0, 0},
        {false, 3, 4, false, 0, 0},
        {false, -1, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        CRoutePreferences p;
        p.SetRouteType(qor::ERouteType(c.routeType));
        p.SetTransportMode(qor::ERouteTransportMode(c.mode));
        if (c.ranges)
            p.SetRouteRanges(List({600}), 100);
        qor::ElectricBikeProfile eBike;
        // Set in every case, because a new object already has e-bike type 1 and the refused
        // economic case needs 0.
        eBike.type = c.eBikeType;
        p.SetBikeProfile(qor::EBikeProfile_City, eBike);
        EXPECT_EQ(p.ValidatePreferences(c.overTrack), c.expected)
            << "track " << c.overTrack << " type " << c.routeType << " mode " << c.mode << " ranges " << c.ranges
            << " e-bike " << c.eBikeType;
    }
}

// The names are compared as text, and a value outside the known ones must give an empty string. A
// null would fail the comparison.
TEST_F(RoutePreferencesTest, NamesOfModesAndDetails)
{
    const char* const modes[] = {"car", "truck", "pedestrian", "bike", "public", "", ""};
    // The last two, 7 and -1, have no name. They also check that an unknown mode does not count as
    // driving.
    const int modeValues[] = {0, 1, 2, 3, 4, 7, -1};
    for (int i = 0; i < 7; ++i) {
        CRoutePreferences p;
        p.SetTransportMode(qor::ERouteTransportMode(modeValues[i]));
        EXPECT_STREQ(p.GetTransportName(), modes[i]) << modeValues[i];
        EXPECT_EQ(p.IsDrivingTransportMode(), modeValues[i] == 0 || modeValues[i] == 1) << modeValues[i];
        // Realtime traffic follows the driving check, so only modes 0 and 1 of this table allow
        // it.
        EXPECT_EQ(p.CanUseRealtimeTraffic(), p.IsDrivingTransportMode()) << modeValues[i];
    }
    const char* const details[] = {"full", "draft", "path", "", ""};
    const int detailValues[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; ++i) {
        CRoutePreferences p;
        p.SetResultDetails(qor::ERouteResultDetails(detailValues[i]));
        EXPECT_STREQ(p.GetResultDetailsName(), details[i]) << detailValues[i];
    }
}

// The default profile is a mixture: the type comes from the stored record and the remaining values
// from the routing parameters.
TEST_F(RoutePreferencesStoreTest, DefaultEBikeProfileTakesTheStoresValues)
{
    // Two profiles with different masses, so that the stored profile's record shows.
    ASSERT_NE(params->GetBikeProfileParams(0).m_bikeMassKg, params->GetBikeProfileParams(3).m_bikeMassKg);
    for (qor::EBikeProfile profile : {qor::EBikeProfile_Road, qor::EBikeProfile_Mountain}) {
        CRoutePreferences p;
        // Each value is unusual and differs from its neighbours, so a field passed through from
        // the stored record instead of the parameters would stand out.
        qor::ElectricBikeProfile mine;
        mine.type = 2;
        mine.bikeMass = 99.0f;
        mine.bikerMass = 98.0f;
        mine.auxConsumptionDay = 97.0f;
        mine.auxConsumptionNight = 96.0f;
        p.SetBikeProfile(profile, mine);
        const qor::ElectricBikeProfile d = p.GetDefaultEBikeProfile();
        // The type is the one field taken over from the caller's record, here 2.
        EXPECT_EQ(d.type, 2);
        // The bike's mass depends on the chosen profile. The rider's mass is shared by the bike
        // parameters, and the two consumption values come from the e-bike parameters.
        EXPECT_EQ(d.bikeMass, params->GetBikeProfileParams(unsigned(profile)).m_bikeMassKg) << profile;
        EXPECT_EQ(d.bikerMass, params->GetBikeParams().m_defaultRiderMassKg);
        EXPECT_EQ(d.auxConsumptionDay, params->GetEBikeParams().m_auxPowerDayW);
        EXPECT_EQ(d.auxConsumptionNight, params->GetEBikeParams().m_auxPowerNightW);
        // The stored record is whole and untouched.
        EXPECT_EQ(p.GetEBikeProfile().bikeMass, 99.0f);
        EXPECT_EQ(p.GetEBikeProfile().auxConsumptionNight, 96.0f);
    }
}

// Every value set away from its default, each distinct, so that a value copied into the wrong
// member shows.
void FillDistinct(CRoutePreferences& p)
{
    p.SetAvoidMotorways(true);
    p.SetAvoidTollRoads(true);
    p.SetAvoidFerries(true);
    p.SetAvoidUnpavedRoads(true);
    p.SetAvoidCarpoolLanes(true);
    p.SetRouteType(qor::ERouteType_Shortest);
    p.SetTransportMode(qor::ERouteTransportMode_Bike);
    p.SetAlgorithmType(qor::EPTAlgorithmType_Arrival);
    p.SetSortingStrategy(qor::EPTSortingStrategy_LeastTransfers);
    p.SetUseWheelchair(true);
    p.SetUseBikes(true);
    p.SetAvoidTraffic(qor::ETrafficAvoidance_Roadblocks);
    p.SetAlternativeRoutesBalancedSorting(false);
    p.SetMinimumTransferTimeInMinutes(7);
    p.SetMaximumTransferTimeInMinutes(77);
    p.SetMaximumWalkDistance(777);
    p.SetRouteTypePreferences(0x41);
    // Unsorted and with a duplicate, so a copy that sorted the ids or made them unique would show.
    p.SetRouteGroupIdsEarlierLater(List({9, 3, 9}));
    // Not negative, so the getter returns this very number and does not turn to the record of the
    // mode.
    p.SetBuildTerrainProfile(true, 3.5f);
    qor::ElectricBikeProfile eBike;
    eBike.type = 2;
    eBike.bikeMass = 21.0f;
    eBike.bikerMass = 81.0f;
    eBike.auxConsumptionDay = 4.0f;
    eBike.auxConsumptionNight = 6.0f;
    p.SetBikeProfile(qor::EBikeProfile_Mountain, eBike);
    p.SetAvoidBikingHillFactor(0.75f);
    p.SetPedestrianProfile(qor::EPedestrianProfile_Hike);
    // Stored as 600, 600, 1800 because the setter sorts, and that is the order the copy is
    // compared with.
    p.SetRouteRanges(List({1800, 600, 600}), 60);
    p.SetResultDetails(qor::ERouteResultDetails_Path);
    p.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
    p.SetMaximumDistanceConstraint(false);
    p.SetPathAlgorithm(qor::ERoutePathAlgorithm_Simplified);
    p.SetAccurateTrackMatch(false);
    p.SetIgnoreRestrictionsOverTrack(true);
    p.SetStrictTrackFollow(false);
    p.SetEmergencyVehicleMode(true, 3);
    qor::CarProfile car;
    car.vehicleCode = 3;
    car.mass = 1400;
    car.maxSpeed = 27.5;
    p.SetCarProfile(car);
    qor::TruckProfile truck;
    truck.vehicleCode = 5;
    truck.mass = 7500;
    truck.maxSpeed = 22.0;
    truck.height = 400;
    truck.length = 1200;
    truck.width = 255;
    truck.axleLoad = 11000;
    p.SetTruckProfile(truck);
    // Four fields are changed and the rest keep the defaults of the struct. The copy test compares
    // the complete record, so those are covered too.
    qor::EVProfile ev;
    ev.type = 4;
    ev.connectors = 0x201;
    ev.share6 = 0.3f;
    ev.value13 = 123456;
    p.SetEVProfile(ev);
    p.SetChServerURL("https://ch.example/route");
    // Both numbers must lie within the accepted ranges. The result is not checked here, and a
    // refused pair would leave the default heading in place.
    p.SetDepartureHeading(270.0, 12.0);
}

// Simple values are compared through a table, lists and text one by one, and the vehicle records
// as whole blocks.
TEST_F(RoutePreferencesTest, AssignCopiesEveryValueWithRawStateAndTime)
{
    CRoutePreferences source;
    FillDistinct(source);
    CRoutePreferences copy;
    EXPECT_EQ(copy.Assign(source), 0);
    EXPECT_TRUE(copy.IsDefAvoidTurnAroundInstruction()) << "an unset state stays unset";
    EXPECT_EQ(copy.GetRawTimestamp().GetTime().GetTime(), -1) << "an unset time stays unset";

    // Holds a reader instead of a value, because each row is applied to three objects: the source,
    // the copy and an untouched default.
    struct Row {
        const char* name;
        std::function<double(const CRoutePreferences&)> read;
    };
    const Row rows[] = {
        {"motorways", [](const CRoutePreferences& p) { return p.GetAvoidMotorways(); }},
        {"tolls", [](const CRoutePreferences& p) { return p.GetAvoidTollRoads(); }},
        {"ferries", [](const CRoutePreferences& p) { return p.GetAvoidFerries(); }},
        {"unpaved", [](const CRoutePreferences& p) { return p.GetAvoidUnpavedRoads(); }},
        {"carpool", [](const CRoutePreferences& p) { return p.GetAvoidCarpoolLanes(); }},
        {"route type", [](const CRoutePreferences& p) { return p.GetRouteType(); }},
        {"mode", [](const CRoutePreferences& p) { return p.GetTransportMode(); }},
        {"algorithm", [](const CRoutePreferences& p) { return p.GetAlgorithmType(); }},
        {"sorting", [](const CRoutePreferences& p) { return p.GetSortingStrategy(); }},
        {"wheelchair", [](const CRoutePreferences& p) { return p.GetUseWheelchair(); }},
        {"bikes", [](const CRoutePreferences& p) { return p.GetUseBikes(); }},
        {"traffic", [](const CRoutePreferences& p) { return p.GetAvoidTraffic(); }},
        {"balanced", [](const CRoutePreferences& p) { return p.GetAlternativeRoutesBalancedSorting(); }},
        {"min transfer", [](const CRoutePreferences& p) { return p.GetMinimumTransferTimeInMinutes(); }},
        {"max transfer", [](const CRoutePreferences& p) { return p.GetMaximumTransferTimeInMinutes(); }},
        {"walk", [](const CRoutePreferences& p) { return p.GetMaximumWalkDistance(); }},
        {"type preferences", [](const CRoutePreferences& p) { return p.GetRouteTypePreferences(); }},
        {"terrain", [](const CRoutePreferences& p) { return p.GetBuildTerrainProfile(); }},
        {"variation", [](const CRoutePreferences& p) { return p.GetBuildTerrainProfileMinVariation(); }},
        {"bike profile", [](const CRoutePreferences& p) { return p.GetBikeProfile(); }},
        {"hill", [](const CRoutePreferences& p) { return p.GetAvoidBikingHillFactor(); }},
        {"pedestrian", [](const CRoutePreferences& p) { return p.GetPedestrianProfile(); }},
        {"quality", [](const CRoutePreferences& p) { return p.GetRouteRangesQuality(); }},
        {"details", [](const CRoutePreferences& p) { return p.GetResultDetails(); }},
        {"schema", [](const CRoutePreferences& p) { return p.GetAlternativesSchema(); }},
        {"distance constraint", [](const CRoutePreferences& p) { return p.GetMaximumDistanceConstraint(); }},
        {"path algorithm", [](const CRoutePreferences& p) { return p.GetPathAlgorithm(); }},
        {"accurate", [](const CRoutePreferences& p) { return p.GetAccurateTrackMatch(); }},
        {"ignore", [](const CRoutePreferences& p) { return p.GetIgnoreRestrictionsOverTrack(); }},
        {"strict", [](const CRoutePreferences& p) { return p.GetStrictTrackFollow(); }},
        {"emergency", [](const CRoutePreferences& p) { return p.GetEmergencyVehicleMode(); }},
        {"levels", [](const CRoutePreferences& p) { return p.GetEmergencyVehicleExtraFreedomLevels(); }},
        {"heading", [](const CRoutePreferences& p) { return p.GetDepartureHeading().first; }},
        {"accuracy", [](const CRoutePreferences& p) { return p.GetDepartureHeading().second; }},
    };
    const CRoutePreferences defaults;
    for (const Row& row : rows) {
        // Guards the test itself. If a value in the source equalled its default, the row would
        // pass even when Assign had left that member out.
        EXPECT_NE(row.read(source), row.read(defaults)) << row.name << ": the fixture sets it";
        EXPECT_EQ(row.read(copy), row.read(source)) << row.name;
    }
    EXPECT_EQ(Values(copy.GetRouteGroupIdsEarlierLater()), (std::vector<int>{9, 3, 9}));
    EXPECT_EQ(Values(copy.GetRouteRanges()), (std::vector<int>{600, 600, 1800}));
    EXPECT_STREQ(copy.GetChServerURL(), "https://ch.example/route");
    // Comparing the bytes of the record covers its fields together, so a new field needs no check
    // of its own.
    EXPECT_EQ(std::memcmp(&copy.GetTruckProfile(), &source.GetTruckProfile(), sizeof(qor::TruckProfile)), 0);
    EXPECT_EQ(std::memcmp(&copy.GetCarProfile(), &source.GetCarProfile(), sizeof(qor::CarProfile)), 0);
    EXPECT_EQ(std::memcmp(&copy.GetEVProfile(), &source.GetEVProfile(), sizeof(qor::EVProfile)), 0);
    EXPECT_EQ(std::memcmp(&copy.GetEBikeProfile(), &source.GetEBikeProfile(), sizeof(qor::ElectricBikeProfile)), 0);

    // A set state and time come along as they are stored.
    source.SetAvoidTurnAroundInstruction(false);
    source.SetAutomaticTimestamp();
    copy.Assign(source);
    EXPECT_EQ(copy.GetAvoidTurnAroundInstructionState(), 2u);
    // The raw 0 is the mark of an automatic time. It has to arrive as 0, since -1 would make the
    // copy answer with the current time.
    EXPECT_EQ(copy.GetRawTimestamp().GetTime().GetTime(), 0);
    // Assigning to itself keeps everything.
    copy.Assign(copy);
    EXPECT_EQ(Values(copy.GetRouteRanges()), (std::vector<int>{600, 600, 1800}));
}

// The threshold is treated differently from the turn-around state: Assign takes the getter's
// answer, so an unset threshold becomes a fixed number in the copy.
TEST_F(RoutePreferencesStoreTest, AssignResolvesTheTerrainThresholdOfTheSourcesMode)
{
    CRoutePreferences source;
    source.SetTransportMode(qor::ERouteTransportMode_Pedestrian);
    CRoutePreferences copy;
    copy.Assign(source);
    // Changing the mode after the copy separates the two possibilities. A copied -1 would now give
    // the car's threshold, while the resolved number stays at the pedestrian's.
    copy.SetTransportMode(qor::ERouteTransportMode_Car);
    EXPECT_EQ(copy.GetBuildTerrainProfileMinVariation(), params->GetPedestrianParams().m_climb.m_minVariation);
    // If both records held the same threshold, the check above would prove nothing.
    ASSERT_NE(params->GetPedestrianParams().m_climb.m_minVariation, params->GetCarParams().m_climb.m_minVariation);
}

// Another implementation of the interface: no raw state or time to read, and values that the
// setters would never store.
class ForeignPreferences : public qortest::NeutralRoutePreferences {
public:
    bool GetAvoidTurnAroundInstruction() const override { return avoidTurnArounds; }
    // A time with milliseconds, so the copy can be checked both for the full value and for the
    // shortened epoch.
    void GetTimestamp(qor::ITime& out) const override { out.FromInt(1600000000123L); }
    // The setter would turn this into 1.0, so finding 7.0 in the copy shows that it was bypassed.
    float GetAvoidBikingHillFactor() const override { return 7.0f; }
    unsigned int GetRouteRangesQuality() const override { return 250; }
    const qor::IList<int>& GetRouteRanges() const override { return ranges; }
    const char* GetChServerURL() const override { return "http://foreign"; }
    // SetDepartureHeading would refuse this pair and keep the old one, so it can reach the copy
    // only by direct assignment.
    std::pair<double, double> GetDepartureHeading() const override { return {500.0, 120.0}; }

    bool avoidTurnArounds = false;
    // Neither sorted nor unique, to show that the copy keeps the order the source gives.
    qorImpl::CListImpl<int, int> ranges = List({900, 300, 300});
};

// With a source of another class Assign cannot read the raw state or time, so it takes what the
// ordinary getters return.
TEST_F(RoutePreferencesTest, AssignFromAnotherImplementationTakesTheGettersAnswers)
{
    for (bool avoid : {false, true}) {
        ForeignPreferences source;
        source.avoidTurnArounds = avoid;
        CRoutePreferences copy;
        EXPECT_EQ(copy.Assign(source), 0);
        // The getter gives just yes or no, so the copy ends with the explicit state 1 or 2. It can
        // no longer follow its transport mode as an unset state would.
        EXPECT_EQ(copy.GetAvoidTurnAroundInstructionState(), avoid ? 1u : 2u);
        // The time becomes a fixed one in the copy, 1600000000123 milliseconds, which the epoch
        // getter shortens to 1600000000 seconds.
        EXPECT_EQ(copy.GetRawTimestamp().AsInt(), 1600000000123);
        EXPECT_EQ(copy.GetEpochTimestamp(), 1600000000);
        // Taken as given, without the setters' clamps, checks and sorting.
        EXPECT_EQ(copy.GetAvoidBikingHillFactor(), 7.0f);
        EXPECT_EQ(copy.GetRouteRangesQuality(), 250u);
        EXPECT_EQ(Values(copy.GetRouteRanges()), (std::vector<int>{900, 300, 300}));
        EXPECT_EQ(copy.GetDepartureHeading(), std::make_pair(500.0, 120.0));
        EXPECT_STREQ(copy.GetChServerURL(), "http://foreign");
        // The neutral source's own answers.
        EXPECT_FALSE(copy.GetMaximumDistanceConstraint());
        // Zero counts as a set threshold, so it is returned as it is and the record of the mode is
        // not consulted.
        EXPECT_EQ(copy.GetBuildTerrainProfileMinVariation(), 0.0f);
    }
}

using RoutePreferencesHandleTest = qortest::SdkObjectTest;

// The handle shares its object on copying and splits on write access. getConst() gives the pointer
// without splitting, which is why the identity checks use it.
TEST_F(RoutePreferencesHandleTest, AWrittenCopyIsItsOwnWithEveryValue)
{
    qor::RoutePreferences empty;
    // A handle that was not given an object still has one to read, and it carries the ordinary
    // defaults.
    ASSERT_TRUE(empty.getConst());
    EXPECT_EQ(empty->GetBikeProfile(), 2u) << "the default instance holds the defaults";

    qor::RoutePreferences first;
    ASSERT_TRUE(first.get());
    // get() asks for write access, so these changes go to an object of the first handle's own and
    // not to the defaults seen through the empty handle.
    first.get()->SetTransportMode(qor::ERouteTransportMode_Bike);
    first.get()->SetRouteRanges(List({900, 300}), 40);
    first.get()->SetChServerURL("http://a");
    qor::RoutePreferences second(first);
    EXPECT_EQ(second.getConst(), first.getConst()) << "shared until written";
    // This call alone causes the split, before any value is changed: write access is enough to
    // give the second handle its own object.
    ASSERT_TRUE(second.get());
    EXPECT_NE(second.getConst(), first.getConst());
    // The private copy starts with the source's values (made through the factory and Assign).
    EXPECT_EQ(second->GetTransportMode(), qor::ERouteTransportMode_Bike);
    // The first handle was given 900, 300 and sorted them when storing. The copy must show that
    // stored order.
    EXPECT_EQ(Values(second->GetRouteRanges()), (std::vector<int>{300, 900}));
    EXPECT_STREQ(second->GetChServerURL(), "http://a");
    // Checks the split from both sides: writing through the second handle leaves the first at
    // bike, and the earlier writes have not reached the empty handle, which still answers car.
    second.get()->SetTransportMode(qor::ERouteTransportMode_Car);
    EXPECT_EQ(first->GetTransportMode(), qor::ERouteTransportMode_Bike);
    EXPECT_EQ(empty->GetTransportMode(), qor::ERouteTransportMode_Car);
}

} // namespace RoutePreferences_test
} // namespace
