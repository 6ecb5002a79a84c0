#include <Routing/Dijkstra/RoutingLinkEval_Bike.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <algorithm>
#include <cmath>

#define PZ_COUNTOF(a) (sizeof(a) / sizeof((a)[0]))

namespace {

// The street class of a road type and whether it is a footway cyclists share. Class 0 prices a
// road like a main road, 1 a secondary street, 2 a path walked beside the bicycle, 3 a track and
// 4 a minor way; the profile and the parameters give each class its factor. The footway flag
// lets a link open to walkers at full speed be ridden at the footway factor instead.
// A ferry (attribute 0x2000) keeps its own speed before the table is read.
struct TBikeStreet {
    uint32 m_class;
    bool m_footway;
};

// Indexed by road type, 0..29 in order; a larger road type is reported and never indexes the
// table.
const TBikeStreet _BikeStreets[] = {
    {0, false}, {0, false}, {0, false}, {0, false}, {0, false}, // 0..4
    {1, false}, {1, false}, {1, false},                         // 5..7
    {0, false}, {0, false}, {0, false}, {0, false}, {0, false}, // 8..12
    {1, false},                                                 // 13
    {2, true},                                                  // 14
    {3, false},                                                 // 15
    {4, true},  {4, true},                                      // 16, 17
    {0, false},                                                 // 18
    {2, true},                                                  // 19
    {4, true},                                                  // 20
    {3, true},                                                  // 21
    {2, true},                                                  // 22
    {3, true},                                                  // 23
    {3, false},                                                 // 24
    {4, false}, {4, false},                                     // 25, 26
    {4, true},                                                  // 27
    {3, false},                                                 // 28
    {4, false},                                                 // 29
};
static_assert(PZ_COUNTOF(_BikeStreets) == 30, "one street entry per road type 0..29");

// The grades usable with a table: no more than either holds.
size_t UsableGrades(const pz::vector<float>& slopes, const pz::vector<float>& table)
{
    return std::min(slopes.size(), table.size());
}

} // namespace

// The walk over the samples: each segment runs from one sample to the next, a sample distance
// long, the last one what is left of the link. Its grade, in percent along the direction of
// travel, picks a factor from the table: interpolated between the two grades around it, the end
// factor beyond either end (scaled by end grade / grade when extrapolating, so that a steeper
// climb keeps slowing the cyclist down). The segment times are summed in 1/16 s and rounded once.
unsigned CRoutingLinkEvalWithElevation::AdjustCostWithElevation(const TLinkRoutingData& link, bool forward,
                                                                float speedKmh, const pz::vector<float>& slopes,
                                                                bool extrapolate) const
{
    if (!(speedKmh > 0.0f))
        return kClosedCost;
    const size_t n = std::min(UsableGrades(slopes, m_slopeFactorTable), m_slopeInvWidths.size());
    // One sample, no spacing or no grades: nothing shapes the time, so the link keeps its flat time.
    if (!HasElevationProfile(link) || n == 0)
        return FlatCost(link.unLength, speedKmh);
    const float* samples = link.pElvSamples;
    const float* table = m_slopeFactorTable.data();
    uint32 remaining = link.unLength;
    float prev = samples[0];
    double cost = 0.0;
    for (unsigned i = 1; i < link.unElvSampleCount && remaining > 0; ++i) {
        const float e = samples[i];
        const float l = float(NextSegment(remaining, i + 1 == link.unElvSampleCount));
        const float g = (forward ? e - prev : prev - e) * 100.0f / l;
        const size_t found = GradeIndex(slopes.data(), n, g);
        float factor;
        if (found == 0) {
            factor = table[0];
            if (extrapolate && g != 0.0f)
                factor *= slopes[0] / g;
        } else if (found == n) {
            factor = table[n - 1];
            if (extrapolate && g != 0.0f)
                factor *= slopes[n - 1] / g;
        } else if (slopes[found] == g) {
            factor = table[found];
        } else {
            factor = m_slopeInvWidths[found] *
                     ((slopes[found] - g) * table[found - 1] + (g - slopes[found - 1]) * table[found]);
        }
        const float mps = factor * speedKmh;
        // A table that stops the walker or the cyclist (a factor of 0, or a hill penalty that
        // cancels it) leaves the link without a finite time: it is closed, never free.
        if (!(mps > 0.0f))
            return kClosedCost;
        cost += double(l * 16.0f / mps);
        prev = e;
    }
    return RoundCost(cost);
}

// The same walk with the raw factors, as the route reports speeds: no hill penalty and no
// extrapolation. The mean speed is the link's length over the summed segment times, so that a
// link without usable samples keeps its base speed.
float CRoutingLinkEvalWithElevation::AdjustSpeedWithElevation(const TLinkRoutingData& link, bool forward,
                                                              float speedKmh, const pz::vector<float>& slopes,
                                                              const pz::vector<float>& speedFactors) const
{
    const size_t n = UsableGrades(slopes, speedFactors);
    if (!(speedKmh > 0.0f) || !HasElevationProfile(link) || n == 0)
        return speedKmh;
    const float* samples = link.pElvSamples;
    uint32 remaining = link.unLength;
    float prev = samples[0];
    double time = 0.0;
    for (unsigned i = 1; i < link.unElvSampleCount && remaining > 0; ++i) {
        const float e = samples[i];
        const float l = float(NextSegment(remaining, i + 1 == link.unElvSampleCount));
        const float g = (forward ? e - prev : prev - e) * 100.0f / l;
        const size_t found = GradeIndex(slopes.data(), n, g);
        float factor;
        if (found == 0)
            factor = speedFactors[0];
        else if (found == n)
            factor = speedFactors[n - 1];
        else if (slopes[found] == g)
            factor = speedFactors[found];
        else
            factor = speedFactors[found - 1] + (g - slopes[found - 1]) * (speedFactors[found] - speedFactors[found - 1]) /
                                                   (slopes[found] - slopes[found - 1]);
        // No speed on a segment: no speed on the link.
        if (!(factor > 0.0f))
            return 0.0f;
        time += double(l) / (double(factor) * speedKmh);
        prev = e;
    }
    return time > 0.0 ? float(double(link.unLength) / time) : speedKmh;
}

float CBikeRoutingLinkEval::SurfaceSpeed(const TLinkRoutingData& link) const
{
    const float b = link.unSurfaceType < m_surfaceSpeeds.size() ? m_surfaceSpeeds[link.unSurfaceType]
                                                                 : float(m_profile->m_defaultSpeedKmh);
    return b == 0.0f ? WalkSpeed() : b;
}

float CBikeRoutingLinkEval::GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const
{
    return AdjustSpeedWithElevation(link, dir, GetLinkCostSpeedF(link, dir), m_bikeParams->m_slopes,
                                    m_bikeParams->m_slopeSpeedFactors);
}

// A user roadblock costs its penalty; otherwise the speed comes through the virtual speed form,
// so that a decorator's speeds price the link, and is reported to the conditional evaluator.
unsigned CBikeRoutingLinkEval::GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                                           const ICostListener& listener) const
{
    unsigned cost;
    if (UserRoadblockCost(link, dir, listener, 3, cost))
        return cost;
    const float speed = GetLinkCostSpeedF(link, dir);
    if (m_cdmEval)
        m_cdmEval->UpdateAverageSpeed(side, speed > 0.0f ? unsigned(speed) : 0u);
    if (link.pElvSamples && link.unElvSampleCount > 0)
        return AdjustCostWithElevation(link, dir, speed, m_bikeParams->m_slopes, true);
    return FlatCost(link.unLength, speed);
}

float CBikeRoutingLinkEval::GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const
{
    const float w = WalkSpeed();
    const uint32 attributes = link.unAttributes;
    if (attributes & m_restrictedTypeMask)
        return w;
    // A ferry keeps its own speed, whatever its road type.
    if (attributes & kLinkFerry)
        return MapSpeed(link, dir);
    if (link.nbLinkDrawType == kRoadTypeStairs || (attributes & kLinkPushBike))
        return w * m_bikeParams->m_pushSpeedFactor;
    const float b = SurfaceSpeed(link);
    if (link.nbLinkDrawType == kRoadTypeCycleway || (attributes & (kLinkBikeLane | kLinkNoCar)) == (kLinkBikeLane | kLinkNoCar))
        return b;
    // A road type the table does not know is reported and priced as road type 0: its street class
    // is unknown, and reading past the table would price the link from whatever lies beyond. The
    // report text is the one log readers match.
    const struct {
        uint32 uiDrawType;
    } infRutFrom = {link.nbLinkDrawType};
    PZ_ASSERT(infRutFrom.uiDrawType < PZ_COUNTOF(_BikeStreets));
    const TBikeStreet& street = _BikeStreets[infRutFrom.uiDrawType < PZ_COUNTOF(_BikeStreets) ? infRutFrom.uiDrawType : 0];
    const bool lane = (attributes & kLinkBikeLane) != 0;
    const bool sharedFootway = street.m_footway && (attributes & kLinkWalkFullSpeed) && !lane;
    // The fast-road test reads the forward speed whatever the direction.
    if (link.nbSpeed > m_bikeParams->m_fastRoadSpeedKmh) {
        if (lane)
            return b * m_profile->m_laneFactor;
        if (sharedFootway)
            return b * m_bikeParams->m_footwayFactor;
        return b * m_profile->m_class0Factor;
    }
    if (lane)
        return b * (street.m_class == 0 ? m_profile->m_laneFactor : m_profile->m_laneMinorFactor);
    if (street.m_class == 2)
        return w * m_bikeParams->m_class2WalkFactor;
    if (sharedFootway)
        return b * m_bikeParams->m_footwayFactor;
    switch (street.m_class) {
    case 1:
        return b * m_profile->m_class1Factor;
    case 3:
        return b * m_profile->m_class3Factor;
    case 4:
        return b * m_bikeParams->m_class4Factor;
    default:
        return b * m_profile->m_class0Factor;
    }
}

unsigned CBikeRoutingLinkEval::GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks&,
                                                                    bool settledIsFerry, bool nextIsFerry) const
{
    return GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(side, settledIsFerry, nextIsFerry);
}

// The seconds form of the penalty, as for cars.
unsigned CBikeRoutingLinkEval::GetConnectionPenalty_ToNoThroughTraffic(bool entering) const
{
    return m_params->GetPenaltyForEnteringNoThroughTrafficLinks(false, entering) << 4;
}

// 300 s, as for walkers.
unsigned CBikeRoutingLinkEval::GetUTurnPenalty() const
{
    return 300u << 4;
}

// Cyclists price with float speeds only. The assertion's position is matched by log readers: it
// stays on line 246, so code added above it must keep it there.
unsigned CBikeRoutingLinkEval::GetLinkCostSpeedI(const TLinkRoutingData&, bool) const
{
    PZ_ASSERT(false);
    return 0;
}

unsigned CBikeRoutingLinkEval::GetAstarCost(unsigned distanceM) const
{
    return RoundedSecondsCost(double(distanceM), m_astarSpeedMps);
}

bool CBikeRoutingLinkEval::SetInfo(const CRouteWaypoint&, const CRouteWaypoint&, const IRoutePreferencesData* prefs,
                                   const DBReader::CMapBaseValues* mapValues, ITrafficHelper*,
                                   IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval, bool)
{
    if (!BindRequest(prefs, kLinkNoBicycle))
        return false;
    m_pedParams = &m_params->GetPedestrianParams();
    m_bikeParams = &m_params->GetBikeParams();
    m_profile = &m_params->GetBikeProfileParams(prefs->GetBikeProfileId());
    if (m_surfaceSpeeds.empty()) {
        m_surfaceSpeeds.reserve(m_profile->m_surfaceSpeedFactors.size());
        for (float f : m_profile->m_surfaceSpeedFactors)
            m_surfaceSpeeds.push_back(float(m_profile->m_defaultSpeedKmh) * f);
    }
    if (m_slopeFactorTable.empty())
        BuildSlopeTables(m_bikeParams->m_slopes, m_bikeParams->m_slopeSpeedFactors,
                         &m_bikeParams->m_slopeHillPenalties, prefs->GetAvoidBikingHillFactor());
    m_roadblocks = roadblocks;
    m_cdmEval = cdmEval;
    m_elevSampleDistM = mapValues ? mapValues->ELEVATION_STEP : 0;
    m_astarSpeedMps = double(m_bikeParams->m_astarSpeedKmh) / 3.6;
    return true;
}
