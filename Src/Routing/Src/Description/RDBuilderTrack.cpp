// Descriptions that follow a raw track and descriptions without guidance points (draft and path
// results): a raw-track segment cut into one route link per level-12 tile, and the walk over the
// calculation links that makes one segment per leg without judging any junction.
#include <Routing/Description/RDBuilder.h>

#include "RDBuilderPaths.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/Math/Math.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTPolylineTiler.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RoutingParameters.h>
#include <Routing/TerrainProfile.h>

using RDBuilderPaths::PlaneLengthM;
using RDBuilderPaths::TravelTimeS;
using RDBuilderPaths::Unite;

namespace {

// Builds segments straight from coordinates and calculation links, without judging junctions.
// BuildPathWitoutGuidance walks the links and opens a leg at one waypoint and closes it at the
// next, adding times and boxes up from link to element, segment and description. Links without a
// map link go to AddRawTrackSegment, which AddRouteDescription also uses for tracks inside a full
// build. In a draft only the sums, boxes and ends of a leg are kept, and no route links.
constexpr uint64 kNoLink = ~uint64(0);
constexpr uint32 kTrackLevel = 12;
constexpr uint32 kRawTrackClass = 28;
constexpr uint32 kRawTrackLinkType = 4;
// Every link of a path description is marked as restricted-kinds 0x7000; the low mark tells
// whether the restricted stretch lies at the route's beginning (0x10) or after it (0x20).
constexpr uint16 kPathRestrictionKinds = 0x7000;
constexpr uint16 kMarkAtBegin = 0x10, kMarkAtEnd = 0x20;

// The holder owns the element and the returned pointer only borrows it, so the holder must live on
// until the element has been pushed into a segment.
CRDRouteElement* NewElement(pz::shared_ptr<IRDRouteElement>& holder, uint32 type)
{
    holder = pz::make_shared<CRDRouteElement>();
    CRDRouteElement* element = static_cast<CRDRouteElement*>(holder.get());
    if (element)
        element->m_elementType = type;
    return element;
}

void SetGuidance(CRDRouteElement& element, IRDGuidanceDirection::EDirection direction, const IRouteWaypoint& waypoint)
{
    element.m_guidance.m_guidanceDirection.m_eDirection = direction;
    element.m_guidance.m_coordinate = waypoint.GetCoordinate();
}

// The fallback is static, so the returned reference stays valid when there are no tools. Otherwise
// it refers into the tools and must not outlive them.
const CWGS84Utils& PlaneOf(const CDBTools* tools)
{
    static const CWGS84Utils fallback;
    return tools ? tools->GetWGS84Utils() : fallback;
}

} // namespace

// Adds one segment with two elements: a departure without links, and an arrival that carries the
// whole track. The segment's time and length are set here, but the description's totals are not:
// BuildPathWitoutGuidance adds them after the call. Track and both waypoints are required, and
// their absence is noticed before anything is attached.
bool CRDBuilder::AddRawTrackSegment(pz::shared_ptr<IRouteWaypoint> departure,
                                    pz::shared_ptr<IRouteWaypoint> destination, CRouteDescription* description,
                                    IRCLink* link)
{
    const pz::vector<pz::Vec2<int>>* track = link ? link->GetCustomCoords() : nullptr;
    if (!description || !track || !departure || !destination) {
        pz::System::Assert(false, "pLink->GetCustomCoords() && pDeparture && pDestination", PZ_FUNC_NAME, __FILE__,
                           __LINE__);
        return false;
    }
    const int details = m_pPreferences ? m_pPreferences->GetResultDetails() : 0;
    const pz::vector<float>* elevations = link->GetCustomElevs();
    // From kilometres per hour to metres per second: 90 becomes 25. Without preferences the speed
    // is 0, for which TravelTimeS gives a time of 0.
    const double speedMS = (m_pPreferences ? double(m_pPreferences->GetTransportDefaultSpeed()) : 0.0) / 3.6;
    const CWGS84Utils& plane = PlaneOf(m_pDBTools);

    pz::shared_ptr<IRDSegment> segmentHolder = pz::make_shared<CRDSegment>();
    pz::shared_ptr<IRDRouteElement> departureHolder, arrivalHolder;
    CRDSegment* segment = static_cast<CRDSegment*>(segmentHolder.get());
    CRDRouteElement* start = NewElement(departureHolder, IRDRouteElement::EETRawTrack);
    CRDRouteElement* arrival = NewElement(arrivalHolder, IRDRouteElement::EETRawTrack);
    if (!segment || !start || !arrival)
        return false;
    segment->m_segmentType = 2;
    segment->m_isSignificant = true;
    segment->m_departure = departure;
    segment->m_destination = destination;
    // Attached before the track is cut, so callers find it as the last segment; a failure further
    // down leaves it in the description.
    description->m_segments.push_back(segmentHolder);

    SetGuidance(*start, IRDGuidanceDirection::EDDeparture, *departure);
    GetAGForWaypoints(*departure, true, start->m_guidance.m_abstractGeometry);
    segment->m_routeElements.push_back(departureHolder);
    SetGuidance(*arrival, IRDGuidanceDirection::EDArrival, *destination);
    GetAGForWaypoints(*destination, false, arrival->m_guidance.m_abstractGeometry);
    segment->m_routeElements.push_back(arrivalHolder);

    const ICoordinate& from = departure->GetCoordinate();
    const ICoordinate& to = destination->GetCoordinate();
    double distance = 0.0, bearing = 0.0;
    pz::Math<double>::GetDistAndAngleWGS84(from.GetLatitude(), from.GetLongitude(), to.GetLatitude(),
                                           to.GetLongitude(), distance, bearing);
    // A negative bearing is turned into the range up to 360, so -90 becomes 270. Two ends at the
    // same place have no direction and get 1000, which lies outside the compass. The heading is
    // that of the straight line between the waypoints, not of the track's first or last step, and
    // so it serves both elements.
    const double heading = distance > 0.0 ? (bearing < 0.0 ? bearing + 360.0 : bearing) : 1000.0;
    start->m_guidance.m_heading = heading;
    arrival->m_guidance.m_heading = heading;

    // Measured over the given track alone, without the on-link ends added below, and rounded once.
    // The lengths of the pieces are rounded one by one, so their sum need not equal this number.
    const uint32 trackLength = PlaneLengthM(plane, track->data(), track->size());
    segment->m_timeDistance.Assign(TravelTimeS(trackLength, speedMS), trackLength);

    // A draft keeps just the track's box: no tiles are cut, no route links are made and the
    // profile gets no samples.
    if (details == 1) {
        arrival->m_envelope.Compute(track->data(), unsigned(track->size()));
    } else {
        // The track between the two places on their links. An end that was never placed on a
        // link has no point to give: a line to (0, 0) would cross half the globe.
        pz::vector<pz::Vec2<int>> polyline;
        pz::vector<float> values;
        // Room for the track and for one extra point at each end.
        polyline.reserve(track->size() + 2);
        const bool withFirst = departure->GetCoordinateOnLink().IsValid();
        const bool withLast = destination->GetCoordinateOnLink().IsValid();
        if (withFirst)
            polyline.push_back(departure->GetCoordinateOnLink().Vec2iN());
        polyline.insert(polyline.end(), track->begin(), track->end());
        if (withLast)
            polyline.push_back(destination->GetCoordinateOnLink().Vec2iN());
        // The tiler takes one value per polyline point: the ends added above repeat the track's
        // first and last elevation.
        const bool elevated = elevations && elevations->size() == track->size() && !elevations->empty();
        if (elevated) {
            values.reserve(polyline.size());
            if (withFirst)
                values.push_back(elevations->front());
            values.insert(values.end(), elevations->begin(), elevations->end());
            if (withLast)
                values.push_back(elevations->back());
        }
        qttools::TTilePolylines pieces;
        qttools::CQTPolylineTiler::ClipPolylineToTiles(polyline, pieces, elevated ? &values : nullptr, kTrackLevel,
                                                       pz::function<bool>());
        // Without a single piece the arrival would have no route link, so the leg fails.
        if (pieces.empty())
            return false;

        CTerrainProfile* profile = description->m_terrainProfile;
        DBReader::CDBReader* reader = m_pDBTools ? m_pDBTools->GetReader() : nullptr;
        for (const qttools::TTilePolyline& piece : pieces) {
            pz::shared_ptr<IRDRouteLink> holder = pz::make_shared<CRDRouteLink>();
            CRDRouteLink* routeLink = static_cast<CRDRouteLink*>(holder.get());
            if (!routeLink)
                return false;
            routeLink->m_linkType = kRawTrackLinkType;
            routeLink->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(kRawTrackClass);
            // The tile number fills the upper half and the lower half is all ones: tile 5 gives
            // 0x00000005FFFFFFFF. Pieces in different tiles thus get different numbers, while two
            // pieces in one tile share theirs.
            routeLink->m_uuid = (uint64(piece.m_TileId) << 32) | 0xFFFFFFFFull;
            routeLink->m_inverse = false;
            routeLink->m_attributes.m_dSpeedMS = speedMS;
            for (const pz::Vec2<int>& point : piece.m_Points) {
                CCoordinate* coordinate = new CCoordinate;
                if (!coordinate)
                    return false;
                coordinate->AssignN(point);
                routeLink->m_geometryRaw.push_back(coordinate);
            }
            routeLink->m_envelope.Compute(piece.m_Points.data(), unsigned(piece.m_Points.size()));
            // Each piece is measured on its own points, so its time and length belong to its tile
            // alone.
            const uint32 length = PlaneLengthM(plane, piece.m_Points.data(), piece.m_Points.size());
            routeLink->m_timeDistance.Assign(TravelTimeS(length, speedMS), length);
            Unite(arrival->m_envelope, routeLink->m_envelope);

            const size_t count = piece.m_Points.size();
            // The samples are written by point index, so a piece must have one value per point. A
            // piece that fails this test, or whose buffer cannot be allocated, still becomes a
            // route link and is just left out of the profile.
            if (profile && elevated && piece.m_Values.size() == count && count > 0) {
                DBReader::TBufferPtr buffer(reader);
                if (buffer.Allocate(count * sizeof(CTerrainProfile::TElvSample))) {
                    CTerrainProfile::TElvSample* samples = reinterpret_cast<CTerrainProfile::TElvSample*>(buffer.Get());
                    // Distances start again at 0 in each piece. Steps of 30 m and 20 m give the
                    // samples 0, 30 and 50; the k > 0 test keeps the first point from looking for
                    // one before it.
                    float along = 0.0f;
                    for (size_t k = 0; k < count; ++k) {
                        if (k > 0)
                            along += float(CWGS84Utils::GetDistMFromWGS84(piece.m_Points[k - 1], piece.m_Points[k]));
                        samples[k].m_elevation = piece.m_Values[k];
                        samples[k].m_distance = along;
                    }
                    // Still inside the buffer's scope: samples points into it and is gone after
                    // this block.
                    profile->Add(length, 0.0f, 100.0f, samples, count);
                }
            }
            arrival->m_routeLinks.push_back(holder);
        }
    }
    // The arrival's box already covers the whole track here, in a draft as well, so it can stand
    // for the segment.
    Unite(segment->m_envelope, arrival->m_envelope);
    Unite(description->m_envelope, arrival->m_envelope);
    return true;
}

namespace {

// The terrain profile of a path description: the map's elevation spacing and the transport
// mode's minimum variation. Null when the map or the parameters cannot give them.
CTerrainProfile* MakeProfile(const CDBTools* tools, const IRoutePreferencesData& preferences)
{
    const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* constants = reader ? reader->MapBaseValues() : nullptr;
    const IRoutingParameters* parameters = preferences.GetRoutingParameters();
    // A spacing of 0 would put every sample at one place.
    if (!constants || !parameters || constants->ELEVATION_STEP == 0)
        return nullptr;
    const int mode = preferences.GetTransportMode();
    // Mode 2 takes the pedestrian values, mode 3 the bicycle's, and any other mode the car's.
    const IRoutingParameters::TClimbCategParams& climb = mode == 2   ? parameters->GetPedestrianParams().m_climb
                                                         : mode == 3 ? parameters->GetBikeParams().m_climb
                                                                     : parameters->GetCarParams().m_climb;
    // The caller takes over the object; here it goes straight into the description.
    return new CTerrainProfile(constants->ELEVATION_STEP, climb.m_minVariation);
}

} // namespace

// Keeps the open leg in segment and element, which are both null between legs. A link with a
// waypoint opens a leg when none is open and closes it otherwise; links between the two only add
// to the element. A leg reaches the description when it is closed, so one without a closing
// waypoint adds neither a segment nor time or box.
bool CRDBuilder::BuildPathWitoutGuidance(bool draft)
{
    if (!m_pRoute || !m_pRoute->HasRCData())
        return false;
    CRouteDescription& description = *static_cast<CRouteDescription*>(m_pRoute->GetDescription());
    // A draft makes no profile, and one that already exists is kept. If a profile is asked for and
    // cannot be made, the whole build fails before any link is read.
    if (!draft && m_pPreferences && m_pPreferences->GetBuildTerrainProfile() && !description.m_terrainProfile) {
        description.m_terrainProfile = MakeProfile(m_pDBTools, *m_pPreferences);
        if (!description.m_terrainProfile)
            return false;
    }

    // Static, so that the reference below has something lasting to refer to when there is no
    // waypoint data. With it, any waypoint index counts as missing.
    static const pz::vector<pz::shared_ptr<IRouteWaypoint>> noWaypoints;
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& waypoints =
        m_pWaypoints ? m_pWaypoints->GetWaypoints() : noWaypoints;
    const int calculationType = m_pPreferences ? m_pPreferences->GetCalculationType() : 0;
    pz::deque<IRCLink*>& links = m_pRoute->GetRouteCalculationLinks();
    // A link naming a waypoint the request does not have: the list must not be read past its end.
    const auto missing = [&](size_t index) {
        // An empty entry counts as missing too, because the callers dereference the waypoint
        // without a further test.
        if (index < waypoints.size() && waypoints[index])
            return false;
        pz::System::Assert(false, "nWaypointIndex < pWaypoints->GetWaypoints().size()", PZ_FUNC_NAME, __FILE__,
                           __LINE__);
        return true;
    };

    // One mark for the whole route and not for each leg: it starts as begin, can change to end
    // once, and is not set back at a waypoint.
    uint16 mark = kMarkAtBegin;
    pz::shared_ptr<IRDSegment> segmentHolder;
    pz::shared_ptr<IRDRouteElement> elementHolder;
    CRDSegment* segment = nullptr;
    CRDRouteElement* element = nullptr;
    for (iter it = links.begin(); it != links.end(); ++it) {
        IRCLink* link = *it;
        // A link without a map link is a raw leg, which has a place only in a calculation over a
        // track. In other calculations it is reported and left out, and the walk goes on.
        if (link->GetUUID() == kNoLink) {
            if (calculationType != 3) {
                pz::System::Assert(false, "false", PZ_FUNC_NAME, __FILE__, __LINE__);
                continue;
            }
            const uint16 index = link->GetWaypointIndex();
            // A raw leg names only its departure, so the waypoint after it must exist as well:
            // with 3 waypoints the highest usable index is 1.
            if (missing(index) || missing(size_t(index) + 1))
                return false;
            if (!AddRawTrackSegment(waypoints[index], waypoints[size_t(index) + 1], &description, link))
                return false;
            // AddRawTrackSegment has just appended its segment, so back() is this leg. It has
            // already widened the description's box, and only the time and length are left to add.
            description.m_timeDistance += description.m_segments.back()->GetTimeDistance();
            continue;
        }

        // A leg with waypoints on its first and third link is opened by the first; the third finds
        // segment set and closes it. The next link with a waypoint opens a new leg.
        const bool startsSegment = link->HasWaypoint() && !segment;
        if (startsSegment) {
            const uint16 index = link->GetWaypointIndex();
            if (missing(index))
                return false;
            const pz::shared_ptr<IRouteWaypoint>& waypoint = waypoints[index];
            segmentHolder = pz::make_shared<CRDSegment>();
            segment = static_cast<CRDSegment*>(segmentHolder.get());
            if (!segment)
                return false;
            segment->m_segmentType = 0;
            segment->m_isSignificant = true;
            segment->m_departure = waypoint;
            // The departure is an element of its own, without links, as in a full description. A
            // draft has no guidance and does without it.
            if (!draft) {
                pz::shared_ptr<IRDRouteElement> departureHolder;
                CRDRouteElement* start = NewElement(departureHolder, IRDRouteElement::EETRoute);
                if (!start)
                    return false;
                SetGuidance(*start, IRDGuidanceDirection::EDDeparture, *waypoint);
                GetAGForWaypoints(*waypoint, true, start->m_guidance.m_abstractGeometry);
                segment->m_routeElements.push_back(departureHolder);
            }
            // This second element gathers all links of the leg. In a draft it only serves to add
            // up time and box, and is dropped at the end of the leg.
            element = NewElement(elementHolder, draft ? uint32(IRDRouteElement::EETNone) : IRDRouteElement::EETRoute);
            if (!element)
                return false;
            // Both ends on one map link: that link's second calculation link covers the leg.
            if (it + 1 != links.end() && (*(it + 1))->HasWaypoint() && (*(it + 1))->GetUUID() == link->GetUUID())
                continue;
        }
        // Links that come before the first waypoint belong to no leg and are passed over.
        if (!element)
            continue;

        // Gives 0x7010 at first and 0x7020 after the mark has changed. It is written before the
        // fill, since the filled attributes are tested for the begin mark right after it.
        if (CRCLink* calculation = dynamic_cast<CRCLink*>(link))
            calculation->m_nAccessFlags = uint16(kPathRestrictionKinds + mark);
        pz::shared_ptr<IRDRouteLink> holder = pz::make_shared<CRDRouteLink>();
        CRDRouteLink* routeLink = static_cast<CRDRouteLink*>(holder.get());
        if (!routeLink || !FillRouteLinkData(it, startsSegment, *routeLink, *element, !draft))
            return false;
        // Takes effect from the next link on; this one keeps the mark it was given. The first link
        // that does not come out as restricted at the route's beginning ends that stretch for
        // good.
        if (!routeLink->m_attributes.IsRestrictedAccess(IRDRouteLinkAttributes::ERARouteBegin))
            mark = kMarkAtEnd;
        routeLink->m_timeDistance += pz::pair<int, int>(0, routeLink->m_turnCost);
        if (!draft) {
            // In a path the box is taken from the link's own raw points and replaces the one it
            // had; a draft keeps the box it has after the fill.
            pz::Envelope<int> box;
            for (const ICoordinate* point : routeLink->m_geometryRaw)
                box.Compute(point->Vec2iN());
            routeLink->m_envelope = box;
        }
        // Done for a draft as well: its route link ends with this round, and only its box, time
        // and length live on in the element.
        Unite(element->m_envelope, routeLink->m_envelope);
        element->m_timeDistance += routeLink->m_timeDistance;
        if (!draft)
            element->m_routeLinks.push_back(holder);

        // The link that opened the leg also has a waypoint, but must not close the leg in the same
        // round.
        if (startsSegment || !link->HasWaypoint())
            continue;
        const uint16 index = link->GetWaypointIndex();
        if (missing(index))
            return false;
        const pz::shared_ptr<IRouteWaypoint>& waypoint = waypoints[index];
        if (!draft) {
            // The element that holds the links also becomes the arrival, so a finished path leg
            // has two elements.
            SetGuidance(*element, IRDGuidanceDirection::EDArrival, *waypoint);
            // As the departure's: this description is only drawn, never spoken.
            GetAGForWaypoints(*waypoint, true, element->m_guidance.m_abstractGeometry);
            segment->m_routeElements.push_back(elementHolder);
        }
        // The element is complete only at the closing link, so its sums are passed on once, first
        // to the segment and then to the description. Adding them earlier would leave out the
        // links still to come.
        segment->m_timeDistance += element->m_timeDistance;
        if (index > 0 && waypoints[index - 1] && waypoints[index - 1]->GetSolutionPart())
            pz::System::Assert(false, "false", PZ_FUNC_NAME, __FILE__, __LINE__);
        segment->m_destination = waypoint;
        Unite(segment->m_envelope, element->m_envelope);
        description.m_timeDistance += segment->m_timeDistance;
        Unite(description.m_envelope, segment->m_envelope);
        // From here the description shares the segment, so the holders can be let go below.
        description.m_segments.push_back(segmentHolder);
        segmentHolder.reset();
        elementHolder.reset();
        // The null pointer is what makes the next link with a waypoint open a new leg, and a null
        // element makes links between two legs pass unused.
        segment = nullptr;
        element = nullptr;
    }
    return true;
}
