/*
 * Prices links for walkers by time in sixteenths of a second, and holds helpers shared with other
 * modes that take elevation into account. SetInfo binds the request and builds the slope tables
 * before any link is priced. GetLinkCost then tests user roadblocks, picks a walking speed by road
 * type, and prices the link either along its elevation samples or as flat. Speeds used for pricing
 * include factors that make some roads less attractive, while the reported speed leaves them out.
 */
#include <Routing/Dijkstra/RoutingLinkEval_Pedestrian.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/Navigation/UserRoadblocks.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <algorithm>
#include <cmath>

namespace {

} // namespace

unsigned CRoutingLinkEvalWithElevation::RoundCost(double x)
{
    // Written so that NaN also ends here as 0, along with negative values.
    if (!(x >= 0.0))
        return 0;
    const double r = std::floor(x + 0.5);
    return r >= 4294967295.0 ? 0xFFFFFFFFu : unsigned(r);
}

// Rounds to whole seconds before scaling: 100 m at 5 km/h are 72 seconds, or 1152 units. A speed
// that is not positive gives 0, which as an A* estimate promises nothing.
unsigned RoundedSecondsCost(double distanceM, double speedMps)
{
    if (!(speedMps > 0.0))
        return 0;
    return CRoutingLinkEvalWithElevation::RoundCost(distanceM / speedMps) << 4;
}

// Time without regard to grade: 100 m at 5 km/h give 1600 * 3.6 / 5 = 1152 units.
unsigned CRoutingLinkEvalWithElevation::FlatCost(uint32 lengthM, float speedKmh)
{
    // A ferry without a speed, or a track speed rounded to nothing, has no finite time.
    if (!(speedKmh > 0.0f))
        return kClosedCost;
    const float t = float(uint32(lengthM * 16u)) * 3.6f / speedKmh;
    // The value is already rounded as a float; RoundCost adds the limit to 32 bits.
    return RoundCost(double(std::floor(t + 0.5f)));
}

// Prepares per-slope values so that pricing needs no division. The tables are filled once, and
// later calls return at once. Lists of different lengths are cut to the shortest, so every index
// is valid in all of them.
void CRoutingLinkEvalWithElevation::BuildSlopeTables(const pz::vector<float>& slopes,
                                                     const pz::vector<float>& factors,
                                                     const pz::vector<float>* hillPenalties, float hill)
{
    if (!m_slopeInvWidths.empty())
        return;
    size_t n = std::min(slopes.size(), factors.size());
    if (hillPenalties)
        n = std::min(n, hillPenalties->size());
    m_slopeFactorTable.resize(n);
    m_slopeInvWidths.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float penalty = hillPenalties ? (*hillPenalties)[i] * hill + 1.0f : 1.0f;
        // The 3.6 is folded in, so km/h times an entry gives m/s. A factor of 0.8 with hill
        // penalty 0.5 and hill 1 gives 0.8 / (1.5 * 3.6) = 0.148.
        m_slopeFactorTable[i] = factors[i] / (penalty * 3.6f);
        if (i == 0) {
            // The first slope has no left neighbour and so no width; its slot holds the plain
            // factor instead.
            m_slopeInvWidths[0] = factors[0];
        } else {
            // Equal neighbours are met only at their grade, which takes the factor directly.
            const float width = slopes[i] - slopes[i - 1];
            m_slopeInvWidths[i] = width > 0.0f ? 1.0f / width : 0.0f;
        }
    }
}

// Walkers and cyclists share one closure bit for no-through-traffic and destination-only links;
// the access bans, the only mask the two modes set apart, come from the caller. The avoid bits
// follow the user's choices in the order the cars ask them. The traffic helper and the flag of
// SetInfo mean nothing to these modes: neither reads traffic, and closures do not reach them
// through it.
bool CRoutingLinkEvalWithElevation::BindRequest(const IRoutePreferencesData* prefs, uint32 restrictedMask)
{
    // On failure the masks stay untouched, and the calling SetInfo must give up as well.
    m_params = prefs ? prefs->GetRoutingParameters() : nullptr;
    if (!m_params)
        return false;
    m_restrictedTypeMask = restrictedMask;
    m_avoidMask = 0;
    m_noThroughTrafficMask = kLinkNoWalkRouting;
    m_noRoutingMask = kLinkNoWalkRouting;
    if (prefs->GetAvoidMotorways())
        m_avoidMask |= kLinkMotorway;
    if (prefs->GetAvoidTollRoads())
        m_avoidMask |= kLinkToll;
    if (prefs->GetAvoidFerries())
        m_avoidMask |= kLinkFerry;
    if (prefs->GetAvoidUnpavedRoads())
        m_avoidMask |= kLinkUnpaved;
    if (prefs->GetAvoidCarpoolLanes())
        m_avoidMask |= kLinkCarpool;
    return true;
}

unsigned CPedestrianRoutingLinkEval::GetUTurnPenalty() const
{
    return 300u << 4;
}

// Walkers may take every visit, whatever the link, so both outputs are 1.
bool CPedestrianRoutingLinkEval::GetAllowedVisit(bool, const TLinkRoutingData&, int& visitFirst,
                                                 int& visitSecond) const
{
    visitFirst = 1;
    visitSecond = 1;
    return true;
}

// Walkers price with float speeds only. The assertion's position is matched by log readers: it
// stays on line 107, so code added above it must keep it there.
unsigned CPedestrianRoutingLinkEval::GetLinkCostSpeedI(const TLinkRoutingData&, bool) const
{
    PZ_ASSERT(false);
    return 0;
}

// Replaces the link's cost by the roadblock penalty in sixteenths of a second. The caller names
// its travel mode: walkers pass 2, electric bikes 3. The cost is written only when true is
// returned.
bool CRoutingLinkEvalWithElevation::UserRoadblockCost(const TLinkRoutingData& link, bool dir,
                                                      const ICostListener& listener, unsigned mode,
                                                      unsigned& cost) const
{
    if (!m_roadblocks || !m_roadblocks->IsUserRoadblock(link.unRecordOffset, TileOf(link), dir, mode))
        return false;
    listener.SetUserRoadblock();
    cost = m_roadblocks->GetRoadblockPenalty(false, listener.IsEnterUserRoadblock()) << 4;
    return true;
}

bool CPedestrianRoutingLinkEval::SetInfo(const CRouteWaypoint&, const CRouteWaypoint&,
                                         const IRoutePreferencesData* prefs, const DBReader::CMapBaseValues* mapValues,
                                         ITrafficHelper*, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval, bool)
{
    // Read before BindRequest has checked the preferences, hence the null test.
    m_constantSpeed = prefs && prefs->GetUseConstantSpeedForPedestrian();
    if (!BindRequest(prefs, kLinkNoPedestrian))
        return false;
    m_pedParams = &m_params->GetPedestrianParams();
    // Walkers have no hill penalties, so the tables contain pure speed factors.
    BuildSlopeTables(m_pedParams->m_slopes, m_pedParams->m_slopeSpeedFactors, nullptr, 0.0f);
    m_roadblocks = roadblocks;
    m_cdmEval = cdmEval;
    m_elevSampleDistM = mapValues ? mapValues->ELEVATION_STEP : 0;
    m_astarSpeedMps = double(m_pedParams->m_defaultSpeedKmh) / 3.6;
    return true;
}

// Ferries come first, so the constant-speed choice does not affect them. Links closed to walkers
// are priced at full walking speed; stairs and ordinary roads are slowed by their factors, which
// steers routes towards footways.
float CPedestrianRoutingLinkEval::GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const
{
    if (link.unAttributes & kLinkFerry)
        return MapSpeed(link, dir);
    const float walk = float(m_pedParams->m_defaultSpeedKmh);
    if (m_constantSpeed)
        return walk;
    const uint8 type = link.nbLinkDrawType;
    if ((link.unAttributes & (kLinkWalkFullSpeed | m_restrictedTypeMask)) || type == kRoadTypeFootway ||
        type == kRoadTypePedestrianZone)
        return walk;
    if (type == kRoadTypeStairs)
        return walk * m_pedParams->m_stairsFactor;
    return walk * m_pedParams->m_roadWalkFactor;
}

// The speed to expect on the link: elevation counts, but the stairs and road factors used for
// pricing do not.
float CPedestrianRoutingLinkEval::GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const
{
    const float base = (link.unAttributes & kLinkFerry) ? MapSpeed(link, dir) : float(m_pedParams->m_defaultSpeedKmh);
    return AdjustSpeedWithElevation(link, dir, base, m_pedParams->m_slopes, m_pedParams->m_slopeSpeedFactors);
}

unsigned CPedestrianRoutingLinkEval::GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                                                 const ICostListener& listener) const
{
    unsigned cost;
    if (UserRoadblockCost(link, dir, listener, 2, cost))
        return cost;
    const float speed = GetLinkCostSpeedF(link, dir);
    if (m_cdmEval)
        m_cdmEval->UpdateAverageSpeed(side, speed > 0.0f ? unsigned(speed) : 0u);
    // The speed passed on has no slope applied yet, so the grade enters the cost once.
    if (link.pElvSamples && link.unElvSampleCount > 0)
        return AdjustCostWithElevation(link, dir, speed, m_pedParams->m_slopes, false);
    return FlatCost(link.unLength, speed);
}

// Turns cost walkers nothing; only the change onto a ferry is charged.
unsigned CPedestrianRoutingLinkEval::GetConnectionPenalty_ConnectFromLink(bool side,
                                                                          const DBReader::TLinkConnectedLinks&,
                                                                          bool settledIsFerry, bool nextIsFerry) const
{
    return GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(side, settledIsFerry, nextIsFerry);
}

unsigned CPedestrianRoutingLinkEval::GetConnectionPenalty_ToNoThroughTraffic(bool entering) const
{
    return m_params->GetPenaltyForEnteringNoThroughTrafficLinks(false, entering) << 4;
}

// Uses the default walking speed from SetInfo, on the scale of the link costs.
unsigned CPedestrianRoutingLinkEval::GetAstarCost(unsigned distanceM) const
{
    return RoundedSecondsCost(double(distanceM), m_astarSpeedMps);
}
