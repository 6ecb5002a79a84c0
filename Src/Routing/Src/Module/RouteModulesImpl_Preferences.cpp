// The preferences record of a route request and the module that fills it and publishes it into the
// pipeline state.
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/RoutingParameters.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Engine type code of an electric car or truck.
const int32_t kElectricEngine = 3;
// More objects per waypoint would only slow the many-to-many search down.
const uint32 kMaxMultimatchObjects = 8;

} // namespace

// ---- CRoutePreferencesData ----

qor::EVProfile CRoutePreferencesData::DefaultEVProfile()
{
    // Runs inside the constructor's initialiser list, so it must not read members of the record. A
    // field without a line here keeps whatever qor::EVProfile's own initialisation gives it.
    qor::EVProfile ev;
    ev.type = 0;
    ev.connectors = 3584;
    ev.value3 = 0;
    ev.value4 = 0;
    ev.share5 = 0.85f;
    ev.share6 = 0.2f;
    ev.share7 = 0.1f;
    ev.factor8 = 1.0f;
    ev.count9 = 5;
    ev.factor10 = 1.0f;
    ev.value11 = 76936;
    ev.value12 = 50000;
    ev.value13 = 600000;
    return ev;
}

// The parameters pointer may be null and is stored without ownership: whoever passes it keeps the
// object alive as long as this record uses it. Only DoTransition fills m_routingParametersOwner,
// for the built-in set.
CRoutePreferencesData::CRoutePreferencesData(const IRoutingParameters* parameters)
    : m_calculationType(IRoutePreferencesModule::eCalcRegular), m_manyToManyMaxWeight(0xFFFFFFFF),
      m_transportMode(qor::ERouteTransportMode_Car), m_routeType(qor::ERouteType_Fastest), m_avoidMotorways(false),
      m_avoidFerries(false), m_avoidTollRoads(false), m_optimalRoute(true),
      m_trafficAvoidance(IRoutePreferencesModule::eTrafficNone), m_avoidUnpavedRoads(false),
      m_avoidCarpoolLanes(false), m_avoidTurnAround(false), m_applyAvoidTurnAroundForWaypoints(false),
      m_departureDirection(IRoutePreferencesModule::eAccessBoth), m_headingAccuracy(0.0),
      m_destinationDirection(IRoutePreferencesModule::eAccessBoth), m_numberOfRequestedAlternativeRoutes(0),
      m_requestedLinkUUID(0), m_requestedLinkInverse(false), m_maxCostDiffFromOptimal(0), m_timeStampOffset(0),
      m_useConstantSpeedForPedestrian(false), m_multimatchObjectCount(4), m_buildTerrainProfile(false),
      m_buildTerrainProfileMinVariation(0.0f), m_bikeProfileId(0xFFFFFFFF), m_avoidBikingHillFactor(0.0f),
      // No profile: 0xFFFFFFFF in the 32-bit field.
      m_pedestrianProfileId(qor::EPedestrianProfile(-1)), m_trackReached(false), m_routeRangePolygonQuality(50),
      m_routeRangesRawPolygonReturn(false), m_routingParameters(parameters), m_routeTravelTimeFilter(0),
      m_routeDelayFilter(0), m_linkCountFilter(0), m_distanceFilter(0), m_crcFilter(0),
      m_resultDetails(qor::ERouteResultDetails_Full), m_pathAlgorithm(qor::ERoutePathAlgorithm_Regular),
      m_evProfile(DefaultEVProfile()), m_unitSystem(qor::EMetric), m_startLinkIdFilter(0), m_startTileIdFilter(0),
      m_startDirFilter(0), m_accurateTrackMatch(true), m_ignoreRestrictionsOverTrack(false),
      m_emergencyVehicleMode(false), m_emergencyVehicleExtraFreedomLevels(0), m_fullRecalculation(false)
{
    // Spelled out rather than left to the API records' initialisers: the pipeline's defaults are
    // these whatever the API's become (its EV profile already differs, see DefaultEVProfile).
    m_eBikeProfile = qor::ElectricBikeProfile();
    m_eBikeProfile.type = 1;
    m_truckProfile = qor::TruckProfile();
    m_truckProfile.vehicleCode = 1;
    m_carProfile = qor::CarProfile();
    // Neither this 0 nor the truck's 1 equals kElectricEngine, so IsEVRouting answers false until
    // a setter stores an electric profile.
    m_carProfile.vehicleCode = 0;
}

CRoutePreferencesData::~CRoutePreferencesData() = default;

// Speed in km/h for the mode, or 0 without parameters or for a mode not listed.
// TrimTraveledTrackData relies on that 0: no speed of zero or more lies below it, so the whole
// track is then searched.
unsigned CRoutePreferencesData::GetTransportDefaultSpeed(qor::ERouteTransportMode mode) const
{
    const IRoutingParameters* parameters = m_routingParameters;
    if (!parameters)
        return 0;
    switch (mode) {
    case qor::ERouteTransportMode_Car:
    case qor::ERouteTransportMode_Truck:
        return parameters->GetCarParams().m_defaultSpeedKmh;
    case qor::ERouteTransportMode_Bike:
        // The id is handed on as stored, and a new record holds 0xFFFFFFFF until SetBikeProfileId
        // is called.
        return parameters->GetBikeProfileParams(GetBikeProfileId()).m_defaultSpeedKmh;
    case qor::ERouteTransportMode_Pedestrian:
    case qor::ERouteTransportMode_PublicTransport:
        return parameters->GetPedestrianParams().m_defaultSpeedKmh;
    }
    return 0;
}

unsigned CRoutePreferencesData::GetTransportDefaultSpeed() const
{
    return GetTransportDefaultSpeed(qor::ERouteTransportMode(GetTransportMode()));
}

// The answer is derived: a pedestrian with the hike profile gets constant speed even when the flag
// is off. Read it through this getter, not from the field, outside a state that DoTransition has
// filled.
bool CRoutePreferencesData::GetUseConstantSpeedForPedestrian() const
{
    return m_useConstantSpeedForPedestrian ||
           (GetTransportMode() == qor::ERouteTransportMode_Pedestrian &&
            GetPedestrianProfileId() == qor::EPedestrianProfile_Hike);
}

// Only the profile of the current mode counts: an electric car profile has no effect while the
// mode is truck. The EV profile itself is not consulted, so setting one does not switch EV routing
// on.
bool CRoutePreferencesData::IsEVRouting() const
{
    switch (GetTransportMode()) {
    case qor::ERouteTransportMode_Car:
        return GetCarProfile().vehicleCode == kElectricEngine;
    case qor::ERouteTransportMode_Truck:
        return GetTruckProfile().vehicleCode == kElectricEngine;
    default:
        return false;
    }
}

// Narrower than IsRoutingTimeWithElevation for pedestrians: with the hike profile elevation
// changes the travel time but not the cost, with the walk profile it changes both. Bikes get both
// in every case.
bool CRoutePreferencesData::IsRoutingCostWithElevation() const
{
    switch (GetTransportMode()) {
    case qor::ERouteTransportMode_Bike:
        return true;
    case qor::ERouteTransportMode_Pedestrian:
        return GetPedestrianProfileId() == qor::EPedestrianProfile_Walk;
    default:
        return false;
    }
}

bool CRoutePreferencesData::IsRoutingTimeWithElevation() const
{
    const int mode = GetTransportMode();
    return mode == qor::ERouteTransportMode_Bike || mode == qor::ERouteTransportMode_Pedestrian;
}

// ---- CRoutePreferencesModule ----

pz::shared_ptr<IRoutePreferencesModule> IRoutePreferencesModule::Produce(const IRoutePreferencesModule& source)
{
    // The record's copy shares every vector and stream and copies the URL; the module holds
    // nothing else.
    const CRoutePreferencesModule* module = dynamic_cast<const CRoutePreferencesModule*>(&source);
    // Another implementation of the interface cannot be copied here and yields null, so callers
    // must test the result.
    if (module)
        return pz::make_shared<CRoutePreferencesModule>(*module);
    return pz::shared_ptr<IRoutePreferencesModule>();
}

// A null pointer is allowed: DoTransition then gives the state the built-in parameter set.
CRoutePreferencesModule::CRoutePreferencesModule(const IRoutingParameters* parameters) : m_data(parameters) {}

CRoutePreferencesModule::~CRoutePreferencesModule() = default;

void CRoutePreferencesModule::SetCalculationType(int type) { m_data.m_calculationType = uint32(type); }

void CRoutePreferencesModule::SetManyToManyMaxWeight(uint32 weight) { m_data.m_manyToManyMaxWeight = weight; }

void CRoutePreferencesModule::SetRouteType(int type) { m_data.m_routeType = qor::ERouteType(type); }

void CRoutePreferencesModule::SetTransportMode(qor::ERouteTransportMode mode) { m_data.m_transportMode = mode; }

void CRoutePreferencesModule::SetAvoidMotorways(bool avoid) { m_data.m_avoidMotorways = avoid; }

void CRoutePreferencesModule::SetAvoidFerries(bool avoid) { m_data.m_avoidFerries = avoid; }

void CRoutePreferencesModule::SetAvoidTollRoads(bool avoid) { m_data.m_avoidTollRoads = avoid; }

void CRoutePreferencesModule::SetAvoidTurnAround(bool avoid) { m_data.m_avoidTurnAround = avoid; }

void CRoutePreferencesModule::SetApplyAvoidTurnAroundForWaypoints(bool apply)
{
    m_data.m_applyAvoidTurnAroundForWaypoints = apply;
}

void CRoutePreferencesModule::SetOptimalRoute(bool optimal) { m_data.m_optimalRoute = optimal; }

void CRoutePreferencesModule::SetTrafficAvoidance(ETrafficAvoidance avoidance)
{
    m_data.m_trafficAvoidance = uint32(avoidance);
}

void CRoutePreferencesModule::SetAvoidUnpavedRoads(bool avoid) { m_data.m_avoidUnpavedRoads = avoid; }

void CRoutePreferencesModule::SetAvoidCarpoolLanes(bool avoid) { m_data.m_avoidCarpoolLanes = avoid; }

void CRoutePreferencesModule::SetDepartureDirection(EAccessDirection direction)
{
    m_data.m_departureDirection = uint32(direction);
}

void CRoutePreferencesModule::SetHeadingAccuracy(double degrees) { m_data.m_headingAccuracy = degrees; }

void CRoutePreferencesModule::SetDestinationDirection(EAccessDirection direction)
{
    m_data.m_destinationDirection = uint32(direction);
}

void CRoutePreferencesModule::SetNumberOfRequestedAlternativeRoutes(unsigned char count)
{
    m_data.m_numberOfRequestedAlternativeRoutes = count;
}

void CRoutePreferencesModule::SetRequestedLinkForAlternativeRoute(unsigned long link, bool inverse,
                                                                  unsigned int maxCostDiff)
{
    m_data.m_requestedLinkUUID = link;
    m_data.m_requestedLinkInverse = inverse;
    m_data.m_maxCostDiffFromOptimal = maxCostDiff;
}

void CRoutePreferencesModule::SetTimeStampOffset(unsigned int seconds) { m_data.m_timeStampOffset = seconds; }

void CRoutePreferencesModule::SetUseConstantSpeedForPedestrian(bool constant)
{
    m_data.m_useConstantSpeedForPedestrian = constant;
}

// Larger counts are cut down, not refused: 20 is stored as 8, while 0 to 8 stay as they are.
void CRoutePreferencesModule::SetMultimatchObjectCount(uint32 count)
{
    m_data.m_multimatchObjectCount = count > kMaxMultimatchObjects ? kMaxMultimatchObjects : count;
}

void CRoutePreferencesModule::SetBuildTerrainProfile(bool build, float minVariation)
{
    m_data.m_buildTerrainProfile = build;
    m_data.m_buildTerrainProfileMinVariation = minVariation;
}

namespace {

// A new shared vector holding what v held (v is left empty); empty for a null v.
template <class V> pz::shared_ptr<V> TakeInto(V* v)
{
    pz::shared_ptr<V> out;
    if (v) {
        // Swapping hands the elements over without copying them. A vector that is empty but not
        // null still gives a non-null result, which callers can tell from having no vector at all.
        out = pz::make_shared<V>();
        if (out)
            out->swap(*v);
    }
    return out;
}

} // namespace

// Takes the contents of the three vectors, so the caller's own are empty afterwards. A non-null
// track, even one without points, switches the calculation to over-track; with a null track the
// calculation type and the two match lists stay as they were.
void CRoutePreferencesModule::SetTrackData(TRouteTrackPoints* track, TRouteIndexList* ctrlPts,
                                           TRouteElevations* elevs, bool trackReached)
{
    // New vectors, never the old ones edited: the pipeline state may share those.
    m_data.m_track = TakeInto(track);
    m_data.m_trackCtrlPts = TakeInto(ctrlPts);
    m_data.m_trackElevs = TakeInto(elevs);
    if (m_data.m_track) {
        SetCalculationType(eCalcOverTrack);
        // The match lists describe positions on one particular track, so a new track starts with
        // empty ones.
        m_data.m_trackFavLinks = pz::make_shared<TRouteFavLinkParts>();
        m_data.m_trackCtrlPtFlags = pz::make_shared<TRouteFlagList>();
    }
    m_data.m_trackReached = trackReached;
}

namespace {

const IRoutingParameters::TTrackParams& TrackParamsOf(const IRoutingParameters* parameters)
{
    // A static local lives until the program ends, so the returned reference stays valid when
    // there are no parameters.
    static const IRoutingParameters::TTrackParams kBuiltIn;
    return parameters ? parameters->GetTrackParams() : kBuiltIn;
}

// Degrees clockwise from north in engine units; no latitude correction, so far north an oblique
// street reads steeper than it is.
double SegmentHeading(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    // Converted before subtracting, since the difference of two large int coordinates could
    // overflow an int.
    const double dx = double(b.x) - double(a.x);
    const double dy = double(b.y) - double(a.y);
    // Two equal points have no direction; they count as heading north.
    if (dx == 0 && dy == 0)
        return 0;
    if (dy == 0)
        return dx > 0 ? 90 : 270;
    if (dx == 0)
        return dy > 0 ? 0 : 180;
    // With dx as the first argument atan2 measures from north and clockwise, and the factor turns
    // radians into degrees. dx = 1, dy = -1 gives 135; dx = -1, dy = 1 gives -45, which becomes
    // 315.
    const double h = std::atan2(dx, dy) * 57.29577951308232;
    return h < 0 ? h + 360 : h;
}

} // namespace

// Cuts off the part of the track the vehicle has already passed. It looks for the track segment
// near position that runs roughly in the vehicle's heading, then drops the points before it from
// the track, the elevations and the control points together. Every return of false comes before
// the first change, so the data is then untouched. The speed is in km/h, like the default speed it
// is compared with.
bool CRoutePreferencesModule::TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed)
{
    TRouteTrackPoints* track = m_data.m_track.get();
    if (!track)
        return false;
    TRouteIndexList* ctrl = m_data.m_trackCtrlPts.get();
    const IRoutingParameters::TTrackParams& params = TrackParamsOf(m_data.m_routingParameters);
    const double radius = params.m_aroundPathRadius;

    // Zero and negative headings move up by a full turn, so 0 becomes 360 and -90 becomes 270. The
    // window from..to may still reach below 0 or above 360; the filter deals with that.
    const double h = heading > 0 ? heading : heading + 360;
    const double from = h - params.m_aroundPathAngle;
    const double to = h + params.m_aroundPathAngle;

    // Slower than the transport's default speed the vehicle cannot have left the first part yet.
    size_t n = track->size();
    // Control points are indexes into the track, and the second one ends the first part. With
    // control points 0, 40 and 90 on 120 points a slow vehicle is looked for among the first 40
    // points only.
    if (ctrl && ctrl->size() >= 2 && speed < double(m_data.GetTransportDefaultSpeed()))
        n = std::min<size_t>((*ctrl)[1], n);
    // Covers an empty track as well as a second control point at index 0.
    if (n == 0)
        return false;

    bool accepted = false;
    double dist = 0;
    const pz::Geometry2D<int>::TPolylineFilter filter = [&](const pz::Vec2<int>& a, const pz::Vec2<int>& b,
                                                            const pz::Vec2<int>& q, bool& more) {
        const double s = SegmentHeading(a, b);
        // The first two tests catch windows that cross north. With heading 10 and an angle of 45
        // the window is -35 to 55: a segment at 350 passes because 350 >= 325, one at 20 passes
        // directly, one at 100 fails. With heading 350 it is 305 to 395, and a segment at 20
        // passes because 20 < 35.
        if (!(s >= from + 360 || s < to - 360 || (from <= s && s < to)))
            return false;
        // The flag and the distance leave the lambda by reference. dist ends up belonging to the
        // last segment the filter let through, and the check after the search depends on it.
        accepted = true;
        dist = CWGS84Utils::GetDistMFromWGS84(position, q);
        // The first segment close enough wins over later, nearer ones: the track may come back.
        if (dist <= radius)
            more = false;
        return true;
    };
    unsigned int k = 0;
    pz::Geometry2D<int>::PolylinePoint(track->data(), unsigned(n), position, filter, &k);
    // The radius ends the search early, but twice the radius is still accepted: with a radius of
    // 20 a match at 15 stops the search, one at 30 can still be used, one at 40 is refused. With k
    // at 0 there is nothing in front to remove.
    if (!accepted || k == 0 || dist >= 2 * radius)
        return false;

    track->erase(track->begin(), track->begin() + k);
    // The elevation list may be shorter than the track, so the count is limited to keep the erase
    // inside it.
    if (TRouteElevations* elevs = m_data.m_trackElevs.get())
        elevs->erase(elevs->begin(), elevs->begin() + std::min<size_t>(k, elevs->size()));
    if (ctrl) {
        // Control points before the cut go, the others move down by k, compacted in place since
        // kept never passes i. With k = 30 the list 0, 25, 40, 90 becomes 10, 60.
        size_t kept = 0;
        for (size_t i = 0; i < ctrl->size(); ++i)
            if ((*ctrl)[i] >= k)
                (*ctrl)[kept++] = (*ctrl)[i] - k;
        ctrl->resize(kept);
        // The first part has to begin where the track now begins, so 10, 60 becomes 0, 10, 60. If
        // no control point survived, the list stays empty.
        if (!ctrl->empty() && ctrl->front() != 0)
            ctrl->insert(ctrl->begin(), 0u);
    }
    // A successful match means the vehicle is on the track, whatever SetTrackData was told before.
    m_data.m_trackReached = true;
    return true;
}

// Brings the match lists back in line with a track and control points that have been shortened at
// the front. It compares sizes only, so calling it again without a further cut changes nothing.
void CRoutePreferencesModule::UpdateTrackMatchInfo()
{
    const TRouteIndexList* ctrl = m_data.m_trackCtrlPts.get();
    const size_t ctrlCount = ctrl ? ctrl->size() : 0;
    if (TRouteFlagList* flags = m_data.m_trackCtrlPtFlags.get()) {
        // The surplus is removed from the front, where the track was cut, so the last flag keeps
        // belonging to the last control point: 5 flags for 3 control points lose the first 2.
        if (flags->size() > ctrlCount)
            flags->erase(flags->begin(), flags->begin() + (flags->size() - ctrlCount));
    }

    TRouteFavLinkParts* parts = m_data.m_trackFavLinks.get();
    if (!parts)
        return;
    // Positions count from the track's end, so a cut at the front does not shift them. After a
    // track of 100 points has shrunk to 70, a link at 69 stays and one at 70 goes.
    const int64 trackSize = m_data.m_track ? int64(m_data.m_track->size()) : 0;
    for (size_t p = 0; p < parts->size(); ++p) {
        pz::vector<TRouteFavLink>& links = (*parts)[p];
        size_t kept = 0;
        for (size_t i = 0; i < links.size(); ++i)
            if (int64(links[i].nPosFromEnd) < trackSize)
                links[kept++] = links[i];
        links.resize(kept);
    }

    // Parts cut away at the front fold into the first one, which the search reads by key.
    if (ctrlCount < 2)
        return;
    bool appended = false;
    // N control points bound N - 1 parts. With 3 control points and 4 parts the second part is
    // folded into the first twice, leaving 2. The limit is at least 1, so parts[1] exists whenever
    // the body runs.
    while (parts->size() > ctrlCount - 1) {
        // Both references are taken anew in each pass, because the erase below moves the parts
        // behind the second one.
        pz::vector<TRouteFavLink>& first = (*parts)[0];
        const pz::vector<TRouteFavLink>& second = (*parts)[1];
        appended = appended || !second.empty();
        first.insert(first.end(), second.begin(), second.end());
        parts->erase(parts->begin() + 1);
    }
    // Appending breaks the key order the search needs, so the first part is sorted once after all
    // folding; if only empty parts were folded in, its order is unchanged.
    if (appended)
        pz::hsort((*parts)[0].begin(), (*parts)[0].end(),
                  [](const TRouteFavLink& a, const TRouteFavLink& b) { return a.qwLinkKey < b.qwLinkKey; });
}

void CRoutePreferencesModule::SetBikeProfileId(unsigned int profile, const qor::ElectricBikeProfile& eBike,
                                               float hillFactor)
{
    m_data.m_bikeProfileId = profile;
    m_data.m_eBikeProfile = eBike;
    m_data.m_avoidBikingHillFactor = hillFactor;
}

// Passing -1 stores the same "no profile" value the constructor starts with.
void CRoutePreferencesModule::SetPedestrianProfile(int profile)
{
    m_data.m_pedestrianProfileId = qor::EPedestrianProfile(profile);
}

void CRoutePreferencesModule::SetTruckProfile(const qor::TruckProfile& profile) { m_data.m_truckProfile = profile; }

void CRoutePreferencesModule::SetCarProfile(const qor::CarProfile& profile) { m_data.m_carProfile = profile; }

void CRoutePreferencesModule::SetEVProfile(const qor::EVProfile& profile) { m_data.m_evProfile = profile; }

// An empty list still gives a non-null m_ranges without elements, as TakeInto receives a valid
// pointer here.
void CRoutePreferencesModule::SetRouteRanges(pz::vector<unsigned int> ranges, unsigned int quality)
{
    // A new vector replaces the field: the old one stays with whoever shares it.
    m_data.m_ranges = TakeInto(&ranges);
    m_data.m_routeRangePolygonQuality = quality;
}

void CRoutePreferencesModule::SetRouteRangesRawPolygonReturn(bool raw) { m_data.m_routeRangesRawPolygonReturn = raw; }

void CRoutePreferencesModule::SetRouteFilter(uint32 travelTime, uint32 delay, uint32 linkCount, uint32 distance,
                                             uint32 crc)
{
    m_data.m_routeTravelTimeFilter = travelTime;
    m_data.m_routeDelayFilter = delay;
    m_data.m_linkCountFilter = linkCount;
    m_data.m_distanceFilter = distance;
    m_data.m_crcFilter = crc;
}

// The links and their stream are set or cleared as a pair. With no links the given stream is
// dropped too, so a stream is not kept without the links that go with it.
void CRoutePreferencesModule::SetHeaderLinks(pz::BinMem stream, TRouteHeaderLinks links)
{
    if (links.empty()) {
        m_data.m_headerLinks.reset();
        m_data.m_headerLinksStream.reset();
        return;
    }
    m_data.m_headerLinks = TakeInto(&links);
    m_data.m_headerLinksStream = pz::make_shared<pz::BinMem>(std::move(stream));
}

void CRoutePreferencesModule::SetResultDetails(int details)
{
    m_data.m_resultDetails = qor::ERouteResultDetails(details);
}

void CRoutePreferencesModule::SetPathAlgorithm(int algorithm)
{
    m_data.m_pathAlgorithm = qor::ERoutePathAlgorithm(algorithm);
}

// The check keeps a null pointer from reaching the StringA constructor.
void CRoutePreferencesModule::SetChServerURL(const char* url) { m_data.m_chServerURL = pz::StringA(url ? url : ""); }

void CRoutePreferencesModule::SetUnitSystem(int unitSystem) { m_data.m_unitSystem = qor::EUnitSystem(unitSystem); }

void CRoutePreferencesModule::SetStartLinkFilters(uint32 linkId, uint32 tileId, uint32 direction)
{
    m_data.m_startLinkIdFilter = linkId;
    m_data.m_startTileIdFilter = tileId;
    m_data.m_startDirFilter = direction;
}

// The contents are moved out of the caller's stream, which should not be read afterwards; a stream
// of size 0 clears the field instead.
void CRoutePreferencesModule::SetOrigRouteLinks(pz::BinMem& stream)
{
    if (stream.GetSize() == 0) {
        m_data.m_origRouteLinks.reset();
        return;
    }
    m_data.m_origRouteLinks = pz::make_shared<pz::BinMem>(std::move(stream));
}

void CRoutePreferencesModule::SetAccurateTrackMatch(bool accurate) { m_data.m_accurateTrackMatch = accurate; }

void CRoutePreferencesModule::SetIgnoreRestrictionsOverTrack(bool ignore)
{
    m_data.m_ignoreRestrictionsOverTrack = ignore;
}

void CRoutePreferencesModule::SetEmergencyVehicleMode(bool on, unsigned int extraFreedomLevels)
{
    m_data.m_emergencyVehicleMode = on;
    m_data.m_emergencyVehicleExtraFreedomLevels = extraFreedomLevels;
}

void CRoutePreferencesModule::SetFullRecalculation(bool full) { m_data.m_fullRecalculation = full; }

// Copies the whole record into the state and then adjusts the copy; the module itself does not
// change, so it can be applied to several states. Returns false only for a null state or when no
// record could be allocated.
bool CRoutePreferencesModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state) const
{
    if (!state)
        return false;
    CRoutePreferencesData* target = dynamic_cast<CRoutePreferencesData*>(state->m_pPreferences.get());
    if (!target) {
        // A missing record, or one of another type, is replaced by a new one. The raw target
        // pointer stays valid because the state holds the new record from here on.
        pz::shared_ptr<CRoutePreferencesData> made = pz::make_shared<CRoutePreferencesData>(
            state->m_pPreferences ? state->m_pPreferences->GetRoutingParameters() : nullptr);
        if (!made)
            return false;
        target = made.get();
        state->m_pPreferences = made;
    }

    // The owner keeps the parameters the state already runs on; only the built-in set replaces it.
    pz::shared_ptr<IRoutingParameters> owner = std::move(target->m_routingParametersOwner);
    // Shared vectors and streams are taken over as pointers, the URL as a new string.
    *target = m_data;
    // When following a given track, traffic must not lead the route away from it. Only the state's
    // copy is changed, so the module's own setting returns once the track is gone.
    if (m_data.m_track)
        target->m_trafficAvoidance = eTrafficNone;
    // Stored resolved, so that the stored flag and the derived answer agree in the state.
    target->m_useConstantSpeedForPedestrian = m_data.GetUseConstantSpeedForPedestrian();
    // The copy has already brought over the module's parameters pointer. The saved owner goes back
    // beside it because the assignment overwrote that field, and the pointer may refer to the set
    // this owner keeps alive.
    if (m_data.m_routingParameters) {
        target->m_routingParametersOwner = std::move(owner);
    } else {
        // Two requests can get here at once (the routing worker and a caller's own calculation):
        // Shared finds or builds the one built-in set under the lock that guards its weak pointer.
        pz::shared_ptr<CDefRoutingParams> defaults = CDefRoutingParams::Shared();
        // The raw pointer has to be read before the move on the next line, which leaves defaults
        // empty.
        target->m_routingParameters = defaults.get();
        target->m_routingParametersOwner = std::move(defaults);
    }
    return true;
}
