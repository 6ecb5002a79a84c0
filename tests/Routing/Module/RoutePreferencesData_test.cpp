// The preferences record: its defaults, the transport default speeds by the routing parameters,
// and the switches derived from the transport mode and profiles.
#include <Routing/Module/RoutePreferencesData.h>

#include <Routing/Dijkstra/DefRoutingParams.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
namespace RoutePreferencesData_test {

class RoutePreferencesDataTest : public qortest::PlatformTest {};

TEST_F(RoutePreferencesDataTest, FreshRecordHoldsTheDefaults)
{
    CDefRoutingParams parameters;
    // The record keeps the plain address and no owner, as the checks on the owner and on
    // GetRoutingParameters below show, so the parameters are declared first and outlive it.
    const CRoutePreferencesData d(&parameters);
    EXPECT_EQ(d.GetCalculationType(), 0);
    EXPECT_EQ(d.GetManyToManyMaxWeight(), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetTransportMode(), 0);
    EXPECT_EQ(d.GetRouteType(), 0);
    // One expression covers all the avoid switches: a single true one fails the check.
    EXPECT_FALSE(d.GetAvoidMotorways() || d.GetAvoidFerries() || d.GetAvoidTollRoads() || d.GetAvoidUnpavedRoads() ||
                 d.GetAvoidCarpoolLanes() || d.GetAvoidTurnAround() || d.GetApplyAvoidTurnAroundForWaypoints());
    EXPECT_TRUE(d.GetOptimalRoute());
    EXPECT_EQ(d.GetTrafficAvoidance(), 0u);
    EXPECT_EQ(d.GetDepartureDirection(), 0);
    EXPECT_EQ(d.GetDestinationDirection(), 0);
    EXPECT_EQ(d.GetHeadingAccuracy(), 0.0);
    EXPECT_EQ(d.GetNumberOfRequestedAlternativeRoutes(), 0);
    EXPECT_EQ(d.GetRequestedLinkUUIDForAlternativeRoute(), 0u);
    EXPECT_FALSE(d.GetRequestedLinkInverseForAlternativeRoute());
    EXPECT_EQ(d.GetMaxCostDiffFromOptimal(), 0u);
    EXPECT_EQ(d.GetTimeStampOffset(), 0u);
    EXPECT_FALSE(d.m_useConstantSpeedForPedestrian);
    EXPECT_EQ(d.GetMultimatchObjectCount(), 4u);
    EXPECT_FALSE(d.GetBuildTerrainProfile());
    EXPECT_EQ(d.GetBuildTerrainProfileMinVariation(), 0.0f);
    // All bits set means that no bike profile was chosen. It is not an error: the speed table
    // below expects 19 for it in bike mode, the same as for profiles 2 and 4.
    EXPECT_EQ(d.GetBikeProfileId(), 0xFFFFFFFFu);
    // The enumeration's value is read as unsigned, so 0xFFFFFFFF here is the -1 that the switches
    // test uses for a pedestrian profile that is neither walking nor hiking.
    EXPECT_EQ(uint32(d.GetPedestrianProfileId()), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetEBikeProfile().type, 1);
    EXPECT_EQ(d.GetEBikeProfile().bikeMass, 0.0f);
    EXPECT_EQ(d.GetEBikeProfile().auxConsumptionNight, 0.0f);
    EXPECT_EQ(d.GetAvoidBikingHillFactor(), 0.0f);
    EXPECT_EQ(d.GetTrack(), nullptr);
    EXPECT_EQ(d.GetTrackCtrlPts(), nullptr);
    EXPECT_EQ(d.GetTrackElevs(), nullptr);
    // Both pointers start empty; the module tests expect them to be set in the state once a track
    // has gone through the transition.
    EXPECT_FALSE(d.m_trackFavLinks || d.m_trackCtrlPtFlags);
    EXPECT_FALSE(d.IsTrackReached());
    EXPECT_EQ(d.GetRanges(), nullptr);
    EXPECT_EQ(d.GetRouteRangePolygonQuality(), 50u);
    EXPECT_FALSE(d.GetRouteRangesRawPolygonReturn());
    // With the owner empty, nothing in the record keeps the parameter set alive. Only the module's
    // transition with the built-in set is expected to fill it.
    EXPECT_FALSE(d.m_routingParametersOwner);
    EXPECT_EQ(d.GetRoutingParameters(), &parameters);
    // The filters are joined by OR, so the result is 0 only when every one of them is 0.
    EXPECT_EQ(d.GetRouteTravelTimeFilter() | d.GetRouteDelayFilter() | d.GetLinkCountFilter() | d.GetDistanceFilter() |
                  d.GetCRCFilter(),
              0u);
    EXPECT_EQ(d.GetHeaderLinks(), nullptr);
    EXPECT_EQ(d.GetHeaderLinksStream(), nullptr);
    EXPECT_EQ(d.GetResultDetails(), 0);
    EXPECT_EQ(d.GetPathAlgorithm(), 0);
    // A fresh URL is an empty string and not a null pointer; EXPECT_STREQ would fail on null.
    EXPECT_STREQ(d.GetChServerURL().GetPtr(), "");
    EXPECT_EQ(d.GetUnitSystem(), 0);
    EXPECT_EQ(d.GetStartLinkIdFilter() | d.GetStartTileIdFilter(), 0u);
    EXPECT_EQ(d.GetStartDirFilter(), 0);
    EXPECT_EQ(d.GetOrigRouteLinks(), nullptr);
    EXPECT_TRUE(d.GetAccurateTrackMatch());
    EXPECT_FALSE(d.GetIgnoreRestrictionsOverTrack());
    EXPECT_FALSE(d.GetEmergencyVehicleMode());
    EXPECT_EQ(d.GetEmergencyVehicleExtraFreedomLevels(), 0u);
    EXPECT_FALSE(d.GetFullRecalculation());

    // The vehicle records word by word, as the cost evaluators take them.
    const qor::TruckProfile& truck = d.GetTruckProfile();
    // The truck code starts at 1 and the car code at 0. Neither is 3, the code for which the
    // switches test expects EV routing, so a fresh record does not ask for it.
    EXPECT_EQ(truck.vehicleCode, 1);
    EXPECT_TRUE(truck.mass == 0 && truck.maxSpeed == 0.0 && truck.height == 0 && truck.length == 0 &&
                truck.width == 0 && truck.axleLoad == 0);
    const qor::CarProfile& car = d.GetCarProfile();
    EXPECT_TRUE(car.vehicleCode == 0 && car.mass == 0 && car.maxSpeed == 0.0);
    // The copy below takes sizeof words, 52 bytes, from the profile. A member added to or dropped
    // from the profile stops the build here instead of making the copy read past it or skip its
    // end.
    static_assert(sizeof(qor::EVProfile) == 13 * 4, "thirteen 32-bit words");
    uint32 words[13];
    // The profile mixes integers and floats. Copying its bytes allows one loop to compare all of
    // it, without reading a float through an integer pointer.
    std::memcpy(words, &d.GetEVProfile(), sizeof words);
    // Gives the bit pattern of a float, so that it can stand in a table of integers: 1.0f becomes
    // 0x3F800000, which is not the integer 1.
    const auto f = [](float v) {
        uint32 w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    // The type of each word matters as much as its value: word 9 is the integer 5, while words 8
    // and 10 are the float 1.0. A member that changed from integer to float would fail although
    // its number stayed the same.
    const uint32 expected[13] = {0,       3584, 0,    0, f(0.85f), f(0.2f), f(0.1f), f(1.0f), 5, f(1.0f), 76936,
                                 50000, 600000};
    // The message counts from 1, so index 4, the 0.85 entry, is reported as word 5.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(words[i], expected[i]) << "word " << i + 1;
}

// The record's fields lie in the order the pipeline's other records are written against.
TEST_F(RoutePreferencesDataTest, FieldsInTheirOrder)
{
    // No parameters are needed, since only the addresses of the fields are taken.
    const CRoutePreferencesData d(nullptr);
    // A new field of the record belongs here at the place where it is declared. The list holds
    // addresses and not offsets, so padding between two fields, or a field that changes its size,
    // does not disturb it.
    const void* fields[] = {&d.m_calculationType,
                            &d.m_manyToManyMaxWeight,
                            &d.m_transportMode,
                            &d.m_routeType,
                            &d.m_avoidMotorways,
                            &d.m_avoidFerries,
                            &d.m_avoidTollRoads,
                            &d.m_optimalRoute,
                            &d.m_trafficAvoidance,
                            &d.m_avoidUnpavedRoads,
                            &d.m_avoidCarpoolLanes,
                            &d.m_avoidTurnAround,
                            &d.m_applyAvoidTurnAroundForWaypoints,
                            &d.m_departureDirection,
                            &d.m_headingAccuracy,
                            &d.m_destinationDirection,
                            &d.m_numberOfRequestedAlternativeRoutes,
                            &d.m_requestedLinkUUID,
                            &d.m_requestedLinkInverse,
                            &d.m_maxCostDiffFromOptimal,
                            &d.m_timeStampOffset,
                            &d.m_useConstantSpeedForPedestrian,
                            &d.m_multimatchObjectCount,
                            &d.m_buildTerrainProfile,
                            &d.m_buildTerrainProfileMinVariation,
                            &d.m_bikeProfileId,
                            &d.m_eBikeProfile,
                            &d.m_avoidBikingHillFactor,
                            &d.m_pedestrianProfileId,
                            &d.m_track,
                            &d.m_trackCtrlPts,
                            &d.m_trackElevs,
                            &d.m_trackFavLinks,
                            &d.m_trackCtrlPtFlags,
                            &d.m_trackReached,
                            &d.m_ranges,
                            &d.m_routeRangePolygonQuality,
                            &d.m_routeRangesRawPolygonReturn,
                            &d.m_routingParametersOwner,
                            &d.m_routingParameters,
                            &d.m_routeTravelTimeFilter,
                            &d.m_routeDelayFilter,
                            &d.m_linkCountFilter,
                            &d.m_distanceFilter,
                            &d.m_crcFilter,
                            &d.m_headerLinks,
                            &d.m_headerLinksStream,
                            &d.m_resultDetails,
                            &d.m_pathAlgorithm,
                            &d.m_truckProfile,
                            &d.m_carProfile,
                            &d.m_evProfile,
                            &d.m_chServerURL,
                            &d.m_unitSystem,
                            &d.m_startLinkIdFilter,
                            &d.m_startTileIdFilter,
                            &d.m_startDirFilter,
                            &d.m_origRouteLinks,
                            &d.m_accurateTrackMatch,
                            &d.m_ignoreRestrictionsOverTrack,
                            &d.m_emergencyVehicleMode,
                            &d.m_emergencyVehicleExtraFreedomLevels,
                            &d.m_fullRecalculation};
    // Comparing neighbours is enough, because an order that holds for each pair holds for the
    // whole list. The number in the message is that of the later field of the pair, counted from
    // 0.
    for (size_t i = 1; i < sizeof fields / sizeof fields[0]; ++i)
        EXPECT_LT(static_cast<const char*>(fields[i - 1]), static_cast<const char*>(fields[i])) << "field " << i;
}

TEST_F(RoutePreferencesDataTest, TransportDefaultSpeedByTheParameters)
{
    CDefRoutingParams parameters;
    struct Case {
        int mode;
        uint32 bikeProfile;
        unsigned speed;
    };
    // Modes 0 and 1 give 70, modes 2 and 4 give 5, and these rows leave the bike profile unset.
    // Mode 3 depends on the profile: 0 to 3 give 25, 20, 19 and 16, and the others tried, 4 and
    // the unset value, fall back to 19. Modes 5 and -1 match no speed and give 0.
    const Case cases[] = {
        {0, 0xFFFFFFFF, 70}, {1, 0xFFFFFFFF, 70}, {2, 0xFFFFFFFF, 5}, {4, 0xFFFFFFFF, 5},
        {3, 0, 25},          {3, 1, 20},          {3, 2, 19},         {3, 3, 16},
        {3, 4, 19},          {3, 0xFFFFFFFF, 19}, {5, 0, 0},          {-1, 0, 0},
    };
    for (const Case& c : cases) {
        CRoutePreferencesData d(&parameters);
        d.m_bikeProfileId = c.bikeProfile;
        // The stored mode equals the argument used below, so both forms of the getter have to give
        // the same speed.
        d.m_transportMode = qor::ERouteTransportMode(c.mode);
        EXPECT_EQ(d.GetTransportDefaultSpeed(qor::ERouteTransportMode(c.mode)), c.speed)
            << "mode " << c.mode << " bike " << c.bikeProfile;
        // The form without argument takes the record's own mode.
        EXPECT_EQ(d.GetTransportDefaultSpeed(), c.speed) << "own mode " << c.mode;

        // The speeds come from the parameter set. Without one the answer is 0 for each mode, so a
        // caller cannot tell a record without parameters from an unknown mode by the speed alone.
        CRoutePreferencesData none(nullptr);
        none.m_bikeProfileId = c.bikeProfile;
        none.m_transportMode = qor::ERouteTransportMode(c.mode);
        EXPECT_EQ(none.GetTransportDefaultSpeed(qor::ERouteTransportMode(c.mode)), 0u) << "no parameters";
        EXPECT_EQ(none.GetTransportDefaultSpeed(), 0u) << "no parameters";
    }
}

TEST_F(RoutePreferencesDataTest, SwitchesDerivedFromModeAndProfiles)
{
    struct Case {
        int mode;
        int pedestrianProfile;
        // This is the flag as stored in the record; the member "constant" below is what the getter
        // answers after the mode and profile are taken into account.
        bool storedConstant;
        int32_t carCode, truckCode;
        bool constant, costElevation, timeElevation, ev;
    };
    // Read as rules: the speed is constant if the flag is stored or the mode is 2 with profile 1.
    // Cost takes elevation for mode 3, or for mode 2 with profile 0. Time takes it for modes 2 and
    // 3. EV routing needs code 3 on the vehicle of the current mode: the car's for mode 0, the
    // truck's for mode 1. So {1, 0, false, 3, 1} gives no EV routing, because the 3 belongs to the
    // car.
    const Case cases[] = {
        // Hiking walks at a constant speed even when not asked to; walking prices the climbs.
        {2, 1, false, 0, 1, true, false, true, false},
        {2, 0, false, 0, 1, false, true, true, false},
        {2, 0, true, 0, 1, true, true, true, false},
        {2, -1, false, 0, 1, false, false, true, false},
        // The hiking profile only counts on foot.
        {0, 1, false, 0, 1, false, false, false, false},
        {3, 1, false, 3, 3, false, true, true, false},
        {0, 0, false, 3, 1, false, false, false, true},
        {0, 0, false, 0, 3, false, false, false, false},
        {1, 0, false, 3, 1, false, false, false, false},
        {1, 0, false, 0, 3, false, false, false, true},
        {4, 0, false, 3, 3, false, false, false, false},
    };
    for (const Case& c : cases) {
        CRoutePreferencesData d(nullptr);
        d.m_transportMode = qor::ERouteTransportMode(c.mode);
        d.m_pedestrianProfileId = qor::EPedestrianProfile(c.pedestrianProfile);
        d.m_useConstantSpeedForPedestrian = c.storedConstant;
        d.m_carProfile.vehicleCode = c.carCode;
        d.m_truckProfile.vehicleCode = c.truckCode;
        // The trace lasts until the end of the loop body and adds the case to a failure of any of
        // the four checks.
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pedestrian " << c.pedestrianProfile << " car "
                                        << c.carCode << " truck " << c.truckCode);
        EXPECT_EQ(d.GetUseConstantSpeedForPedestrian(), c.constant);
        EXPECT_EQ(d.IsRoutingCostWithElevation(), c.costElevation);
        EXPECT_EQ(d.IsRoutingTimeWithElevation(), c.timeElevation);
        EXPECT_EQ(d.IsEVRouting(), c.ev);
    }
}

// A record that answers its mode and profiles from elsewhere: the derived answers follow it, not
// the fields.
class OverriddenMode : public CRoutePreferencesData {
public:
    using CRoutePreferencesData::CRoutePreferencesData;
    int GetTransportMode() const override { return mode; }
    qor::EPedestrianProfile GetPedestrianProfileId() const override { return qor::EPedestrianProfile_Hike; }
    // Profile 3 has a speed of its own, 16, which tells this getter apart from the unset field,
    // whose speed is 19.
    unsigned GetBikeProfileId() const override { return 3; }
    // Public and changeable, so the test can switch the mode between checks without touching the
    // record's own field.
    int mode = qor::ERouteTransportMode_Pedestrian;
};

TEST_F(RoutePreferencesDataTest, DerivedAnswersFollowOverriddenGetters)
{
    CDefRoutingParams parameters;
    OverriddenMode d(&parameters);
    // Chosen as a trap: with the field's car mode, code 3 would mean EV routing. The answer below
    // must be false, because the overridden mode is pedestrian.
    d.m_carProfile.vehicleCode = 3;
    // The fields say car, walking profile, no bike profile.
    EXPECT_EQ(d.m_transportMode, qor::ERouteTransportMode_Car);
    // Mode 2 gives 5; the mode field would have given 70.
    EXPECT_EQ(d.GetTransportDefaultSpeed(), 5u);
    EXPECT_TRUE(d.GetUseConstantSpeedForPedestrian());
    EXPECT_FALSE(d.IsRoutingCostWithElevation());
    EXPECT_TRUE(d.IsRoutingTimeWithElevation());
    EXPECT_FALSE(d.IsEVRouting());
    d.mode = qor::ERouteTransportMode_Bike;
    // Both the mode and the profile come from the overrides here: mode 3 with profile 3 gives 16.
    // The form with an argument, checked next, still asks the getter for the profile.
    EXPECT_EQ(d.GetTransportDefaultSpeed(), 16u);
    EXPECT_EQ(d.GetTransportDefaultSpeed(qor::ERouteTransportMode_Bike), 16u);
    EXPECT_TRUE(d.IsRoutingCostWithElevation());
    // The profile still answers hiking, but it counts only on foot, so leaving pedestrian mode
    // ends the constant speed.
    EXPECT_FALSE(d.GetUseConstantSpeedForPedestrian());
}

} // namespace RoutePreferencesData_test
} // namespace
