/*
 * Turns a route link into a matching link and answers what matching asks about it: its road class,
 * lanes, shape, dead ends, and whether a position, speed or course fits it. Class questions all
 * read one table row chosen by the road type code. Shape points are stored in degrees and
 * converted at each use, so positions passed in must be in radians, as must courses.
 */
#include <EventSource/MapMatching/Link.h>

#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/MapMatching/MatchGeometry.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

// What each road type code means to matching; codes above 18 read the last row.
struct TRoadTypeRow {
    bool motorway;
    bool ramp;
    bool motorwayOrImportant;
    bool pavedCar;
    int level;
    int importance;
    // Motorway-like roads where a turn is never allowed, whatever the lanes.
    bool noTurn;
};

// The row index is the road type code, so order matters, and kLastKnownRoadType must move with any
// added row. Lower levels and importance numbers mean greater roads. Codes 8 to 12 repeat the
// levels of 0 to 4.
constexpr TRoadTypeRow kRoadTypes[] = {
    {true, false, true, true, 0, 0, true},     // 0
    {true, false, true, true, 1, 0, true},     // 1
    {false, false, false, true, 1, 0, true},   // 2
    {false, false, false, true, 2, 1, false},  // 3
    {false, false, false, true, 2, 1, false},  // 4
    {false, false, false, true, 3, 2, false},  // 5
    {false, false, false, true, 4, 2, false},  // 6
    {false, true, false, true, 4, 2, false},   // 7
    {false, true, true, true, 0, 0, true},     // 8
    {false, true, true, true, 1, 0, true},     // 9
    {false, false, false, true, 1, 0, true},   // 10
    {false, false, false, true, 2, 1, false},  // 11
    {false, false, false, true, 2, 1, false},  // 12
    {false, false, false, true, 4, 2, false},  // 13
    {false, false, false, false, 5, 3, false}, // 14
    {false, false, false, false, 5, 3, false}, // 15
    {false, false, false, false, 5, 3, false}, // 16
    {false, false, false, false, 5, 3, false}, // 17
    {false, false, false, true, 3, 2, false},  // 18
    {false, false, false, false, 5, 3, false}, // above 18
};
constexpr uint8 kLastKnownRoadType = 18;

const TRoadTypeRow& RoadTypeRowOf(uint8 roadType)
{
    return kRoadTypes[std::min<unsigned>(roadType, kLastKnownRoadType + 1u)];
}

constexpr uint16 kLaneDirectionBits = 0x1FF;
constexpr float kLinkDeadEndM = 10.0f;
constexpr float kLinkNearM = 20.0f;
constexpr float kLinkSpeedToleranceMps = 6.0f;
// Below this a limit is no real limit (walking pace).
constexpr float kLinkNoLimitMps = 1.3f;
constexpr double kLinkComplexRatio = 1.67;
constexpr float kLinkComplexMinM = 5.0f;
constexpr double kRampAheadHalfPi = 1.5707963267948966;

} // namespace

// A link built from a route is one-way: 1 when travelled along its stored points, 2 when against
// them. Driving order A, B, C on an inverse link is stored as C, B, A with one-way 2. The single
// route speed limit serves both directions.
TLink::TLink(datatypes::IRouteLink* link)
    : m_allowedModes(0x0F), m_preferredModes(0x0F)
{
    m_linkId = link->GetLinkUUID();
    m_roadType = link->GetRoadType();
    const bool inverse = link->GetIsGeometryInverse();
    m_oneWay = inverse ? 2 : 1;
    m_driveOnLeft = link->GetIsDriveOnLeft();
    m_isRoundabout = link->GetIsRoundabout();
    m_isTunnel = link->GetIsTunnel();
    m_speedLimitFwd = m_speedLimitBwd = static_cast<float>(link->GetLinkSpeedLimit());
    const datatypes::TRouteGeometry& geometry = link->GetLinkGeometry();
    m_points.reserve(geometry.size());
    for (const datatypes::TRoutePoint& p : geometry)
        m_points.push_back(TLatLon(p.second, p.first));
    // The route gives its shape in driving order; the link keeps the map's order, against which
    // one-way 2 states the direction of travel.
    if (inverse)
        std::reverse(m_points.begin(), m_points.end());
}

bool TLink::IsMotorway() const { return RoadTypeRowOf(m_roadType).motorway; }
bool TLink::IsRamp() const { return RoadTypeRowOf(m_roadType).ramp; }
bool TLink::IsMotorwayOrImportantHighway() const { return RoadTypeRowOf(m_roadType).motorwayOrImportant; }
bool TLink::IsPavedCarLink() const { return RoadTypeRowOf(m_roadType).pavedCar; }
int TLink::GetRoadLevel() const { return RoadTypeRowOf(m_roadType).level; }
int TLink::AssessRoadImportanceFromType() const { return RoadTypeRowOf(m_roadType).importance; }

bool TLink::IsTurnAllowed() const
{
    if (m_oneWay != 0 || RoadTypeRowOf(m_roadType).noTurn)
        return false;
    // One lane each way passes (1 + 1); a third lane in either direction forbids the turn.
    return m_laneCountFwd + m_laneCountBwd <= 2;
}

int TLink::GetSignLocation() const
{
    // The answer 2 does not depend on the driving side; two-way links of other types get 0 for
    // left-hand traffic and 1 for right-hand.
    if (m_roadType == 0 || m_roadType == 8 || m_oneWay != 0)
        return 2;
    return m_driveOnLeft ? 0 : 1;
}

int TLink::GetNrLaneDirections(bool forward) const
{
    unsigned bits = 0;
    for (uint16 word : forward ? m_laneArrowsFwd : m_laneArrowsBwd)
        bits |= word;
    return __builtin_popcount(bits & kLaneDirectionBits);
}

float TLink::GetLength() const { return GetSplineLength(m_points); }

bool TLink::HasComplexGeometry() const
{
    if (m_points.size() < 2)
        return false;
    const float length = GetLength();
    const float chord = m_points.front().toRad().DistanceTo(m_points.back().toRad());
    // A closed loop has almost no chord to divide by and counts as not complex, as does a very
    // short link.
    if (chord < kEpsilon || length < kLinkComplexMinM)
        return false;
    // A 170 m link whose ends lie 100 m apart has ratio 1.7 and is complex.
    return static_cast<double>(length / chord) > kLinkComplexRatio;
}

bool TLink::IsNearDeadEnd(const TLatLon& pos) const
{
    // Only an end without connections is a dead end. When the start fails the test, the far end
    // still gets its own.
    if (m_startLinks.empty() && pos.DistanceTo(m_points.front().toRad()) < kLinkDeadEndM)
        return true;
    if (m_endLinks.empty())
        return pos.DistanceTo(m_points.back().toRad()) < kLinkDeadEndM;
    return false;
}

// nearLink is only ever set to true, so the caller must clear it first. It is set even when the
// speed then fails, which tells a link too far away from one too slow.
bool TLink::VerifyMatchingSpeed(const TLatLon& pos, float speed, bool& nearLink) const
{
    if (!IsPavedCarLink())
        return false;
    // Written as a negated comparison so that a NaN distance is rejected too.
    if (!(DistToPoint(pos) < kLinkNearM))
        return false;
    nearLink = true;
    // The forward limit whatever the direction of travel.
    return speed - m_speedLimitFwd < kLinkSpeedToleranceMps || m_speedLimitFwd < kLinkNoLimitMps;
}

bool TLink::IsAppliableMotorwayOrRamp(const TLatLon& pos, float course, bool leftSide) const
{
    if (m_roadType > kLastKnownRoadType || m_points.empty())
        return false;
    // Negative differences lie left of the course, positive ones right.
    const float d1 = WrapCourseDiff(pos.CourseTo(m_points.front().toRad()) - course);
    const float d2 = WrapCourseDiff(pos.CourseTo(m_points.back().toRad()) - course);
    switch (m_roadType) {
    case 0:
    case 1:
        break;
    case 7:
    case 8:
    // With differences of -0.3 and 0.2 the ramp straddles the course and fails for both sides.
    // Types 0 and 1 skip this test, so leftSide has no effect on them.
    case 9:
        // A ramp counts only when both its ends lie on the asked side of the course.
        if ((d1 < -kEpsilon) != leftSide || (d2 < -kEpsilon) != leftSide)
            return false;
        break;
    default:
        return false;
    }
    // One end within a quarter turn of the course is enough; a link with both ends behind is
    // dropped.
    return std::fabs(static_cast<double>(d1)) < kRampAheadHalfPi ||
           std::fabs(static_cast<double>(d2)) < kRampAheadHalfPi;
}

} // namespace mm
} // namespace esm
