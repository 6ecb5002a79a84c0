/*
 * Prices links for cars and trucks by travel time in sixteenths of a second. The base evaluator
 * uses map speeds, the traffic evaluator replaces them with slower live speeds, and the closure
 * evaluator takes only full closures from traffic. SetInfo binds the request's parameters, masks
 * and helpers and must succeed before pricing. In the traffic evaluator GetLinkCost leaves the
 * link's free and affected speeds behind, and the enter-traffic penalty reads them, so that
 * penalty must be asked right after the link it concerns.
 */
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>

#include <Engine/Navigation/TrafficHelper.h>
#include <Engine/Navigation/UserRoadblocks.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <cmath>

namespace {

// Indexed by the direction flag: the bit that lets the link be left out of the area that way.
constexpr uint32 kNoThroughTrafficEscapeFlags[2] = {kLinkEscapeSecondToFirst, kLinkEscapeFirstToSecond};

// x >= 0 rounded half away from zero, held to 32 bits.
unsigned RoundToUnsigned(double x)
{
    const double r = std::floor(x + 0.5);
    // The limit is tested before the conversion, because converting a double beyond the unsigned
    // range is undefined.
    return r >= 4294967295.0 ? 0xFFFFFFFFu : unsigned(r);
}

} // namespace

// 1000 m at 50 km/h gives 16000 * 3.6 / 50 = 1152, which is 72 seconds in sixteenths.
unsigned CAutoFastestRoutingLinkEval::LinkTime(uint32 lengthM, unsigned speedKmh)
{
    // A link without a speed has no finite time: price it beyond what the search expands.
    if (speedKmh == 0)
        return kClosedCost;
    // Lengths up to 268435455 m keep their value when multiplied by 16 in 32 bits.
    return RoundToUnsigned(double(uint32(lengthM * 16u)) * 3.6 / double(speedKmh));
}

// A link closed to the vehicle is not excluded here; it is priced at the restricted speed, which
// SetInfo takes from the pedestrian parameters.
unsigned CAutoFastestRoutingLinkEval::BaseSpeed(const TLinkRoutingData& link, bool dir) const
{
    if (link.unAttributes & m_restrictedTypeMask)
        return *m_restrictedLinkSpeed;
    return dir ? link.nbSpeed : link.nbSpeedReverse;
}

// Returns true when a user roadblock lies on the link in this direction, and the penalty then
// replaces the link's normal cost. On false the cost is left unset and the caller must price the
// link itself.
bool CAutoFastestRoutingLinkEval::UserRoadblockCost(const TLinkRoutingData& link, bool dir,
                                                    const ICostListener& listener, bool shortest,
                                                    unsigned& cost) const
{
    if (!m_roadblocks || !m_roadblocks->IsUserRoadblock(link.unRecordOffset, TileOf(link), dir, m_transportMode))
        return false;
    listener.SetUserRoadblock();
    const unsigned penalty = m_roadblocks->GetRoadblockPenalty(shortest, listener.IsEnterUserRoadblock());
    // Time-based costs shift the penalty into sixteenths of a second, so 600 becomes 9600. The
    // shortest mode uses it as it is.
    cost = shortest ? penalty : penalty << 4;
    return true;
}

float CAutoFastestRoutingLinkEval::GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const
{
    return float(GetLinkCostSpeedI(link, dir));
}

unsigned CAutoFastestRoutingLinkEval::GetLinkCostSpeedI(const TLinkRoutingData& link, bool dir) const
{
    return BaseSpeed(link, dir);
}

unsigned CAutoFastestRoutingLinkEval::GetLinkCost(const TLinkRoutingData& link, bool dir, bool,
                                                  const ICostListener& listener) const
{
    unsigned cost;
    if (UserRoadblockCost(link, dir, listener, false, cost))
        return cost;
    return LinkTime(link.unLength, GetLinkCostSpeedI(link, dir));
}

// 300 seconds, or 4800 units.
unsigned CAutoFastestRoutingLinkEval::GetUTurnPenalty() const
{
    return 300u << 4;
}

// Cars price with whole km/h only. The assertion's position is matched by log readers: keep it
// on its line.
float CAutoFastestRoutingLinkEval::GetLinkCostSpeedF(const TLinkRoutingData&, bool) const
{
    PZ_ASSERT(false);
    return 0.0f;
}

// The turn cost is charged for one side only: a value of 5 gives 80 units when side is true and 0
// otherwise.
unsigned CAutoFastestRoutingLinkEval::GetConnectionPenalty_ConnectToLink(bool side,
                                                                         const DBReader::TLinkConnectedLinks& conn) const
{
    return side ? unsigned(conn.nbTurnCost) << 4 : 0;
}

// Passes the opposite side on, so the turn cost is charged here exactly when
// GetConnectionPenalty_ConnectToLink would leave it out for the same side. A change to one method
// must keep the pair complementary, or turns count twice or not at all. The ferry part is added
// for its own reasons and gets the side unchanged.
unsigned CAutoFastestRoutingLinkEval::GetConnectionPenalty_ConnectFromLink(bool side,
                                                                           const DBReader::TLinkConnectedLinks& conn,
                                                                           bool settledIsFerry, bool nextIsFerry) const
{
    return GetConnectionPenalty_ConnectToLink(!side, conn) +
           GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(side, settledIsFerry, nextIsFerry);
}

// The parameter is taken in seconds and shifted to the scale of the link costs.
unsigned CAutoFastestRoutingLinkEval::GetConnectionPenalty_ToNoThroughTraffic(bool entering) const
{
    return m_params->GetPenaltyForEnteringNoThroughTrafficLinks(false, entering) << 4;
}

bool CAutoFastestRoutingLinkEval::IsNoThroughTrafficEscape(const TLinkRoutingData& link, bool dir) const
{
    return (link.unAttributes & kNoThroughTrafficEscapeFlags[dir ? 1 : 0]) != 0;
}

// Remaining time on the scale of the link costs: 3600 m at 36 m/s are 100 seconds, or 1600 units.
unsigned CAutoFastestRoutingLinkEval::GetAstarCost(unsigned distanceM) const
{
    // No A* speed bounds nothing; 0 is always a lower bound.
    if (!(m_astarSpeedMps > 0.0))
        return 0;
    return RoundToUnsigned(double(distanceM) / m_astarSpeedMps) << 4;
}

// Binds the evaluator to a request. The parameters, roadblocks and speed source are kept as
// pointers, so they must outlive the pricing. Without preferences or parameters it returns false
// before anything else is set.
bool CAutoFastestRoutingLinkEval::SetInfo(const CRouteWaypoint&, const CRouteWaypoint&,
                                          const IRoutePreferencesData* prefs, const DBReader::CMapBaseValues*,
                                          ITrafficHelper*, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval,
                                          bool)
{
    m_params = prefs ? prefs->GetRoutingParameters() : nullptr;
    if (!m_params)
        return false;
    m_transportMode = uint32(prefs->GetTransportMode());
    // Mode 0 is the car; every other mode gets the truck's masks.
    if (m_transportMode == 0) {
        m_restrictedTypeMask = kLinkNoCar;
        // Links without routing for the vehicle also count as no-through-traffic links, so this
        // mask contains the whole of the next one.
        m_noThroughTrafficMask = kLinkNoThroughTraffic | kLinkCarNoRouting;
        m_noRoutingMask = kLinkCarNoRouting;
    } else {
        m_restrictedTypeMask = kLinkNoTruck;
        m_noThroughTrafficMask = kLinkNoThroughTraffic | kLinkTruckNoRouting;
        m_noRoutingMask = kLinkTruckNoRouting;
    }
    // Cleared first, since the choices below only add bits and those of an earlier request would
    // stay.
    m_avoidMask = 0;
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
    m_restrictedLinkSpeed = &m_params->GetPedestrianParams().m_defaultSpeedKmh;
    m_roadblocks = roadblocks;
    m_cdmEval = cdmEval;
    // The parameter is in km/h, while the A* estimate divides metres by metres per second.
    m_astarSpeedMps = m_params->GetAstarFastestSpeed() / 3.6;
    return true;
}

// ---- Live traffic ----

bool CAutoFastestRoutingLinkEval_Traffic::SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination,
                                                  const IRoutePreferencesData* prefs,
                                                  const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic,
                                                  IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval,
                                                  bool closuresAsRoadblocks)
{
    // The base goes first: its success proves that the preferences are not null, which the switch
    // below relies on, and it sets the roadblocks that ClosedCost reads.
    if (!CAutoFastestRoutingLinkEval::SetInfo(start, destination, prefs, mapValues, traffic, roadblocks, cdmEval,
                                              closuresAsRoadblocks))
        return false;
    m_traffic = traffic;
    if (traffic) {
        // Avoidance 1 and 3 enable the enter-traffic penalty away from motorways, 2 enables it
        // there too. Other values add no flag.
        switch (prefs->GetTrafficAvoidance()) {
        case 1:
        case 3:
            m_trafficFlags |= kTrafficInForce;
            break;
        case 2:
            m_trafficFlags |= kTrafficInForce | kOnMotorways;
            break;
        default:
            break;
        }
    }
    // Independent of the traffic helper and of the avoidance setting.
    if (closuresAsRoadblocks)
        m_trafficFlags |= kClosuresAsRoadblocks;
    return true;
}

// With closures treated as roadblocks, a closed road costs the finite penalty for entering one, so
// a route can still cross it when nothing better exists. Otherwise it gets the closed cost.
unsigned CAutoFastestRoutingLinkEval_Traffic::ClosedCost() const
{
    if ((m_trafficFlags & kClosuresAsRoadblocks) && m_roadblocks)
        return m_roadblocks->GetRoadblockPenalty(false, true) << 4;
    return kClosedCost;
}

unsigned CAutoFastestRoutingLinkEval_Traffic::GetLinkCost(const TLinkRoutingData& link, bool dir, bool,
                                                          const ICostListener& listener) const
{
    // Set before the roadblock test, so that both remembered speeds describe this link on every
    // path.
    m_lastLinkSpeed = GetLinkCostSpeedI(link, dir);
    unsigned cost;
    if (UserRoadblockCost(link, dir, listener, false, cost)) {
        // Not asked for this link: the enter-traffic penalty that follows must not read the
        // previous link's traffic as this one's.
        m_lastAffectedSpeed = ITrafficHelper::kNoTraffic;
        return cost;
    }
    const unsigned roadClass = link.nbLinkDrawType == 255 ? 0 : link.nbRoadClass;
    // The helper receives the address of the link speed and can therefore change it, so the
    // comparison below must read the member and not an earlier copy.
    m_lastAffectedSpeed = m_traffic ? m_traffic->GetAffectedSpeed(link.unRecordOffset, TileOf(link), dir, roadClass,
                                                                  &m_lastLinkSpeed, ExitPoint(link, dir))
                                    : ITrafficHelper::kNoTraffic;
    // A speed of 0 means closed. This comes before the motorway rule, so closures apply on
    // motorways in every mode.
    if (m_lastAffectedSpeed == 0)
        return ClosedCost();
    // Relies on kNoTraffic being larger than real link speeds, so that a link without traffic is
    // not taken as slower.
    const bool slower = m_lastAffectedSpeed < m_lastLinkSpeed;
    // A motorway with 120 km/h in the map and 60 km/h in traffic is priced at 120 unless traffic
    // counts on motorways. The remembered affected speed stays 60 either way.
    const bool counts = (m_trafficFlags & kOnMotorways) || !(link.unAttributes & kLinkMotorway);
    return LinkTime(link.unLength, slower && counts ? m_lastAffectedSpeed : m_lastLinkSpeed);
}

namespace {

// Speed as a percentage of the free-flow speed; 100 when not slower.
unsigned Ratio(unsigned speed, unsigned freeSpeed)
{
    // 45 of 60 gives 75, and fractions are cut off. The product is 64 bits wide so that it cannot
    // overflow. A free speed of 0 never reaches the division, because no unsigned speed is below
    // it.
    return speed < freeSpeed ? unsigned(uint64(speed) * 100u / freeSpeed) : 100u;
}

} // namespace

// Compares how freely traffic flows on the two links at a connection. One is looked up through its
// id, the other is the link GetLinkCost priced last. The ratios are put into travel order, which
// depends on the search side. No penalty arises if the link travelled second has no traffic
// information.
unsigned CAutoFastestRoutingLinkEval_Traffic::GetConnectionPenalty_ConnectToTraffic(SEdgeDirID& id, bool side,
                                                                                    bool majorRoad,
                                                                                    const pz::Vec2<int>& point) const
{
    if (!m_traffic)
        return 0;
    const unsigned roadClass = majorRoad ? 0 : 2;
    // Forward, the link left behind is travelled first; backward, the link priced last is.
    if (side && m_lastAffectedSpeed == ITrafficHelper::kNoTraffic)
        return 0;
    // Starts at 0 so that Ratio answers 100 if the helper leaves it unset.
    unsigned freeSpeed = 0;
    // The direction bit shares a field with the link's offset and must be masked out for the
    // lookup.
    const unsigned s = m_traffic->GetAffectedSpeed(id.m_linkDir & ~SEdgeDirID::kDirBit, id.m_tileId,
                                                   id.IsFirstToSecond(), roadClass, &freeSpeed, point);
    unsigned firstRatio, secondRatio;
    if (side) {
        firstRatio = Ratio(s, freeSpeed);
        secondRatio = Ratio(m_lastAffectedSpeed, m_lastLinkSpeed);
    } else {
        if (s == ITrafficHelper::kNoTraffic)
            return 0;
        firstRatio = Ratio(m_lastAffectedSpeed, m_lastLinkSpeed);
        secondRatio = Ratio(s, freeSpeed);
    }
    // Entering a jam at half speed from a free road passes 100 and 50. The result is shifted to
    // sixteenths of a second.
    return m_traffic->GetEnterTrafficPenalty(firstRatio, secondRatio, roadClass) << 4;
}

// With avoidance 1 the penalty applies to ordinary roads but not to motorways; with 2 it applies
// to both.
bool CAutoFastestRoutingLinkEval_Traffic::IsEnterTrafficPenaltyEnabled(bool motorway) const
{
    if (!(m_trafficFlags & kTrafficInForce))
        return false;
    return !motorway || (m_trafficFlags & kOnMotorways);
}

// ---- Traffic closures only ----

unsigned CAutoFastestRoutingLinkEval_Roadblock::GetLinkCost(const TLinkRoutingData& link, bool dir, bool,
                                                            const ICostListener& listener) const
{
    // A local copy, because the helper gets its address and can change it. No speeds are
    // remembered, as this evaluator has its enter-traffic penalty switched off.
    unsigned linkSpeed = GetLinkCostSpeedI(link, dir);
    unsigned cost;
    if (UserRoadblockCost(link, dir, listener, false, cost))
        return cost;
    const unsigned roadClass = link.nbLinkDrawType == 255 ? 0 : link.nbRoadClass;
    const unsigned affected = m_traffic ? m_traffic->GetAffectedSpeed(link.unRecordOffset, TileOf(link), dir,
                                                                      roadClass, &linkSpeed, ExitPoint(link, dir))
                                        : ITrafficHelper::kNoTraffic;
    if (affected == 0)
        return ClosedCost();
    // The affected speed matters only when it is 0. A mere slowdown does not replace the link
    // speed.
    return LinkTime(link.unLength, linkSpeed);
}

bool CAutoFastestRoutingLinkEval_Roadblock::IsEnterTrafficPenaltyEnabled(bool) const
{
    return false;
}
