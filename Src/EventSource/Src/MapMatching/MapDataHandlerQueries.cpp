// The map access's questions about the road: manoeuvre records and intersections, ramps near a
// motorway position, short one-way splits and reverse geocoding.
#include <EventSource/MapMatching/MapAnswers.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Utils/System.h>

#include "MapDataHandlerInternal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kThreeQuarterPi = 2.356194490192345;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr float kMinSideAngle = 1e-5f;
// Metres from a node along each link to the points whose angle decides the side.
constexpr float kSideProbeM = 40.0f;
// A node and a link end closer than this are the same point.
constexpr double kNodeEndM = 0.05;
// Single-link steps of a walk along the road before it gives up.
constexpr int kWalkSteps = 51;
constexpr uint16 kCdmCar = 0x04;
constexpr uint16 kCdmDirection = 0x10;
constexpr uint16 kCdmComplex = 0x40;
constexpr uint32 kGeocodeRadiusM = 200;
constexpr uint8 kGeocodeMaxRoadType = 6;
constexpr uint16 kAdminAllFields = 255;
// The assertion text in SetAdminFields spells this number out too, so the two have to change
// together.
constexpr size_t kAdminFields = 6;

bool Contains(const pz::vector<uint64>& ids, uint64 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Positive: clockwise within (1e-5, 3/4 pi); negative the same counterclockwise. The small bound in
// single precision, the large one in double on the single-precision angle.
void Sides(float angle, bool& positive, bool& negative)
{
    // The flags are only ever set, never cleared, so repeated calls gather the sides of several
    // links. An angle of 135 degrees or more either way sets neither.
    if (angle > kMinSideAngle && double(angle) < kThreeQuarterPi)
        positive = true;
    if (angle < -kMinSideAngle && double(angle) > -kThreeQuarterPi)
        negative = true;
}

// On along `next` from node to its other end: the node becomes that end and work its links.
void ToFarEnd(const TLink& next, TLatLon& node, pz::vector<uint64>& work)
{
    // A node that is not within 5 cm of the first point is taken to be at the last one, so `next`
    // must touch the node and have points. On a closed link the first point wins.
    if (double(node.DistanceTo(next.m_points.front().toRad())) < kNodeEndM) {
        work = next.m_endLinks;
        node = next.m_points.back().toRad();
    } else {
        work = next.m_startLinks;
        node = next.m_points.front().toRad();
    }
}

} // namespace

// Drops one enclosing character at each end and splits the rest at semicolons into exactly six
// fields. The members are assigned only after the count is right, so a refused text leaves them
// unchanged.
bool ReverseGeocode::SetAdminFields(const pz::StringW& text)
{
    const pz::StringW inner = text.GetLength() >= 2 ? text.Mid(1, text.GetLength() - 2) : pz::StringW();
    pz::deque<pz::StringW> fields;
    inner.Split(&fields, u";", false);
    // The split appends nothing after a last separator, yet a country without an ISO code ends
    // its text that way: the empty last field counts.
    if (inner.GetLength() > 0 && inner.GetPtr()[inner.GetLength() - 1] == u';')
        fields.push_back(pz::StringW());
    if (fields.size() != kAdminFields) {
        pz::System::Assert(false, "szElement.size() == 6", PZ_FUNC_NAME, "EventSource/Src/MapMatching/MapDataHandler",
                           238);
        return false;
    }
    m_districtName = fields[0];
    m_cityName = fields[1];
    m_countyName = fields[2];
    m_stateName = fields[3];
    m_countryName = fields[4];
    m_countryISO3 = fields[5];
    return true;
}

// ---- Manoeuvres and intersections ----

bool MapDataHandler::IsCdmProgressAllowed(uint64 fromLinkId, uint64 toLinkId)
{
    // Without a toolbox or a readable record the answer is no, but a readable record that says
    // nothing about the target link means yes.
    if (!m_dbTools)
        return false;
    pz::ThreadSyncLock lock(m_dbSync);
    DBReader::TLinkRoutingDataEx route(m_dbTools->GetReader());
    // A record marked not available stands for a tile that is not there.
    if (!m_dbTools->ReadLinkRouteData(&route, int64(fromLinkId)) || !DBReader::HasRoutingData(route))
        return false;
    const int count = std::min<int>(route.nCdmCount, int(DBReader::kLinkMaxCdm));
    for (int i = 0; i < count; ++i) {
        const DBReader::TLinkCdmRecord& cdm = route.arrCdm[i];
        // The target id is put together as elsewhere, tile in the high word: tile 7 and reference
        // 0x2A give 0x000000070000002A. The first record naming the target decides, and later ones
        // are not looked at.
        if ((uint64(cdm.unRef1Tile) << 32 | cdm.unRef1) != toLinkId)
            continue;
        // Complex manoeuvres need the way before the link, which this check does not know.
        if (cdm.unFlags & kCdmComplex)
            return true;
        // The car bit whatever vehicle the handler reads for.
        return (cdm.unFlags & (kCdmCar | kCdmDirection)) != (kCdmCar | kCdmDirection);
    }
    return true;
}

// Decides whether passing from a to b counts as an intersection, given the other links at their
// common node. It finds that node from the end points, then looks for roundabouts, for links on
// both sides of a, and for a drop in road level.
bool MapDataHandler::IsRelevantIntersection(pz::shared_ptr<TLink> a, pz::shared_ptr<TLink> b,
                                            pz::vector<pz::shared_ptr<TLink>> others)
{
    if (!a || !b || a->m_points.empty() || b->m_points.empty())
        return false;
    const TLatLon aFirst = a->m_points.front().toRad(), aLast = a->m_points.back().toRad();
    const TLatLon bFirst = b->m_points.front().toRad(), bLast = b->m_points.back().toRad();
    TLatLon node;
    bool aAtEnd = false, bFromStart = false;
    // Links that share both ends match more than one case, and the first match fixes the node:
    // first point to first point, then a's last to b's first.
    if (aFirst == bFirst) {
        node = aFirst;
        bFromStart = true;
    } else if (aLast == bFirst) {
        node = aLast;
        aAtEnd = bFromStart = true;
    } else if (aFirst == bLast) {
        node = aFirst;
    } else if (aLast == bLast) {
        node = aLast;
        aAtEnd = true;
    } else {
        return false;
    }
    // Leaving a roundabout does not count and entering one does. As a is tested first, going from
    // one roundabout link to another answers no.
    if (a->m_isRoundabout)
        return false;
    if (b->m_isRoundabout)
        return true;

    // The second argument is true when the node lies at the link's last point, so that the 40 m
    // are measured away from the node. All angles are taken against a's point, which makes those
    // of b and the branches comparable.
    const TLatLon pA = GetPointAtDistFromStart(a->m_points, aAtEnd, kSideProbeM);
    const TLatLon pB = GetPointAtDistFromStart(b->m_points, !bFromStart, kSideProbeM);
    const float angleB = TLatLon::AngleBetween(pA, node, pB);
    bool positive = false, negative = false;
    Sides(angleB, positive, negative);

    for (const pz::shared_ptr<TLink>& l : others) {
        if (!l || l->m_points.empty())
            continue;
        if (l->m_isRoundabout)
            return true;
        // A link whose first point is not the node is treated as ending there, so the caller must
        // pass only links that meet at this node.
        const bool lStart = l->m_points.front().toRad() == node;
        const TLatLon pL = GetPointAtDistFromStart(l->m_points, !lStart, kSideProbeM);
        const float angleL = TLatLon::AngleBetween(pA, node, pL);
        // A one-way branch beside a one-way b that leaves almost as b does is the same carriageway
        // splitting, not a side road.
        if (l->m_oneWay != 0 && b->m_oneWay != 0 && !l->CanProgress(b, lStart) &&
            std::fabs(std::fabs(angleB) - std::fabs(angleL)) < kQuarterPi)
            continue;
        // Only driven away from the node: no traffic comes from it.
        if ((lStart && l->m_oneWay == 1) || (!lStart && l->m_oneWay == 2))
            continue;
        // A branch adds its side even if it cannot go on to b, but the answer below needs one that
        // can. With b at +0.5 and a branch at -1.0 radians both flags are set.
        Sides(angleL, positive, negative);
        const bool canGo = l->CanProgress(b, lStart);
        if (positive && negative && canGo)
            return true;
        // Even with links on one side only, the node counts when both the branch and b have a
        // strictly lower level number than a.
        if (canGo && l->GetRoadLevel() < a->GetRoadLevel() && b->GetRoadLevel() < a->GetRoadLevel())
            return true;
    }
    return false;
}

// Takes the connection list of a that contains b, so the links gathered from it belong to the end
// where the two meet. If neither list has b, the links are not neighbours and the answer is no.
bool MapDataHandler::GetIsIntersectionBetween(unsigned long linkIdA, unsigned long linkIdB)
{
    // Read without adding to the cache, so the query does not push out links that the last
    // neighbourhood walk put there.
    const pz::shared_ptr<TLink> a = GetLink(linkIdA, false);
    const pz::shared_ptr<TLink> b = GetLink(linkIdB, false);
    if (a->m_linkId == TLink::kNoLink || b->m_linkId == TLink::kNoLink)
        return false;
    pz::vector<uint64> conn;
    if (Contains(a->m_startLinks, linkIdB))
        conn = a->m_startLinks;
    else if (Contains(a->m_endLinks, linkIdB))
        conn = a->m_endLinks;
    else
        return false;
    pz::vector<pz::shared_ptr<TLink>> others;
    for (uint64 id : conn) {
        if (id == linkIdB)
            continue;
        pz::shared_ptr<TLink> l = GetLink(id, false);
        // A branch must not exceed the level number of either link: with a at 3 and b at 2, it
        // needs 2 or less. Unreadable links are dropped here as well.
        if (l->m_linkId != TLink::kNoLink && l->GetRoadLevel() <= a->GetRoadLevel() &&
            l->GetRoadLevel() <= b->GetRoadLevel())
            others.push_back(l);
    }
    if (others.empty())
        return false;
    return IsRelevantIntersection(a, b, others);
}

// ---- Ramps ----

pz::shared_ptr<datatypes::IRampInfo> MapDataHandler::GetNearRampInfo(double latitude, double longitude,
                                                                     unsigned long linkId, bool forward, double radius)
{
    // The position arrives in degrees, while the walk compares it with nodes in radians.
    const TLatLon pos(latitude * kDegToRad, longitude * kDegToRad);
    pz::shared_ptr<RampInfo> info = pz::make_shared<RampInfo>();
    const pz::shared_ptr<TLink> link = GetLink(linkId, false);
    // An unusable link or a road type above 2 gives a null answer; a suitable road with no ramp
    // nearby gives an info object with neither ramp set.
    if (!info || link->m_linkId == TLink::kNoLink || link->m_points.size() < 2 || link->m_roadType > 2)
        return pz::shared_ptr<datatypes::IRampInfo>();
    const TLatLon first = link->m_points.front().toRad(), last = link->m_points.back().toRad();
    // Ahead is the last point with its end links when driving forward, and the first point with
    // its start links otherwise. The second search takes the opposite end.
    const pz::shared_ptr<TRamp> ahead =
        IsNearRamp_GoThroughLinks(pos, forward ? last : first, forward ? link->m_endLinks : link->m_startLinks, radius);
    const pz::shared_ptr<TRamp> behind =
        IsNearRamp_GoThroughLinks(pos, forward ? first : last, forward ? link->m_startLinks : link->m_endLinks, radius);
    if (behind && behind->m_found) {
        // Seen against the direction of travel: its side turns over.
        behind->m_isOnRight = !behind->m_isOnRight;
        info->m_behindRamp = behind;
    }
    if (ahead && ahead->m_found)
        info->m_aheadRamp = ahead;
    return info;
}

// Follows the important road from node to node until it meets one with several important links.
// The result is null only when memory is refused; a search without success returns a ramp whose
// m_found was not set, so callers test both.
pz::shared_ptr<TRamp> MapDataHandler::IsNearRamp_GoThroughLinks(const TLatLon& pos, const TLatLon& start,
                                                                const pz::vector<uint64>& links, double radius)
{
    pz::shared_ptr<TRamp> ramp = pz::make_shared<TRamp>();
    if (!ramp)
        return ramp;
    pz::vector<uint64> work = links;
    TLatLon node = start;
    for (int steps = kWalkSteps; steps > 0; --steps) {
        // The radius applies to the distance between the position and the node, not to the length
        // travelled along the road.
        if (double(pos.DistanceTo(node)) >= radius)
            break;
        pz::vector<pz::shared_ptr<TLink>> important;
        for (uint64 id : work) {
            pz::shared_ptr<TLink> l = GetLink(id, false);
            if (l->IsMotorwayOrImportantHighway())
                important.push_back(l);
        }
        if (important.empty())
            break;
        if (important.size() >= 2) {
            pz::shared_ptr<TLink> motorway, exit;
            // If several links qualify, the last of each kind is used. Without both a motorway and
            // a ramp the search still stops at this node, with nothing found.
            for (const pz::shared_ptr<TLink>& l : important) {
                if (l->IsMotorway())
                    motorway = l;
                else if (l->IsRamp())
                    exit = l;
            }
            if (motorway && exit && motorway->m_linkId != TLink::kNoLink && exit->m_linkId != TLink::kNoLink) {
                ramp->m_found = true;
                ramp->m_linkId = exit->m_linkId;
                // The side needs two points on each link; with fewer, the ramp is still reported
                // and m_isOnRight keeps its initial value.
                if (motorway->m_points.size() >= 2 && exit->m_points.size() >= 2)
                    ramp->m_isOnRight = motorway->IsExitOnRight(*exit, node) != 0.0f;
            }
            // The first node with several important links ends the search.
            break;
        }
        const pz::shared_ptr<TLink>& next = important.front();
        if (next->m_linkId == TLink::kNoLink || next->m_points.size() < 2)
            break;
        ToFarEnd(*next, node, work);
    }
    return ramp;
}

// ---- Splits ----

namespace {

// The walk of both split searches: the current link, the node it stands at and the links there.
struct TSplitWalk {
    // `link` is the link last travelled, `node` its far end in radians and `next` the ids
    // connected there. The three belong together and are moved on together by StepOn.
    pz::shared_ptr<TLink> link;
    TLatLon node;
    pz::vector<uint64> next;
    int steps = kWalkSteps;
};

} // namespace

// The continuations at the walk's node that the current link may go on to.
static pz::vector<pz::shared_ptr<TLink>> Continuations(MapDataHandler& handler, const TSplitWalk& walk)
{
    // Unreadable links are left out, so the size of the result counts usable ways on, and both
    // split searches branch on that count.
    pz::vector<pz::shared_ptr<TLink>> out;
    for (uint64 id : walk.next) {
        pz::shared_ptr<TLink> l = handler.GetLink(id, false);
        if (l->m_linkId != TLink::kNoLink && walk.link->CanContinueWith(l))
            out.push_back(l);
    }
    return out;
}

// On to the far end of the single continuation; false when the walk cannot go on.
static bool StepOn(TSplitWalk& walk, const pz::shared_ptr<TLink>& next)
{
    // A rejected link leaves the walk untouched. Otherwise the walk moves first and counts
    // afterwards, so the 51st move is made but answers false, which also ends a walk around a
    // closed ring.
    if (next->m_linkId == TLink::kNoLink || next->m_points.size() < 2)
        return false;
    walk.link = next;
    ToFarEnd(*next, walk.node, walk.next);
    return --walk.steps > 0;
}

// The link must have points, since front() and back() are taken unchecked; both split searches
// test for two points before calling.
static TSplitWalk StartWalk(const pz::shared_ptr<TLink>& link, bool forward)
{
    TSplitWalk walk;
    walk.link = link;
    walk.next = forward ? link->m_endLinks : link->m_startLinks;
    walk.node = (forward ? link->m_points.back() : link->m_points.front()).toRad();
    return walk;
}

bool MapDataHandler::GetIsNearSplit(double latitude, double longitude, unsigned long linkId, double searchRadius,
                                    double maxSectionLength)
{
    const TLatLon pos(latitude * kDegToRad, longitude * kDegToRad);
    const pz::shared_ptr<TLink> link = GetLink(linkId, false);
    if (link->m_linkId == TLink::kNoLink)
        return false;
    // On a one-way link the distances to the split ahead and the one behind are added: 120 and 150
    // make 270, which is near for a section limit of 300. FLT_MAX from either side keeps the sum
    // above any ordinary limit. The search radius plays no part here.
    if (link->m_oneWay != 0)
        return maxSectionLength > double(IsNearSplit_OnewayCheck(pos, link, true) + IsNearSplit_OnewayCheck(pos, link, false));
    const bool ahead = IsNearSplit_TwowayCheck(pos, link, true, searchRadius, maxSectionLength);
    const bool behind = IsNearSplit_TwowayCheck(pos, link, false, searchRadius, maxSectionLength);
    return ahead || behind;
}

// Gives the direct distance from the position to the first split in one direction, or FLT_MAX if
// the walk ends without one.
float MapDataHandler::IsNearSplit_OnewayCheck(const TLatLon& pos, pz::shared_ptr<TLink> link, bool forward)
{
    if (!link || link->m_points.size() < 2)
        return FLT_MAX;
    TSplitWalk walk = StartWalk(link, forward);
    for (;;) {
        const pz::vector<pz::shared_ptr<TLink>> next = Continuations(*this, walk);
        if (next.size() == 2) {
            const TLink& a = *next[0];
            const TLink& b = *next[1];
            // Exactly two ways on form a split if just one of them is one-way, or if either is a
            // roundabout. Any other pair ends the search, as do no ways on or three and more.
            const bool split = ((a.m_oneWay != 0) != (b.m_oneWay != 0)) || a.m_isRoundabout || b.m_isRoundabout;
            return split ? walk.node.DistanceTo(pos) : FLT_MAX;
        }
        if (next.size() != 1 || !StepOn(walk, next.front()))
            return FLT_MAX;
    }
}

// Walks along the two-way road to a fork within the search radius, then judges the one-way branch
// there as GetIsNearSplit judges a one-way link.
bool MapDataHandler::IsNearSplit_TwowayCheck(const TLatLon& pos, pz::shared_ptr<TLink> link, bool forward,
                                             double searchRadius, double maxSectionLength)
{
    if (!link || link->m_points.size() < 2)
        return false;
    TSplitWalk walk = StartWalk(link, forward);
    for (;;) {
        if (double(walk.node.DistanceTo(pos)) > searchRadius)
            return false;
        const pz::vector<pz::shared_ptr<TLink>> next = Continuations(*this, walk);
        if (next.size() == 2) {
            // If both branches are one-way, the first is used; if neither is, the fork is no
            // split.
            const pz::shared_ptr<TLink>& oneWay = next[0]->m_oneWay != 0 ? next[0] : next[1];
            if (oneWay->m_oneWay == 0)
                return false;
            // Both distances are measured from the original position, not from the fork.
            return maxSectionLength >
                   double(IsNearSplit_OnewayCheck(pos, oneWay, true) + IsNearSplit_OnewayCheck(pos, oneWay, false));
        }
        if (next.size() != 1 || !StepOn(walk, next.front()))
            return false;
    }
}

// ---- Reverse geocoding ----

datatypes::IReverseGeocode::Ptr MapDataHandler::GetReverseGeocode(double latitude, double longitude)
{
    const TLatLon pos(latitude * kDegToRad, longitude * kDegToRad);
    if (!pos.DegCoordinatesValid() || !m_dbTools)
        return datatypes::IReverseGeocode::Ptr();
    TLinks links;
    // This walk also replaces the contents of the links cache with the links around this position.
    // A failed walk leaves `links` empty, which ends in a null answer below.
    GetNearbyLinks(pos, kGeocodeRadiusM, links, false);
    // The nearest segment; the map is ordered by id, so the lower id keeps a tie.
    pz::shared_ptr<TLink> nearest;
    float best = FLT_MAX;
    for (const auto& entry : links) {
        const TLink& l = *entry.second;
        // The walk files an empty link under an id whose records could not be used, so such
        // entries have to be skipped too.
        if (l.m_linkId == TLink::kNoLink || l.m_roadType > kGeocodeMaxRoadType || l.m_points.size() < 2)
            continue;
        const float d = l.DistanceToPoint(pos);
        if (!nearest || d < best) {
            nearest = entry.second;
            best = d;
        }
    }
    if (!nearest)
        return datatypes::IReverseGeocode::Ptr();

    pz::shared_ptr<ReverseGeocode> answer = pz::make_shared<ReverseGeocode>();
    if (!answer)
        return datatypes::IReverseGeocode::Ptr();
    pz::StringW text;
    {
        // The link is read again because its street names come from the drawable record. The lock
        // covers the admin lookup as well, since that uses the same reader.
        pz::ThreadSyncLock lock(m_dbSync);
        DBReader::CDBReader* reader = m_dbTools->GetReader();
        DBReader::TLinkAllDataEx draw(reader);
        const uint64 id = nearest->m_linkId;
        if (!reader || !m_dbTools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), kSingleReadFlags))
            return datatypes::IReverseGeocode::Ptr();
        for (const DBReader::TLinkName& name : draw.m_vecNames)
            answer->m_streetNames.push_back(name.m_strName);
        const uint32 tile = reader->GetResourceTileId(draw.m_uiTileID, DBReader::eMapDataAdmin);
        uint16 country = draw.m_unCountryId;
        uint16 flags = kAdminAllFields;
        if (!reader->LoadAdminArea(tile, draw.m_uiCountryRef, text, country, flags, nullptr, nullptr,
                                   m_dbTools->GetCustomization()))
            return datatypes::IReverseGeocode::Ptr();
    }
    // A text of up to two characters has nothing between its enclosing characters, so the answer
    // goes out with street names only. A longer text that does not split into six fields cancels
    // the whole answer.
    if (text.GetLength() > 2 && !answer->SetAdminFields(text))
        return datatypes::IReverseGeocode::Ptr();
    return answer;
}

} // namespace mm
} // namespace esm
