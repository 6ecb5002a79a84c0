// The route calculation requests of the routing-and-navigation service: the public request with
// its distance limit and its split at a waypoint that carries a recorded track, the waypoint
// request, the over-track request, the insertion of their waypoints into the route object and
// the display name of a waypoint. Every check comes before the route object is made; a route
// made for a request that then fails goes when the call returns, nothing started.
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <API/Path.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/MapRes/WorldMapDB.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>
#include <Routing/WaypointsList.h>

namespace qorImpl {

namespace {

constexpr int kNotSupported = -4;
constexpr int kNoMemory = -14;
constexpr int kInvalidInput = -15;
constexpr int kRouteTooLong = -20;

// Waypoint kinds of the landmark conversion.
constexpr int kDepartureKind = 0;
constexpr int kIntermediateKind = 2;
constexpr int kDestinationKind = 3;

// Start-link filter directions: travelled from the link's reference node, or towards it.
constexpr uint32 kFromReferenceNode = 1;
constexpr uint32 kToReferenceNode = 2;

using TLandmarkList = CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>;

void LogInfo(const char* format, const char* function)
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK").LogA(format, "SDK", function);
}

// The preferences' own validation; other implementations are validated as a copy.
int Validate(const qor::IRoutePreferences& preferences, bool overTrack)
{
    if (const auto* ours = dynamic_cast<const CRoutePreferences*>(&preferences))
        return ours->ValidatePreferences(overTrack);
    CRoutePreferences copy;
    copy.Assign(preferences);
    return copy.ValidatePreferences(overTrack);
}

// The landmark's coordinates in engine units.
pz::Vec2<int> EnginePoint(const qor::ILandmark& landmark)
{
    CCoordinates coordinates;
    coordinates.Assign(landmark.GetCoordinates());
    return coordinates.ToVec2i();
}

// The engine landmark of an API one: name and coordinates, and an engine landmark's own fields.
void CopyLandmark(CLandmark& to, const qor::ILandmark& from)
{
    const qor::IString& name = from.GetName();
    to.SetName(qorImpl::CString(pz::StringW(name.GetData(), static_cast<uint32>(name.GetLength()))));
    CCoordinates coordinates;
    coordinates.Assign(from.GetCoordinates());
    to.SetCoordinates(coordinates);
    if (const auto* engine = dynamic_cast<const CLandmark*>(&from)) {
        to.SetDescription(engine->GetDescription());
        to.SetAddress(engine->GetAddress());
        if (engine->GetIcon().IsValid())
            to.SetIcon(engine->GetIcon());
        to.SetPosition(engine->GetPosition());
    }
}

// The limit between consecutive waypoints of the request's transport mode and result details;
// false for a mode without one.
bool DistanceLimit(const qor::IRoutePreferences& preferences, uint32& limit)
{
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    if (!params)
        return false;
    const IRoutingParameters::TMaxDistConstraint* constraint = nullptr;
    switch (unsigned(preferences.GetTransportMode())) {
    case 0:
    case 1: constraint = &params->GetCarParams().m_maxDist; break;
    case 2: constraint = &params->GetPedestrianParams().m_maxDist; break;
    case 3: constraint = &params->GetBikeParams().m_maxDist; break;
    case 4: constraint = &params->GetPTParams().m_maxDist; break;
    default: return false;
    }
    limit = preferences.GetResultDetails() == 1 ? constraint->m_maxWaypointDistDraftM : constraint->m_maxWaypointDistM;
    return true;
}

// 0, or -20 when the request breaks its mode's distance limit.
int CheckDistanceLimit(const qor::IList<qor::ILandmark>& waypoints, const qor::IRoutePreferences& preferences)
{
    uint32 limit = 0;
    if (!DistanceLimit(preferences, limit) || limit == 0)
        return kRouteTooLong;
    const int count = waypoints.GetCount();
    for (int i = 0; i + 1 < count; ++i) {
        const qor::ILandmark* a = waypoints.GetItem(i);
        const qor::ILandmark* b = waypoints.GetItem(i + 1);
        if (a && b && CWGS84Utils::GetDistMFromWGS84(EnginePoint(*a), EnginePoint(*b)) > limit)
            return kRouteTooLong;
    }
    return 0;
}

// What the route's waypoint list keeps of one item: the waypoint it makes, and whether it may
// be dropped on the last waypoint's coordinate.
struct TWaypointSource {
    std::function<bool(int index, TWayPoint& waypoint)> convert;
    int count = 0;
    bool dropsCoincident = false;
};

// Appends the source's items to the route's waypoints, in order: false when one cannot be
// converted or inserted.
bool InsertRouteWaypoints(CRouteSys& route, const TWaypointSource& source)
{
    CWaypointsList& list = *route.Waypoints();
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    // Small lists resolve their map data at once; larger ones leave it to the calculation.
    const bool resolve = params && unsigned(source.count) <= params->GetGroupWaypointsMinCount();
    for (int i = 0; i < source.count; ++i) {
        TWayPoint waypoint;
        if (!source.convert(i, waypoint))
            return false;
        const pz::Vec2<int> point = waypoint.GetCoordinate();
        const int index = list.GetCount();
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Waypoint %u - coordinates (%.5f, %.5f)", "SDK", __FUNCTION__, unsigned(index),
                  point.x / kUnitsPerDegree, point.y / kUnitsPerDegree);
        if (source.dropsCoincident && index > 0 && list.GetWaypoint(index - 1)->GetCoordinate() == point)
            continue;
        if (!list.InsertWaypoint(waypoint, index, resolve))
            return false;
    }
    return true;
}

// The landmarks of list as waypoints: a departure list's first is the departure, the last has
// kind last, the others are intermediate.
TWaypointSource LandmarkSource(const qor::IList<qor::ILandmark>& list, int first, int last)
{
    TWaypointSource source;
    source.count = list.GetCount();
    source.dropsCoincident = true;
    source.convert = [&list, first, last](int index, TWayPoint& waypoint) {
        const qor::ILandmark* item = list.GetItem(index);
        if (!item)
            return false;
        CLandmark landmark;
        CopyLandmark(landmark, *item);
        // A lone departure stays one; a lone destination stays one.
        const int kind = index == 0 && first == kDepartureKind ? kDepartureKind
                         : index == list.GetCount() - 1      ? last
                                                             : kIntermediateKind;
        return CLandmarkFormat::ConvertLandmarkToWaypoint(waypoint, landmark, kind) != 0;
    };
    return source;
}

// A route object made and set up for a request, or empty (-14).
pz::shared_ptr<CRouteSys> NewRoute(qor::Listener<qor::IProgressListener> listener,
                                   const qor::IRoutePreferences& preferences, pz::shared_ptr<CRouteSys> base,
                                   const qor::IPath* track)
{
    const CNavigationService::TLiveRouteOps& ops = CNavigationService::LiveRouteOps();
    if (!ops.m_create || !ops.m_init)
        return pz::shared_ptr<CRouteSys>();
    pz::shared_ptr<CRouteSys> route = ops.m_create(listener, preferences, base, true);
    const pz::shared_ptr<CWorldMapDB> map = SDK::GetMapMgr();
    if (!route || !ops.m_init(*route, map.get(), track))
        return pz::shared_ptr<CRouteSys>();
    return route;
}

bool SetRoutesList(CRouteSys& route, qor::IList<qor::IRoute>& routes)
{
    const auto set = CNavigationService::LiveRouteOps().m_setRoutesList;
    return set && set(route, &routes);
}

// A car or truck leaving from where navigation last matched the vehicle keeps to that link
// and its direction.
void SetStartLinkFilter(CRouteSys& route, const qor::ILandmark& departure)
{
    const auto lastMatch = CNavigationService::LiveRouteOps().m_lastMatchLinkInfo;
    bool fromReferenceNode = false;
    const uint64 link = lastMatch ? lastMatch(EnginePoint(departure), fromReferenceNode) : 0;
    IRoutePreferencesModule* module = route.GetPreferencesModule();
    if (link == 0 || !module) {
        LogInfo("<%s><%s> Not available last matched info", "CalculateRoute");
        return;
    }
    module->SetStartLinkFilters(uint32(link & 0xFFFFFFFFu), uint32(link >> 32),
                                fromReferenceNode ? kFromReferenceNode : kToReferenceNode);
}

} // namespace

int CNavigationService::CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                                       const qor::IRoutePreferences& preferences,
                                       qor::Listener<qor::IProgressListener> listener)
{
    if (preferences.GetMaximumDistanceConstraint()) {
        const int result = CheckDistanceLimit(waypoints, preferences);
        if (result != 0)
            return result;
    }

    const int count = waypoints.GetCount();
    int trackIndex = -1;
    for (int i = 0; i < count && trackIndex < 0; ++i) {
        const qor::ILandmark* waypoint = waypoints.GetItem(i);
        if (waypoint && WaypointHasTrackData(*waypoint))
            trackIndex = i;
    }
    if (trackIndex < 0)
        return CalculateRoute(routes, waypoints, preferences, listener, pz::shared_ptr<CRouteSys>());

    qor::IPath* track = nullptr;
    const int read = GetWaypointTrackData(*waypoints.GetItem(trackIndex), track);
    if (read != 0)
        return read;
    if (!track)
        return kNoMemory;
    TLandmarkList departures, destinations;
    const std::vector<qor::Landmark>& items = waypoints.ToStd();
    for (int i = 0; i < count; ++i) {
        if (i != trackIndex)
            (i < trackIndex ? departures : destinations).ToStd().push_back(items[size_t(i)]);
    }
    const int result = CalculateRoute(routes, departures, *track, destinations, preferences, listener);
    track->Release();
    return result;
}

int CNavigationService::CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                                       const qor::IRoutePreferences& preferences,
                                       qor::Listener<qor::IProgressListener> listener, pz::shared_ptr<CRouteSys> better)
{
    // A range needs only its centre.
    const int fewest = preferences.GetRouteResultType() == 1 ? 1 : 2;
    if (waypoints.GetCount() < fewest)
        return kInvalidInput;
    const int valid = Validate(preferences, false);
    if (valid != 0)
        return valid;

    const pz::shared_ptr<CRouteSys> route = NewRoute(listener, preferences, better, nullptr);
    if (!route || !InsertRouteWaypoints(*route, LandmarkSource(waypoints, kDepartureKind, kDestinationKind)))
        return kNoMemory;
    // A better-route search reports to its base route: the application's list and the departure
    // filter stay the base's.
    if (!better) {
        if (!SetRoutesList(*route, routes))
            return kNoMemory;
        const qor::ERouteTransportMode mode = preferences.GetTransportMode();
        if (mode == qor::ERouteTransportMode_Car || mode == qor::ERouteTransportMode_Truck)
            SetStartLinkFilter(*route, *waypoints.GetItem(0));
    }

    const int started = StartRouteComputing(route);
    if (started != 0)
        return qorTranslations::GetApiError(started);
    LogInfo("<%s><%s> Route calculation launched successfully", __FUNCTION__);
    return 0;
}

int CNavigationService::CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& departures,
                                       const qor::IPath& track, const qor::IList<qor::ILandmark>& destinations,
                                       const qor::IRoutePreferences& preferences,
                                       qor::Listener<qor::IProgressListener> listener)
{
    const qor::IList<qor::ICoordinates>* points = track.GetCoordinates();
    const qor::IList<int>& indices = track.GetWayPoints();
    const int pointCount = points ? points->GetCount() : 0;
    if (pointCount < 2 || indices.GetCount() < 2)
        return kInvalidInput;
    // An index past the track names no point to route over.
    for (int i = 0; i < indices.GetCount(); ++i) {
        const int* k = indices.GetItem(i);
        if (!k || *k < 0 || *k >= pointCount)
            return kInvalidInput;
    }
    const int valid = Validate(preferences, true);
    if (valid != 0)
        return valid;
    if (!preferences.GetAccurateTrackMatch() && (departures.GetCount() > 0 || destinations.GetCount() > 0))
        return kNotSupported;

    const pz::shared_ptr<CRouteSys> route = NewRoute(listener, preferences, pz::shared_ptr<CRouteSys>(), &track);
    if (!route)
        return kNoMemory;

    // The over-track module tells the track's waypoints by their flags: the first starts it.
    const bool hasDepartures = departures.GetCount() > 0;
    const bool hasDestinations = destinations.GetCount() > 0;
    TWaypointSource onTrack;
    onTrack.count = indices.GetCount();
    onTrack.convert = [points, &indices, hasDepartures, hasDestinations](int i, TWayPoint& waypoint) {
        const qor::ICoordinates* point = points->GetItem(*indices.GetItem(i));
        waypoint.SetCoordinate(
            pz::Vec2<int>(DegreesToUnits(point->GetLongitude()), DegreesToUnits(point->GetLatitude())));
        const pz::shared_ptr<IRouteWaypoint> routeWaypoint = waypoint.GetRouteWpt();
        if (!routeWaypoint)
            return false;
        if (i == 0) {
            routeWaypoint->SetCustomFlag(IRouteWaypoint::EFTrackStart);
            waypoint.SetIcon(hasDepartures ? CLandmarkFormat::kIntermediateIcon : CLandmarkFormat::kDepartureIcon);
        } else {
            routeWaypoint->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
            waypoint.SetIcon(hasDestinations ? CLandmarkFormat::kIntermediateIcon
                                             : CLandmarkFormat::kDestinationIcon);
        }
        return true;
    };
    // Departures end on the track and destinations start from it: the intermediate kind there.
    if (!InsertRouteWaypoints(*route, LandmarkSource(departures, kDepartureKind, kIntermediateKind)) ||
        !InsertRouteWaypoints(*route, onTrack) ||
        !InsertRouteWaypoints(*route, LandmarkSource(destinations, kIntermediateKind, kDestinationKind)))
        return kNoMemory;

    route->ComputeArcCosMedian();
    if (!SetRoutesList(*route, routes))
        return kNoMemory;

    const int started = StartRouteComputing(route);
    if (started != 0)
        return qorTranslations::GetApiError(started);
    LogInfo("<%s><%s> Route calculation over track launched successfully", __FUNCTION__);
    return 0;
}

bool CNavigationService::FormatWaypointName(const TWayPoint& waypoint, pz::StringW& name, bool flag)
{
    CLandmark landmark;
    CLandmarkFormat::ConvertWaypointToLandmark(landmark, waypoint, flag);
    name = landmark.GetName();
    return true;
}

} // namespace qorImpl
