/*
 * Checks how route, default, airplane, activity, speed and match score inputs combine into one
 * internal mode, and how that mode and the distance to the matched point decide whether a position
 * snaps to its link. A typical test feeds inputs through the setters and detectors, runs the
 * update and then reads the handler's members. Other tests write those members directly, to start
 * from a state without going through the calls that lead there. The handler remembers things
 * between calls (an earlier route mode, the last fast sample, the train flag, the score, the
 * snap), so the order of calls within a test matters.
 */
#include <EventSource/MapMatching/VehicleModeHandler.h>

#include <gtest/gtest.h>

#include <climits>

using namespace esm::mm;
using namespace esm::datatypes;

namespace {

TEST(VehicleModeHandler, ConvertAndAssessedMode)
{
    VehicleModeHandler h;
    // The position in the array is the transport mode value: only the single bits 1, 2, 4 and 8
    // have an index (0 to 3). Combined bits such as 3 or 10 give -1, as does 0.
    const int expected[] = {-1, 0, 1, -1, 2, -1, -1, -1, 3, -1, -1};
    for (int m = 0; m <= 10; ++m) {
        EXPECT_EQ(expected[m], h.Convert(ETransportMode(m))) << m;
    }
    EXPECT_EQ(-1, h.Convert(ETransportMode(-3)));
    // Index -1 and indices 4 to 6 both read back as mode 0; only IsUnmatchable tells an unknown
    // mode from one that has no road to match.
    const struct {
        int index;
        int mode;
        bool unmatchable;
    } table[] = {{-1, 0, false}, {0, 1, false}, {1, 2, false}, {2, 4, false}, {3, 8, false},
                 {4, 0, true},   {5, 0, true},  {6, 0, true}};
    for (const auto& c : table) {
        h.m_internalMode = c.index;
        EXPECT_EQ(c.mode, int(h.GetAssessedTransportMode())) << c.index;
        EXPECT_EQ(c.unmatchable, h.IsUnmatchable()) << c.index;
    }
}

TEST(VehicleModeHandler, PrecedenceOfTheInputs)
{
    VehicleModeHandler h;
    // Every lower input set: each removal of the higher one uncovers the next.
    h.SetRouteTransportMode(ETransportMode_Truck);
    h.SetDefaultTransportMode(ETransportMode_Pedestrian);
    h.SetAirplaneMode(true);
    h.SetActivity(AT_OnBicycle, AC_ConfidenceHigh);
    h.HighSpeedDetector(100.0, 300.0f);
    EXPECT_TRUE(h.UpdateInternalTransportMode());
    EXPECT_EQ(VehicleModeHandler::kTruck, h.m_internalMode);
    // Written to the field because the setter also handles the remembered route mode; the truck
    // mode must survive until the last step of this test.
    h.m_routeTransportMode = ETransportMode_Unknown;
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kPedestrian, h.m_internalMode);
    h.SetDefaultTransportMode(ETransportMode_Unknown);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kAirplane, h.m_internalMode);
    EXPECT_TRUE(h.IsUnmatchable());
    h.SetAirplaneMode(false);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kBicycle, h.m_internalMode);
    // An untrusted activity falls through to recent fast travel.
    h.SetActivity(AT_OnBicycle, AC_ConfidenceLow);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kCar, h.m_internalMode);
    // The result reports a change of mode, so a repeated update with the same inputs returns
    // false.
    EXPECT_FALSE(h.UpdateInternalTransportMode());
    // 60 s after the last fast sample the remembered route mode follows.
    h.HighSpeedDetector(160.0, 1.0f);
    EXPECT_FALSE(h.m_recentlyFast);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kTruck, h.m_internalMode);
    h.HighSpeedDetector(159.9, 1.0f);
    EXPECT_TRUE(h.m_recentlyFast);
}

TEST(VehicleModeHandler, CarRouteIgnoresEverythingElse)
{
    VehicleModeHandler h;
    h.SetRouteTransportMode(ETransportMode_Car);
    // Without the car route this trusted activity would decide the mode, ahead of the fast travel.
    h.SetActivity(AT_Walking, AC_ConfidenceHigh);
    h.m_trainDetected = true;
    h.HighSpeedDetector(1.0, 300.0f);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(ETransportMode_Car, h.GetAssessedTransportMode());
}

TEST(VehicleModeHandler, TrustedActivities)
{
    const struct {
        int type;
        int confidence;
        bool train;
        int expected;
    } table[] = {
        {1, 2, false, 2}, {1, 3, true, 5},  {2, 2, false, 1}, {3, 2, false, 0}, {6, 3, false, 0},
        {7, 2, false, 0}, {4, 3, false, 3}, {8, 3, false, 3}, {9, 3, false, 3},
        // A negative confidence compares unsigned, above 2.
        {2, -1, false, 1},
        // Not trusted: type 0 or 5 or a confidence below 2; fall to unknown.
        {0, 3, false, -1}, {5, 3, false, -1}, {2, 1, false, -1},
    };
    for (const auto& c : table) {
        VehicleModeHandler h;
        h.m_internalMode = 3; // what an unchanged assessment keeps
        h.m_trainDetected = c.train;
        h.SetActivity(EActivityType(c.type), EActivityConfidence(c.confidence));
        h.DecideInternalTransportMode();
        EXPECT_EQ(c.expected, h.m_internalMode) << c.type << " " << c.confidence;
    }
}

TEST(VehicleModeHandler, UnloadingTwiceForgetsTheRouteMode)
{
    VehicleModeHandler h;
    h.SetRouteTransportMode(ETransportMode_Bike);
    // The first unload falls back on the remembered bike mode; only a second one in a row drops
    // it.
    h.SetRouteTransportMode(ETransportMode_Unknown);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kBicycle, h.m_internalMode);
    h.SetRouteTransportMode(ETransportMode_Unknown);
    EXPECT_TRUE(h.UpdateInternalTransportMode());
    EXPECT_EQ(VehicleModeHandler::kUnknown, h.m_internalMode);
}

TEST(VehicleModeHandler, TrainDetector)
{
    // Detection has hysteresis. Starting needs both a high score and speed: 12 at 20 starts it, 10
    // at 20 and 12 at 15 do not. Once on, the score needed to stay falls as speed rises: 0.9 holds
    // at 50 but not at 30.
    const struct {
        bool before;
        float score;
        float speed;
        bool after;
    } table[] = {
        {false, 12.0f, 20.0f, true}, {false, 10.0f, 20.0f, false}, {false, 12.0f, 15.0f, false},
        {true, 0.9f, 50.0f, true},   {true, 0.9f, 30.0f, false},   {true, 1.5f, 1.0f, false},
        // 1.65f lies below 1.65 in double: it clears.
        {true, 1.65f, 1.0f, false},   {true, 1.6f, 1.5f, true},
    };
    for (const auto& c : table) {
        VehicleModeHandler h;
        h.m_trainDetected = c.before;
        h.m_matchScore = c.score;
        h.TrainDetector(c.speed);
        EXPECT_EQ(c.after, h.m_trainDetected) << c.score << " " << c.speed;
    }
    VehicleModeHandler h;
    h.m_matchScore = 12.0f;
    h.TrainDetector(20.0f);
    // The train flag takes effect through a trusted in-vehicle activity, and callers then see the
    // mode as unknown.
    h.SetActivity(AT_InVehicle, AC_ConfidenceHigh);
    h.UpdateInternalTransportMode();
    EXPECT_EQ(VehicleModeHandler::kTrain, h.m_internalMode);
    EXPECT_EQ(ETransportMode_Unknown, h.GetAssessedTransportMode());
}

TEST(VehicleModeHandler, MatchScoreAndSnapDistances)
{
    VehicleModeHandler h;
    h.UpdateMatchScore(10.0);
    // A new handler starts at a score of 5, so 10 m gives 4.9 + 0.2 = 5.1. The comparison is
    // exact, so the mix of float and double arithmetic matters.
    EXPECT_EQ(0.98f * 5.0f + float(10.0 * 0.02), h.m_matchScore);
    h.m_matchScore = 5.0f;
    h.UpdateMatchScore(100.0);
    // The distance's share stops at 0.3; uncapped, 100 m would add 2.0.
    EXPECT_EQ(0.98f * 5.0f + 0.3f, h.m_matchScore);
    h.m_matchScore = 5.0f;
    h.DeteriorateMatchScore();
    // Repeated, this step approaches 15, where the 1% loss equals the 0.15 added.
    EXPECT_EQ(float(5.0 * 0.99 + 0.15), h.m_matchScore);

    int v = 0, b = 0;
    // Both distances are clamped, here to 1000 above and 0 below.
    h.SetSnapDist(2000, -5);
    h.GetSnapDist(v, b);
    EXPECT_EQ(1000, v);
    EXPECT_EQ(0, b);
    h.SetSnapDist(INT_MAX, 20);
    h.GetSnapDist(v, b);
    EXPECT_EQ(1000, v);
    EXPECT_EQ(20, b);
}

// A raw position due north of the matched point at distance metres.
void Place(RawState& raw, MatchState& match, double metres)
{
    // The offset is in radians and purely in latitude, so it needs no cosine correction.
    match.m_refPos = TLatLon(0.5, 0.1);
    match.m_matchedPoint = TLatLonEx(0.5, 0.1);
    raw.m_pos = TLatLon(0.5 + metres / TLatLon::kEarthRadius, 0.1);
}

TEST(VehicleModeHandler, SnappingWithHysteresis)
{
    // Snapping starts below about 45 m and ends above about 55 m without a route mode, and at
    // about 9 m and 11 m with route mode 2.
    const struct {
        int route;
        double in, notIn, stay, out;
    } table[] = {{0, 44.5, 45.5, 54.5, 55.5}, {2, 8.9, 9.1, 10.9, 11.1}};
    for (const auto& c : table) {
        VehicleModeHandler h;
        h.SetRouteTransportMode(ETransportMode(c.route));
        // No mode update runs here, so the route value changes the distances while the mode stays
        // car.
        h.m_internalMode = VehicleModeHandler::kCar;
        RawState raw;
        MatchState match;
        Place(raw, match, c.notIn);
        h.DecideIfShouldMatchToLink(raw, match, false, false);
        EXPECT_FALSE(h.m_matchToLink) << c.route;
        Place(raw, match, c.in);
        h.DecideIfShouldMatchToLink(raw, match, false, false);
        EXPECT_TRUE(h.m_matchToLink) << c.route;
        // This distance lies beyond the entry limit and holds only because the step before
        // snapped.
        Place(raw, match, c.stay);
        h.DecideIfShouldMatchToLink(raw, match, false, false);
        EXPECT_TRUE(h.m_matchToLink) << c.route;
        Place(raw, match, c.out);
        // Must precede the plain call at the same distance, which releases the snap this one
        // keeps.
        h.DecideIfShouldMatchToLink(raw, match, false, true);
        EXPECT_TRUE(h.m_matchToLink) << "near the route start " << c.route;
        h.DecideIfShouldMatchToLink(raw, match, false, false);
        EXPECT_FALSE(h.m_matchToLink) << c.route;
    }
}

TEST(VehicleModeHandler, SnappingGates)
{
    VehicleModeHandler h;
    RawState raw;
    MatchState match;
    // Far beyond every snap distance, so only the tunnel flag can cause a snap.
    Place(raw, match, 300.0);
    h.m_internalMode = VehicleModeHandler::kPedestrian;
    h.DecideIfShouldMatchToLink(raw, match, true, false);
    EXPECT_TRUE(h.m_matchToLink) << "in a tunnel";
    h.DecideIfShouldMatchToLink(raw, match, false, false);
    EXPECT_FALSE(h.m_matchToLink) << "not a land vehicle";
    // Set first so that the refusal has a snap to clear, even with the tunnel flag on.
    h.m_matchToLink = true;
    raw.m_provider = LP_Provider5;
    h.DecideIfShouldMatchToLink(raw, match, true, false);
    EXPECT_FALSE(h.m_matchToLink) << "provider 5";
    raw.m_provider = LP_Unknown;
    // A default reference position stands for no match, and it too outranks the tunnel flag.
    match.m_refPos = TLatLon();
    h.DecideIfShouldMatchToLink(raw, match, true, false);
    EXPECT_FALSE(h.m_matchToLink) << "no match";
}

TEST(VehicleModeHandler, HasMovedIsNeverCleared)
{
    VehicleModeHandler h;
    RawState raw;
    MatchState match;
    raw.m_time = 1.0;
    raw.m_speed = 0.5f;
    h.UpdateDynamics(raw, match, false, false);
    EXPECT_FALSE(h.m_hasMoved);
    // The limit lies above 0.5: that speed leaves the flag unset, 0.6 sets it.
    raw.m_speed = 0.6f;
    h.UpdateDynamics(raw, match, false, false);
    EXPECT_TRUE(h.m_hasMoved);
    raw.m_speed = 0.0f;
    h.UpdateDynamics(raw, match, false, false);
    EXPECT_TRUE(h.m_hasMoved);
    VehicleModeHandler bike;
    // Bicycle mode counts as moved even at the zero speed still held in raw.
    bike.m_internalMode = VehicleModeHandler::kBicycle;
    bike.UpdateDynamics(raw, match, false, false);
    EXPECT_TRUE(bike.m_hasMoved);
}

} // namespace
