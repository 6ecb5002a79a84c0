// The map view's queries that relate a position to its routes or to the map: the closest shown
// route with the distances and times along it, the route match and the closest address or city
// as selected landmarks, the opposite carriageway of the navigation match as a highlight, and
// the address text and distance-and-bearing helpers.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/Coordinates.h>
#include <API/RenderSettings.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Icon/IconImpl.h>
#include <Platform/Math/Math.h>

#include "MapView/InfoToolMapRead.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace qorImpl {

namespace {

constexpr unsigned int kRouteMatchIcon = 6005;
constexpr unsigned int kFoundPlaceIcon = 6008;
constexpr int kMinRouteThreshold = 5;
constexpr double kQueryReachMM = 3.0;
// Map units per world unit of the globe's world-to-screen factor.
constexpr double kWorldUnitsScale = 32.0;

// The multiply-digitised bit of a link's attributes, and what a search for the other carriageway
// asks of a link: that same bit, within 50 m, a window of 5 degrees either side.
constexpr uint32 kMultiplyDigitised = 0x20;
constexpr uint16 kLinkDrawReadFlags = 0x402;
constexpr unsigned int kOppositeSearchRadius = 50;
constexpr int kHeadingWindow = 5;
constexpr int32_t kOppositeHighlightColour = int32_t(0xFF0062FFu);

pz::Vec2<int> ToUnits(const qor::ICoordinates& point)
{
    return pz::Vec2<int>(DegreesToUnits(point.GetLongitude()), DegreesToUnits(point.GetLatitude()));
}

struct TClosestRoute {
    pz::shared_ptr<CRouteSys> route;
    pz::Vec2<int> nearest;
};

// The shown route of result type 0 nearest to position below limit (map units), examined from the
// last added to the first; a tie keeps the one examined first, that is the one added last.
TClosestRoute ClosestShownRoute(const CRoutesCollection& routes, const pz::Vec2<int>& position, int limit)
{
    TClosestRoute closest;
    int best = INT_MAX;
    const pz::vector<CRoutesCollection::TShown> entries = routes.GetRoutes();
    for (size_t i = entries.size(); i-- > 0;) {
        const pz::shared_ptr<CRouteSys>& route = entries[i].m_route;
        if (!route || route->GetResultType() != 0)
            continue;
        int instruction = -1;
        pz::Vec2<int> nearest;
        // Negative: no link of the route near the position.
        const int distance = route->GetDistanceFromRoute(position, instruction, nullptr, &nearest);
        if (distance < 0)
            continue;
        if (distance < limit && distance < best) {
            best = distance;
            closest.route = route;
            closest.nearest = nearest;
        }
    }
    return closest;
}

int TotalDistance(const CRouteSys::TTimeDistance& td) { return int(td.unrestrictedDistance + td.restrictedDistance); }
int TotalTime(const CRouteSys::TTimeDistance& td) { return int(td.unrestrictedTime + td.restrictedTime); }

} // namespace

int CMapView::ClosestRouteThreshold() const
{
    // This view's own scale: another view's (or none at all) must not decide this one's 3 mm.
    const TFactor wts = GetWTS();
    if (!wts.valid || !(wts.value > 0.f))
        return kMinRouteThreshold;
    const double threshold = std::trunc(kQueryReachMM * GetPixelsPerMM() / double(wts.value) * kWorldUnitsScale);
    if (!(threshold > kMinRouteThreshold))
        return kMinRouteThreshold;
    return threshold < double(INT_MAX) ? int(threshold) : INT_MAX;
}

bool CMapView::GetDistanceOnClosestRoute(const qor::ICoordinates& point, int& distanceToDestination,
                                         int& distanceFromStart, int& timeToDestination, int& timeFromStart,
                                         float& elevation)
{
    const pz::Vec2<int> position = ToUnits(point);
    const TClosestRoute closest = ClosestShownRoute(m_routes, position, ClosestRouteThreshold());
    if (!closest.route)
        return false;
    unsigned metres = 0, seconds = 0;
    if (closest.route->GetDistanceToDest(point, metres) != 0 || closest.route->GetTimeToDest(point, seconds) != 0)
        return false;
    const int toDestination = int(metres), toDestinationTime = int(seconds);
    const CRouteSys::TTimeDistance remaining = closest.route->GetTimeDistance(true);
    float height = 0.f;
    if (const qor::IRouteTerrainProfile* profile = closest.route->GetTerrainProfile()) {
        float read = 0.f;
        if (profile->GetElevation(TotalDistance(closest.route->GetTimeDistance(false)) - toDestination, read) == 0)
            height = read;
    }
    distanceToDestination = toDestination;
    distanceFromStart = TotalDistance(remaining) - toDestination;
    timeToDestination = toDestinationTime;
    timeFromStart = TotalTime(remaining) - toDestinationTime;
    elevation = height;
    return true;
}

bool CMapView::RouteMatch(const qor::ICoordinates& point, qor::ILandmark& landmark)
{
    const TClosestRoute closest = ClosestShownRoute(m_routes, ToUnits(point), INT_MAX);
    if (!closest.route)
        return false;
    const CCoordinates nearest(closest.nearest, 0.0);
    double metres = 0.0;
    pz::Math<double>::GetDistWGS84(point.GetLatitude(), point.GetLongitude(), nearest.GetLatitude(),
                                   nearest.GetLongitude(), metres);
    char name[64];
    std::snprintf(name, sizeof(name), "Closest route: %u m", unsigned(std::lround(metres)));
    landmark.SetCoordinates(nearest);
    landmark.SetName(CString(name, -1));
    if (CLandmark* engine = dynamic_cast<CLandmark*>(&landmark)) {
        engine->SetName(qorImpl::CString(pz::StringW(name)));
        engine->SetCoordinates(nearest);
        engine->SetPosition(closest.nearest);
        engine->SetIcon(icon::IconImpl(kRouteMatchIcon));
    }
    CInfoTool* tool = m_renderState ? m_renderState->m_infoTool.get() : nullptr;
    if (tool != nullptr) {
        tool->GetLmkList().AddItem(landmark, 0);
        m_listener.MapCursorSelectionUpdated();
        m_listener.MapCursorSelectionUpdated(qor::ApiRef<qor::List<qor::Landmark>>(&tool->GetLmkList()));
    }
    RefreshView();
    return true;
}

bool CMapView::GetClosestAddress(const qor::ICoordinates& point, unsigned int radius, qor::ILandmark& landmark,
                                 bool city)
{
    CInfoTool* tool = m_renderState ? m_renderState->m_infoTool.get() : nullptr;
    if (!IsValid() || tool == nullptr)
        return false;
    const bool found = city ? tool->GetClosestCityLandmark(landmark, point.GetLatitude(), point.GetLongitude(), radius)
                            : tool->GetClosestAddressLandmark(landmark, point.GetLatitude(), point.GetLongitude(),
                                                              radius);
    if (!found)
        return false;
    if (CLandmark* engine = dynamic_cast<CLandmark*>(&landmark))
        engine->SetIcon(icon::IconImpl(kFoundPlaceIcon));
    tool->GetLmkList().AddItem(landmark, 0);
    m_listener.MapCursorSelectionUpdated();
    m_listener.MapCursorSelectionUpdated(qor::ApiRef<qor::List<qor::Landmark>>(&tool->GetLmkList()));
    return true;
}

int CMapView::MatchOnOppositeMultiplyNavigationLink()
{
    CNavigationService* service = SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    pz::Vec2<int> position;
    int heading = 0, providerType = 0;
    uint64 linkId = 0;
    if (navigation == nullptr || !navigation->GetCurrentNavigationMatchInfo(position, heading, linkId, providerType))
        return -11;

    // Tools of this call only, on the shared access slot.
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CDBTools> tools = info_tool_map::MapQueryTools(reader);
    if (!tools)
        return -14;
    DBReader::TLinkAllDataEx matched(reader);
    if (!tools->GetLinkDrawData(uint32(linkId), &matched, uint32(linkId >> 32), kLinkDrawReadFlags))
        return -14;
    if ((matched.m_uiComposedAttr & kMultiplyDigitised) == 0)
        return -11;

    // The other carriageway runs the other way: a window around the reversed heading, its bounds
    // wrapping through north.
    const int h = ((heading % 360 + 360) % 360 + 180) % 360;
    const int from = h > kHeadingWindow - 1 ? h - kHeadingWindow : h + 360 - kHeadingWindow;
    const int to = h < 360 - kHeadingWindow + 1 ? h + kHeadingWindow : h - 360 + kHeadingWindow;
    tools->SetWGS84Latitude(position.y);
    DBReader::TLinkAllDataEx opposite(reader);
    if (!tools->FindNearestLinkWithDirection(position, opposite, 0, kMultiplyDigitised, kOppositeSearchRadius, from,
                                             to))
        return -21;
    if (opposite.m_uiTileID == 0 || opposite.m_nNumPoints <= 0)
        return -11;

    CInfoTool* tool = m_renderState ? m_renderState->m_infoTool.get() : nullptr;
    CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark> places;
    qor::ILandmark* place = tool ? places.AddItem(-1) : nullptr;
    if (place == nullptr)
        return -14;
    const CCoordinates at(opposite.m_ptMatch, 0.0);
    place->SetCoordinates(at);
    if (CLandmark* engine = dynamic_cast<CLandmark*>(place)) {
        engine->SetCoordinates(at);
        engine->SetPosition(opposite.m_ptMatch);
        engine->SetIcon(icon::IconImpl(kFoundPlaceIcon));
    }
    qor::RenderSettings<> settings;
    settings.options = 1; // ShowLandmark
    settings.innerColor = settings.outerColor = qor::RenderSettings<>::ColorOf(kOppositeHighlightColour);
    settings.innerSizeMM = 1.5;
    settings.outerSizeMM = 0.0;
    settings.imageSizeMM = 0.0;
    settings.textSizeMM = 0.0;
    settings.textColor = qor::RenderSettings<>::ColorOf(0);
    settings.reserved = 0;
    // A highlight that could not be set up shows nothing: no success to report.
    return tool->ActivateHighlight(places, settings, 0) ? 0 : -14;
}

void CMapView::FormatAddress(const qor::ILandmark& landmark, qor::IString& text)
{
    if (const CLandmark* engine = dynamic_cast<const CLandmark*>(&landmark))
        CLandmarkFormat::FormatAddress(text, engine->GetAddress(), nullptr, nullptr, nullptr);
    else
        text.Assign(u"", 0);
}

void CMapView::MeasureDistanceAndAngle(const qor::ICoordinates& from, const qor::ICoordinates& to, double& distance,
                                       double& angle)
{
    double metres = 0.0, bearing = 0.0;
    pz::Math<double>::GetDistAndAngleWGS84(from.GetLatitude(), from.GetLongitude(), to.GetLatitude(),
                                           to.GetLongitude(), metres, bearing);
    distance = metres;
    angle = bearing < 0.0 ? bearing + 360.0 : bearing;
}

} // namespace qorImpl
