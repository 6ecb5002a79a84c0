/*
 * Fills an already opened parameter group of the route request with the tuning values and the
 * vehicle's profile. Penalties go first, then the fields of the chosen transport mode, values sent
 * for every mode, the mode's distance limits, and last the alternative thresholds and physical
 * constants. Values come from the parameter store, the user's preferences and the shared traffic
 * parameters, which are only read. Each step runs only if the ones before it succeeded, so the
 * first failed write ends the work and false reaches the caller, who also begins and ends the
 * group.
 */
#include "RouteSysRequestParams.h"

#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Routing/RoutingParameters.h>

namespace {

// These numbers must match the transport mode in the preferences, which is cast to int and
// compared with them directly.
enum ETransportMode : int { eCar = 0, eTruck = 1, ePedestrian = 2, eBike = 3, ePublicTransport = 4 };

// Passes the list as a begin and end pointer pair, so V needs contiguous storage with data() and
// size().
template <class V> bool EncodeList(pz::StructEncoder& out, uint32 field, const V& values)
{
    // An empty list writes nothing, key included.
    return out.encode(field, values.data(), values.data() + values.size());
}

// The four members every mode record carries the same way: the waypoint distance limits, the
// longest route that gets alternatives and the climb window.
template <class R> bool EncodeModeRecord(pz::StructEncoder& out, const R& record)
{
    // Works for any record that has these members under the same names, which is how the
    // pedestrian, car and bicycle parameters share one set of field numbers.
    return out.encode(31, record.m_maxDist.m_maxWaypointDistM) &&
           out.encode(32, record.m_maxDist.m_maxWaypointDistDraftM) &&
           out.encode(33, record.m_altLimits.m_maxRouteLengthKm) && out.encode(78, record.m_climb.m_windowLengthM);
}

// Merges three sources: values common to all bicycles, those of the chosen bicycle profile, and
// the electric bicycle's settings. The electric fields are written for every bicycle request, with
// the type in field 50.
bool EncodeBike(pz::StructEncoder& out, const IRoutingParameters& store, const qorImpl::CRoutePreferences& p)
{
    const IRoutingParameters::TBikeParams& bike = store.GetBikeParams();
    const IRoutingParameters::TBikeProfileParams& profile = store.GetBikeProfileParams(p.GetBikeProfile());
    const IRoutingParameters::TEBikeParams& eBike = store.GetEBikeParams();
    const qor::ElectricBikeProfile& e = p.GetEBikeProfile();
    // A zero member of the electric bicycle means "the parameters' value".
    auto orDefault = [](float value, float fallback) { return value != 0.0f ? value : fallback; };
    // The position in this array decides the field number, 9 plus the index: the push speed factor
    // goes to 9, the lane factor at index 4 to 13, and the last one to 17. Inserting or reordering
    // an entry shifts the meaning of the fields after it, and a tenth would collide with field 18.
    const float widened[9] = {bike.m_pushSpeedFactor, bike.m_footwayFactor,    bike.m_class2WalkFactor,
                              bike.m_class4Factor,    profile.m_laneFactor,    profile.m_laneMinorFactor,
                              profile.m_class0Factor, profile.m_class1Factor, profile.m_class3Factor};
    bool ok = out.encode(8, profile.m_defaultSpeedKmh);
    // The floats are widened so that they go out as doubles. Testing ok in the loop condition
    // stops at the first failed write.
    for (uint32 i = 0; ok && i < 9; ++i)
        ok = out.encode(9 + i, double(widened[i]));
    // The fallbacks differ by member: the bicycle's mass comes from the profile, the rider's from
    // the common values and the two power draws from the electric parameters. Only exactly 0
    // triggers them, so a user mass of 0 sends the profile's mass while 22.5 is sent as given.
    return ok && out.encode(18, bike.m_fastRoadSpeedKmh) && EncodeList(out, 19, bike.m_slopes) &&
           EncodeList(out, 20, bike.m_slopeSpeedFactors) && EncodeList(out, 21, bike.m_slopeHillPenalties) &&
           EncodeList(out, 22, profile.m_surfaceSpeedFactors) && EncodeList(out, 48, profile.m_rollingResistance) &&
           out.encode(23, p.GetAvoidBikingHillFactor()) && out.encode(41, uint32(p.GetBikeProfile())) &&
           out.encode(49, profile.m_onlineTuningValue) && out.encode(50, uint32(e.type)) &&
           out.encode(51, orDefault(e.bikeMass, profile.m_bikeMassKg)) &&
           out.encode(52, orDefault(e.bikerMass, bike.m_defaultRiderMassKg)) &&
           out.encode(53, orDefault(e.auxConsumptionDay, eBike.m_auxPowerDayW)) &&
           out.encode(54, orDefault(e.auxConsumptionNight, eBike.m_auxPowerNightW)) &&
           out.encode(55, bike.m_dragCoefficient) && out.encode(56, eBike.m_motorEfficiency) &&
           out.encode(57, eBike.m_drivetrainEfficiency) && out.encode(58, eBike.m_type1EnergyReduction) &&
           out.encode(69, true) && out.encode(70, bike.m_astarSpeedKmh) && out.encode(71, bike.m_astarErrorPercent);
}

bool EncodeVehicle(pz::StructEncoder& out, const IRoutingParameters& store, const qorImpl::CRoutePreferences& p,
                   int mode)
{
    switch (mode) {
    case eCar: {
        const qor::CarProfile& car = p.GetCarProfile();
        return out.encode(79, uint32(car.vehicleCode)) && out.encode(43, uint32(car.mass)) &&
               out.encode(68, car.maxSpeed);
    }
    // A truck sends the car's three fields under the same numbers, 79, 43 and 68, and adds its
    // dimensions and axle load in 44 to 47.
    case eTruck: {
        const qor::TruckProfile& truck = p.GetTruckProfile();
        return out.encode(79, uint32(truck.vehicleCode)) && out.encode(43, uint32(truck.mass)) &&
               out.encode(44, uint32(truck.height)) && out.encode(45, uint32(truck.length)) &&
               out.encode(46, uint32(truck.width)) && out.encode(47, uint32(truck.axleLoad)) &&
               out.encode(68, truck.maxSpeed);
    }
    case ePedestrian: {
        const IRoutingParameters::TPedestrianParams& pedestrian = store.GetPedestrianParams();
        return out.encode(38, uint32(p.GetPedestrianProfile())) && EncodeList(out, 39, pedestrian.m_slopes) &&
               EncodeList(out, 40, pedestrian.m_slopeSpeedFactors) && out.encode(72, pedestrian.m_astarErrorPercent);
    }
    case eBike:
        return EncodeBike(out, store, p);
    // Public transport and unknown modes write no vehicle fields, and that counts as success, so
    // the rest of the group still follows.
    default:
        return true;
    }
}

} // namespace

bool EncodeRequestRoutingParameters(pz::StructEncoder& out, const IRoutingParameters& store,
                                    const qorImpl::CRoutePreferences& p)
{
    // Only route type 1 counts as shortest; all other types use the other set of penalties.
    const bool shortest = p.GetRouteType() == 1;
    const int mode = int(p.GetTransportMode());
    const CTrafficParamsEx& traffic = CTrafficParamsEx::Instance();
    // Fields 1 to 3 ask the same penalty for three restriction kinds. Fields 4 and 7, and likewise
    // 6 and 42, are the two answers of one function with its last argument true and then false.
    bool ok = out.encode(1, store.GetPenaltyForEnteringRestrictedLinks(shortest, IRoutingParameters::eRestrictionRestricted)) &&
              out.encode(2, store.GetPenaltyForEnteringRestrictedLinks(shortest, IRoutingParameters::eRestrictionNoRouting)) &&
              out.encode(3, store.GetPenaltyForEnteringRestrictedLinks(shortest, IRoutingParameters::eRestrictionAvoided)) &&
              out.encode(4, store.GetPenaltyForEnteringNoThroughTrafficLinks(shortest, true)) &&
              out.encode(5, store.GetPenaltyForEnteringFerryLinks()) &&
              out.encode(6, uint32(traffic.GetRoadblockPenalty(shortest, true))) &&
              out.encode(42, uint32(traffic.GetRoadblockPenalty(shortest, false))) &&
              out.encode(7, store.GetPenaltyForEnteringNoThroughTrafficLinks(shortest, false)) &&
              out.encode(66, store.GetAstarFastestSpeed()) && out.encode(67, store.GetFallbackExtendedSearchMultiplier());
    ok = ok && EncodeVehicle(out, store, p, mode);

    const IRoutingParameters::TPedestrianParams& pedestrian = store.GetPedestrianParams();
    // Sent whatever the mode is, so a car request also carries the walking speed and factors, and
    // a pedestrian one the car's default speed.
    ok = ok && out.encode(24, pedestrian.m_defaultSpeedKmh) && out.encode(25, pedestrian.m_stairsFactor) &&
         out.encode(26, pedestrian.m_roadWalkFactor) && out.encode(27, store.GetCarParams().m_defaultSpeedKmh);

    const IRoutingParameters::TTrackParams& track = store.GetTrackParams();
    ok = ok && out.encode(28, track.m_aroundPathRadius) && out.encode(29, track.m_aroundPathAngle) &&
         out.encode(30, track.m_aroundPathLimit) && out.encode(64, track.m_mergeDistance) &&
         out.encode(65, track.m_aroundPathFactor) && out.encode(73, track.m_trimDistance) &&
         out.encode(74, track.m_splitGeometryA) && out.encode(75, track.m_splitGeometryB) &&
         out.encode(76, track.m_splitGeometryC) && out.encode(77, track.m_onlineTrackValue);

    // Public transport has no mode record of its own here.
    if (mode == ePedestrian)
        ok = ok && EncodeModeRecord(out, pedestrian);
    else if (mode == eCar || mode == eTruck)
        ok = ok && EncodeModeRecord(out, store.GetCarParams());
    else if (mode == eBike)
        ok = ok && EncodeModeRecord(out, store.GetBikeParams());

    const IRoutingParameters::TAlternativeThresholds& thresholds = store.GetAlternativeThresholds();
    // From here on nothing depends on the mode: the thresholds and the environment values go out
    // in every request.
    ok = ok && out.encode(34, thresholds.m_plateauCostPercent) && out.encode(35, thresholds.m_uniqueLengthPercent) &&
         out.encode(36, thresholds.m_plateauKeepPercent) && out.encode(37, thresholds.m_costIncreasePercent);
    const IRoutingParameters::TEnvironmentParams& environment = store.GetEnvParams();
    return ok && out.encode(59, environment.m_gravity) && out.encode(60, environment.m_seaLevelPressurePa) &&
           out.encode(61, environment.m_gasConstant) && out.encode(62, environment.m_frontalAreaM2) &&
           out.encode(63, environment.m_defaultTemperatureC);
}
