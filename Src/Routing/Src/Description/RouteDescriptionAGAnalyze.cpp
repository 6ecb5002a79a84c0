// The junction model's analysis and the predicates that the route description asks of it.
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>

CAGAnalyzeData::CAGAnalyzeData() = default;

CAGAnalyzeData::~CAGAnalyzeData() = default;

void CAGAnalyzeData::Reset()
{
    // The six attributes keep what they hold: they mean something only where a slot distance or a
    // has-street flag says that the street was recorded.
    CAGAnalyzeData fresh;
    fresh.m_routeInAttr = std::move(m_routeInAttr);
    fresh.m_routeOutAttr = std::move(m_routeOutAttr);
    fresh.m_left2Attr = std::move(m_left2Attr);
    fresh.m_right2Attr = std::move(m_right2Attr);
    fresh.m_leftAttr = std::move(m_leftAttr);
    fresh.m_rightAttr = std::move(m_rightAttr);
    *this = std::move(fresh);
}

// To be filled with the analysis of the model's arms.
bool CRDAbstractGeometry::AnalyzeAG(CAGAnalyzeData& data, qor::ERouteTransportMode mode)
{
    data.Reset();
    data.m_eTransportMode = mode;
    return false;
}

// To be filled with the predicates, route domination and slot resolution.
bool CAGAnalyzeData::HasNearbyStreets() { return false; }

bool CAGAnalyzeData::HasStraightStreet() { return false; }

bool CAGAnalyzeData::AllConnectedStreetsAreRestricted() { return false; }

bool CAGAnalyzeData::RouteIsPerpendicular() { return false; }

bool CAGAnalyzeData::RouteIs3Fork(EDirectionVariation& variation)
{
    variation = eVariationNone;
    return false;
}

bool CAGAnalyzeData::RouteIsCrossingIntersection() { return false; }

bool CAGAnalyzeData::RouteHasIntersectionOrManouevre() { return false; }

bool CAGAnalyzeData::RouteHasSlopeManouevre() { return false; }

bool CAGAnalyzeData::RouteHasBifurcationGeometry() { return false; }

bool CAGAnalyzeData::RouteHasAngularAmbiguity() { return false; }

bool CAGAnalyzeData::RouteIsTShape() { return false; }

bool CAGAnalyzeData::RouteIsCloserToBasicDirection() { return false; }

bool CAGAnalyzeData::RouteIsCloserOrEqualToBasicDirection() { return false; }

bool CAGAnalyzeData::RouteNeedsLightClarification() const { return false; }

bool CAGAnalyzeData::RouteIsRealStraight() const { return false; }

bool CAGAnalyzeData::RouteIsCloseToUTurn() const { return false; }

bool CAGAnalyzeData::RouteIsProjectedTowardsRight() const { return false; }

bool CAGAnalyzeData::RouteIsProjectedTowardsLeft() const { return false; }

CAGAnalyzeData::EDirectionVariation CAGAnalyzeData::GetRouteVariationToBasicDirection(bool) { return eVariationNone; }

int CAGAnalyzeData::GetDirectionSense() { return 0; }

int CAGAnalyzeData::GetSideRelativeToClosestConnectedStreet() { return 0; }

bool CAGAnalyzeData::RouteEntersTPriority() { return false; }

bool CAGAnalyzeData::RouteLeavesTurningPriority(bool) { return false; }

bool CAGAnalyzeData::RouteCrossPriorityShifted() { return false; }

bool CAGAnalyzeData::RouteGoesToLowerClass(int8_t) { return false; }

bool CAGAnalyzeData::RouteIsLowerClassThanConnectedStreets() { return false; }

bool CAGAnalyzeData::IsExit(bool) const { return false; }

bool CAGAnalyzeData::PassExit() const { return false; }

bool CAGAnalyzeData::IsEntrance() const { return false; }

bool CAGAnalyzeData::StreetIsDiscardable(const TAGBBasicLinkAttribute&, int8_t) const { return false; }

int8_t CAGAnalyzeData::GetClassLevel(IRDRouteLinkAttributes::EClass) { return 0; }

int8_t CAGAnalyzeData::GetClassDiff(IRDRouteLinkAttributes::EClass, IRDRouteLinkAttributes::EClass) { return 0; }

int CAGAnalyzeData::GetDominantFromClass() { return 0; }

int CAGAnalyzeData::GetDominantFromAttributes(ERouteDominationAttributes) { return 0; }

int CAGAnalyzeData::GetRouteDomination() { return 0; }

bool CAGAnalyzeData::RouteIsCloserToStraight(bool) { return false; }

bool CAGAnalyzeData::RouteIsDominantRampPass() { return false; }

bool CAGAnalyzeData::RouteIsSlope() { return false; }

bool CAGAnalyzeData::RouteIsDominantSlope() { return false; }

bool CAGAnalyzeData::RouteDominationWeakForLanes(bool) { return false; }

bool CAGAnalyzeData::HasAmbiguity() { return false; }

bool CAGAnalyzeData::IsContinuation(bool) { return false; }

double CAGAnalyzeData::GetClosestStreetTestAngle(bool) { return 0.0; }

bool CAGAnalyzeData::CanSharpenAGSlots(bool& sharpen, bool& wide, bool)
{
    sharpen = false;
    wide = false;
    return false;
}

bool CAGAnalyzeData::StraightenRoute(uint8& index, int8_t& dir)
{
    index = 255;
    dir = 0;
    return false;
}

bool CAGAnalyzeData::ResolveSlotBoundaries(uint8& index, int8_t& dir, bool)
{
    index = 255;
    dir = 0;
    return false;
}

bool CAGAnalyzeData::ResolveAngularAmbiguity(uint8& index, int8_t& dir)
{
    index = 255;
    dir = 0;
    return false;
}

bool CAGAnalyzeData::ResolveDuplicates(uint8& routeIndex, uint8& streetIndex, int8_t& nRouteOffset, int8_t& nStreetOffset, uint8& otherIndex)
{
    routeIndex = 255;
    streetIndex = 255;
    nRouteOffset = 0;
    nStreetOffset = 0;
    otherIndex = 255;
    return false;
}
