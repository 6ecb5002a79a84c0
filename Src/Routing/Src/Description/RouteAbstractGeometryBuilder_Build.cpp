// The builder's driver: the mode's masks and thresholds, the pass that finds the manoeuvre at the
// end of every route link, and the pass that decides the decision points, builds their junction
// models (waypoint and intersection models) and merges decision points that lie too close.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

#include <cmath>

// The texts name the invariant as the builder's readers know it.
#define AG_ASSERT(condition, text) pz::System::Assert((condition), text, PZ_FUNC_NAME, __FILE__, __LINE__)

namespace {

// Build fixes the mode's masks and then runs two passes over the same route links, in an order
// that matters. The first stores manoeuvre descriptors in m_manoeuvres, which owns them; the
// second meets them again through the link attributes and turns them into models. A finished model
// is handed to its route link, and until then the pass that made it must delete it on every way
// out. Both passes poll for an abort and return false, which ends the build with whatever the
// links have received so far.
constexpr int kModePedestrian = 2;
constexpr uint64 kNoLink = ~uint64(0);
constexpr double kNoHeading = 360.0;
constexpr double kNoAngle = 2147483647.0;
// Budget of the manoeuvre walks in metres.
constexpr uint32 kManoeuvreBudgetM = 50;
// End headings of two decision points closer than this may be one junction.
constexpr double kMergeAngle = 45.0;

// Null stays null through the cast, so callers may test the result. Any other pointer must really
// be a CRCLink, as nothing is checked at run time.
CRCLink* AsLink(IRCLink* link) { return static_cast<CRCLink*>(link); }

// The item comes from new and the caller takes it over; the callers here put it straight into a
// model's m_items.
CRDAbstractGeometryItem* NewItem(uint32 shapeForm, uint32 arrowType, uint8 beginSlot, uint8 endSlot)
{
    CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem();
    item->m_shapeForm = shapeForm;
    item->m_shapeType = 0;
    item->m_arrowType = arrowType;
    item->m_beginSlot = beginSlot;
    item->m_endSlot = endSlot;
    item->m_slotAllocation = 1;
    return item;
}

} // namespace

bool CAGBuilder::Build()
{
    const uint32 timeStamp = m_pRouteBase ? m_pRouteBase->GetTimeStampOffset() : 0;
    m_cdmEval = CRoutingCDMEval::Produce(m_pPreferences, timeStamp, 0);
    // Without an evaluator neither pass runs.
    if (!m_cdmEval)
        return false;
    if (m_pPreferences) {
        switch (m_pPreferences->GetTransportMode()) {
        case 0:
            m_nModeAccessMask = 0x0200;
            m_nModeDestinationMask = 0x0400;
            break;
        case 1:
            m_nModeAccessMask = 0x0080;
            m_nModeDestinationMask = 0x0100;
            break;
        case 2:
            m_nModeAccessMask = 0x0008;
            m_nModeDestinationMask = 0;
            break;
        case 3:
            m_nModeAccessMask = 0x0020;
            m_nModeDestinationMask = 0;
            break;
        // A mode not listed keeps the masks the builder already had.
        default:
            break;
        }
        if (m_pPreferences->GetAvoidMotorways())
            m_nAvoidanceMask |= 0x4000;
        if (m_pPreferences->GetAvoidTollRoads())
            m_nAvoidanceMask |= 0x1000;
        if (m_pPreferences->GetAvoidFerries())
            m_nAvoidanceMask |= 0x2000;
    }
    // Must precede CreateAbstractGeometry, which takes its decisions from the descriptors stored
    // here.
    if (!ProcessIntersectionAttributes())
        return false;
    return CreateAbstractGeometry();
}

static bool IsPedestrianMode(const IRoutePreferencesData* preferences)
{
    return preferences && preferences->GetTransportMode() == kModePedestrian;
}

// Compared with metres along the route in CreateAbstractGeometry: decision points 40 m apart may
// merge on foot (limit 150) but not in another mode (limit 15). Missing preferences count as not
// pedestrian.
unsigned CAGBuilder::GetIntersectionCollapseDistance() { return IsPedestrianMode(m_pPreferences) ? 150 : 15; }
unsigned CAGBuilder::GetAngleSegmentCheckThreshold() { return IsPedestrianMode(m_pPreferences) ? 25 : 5; }
unsigned CAGBuilder::GetAngleSegmentSkipDistance() { return IsPedestrianMode(m_pPreferences) ? 25 : 125; }
unsigned CAGBuilder::GetOverlapDistance() { return IsPedestrianMode(m_pPreferences) ? 15 : 5; }

bool CAGBuilder::ProcessIntersectionAttributes()
{
    for (auto& entry : m_manoeuvres)
        for (TManoeuvreDescriptor* descriptor : entry.second)
            delete descriptor;
    // The map holds raw pointers, so they are deleted before it is cleared; a repeated run then
    // starts empty.
    m_manoeuvres.clear();
    // A route without calculation data is not an error: there is simply nothing to describe.
    if (!m_pRouteBase || !m_pRouteBase->HasRCData())
        return true;
    pz::deque<IRCLink*>& links = m_pRouteBase->GetRCData()->m_links;

    TManoeuvreDescriptor working;
    uint64 nextId = ~uint64(0);
    for (TLinkIter it = links.begin(); it != links.end(); ++it) {
        if (m_pProgress && m_pProgress->IsAbortOperation())
            return false;
        IRCLink* link = *it;
        if (!link || !link->IsValid())
            continue;
        // At the last link nextId is left as it was. For links A and B, the step at A sets it to
        // B; at B it is still B, so the test below skips B, after which no manoeuvre follows.
        if (it + 1 != links.end() && *(it + 1))
            nextId = (*(it + 1))->GetUUID();
        const uint64 id = link->GetUUID();
        // The route stays on the link, as where a waypoint splits it.
        if (id == nextId)
            continue;
        double angle = kNoAngle;
        uint32 distance = kManoeuvreBudgetM;
        if (!ProcessConnectedManoeuvre(angle, distance, it, nextId, working))
            return false;
        // The second walk gets the full 50 m and no starting angle again, whatever the first one
        // did with these variables.
        angle = kNoAngle;
        distance = kManoeuvreBudgetM;
        // The walk gets its own iterator, so that the loop's one still points at the link whose
        // position is stored below.
        TLinkIter walked = it;
        if (!ProcessForwardManoeuvre(angle, distance, walked, working))
            return false;
        const uint64 outId = working.outLink.m_attributes.m_uuid;
        if (outId == ~uint64(0))
            continue;
        // A copy on the heap, because working is used again for the next link.
        TManoeuvreDescriptor* descriptor = new TManoeuvreDescriptor(working);
        // False when the manoeuvre leads over further links inside the junction before it reaches
        // its out link.
        descriptor->outLinkFollows = outId == nextId;
        descriptor->position = int64(it - links.begin());
        // A list for each link id, as a route can use the same link more than once; position tells
        // the passes apart.
        m_manoeuvres[id].push_back(descriptor);
    }
    return true;
}

// Adds the waypoint's arms to the newest model of the link, so the caller must have added that
// model first. A link without a waypoint, an index out of range or a missing model returns true:
// there is nothing to draw, which is no failure.
bool CAGBuilder::GetAGForWaypoints(CRCLink* link, bool departure)
{
    if (!link || !link->HasWaypoint() || !m_pWaypoints)
        return true;
    auto& waypoints = m_pWaypoints->GetWaypoints();
    const uint16 index = link->GetWaypointIndex();
    if (index >= waypoints.size() || !waypoints[index])
        return true;
    CRouteWaypoint* waypoint = static_cast<CRouteWaypoint*>(waypoints[index].get());
    int32 orientation = waypoint->GetOrientationOnLink();
    // Driven in inverse direction the two sides change places: 3 - 1 = 2 and 3 - 2 = 1. Other
    // values name no side here and stay.
    if (link->GetInverse() && (orientation == 1 || orientation == 2))
        orientation = 3 - orientation;
    waypoint->m_orientationOnLink = orientation;

    const pz::deque<CRDAbstractGeometry*>* models = link->GetAbstractGeometries();
    if (!models || models->empty())
        return true;
    CRDAbstractGeometry* model = models->back();
    model->m_anchorType = 2;
    // Slot 255 goes where the route does not continue: at the beginning for the first waypoint, at
    // the end for the last. With three waypoints, arrival at index 1 gets end slot 12, and at
    // index 2 it gets 255.
    if (departure)
        model->m_items.push_back(NewItem(CRDAbstractGeometryItem::SF_Straight, 2, index != 0 ? 6 : 255, 12));
    else
        model->m_items.push_back(
            NewItem(CRDAbstractGeometryItem::SF_Straight, 1, 6, size_t(index) + 1 < waypoints.size() ? 12 : 255));
    if (orientation == 1 || orientation == 2)
        model->m_items.push_back(NewItem(CRDAbstractGeometryItem::SF_WaypointSide, 0, orientation == 1 ? 9 : 3, 255));
    return true;
}

bool CAGBuilder::CreateAbstractGeometry()
{
    if (!m_pRouteBase || !m_pRouteBase->HasRCData())
        return true;
    pz::deque<IRCLink*>& links = m_pRouteBase->GetRCData()->m_links;

    CRCLink* previousLink = nullptr;
    TLinkIter previousIt = links.end();
    TAGBLinkAttribute previous;
    double previousHeading = kNoHeading;
    // walkedM counts the metres up to the start of the current link; walkedAtPreviousM is its
    // value at the end of the last link that received a decision model of its own.
    double walkedM = 0.0, walkedAtPreviousM = 0.0;
    // openLeg is true between a departure and its arrival, so waypoint links are read in turn as
    // one and the other.
    bool openLeg = false, insideRoundabout = false, entrance = false, sameWaypointLink = false;

    for (TLinkIter it = links.begin(); it != links.end(); ++it) {
        if (m_pProgress && m_pProgress->IsAbortOperation())
            return false;
        CRCLink* link = AsLink(*it);
        if (!link)
            continue;
        const double lengthM = link->GetLengthM();
        if (!link->IsValid()) {
            // An invalid link gets no model, but its length still counts, or later distances
            // between decision points would come out short.
            walkedM += lengthM;
            continue;
        }
        const int64 position = int64(it - links.begin());

        TAGBLinkAttribute current;
        current.m_nRouteIndex = position;
        if (!GetAGLinkAttributeFromLink(current, link))
            return false;
        link->m_nRestrictedAccess = uint8(current.m_bRestrictedAccess);
        link->m_nAccessFlags = current.m_nAccessFlags;

        const TLinkIter itNext = it + 1;
        // Null at the end of the route and before a missing or invalid link; following then stays
        // unfilled, hence the IsValid tests further down.
        CRCLink* next = (itNext != links.end() && *itNext && (*itNext)->IsValid()) ? AsLink(*itNext) : nullptr;
        TAGBLinkAttribute following;
        if (next && !GetAGLinkAttributeFromLink(following, next))
            return false;
        if (!next)
            AG_ASSERT(link->HasWaypoint(), "pRCLinkCurrent->HasWaypoint()");

        if (!link->HasWaypoint() || (next && !next->HasWaypoint())) {
            // Kept across iterations: at an arrival with no next link neither branch runs, and the
            // answer found at the departure still holds.
            sameWaypointLink = false;
        } else if (next && (!openLeg || next->GetUUID() == link->GetUUID()) && m_pWaypoints) {
            const auto& waypoints = m_pWaypoints->GetWaypoints();
            const uint16 a = link->GetWaypointIndex(), b = next->GetWaypointIndex();
            if (a < waypoints.size() && b < waypoints.size() && waypoints[a] && waypoints[b])
                sameWaypointLink = waypoints[a]->GetLinkUUID() == waypoints[b]->GetLinkUUID();
        }

        const bool entering = !current.m_bRoundabout && following.IsValid() && following.m_bRoundabout;
        // The model made at the entry stands for the whole roundabout, so its links only add their
        // length. The flag falls on the last roundabout link, and the link after it is handled
        // normally again.
        if (insideRoundabout) {
            if (current.m_bRoundabout && !following.m_bRoundabout) {
                insideRoundabout = false;
                previousHeading = kNoHeading;
            }
            walkedM += lengthM;
            continue;
        }

        TManoeuvreDescriptor* descriptor = current.m_pManoeuvreDescriptor;
        if (descriptor && !sameWaypointLink) {
            const uint64 outId = descriptor->outLink.m_attributes.m_uuid;
            AG_ASSERT(outId != kNoLink, "agaCurrent.m_pManoeuvreDescriptor->outLink.m_attributes.m_uuid != PZ_UINT64_MAX");
            // Find the out link first, so that a missing one marks nothing.
            TLinkIter itOut = itNext;
            while (outId != kNoLink && itOut != links.end() && !(*itOut && (*itOut)->GetUUID() == outId))
                ++itOut;
            if (outId != kNoLink) {
                const bool found = itOut != links.end();
                AG_ASSERT(found, "itRCLinkNext != m_pRouteBase->GetRouteCalculationLinks().end()");
                if (found) {
                    // Marks what lies strictly between this link and the out link: on a route A,
                    // B, C with out link C, the step at A marks only B.
                    for (TLinkIter inside = itNext; inside != itOut; ++inside)
                        if (*inside)
                            AsLink(*inside)->m_bInsideJunction = true;
                    // With an out link of zero length the manoeuvre no longer counts as a
                    // decision, since the test below asks for connected links.
                    if ((*itOut)->GetLengthM() == 0)
                        descriptor->connectedLinks.clear();
                }
            }
        }
        bool decision = (descriptor && !descriptor->connectedLinks.empty()) || entering;

        if (link->HasWaypoint()) {
            // The empty model must be there before the call, which works on the newest model of
            // the link.
            link->AddAbstractGeometry(new CRDAbstractGeometry());
            GetAGForWaypoints(link, !openLeg);
            // Kept before openLeg is flipped, because the heading code below still needs to know
            // which end this is.
            const bool arrival = openLeg;
            if (arrival || sameWaypointLink)
                decision = false;
            openLeg = !openLeg;
            if (link->GetLengthM() == 0 && m_pWaypoints) {
                // A zero-length link has no heading of its own: take the neighbour's at this end.
                TLinkIter itNeighbour = links.end();
                if (arrival) {
                    AG_ASSERT(it > links.begin(), "itRCLink > m_pRouteBase->GetRouteCalculationLinks().begin()");
                    if (it > links.begin())
                        itNeighbour = it - 1;
                } else {
                    AG_ASSERT(it < links.end() - 1, "itRCLink < m_pRouteBase->GetRouteCalculationLinks().end() - 1");
                    if (it < links.end() - 1)
                        itNeighbour = it + 1;
                }
                if (itNeighbour != links.end() && *itNeighbour && (*itNeighbour)->IsValid()) {
                    TAGBLinkAttribute neighbour;
                    neighbour.m_nRouteIndex = int64(itNeighbour - links.begin());
                    if (!GetAGLinkAttributeFromLink(neighbour, AsLink(*itNeighbour)))
                        return false;
                    auto& waypoints = m_pWaypoints->GetWaypoints();
                    // An arrival takes the far heading of the link before it, a departure the near
                    // heading of the link after it: in both cases the end that touches the
                    // waypoint link.
                    const uint16 index = link->GetWaypointIndex();
                    if (index < waypoints.size() && waypoints[index])
                        waypoints[index]->SetHeadingOnLink(arrival ? neighbour.m_dFarHeading
                                                                   : neighbour.m_dNearHeading);
                }
            }
        }

        int ferry = 0, restricted = 0;
        if (following.IsValid()) {
            ferry = GetFerryAccess(current, following);
            restricted = GetRestrictedAccess(current, following, true);
        }
        // Ferry comes before restricted access, and both override the earlier decision, even the
        // one dropped for an arrival. Ferry value 1 suppresses the point, any other non-zero value
        // forces it; restricted access is looked at only when ferry is 0.
        if (ferry != 0)
            decision = ferry != 1;
        else if (restricted != 0)
            decision = true;

        if (!decision) {
            walkedM += lengthM;
            continue;
        }

        CRDAbstractGeometry* model = new CRDAbstractGeometry();
        bool merge = false;
        bool intersection = true;
        if (entering) {
            if (!GetAGForRoundabouts(it, model, insideRoundabout)) {
                delete model;
                return false;
            }
            // insideRoundabout was false on the way in, so true here means the call has taken the
            // roundabout over and the model is complete. Otherwise the link is treated as an
            // ordinary intersection, provided the manoeuvre has connected links.
            if (insideRoundabout) {
                intersection = false;
            } else if (!descriptor || descriptor->connectedLinks.empty()) {
                delete model;
                walkedM += lengthM;
                continue;
            }
        }
        if (intersection) {
            AG_ASSERT(following.IsValid(), "agaNext.IsValid()");
            if (!following.IsValid()) {
                delete model;
                walkedM += lengthM;
                continue;
            }
            // Measured from the end of the previous decision link to the end of this one: if that
            // ended at 500 m and this link starts at 530 m and is 20 m long, d is 50.
            const double d = walkedM + lengthM - walkedAtPreviousM;
            if (entrance)
                model->m_distance = d;
            CRDAbstractGeometry::EForkType fork = CRDAbstractGeometry::eForkNone;
            if (!GetForkType(link, next, model->m_distance != -1.0, fork)) {
                delete model;
                return false;
            }
            model->m_mapForkType = fork;
            // Both conditions are needed: points close together but with clearly different
            // headings stay separate.
            merge = d <= double(GetIntersectionCollapseDistance()) &&
                    std::fabs(NormaliseAngle(current.m_dFarHeading - previousHeading)) < kMergeAngle;
            if (descriptor) {
                if (!GetAGForIntersections(model, previous, current, following, merge)) {
                    delete model;
                    return false;
                }
            } else {
                // Forced by a transition where no manoeuvre was found: the route arm alone, into
                // the next route link.
                TAGBLinkInfo out;
                out.m_attributes = following;
                GetAngleBetweenLinks(current, out);
                CRDAbstractGeometryItem* route = NewItem(CRDAbstractGeometryItem::SF_Straight, 2, 6, 255);
                route->m_endSlot = route->GetSlot(0.0, out.m_dTurnAngle, 0.0);
                route->m_linkAttr = current;
                route->m_exitAttr = following;
                model->m_items.push_back(route);
                model->m_entryHeading = current.m_dFarHeading;
                model->m_exitHeading = following.m_dNearHeading;
                merge = false;
            }
            if (ferry != 0) {
                model->m_ferryAccess = uint32(ferry);
                // A merged model moves to the previous link; a ferry or access change has to stay
                // at the link where it happens.
                merge = false;
            }
            if (restricted != 0) {
                model->m_accessChange = uint32(restricted);
                merge = false;
            }
            entrance = false;
        }

        // Added before walkedAtPreviousM is taken below, so that the stored value means the end of
        // this link.
        walkedM += lengthM;
        if (merge)
            AG_ASSERT(previousLink != nullptr, "pRCLinkPrev != nullptr");
        if (merge && previousLink) {
            // The earlier model's fork type is carried over first, as the release below takes that
            // model off the link.
            const pz::deque<CRDAbstractGeometry*>* models = previousLink->GetAbstractGeometries();
            if (models && !models->empty() && models->back()->m_mapForkType != CRDAbstractGeometry::eForkNone &&
                model->m_mapForkType == CRDAbstractGeometry::eForkNone)
                model->m_mapForkType = models->back()->m_mapForkType;
            previousLink->ReleaseAbstractGeometry(true);
            previousLink->AddAbstractGeometry(model);
            // itNext is the excluded end, so the current link is marked too: its decision now
            // belongs to the previous link.
            for (TLinkIter inside = previousIt + 1; inside != itNext; ++inside)
                if (*inside)
                    AsLink(*inside)->m_bInsideJunction = true;
            // Forgetting the previous point keeps merges from chaining: of three close points the
            // second goes into the first, and the third gets a model of its own.
            previousLink = nullptr;
            previousIt = links.end();
            previous = TAGBLinkAttribute();
            previousHeading = kNoHeading;
        } else {
            // Without a previous decision link a merge has nothing to go into: an ordinary model.
            link->AddAbstractGeometry(model);
            previousLink = link;
            previousIt = it;
            AG_ASSERT(previousLink->GetAbstractGeometries() != nullptr, "pRCLinkPrev->HasAbstractGeometry()");
            previous = current;
            previousHeading = current.m_dFarHeading;
            // Basic fork type 5 is only a message to the next decision point, which then receives
            // its distance in m_distance; the model itself is left with eForkNone.
            entrance = model->m_basicForkType == 5;
            if (entrance)
                model->m_basicForkType = CRDAbstractGeometry::eForkNone;
            walkedAtPreviousM = walkedM;
        }
    }
    return true;
}
