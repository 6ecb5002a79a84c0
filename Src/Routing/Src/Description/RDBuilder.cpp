// The description builder's shared steps: one route link from one calculation link (with the
// part a waypoint leaves in use, its terrain samples and its first junction model), and the
// small junction models of waypoints.
#include <Routing/Description/RDBuilder.h>

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

#include <algorithm>

namespace {

// Null when the link has no waypoint, no waypoint data is given or the stored index lies past the
// list, so callers test the result and not the index. The pointer is borrowed from the list's
// shared pointer and must not outlive it.
const IRouteWaypoint* WaypointOf(const IRCLink* link, const IRouteWaypointData* waypoints)
{
    if (!link || !link->HasWaypoint() || !waypoints)
        return nullptr;
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& list = waypoints->GetWaypoints();
    const size_t index = link->GetWaypointIndex();
    return index < list.size() ? list[index].get() : nullptr;
}

// The waypoint's place on the link as its coordinate, the numbers only: the link keeps its own
// altitude.
void PlaceOn(ICoordinate& point, const ICoordinate& at)
{
    point.SetLatitude(at.GetLatitude());
    point.SetLongitude(at.GetLongitude());
}

// Allocated with new and handed to the caller, who puts it in a model's item list. The second
// slots get 0xFF, the value GetAGForWaypoints also passes for the begin of the first waypoint and
// the end of the last.
CRDAbstractGeometryItem* NewItem(uint32 shapeForm, uint32 arrowType, uint8 beginSlot, uint8 endSlot)
{
    CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem;
    item->m_shapeForm = shapeForm;
    item->m_shapeType = 0;
    item->m_arrowType = arrowType;
    item->m_beginSlot = beginSlot;
    item->m_beginSlot2 = 0xFF;
    item->m_endSlot = endSlot;
    item->m_endSlot2 = 0xFF;
    item->m_slotAllocation = 1;
    return item;
}

} // namespace

CRDBuilder::CRDBuilder(CDBTools* tools, CBaseRoute* route, IRoutePreferencesData* preferences,
                       IRouteWaypointData* waypoints, CRouteProgressData* progress)
    : m_pRoute(route), m_pDBTools(tools), m_pLinkDD(nullptr), m_pPreferences(preferences), m_pWaypoints(waypoints),
      m_pProgress(progress), m_bUTurnAtWaypoint(false)
{
}

// Works out the part of the link in use, in percent along the map link's own direction, so an
// inverse link runs from 100 to 0. An inverse departure link with its waypoint at 0.3 gives 30 to
// 0. A coordinate is written only where a waypoint sets that end, else it keeps the caller's
// value. The iterator must point into this route's own calculation links, as it is compared with
// their begin and end.
bool CRDBuilder::ProcessWaypoint(const iter& link, bool departureSide, const CBaseRoute* route,
                                 const IRouteWaypointData* waypoints, double& startRatio, double& endRatio,
                                 ICoordinate& startCoordinate, ICoordinate& endCoordinate)
{
    const IRCLink* current = *link;
    const bool inverse = current->GetInverse();
    const double linkStart = inverse ? 100.0 : 0.0, linkEnd = inverse ? 0.0 : 100.0;
    startRatio = linkStart;
    endRatio = linkEnd;
    if (!current->HasWaypoint())
        return false;

    const IRouteWaypoint* own = WaypointOf(current, waypoints);
    const pz::deque<IRCLink*>* links = route && route->HasRCData() ? &route->GetRouteCalculationLinks() : nullptr;
    // A neighbour that is the same map link and carries a waypoint of its own.
    auto sameLinkWaypoint = [&](const IRCLink* neighbour) -> const IRouteWaypoint* {
        return neighbour && neighbour->HasWaypoint() && neighbour->GetUUID() == current->GetUUID()
                   ? WaypointOf(neighbour, waypoints)
                   : nullptr;
    };
    // The link's own waypoint sets the start. The end moves only when the next entry is the same
    // map link with a waypoint, so that the leg begins and ends on one link: waypoints at 0.2 and
    // 0.7 give 20 to 70. Without a next entry this asserts, yet the own waypoint still applies.
    if (departureSide) {
        const IRCLink* next = nullptr;
        if (links && link < links->end() - 1)
            next = *(link + 1);
        else
            pz::System::Assert(false, "itRCL < pRouteBase->GetRouteCalculationLinks().end() - 1", PZ_FUNC_NAME,
                               __FILE__, __LINE__);
        if (own) {
            startRatio = own->GetPositionOnLink() * 100.0;
            PlaceOn(startCoordinate, own->GetCoordinateOnLink());
        }
        if (const IRouteWaypoint* second = sameLinkWaypoint(next)) {
            endRatio = second->GetPositionOnLink() * 100.0;
            PlaceOn(endCoordinate, second->GetCoordinateOnLink());
        }
    } else {
        // The mirror case: the own waypoint sets the end, and a previous entry on the same map
        // link supplies the start.
        const IRCLink* previous = nullptr;
        if (links && link > links->begin())
            previous = *(link - 1);
        else
            pz::System::Assert(false, "itRCL > pRouteBase->GetRouteCalculationLinks().begin()", PZ_FUNC_NAME,
                               __FILE__, __LINE__);
        const IRouteWaypoint* first = sameLinkWaypoint(previous);
        // A start from the previous entry is used only together with an own end; otherwise it is
        // dropped and the whole link stays in use.
        if (first && !own) {
            pz::System::Assert(false, "pWayPoint2 != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
            first = nullptr;
        }
        if (first) {
            startRatio = first->GetPositionOnLink() * 100.0;
            PlaceOn(startCoordinate, first->GetCoordinateOnLink());
        }
        if (own) {
            endRatio = own->GetPositionOnLink() * 100.0;
            PlaceOn(endCoordinate, own->GetCoordinateOnLink());
        }
    }
    // A range shrunk to one end of the link gives false, as for a forward departure at 1.0 (100 to
    // 100); equal ratios inside the link, such as 50 to 50, give true. The ratios are set either
    // way, and FillRouteLinkData uses them without looking at this result.
    return !(startRatio == endRatio && (startRatio == 0.0 || startRatio == 100.0));
}

// False only when Assign fails; terrain data that cannot be read is passed over. Call it once per
// link and in route order: the profile is appended to and the calculation link gives up its first
// junction model, so a repeated call would add the link's terrain twice and take another model.
bool CRDBuilder::FillRouteLinkData(const iter& link, bool departureSide, CRDRouteLink& routeLink,
                                   CRDRouteElement& element, bool addToTerrainProfile)
{
    IRCLink* calculationLink = *link;
    double startRatio = 0.0, endRatio = 100.0;
    CCoordinate startCoordinate, endCoordinate;
    ProcessWaypoint(link, departureSide, m_pRoute, m_pWaypoints, startRatio, endRatio, startCoordinate, endCoordinate);
    if (!IRDRouteLink::Assign(routeLink, m_pDBTools, m_pLinkDD, calculationLink->GetUUID(), startRatio, endRatio,
                              calculationLink, m_pPreferences))
        return false;

    CTerrainProfile* profile =
        m_pRoute ? static_cast<CRouteDescription*>(m_pRoute->GetDescription())->m_terrainProfile : nullptr;
    DBReader::CDBReader* reader = m_pDBTools ? m_pDBTools->GetReader() : nullptr;
    if (addToTerrainProfile && profile && reader) {
        DBReader::TLinkRoutingDataEx record(m_pDBTools->GetReaderPtr());
        if (m_pDBTools->ReadLinkRouteData(&record, int64(calculationLink->GetUUID())) &&
            DBReader::HasRoutingData(record)) {
            const uint32 length = record.unLength;
            const uint32 spacing = reader->MapBaseValues() ? reader->MapBaseValues()->ELEVATION_STEP : 0;
            const bool stored = record.pElvSamples && record.unElvSampleCount > 0;
            uint32 count = record.unElvSampleCount;
            // Without stored samples the count is derived from the length, at least 1. The zero
            // tests keep length - 1 from wrapping and avoid a division by zero when the map has no
            // base values. Length 100 and spacing 30 give 99 / 30 + 1 = 4.
            if (!stored)
                count = length == 0 || spacing == 0 ? 1 : (length - 1) / spacing + 1;
            const bool inverse = routeLink.m_inverse;
            DBReader::TBufferPtr buffer(reader);
            if (buffer.Allocate(count * sizeof(CTerrainProfile::TElvSample))) {
                CTerrainProfile::TElvSample* samples = reinterpret_cast<CTerrainProfile::TElvSample*>(buffer.Get());
                for (uint32 k = 0; k < count; ++k) {
                    // The last sample is pinned to the link's end whatever the spacing: 0, 30, 60,
                    // 100 in that example. For an inverse link the array is filled from the back
                    // with mirrored distances, 0, 40, 70, 100, because Add needs them ascending.
                    const uint32 along = k + 1 == count ? length : std::min(length, k * spacing);
                    CTerrainProfile::TElvSample& sample = samples[inverse ? count - 1 - k : k];
                    sample.m_elevation = stored ? record.pElvSamples[k] : 0.0f;
                    sample.m_distance = float(inverse ? length - along : along);
                }
                float from = float(startRatio), to = float(endRatio);
                // The ratios follow the map direction but the samples now follow the route, so an
                // inverse 30 to 0 becomes 70 to 100.
                if (inverse) {
                    from = 100.0f - from;
                    to = 100.0f - to;
                }
                profile->Add(length, from, to, samples, count);
            }
            // Reached only with a terrain request, a profile and a readable record; otherwise the
            // surface type stays as Assign left it.
            routeLink.m_attributes.m_nSurfaceType = record.unSurfaceType;
        }
    }

    // Null preferences count as wanting the full result. With result details 1 the shape ends are
    // not moved and the junction model stays with the calculation link.
    if (!m_pPreferences || m_pPreferences->GetResultDetails() != 1) {
        pz::vector<ICoordinate*>& shape = routeLink.m_geometryRaw;
        if (!shape.empty() && startCoordinate.IsValid())
            PlaceOn(*shape.front(), startCoordinate);
        if (!shape.empty() && endCoordinate.IsValid())
            PlaceOn(*shape.back(), endCoordinate);
        CRCLink* rc = dynamic_cast<CRCLink*>(calculationLink);
        if (rc && rc->m_pAbstractGeometries && !rc->m_pAbstractGeometries->empty()) {
            CRDAbstractGeometry* model = rc->m_pAbstractGeometries->front();
            // Copied into the element before it is freed; the erase then keeps a dangling pointer
            // out of the list and brings the next model to the front.
            element.m_guidance.m_abstractGeometry = *model;
            delete model;
            rc->m_pAbstractGeometries->erase(rc->m_pAbstractGeometries->begin());
        }
    }
    return true;
}

// Appends to the items the model already has and returns true in every case.
bool CRDBuilder::GetAGForWaypoints(const IRouteWaypoint& waypoint, bool departure, CRDAbstractGeometry& model)
{
    model.m_anchorType = 2;
    const int32 count = m_pWaypoints ? int32(m_pWaypoints->GetWaypoints().size()) : 0;
    const int32 enumeration = waypoint.GetEnumeration();
    // An intermediate waypoint gets slots 6 and 12 both as arrival and as departure; only the
    // outer ends of the route get 0xFF. With three waypoints that is the begin at enumeration 0
    // and the end at enumeration 2.
    if (departure)
        model.m_items.push_back(NewItem(CRDAbstractGeometryItem::SF_Straight, 2, enumeration != 0 ? 6 : 0xFF, 12));
    else
        model.m_items.push_back(
            NewItem(CRDAbstractGeometryItem::SF_Straight, 1, 6, enumeration != count - 1 ? 12 : 0xFF));
    // Orientation 1 adds a side item in slot 9 and orientation 2 one in slot 3; any other value
    // adds none.
    const int32 orientation = waypoint.GetOrientationOnLink();
    if (orientation == 1 || orientation == 2)
        model.m_items.push_back(NewItem(CRDAbstractGeometryItem::SF_WaypointSide, 0, orientation == 1 ? 9 : 3, 0xFF));
    return true;
}
