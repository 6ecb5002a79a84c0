// The map matching interface over one driver. The event source's thread posts batches and asks
// for positions while preference and route changes come from other threads: every call that
// touches the driver takes the one recursive interface lock.
#include <EventSource/MapMatching/MMApiImpl.h>

#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace esm {
namespace mm {

namespace {

// Positions and courses arrive in degrees and go to the driver in radians: 90 degrees becomes
// about 1.5708.
constexpr double kApiDegToRad = 3.141592653589793 / 180.0;
// The record's own course accuracy is not taken: pi / 6 as a float.
constexpr float kInputCourseAccuracy = 0.5235988f;

// A null record gets the smallest long, so it sorts to the front of a batch and the comparator in
// PostData never dereferences it.
long AcquisitionTime(const pz::shared_ptr<datatypes::IData>& d)
{
    return d ? d->GetAcquisitionTimestamp() : LONG_MIN;
}

} // namespace

pz::shared_ptr<IMapMatch> IMapMatch::CreateMapMatch(pz::shared_ptr<CDBTools> tools)
{
    return pz::shared_ptr<IMapMatch>(pz::make_shared<MMApiImpl>(tools));
}

// The accessor is built before the body runs because the body hands that same object to the
// driver; both then share ownership of it.
MMApiImpl::MMApiImpl(pz::shared_ptr<CDBTools> tools) : m_mapAccessor(MapDataHandler::BuildMapDataHandler(tools))
{
    m_matcher.SetMapHandler(m_mapAccessor);
}

// Returns 0 when the listener was added and 1 when it was already registered. The interface lock
// is not needed, since the driver guards its listener list with a lock of its own.
int MMApiImpl::AddListener(pz::shared_ptr<IMapMatchListener> listener)
{
    return m_matcher.AddListener(listener) ? 0 : 1;
}

// Returns 1 when no live listener with this address is registered.
int MMApiImpl::RemoveListener(IMapMatchListener* listener) { return m_matcher.RemoveListener(listener) ? 0 : 1; }

// All settings change under one hold of the lock, so a batch or a position query cannot run with
// half of them applied.
void MMApiImpl::Configure(int maxFreq, datatypes::ETransportMode defMode, bool computePath, bool alwaysOnRoute,
                          float minLength, float minLength2)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.SetConfig(maxFreq, defMode, computePath, alwaysOnRoute, minLength, minLength2);
}

void MMApiImpl::SetMaxFreq(int maxFreq)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.SetConfigMaxFreq(maxFreq);
}

void MMApiImpl::SetDefTransportMode(datatypes::ETransportMode mode)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.SetDefTransportMode(mode);
}

datatypes::ETransportMode MMApiImpl::GetDefTransportMode() const
{
    pz::ThreadSyncLock lock(m_lock);
    return m_matcher.GetDefTransportMode();
}

void MMApiImpl::SetSnapThreshold(int vehicle, int bike)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.SetSnapDist(vehicle, bike);
}

// The driver hands out both distances together; the bike value is dropped here, and
// GetSnapThresholdForBike drops the other one.
int MMApiImpl::GetSnapThresholdForAutomobile() const
{
    pz::ThreadSyncLock lock(m_lock);
    int vehicle = 0, bike = 0;
    m_matcher.GetSnapDist(vehicle, bike);
    return vehicle;
}

int MMApiImpl::GetSnapThresholdForBike() const
{
    pz::ThreadSyncLock lock(m_lock);
    int vehicle = 0, bike = 0;
    m_matcher.GetSnapDist(vehicle, bike);
    return bike;
}

void MMApiImpl::SetAlwaysPutOnRoute(bool on)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.SetAlwaysPutOnRoute(on);
}

bool MMApiImpl::GetAlwaysPutOnRoute() const
{
    pz::ThreadSyncLock lock(m_lock);
    return m_matcher.GetAlwaysPutOnRoute();
}

void MMApiImpl::SetPlaybackSpeedMultiplier(double)
{
    pz::ThreadSyncLock lock(m_lock);
}

// Takes no lock itself: InitialCheck, PutNavigationData and ValidateTrafficSign call it with the
// lock already held.
bool MMApiImpl::MapReady() const { return m_mapAccessor && m_mapAccessor->IsInitialized(); }

// Converts one position record into driver input, milliseconds to seconds and degrees to radians.
// PostData calls it with the interface lock held.
void MMApiImpl::PostPosition(const datatypes::IPosition& p)
{
    const double time = double(p.GetAcquisitionTimestamp()) / 1000.0;
    // Stored before the fix is checked, so even a rejected fix moves the time that GetData and
    // GenerateNewPosition fall back on.
    m_lastRecordTime = time;
    const double lat = p.GetLatitude();
    const double lon = p.GetLongitude();
    const datatypes::EFixQuality quality = p.GetFixQuality();
    // A coordinate that is not a number passes every range test.
    if (quality == datatypes::FQ_Unknown || !std::isfinite(lat) || !std::isfinite(lon) ||
        !TLatLon(lat, lon).DegCoordinatesValid()) {
        // GetData passes this flag on to the driver; it stays set until a usable fix arrives.
        m_noFix = true;
        return;
    }
    m_noFix = false;
    MMInput in;
    in.m_time = time;
    in.m_pos = TLatLon(lat * kApiDegToRad, lon * kApiDegToRad);
    // Not-a-number values would reach the smoother and the trust rule: no speed, no course, an
    // accuracy never trusted.
    const double hacc = p.GetHorizontalAccuracy();
    // A negative accuracy only loses its sign: -12 is taken as 12.
    in.m_horizontalAccuracy = std::isfinite(hacc) ? float(std::fabs(hacc)) : FLT_MAX;
    in.m_altitude = float(p.GetAltitude());
    const double speed = p.GetSpeed();
    in.m_speed = std::isfinite(speed) ? float(speed) : 0.0f;
    in.m_speedAccuracy = float(std::fabs(p.GetSpeedAccuracy()));
    const double course = p.GetCourse();
    in.m_course = std::isfinite(course) ? float(course * kApiDegToRad) : 0.0f;
    in.m_courseAccuracy = kInputCourseAccuracy;
    in.m_provider = p.GetProvider();
    in.m_fixQuality = quality;
    // The fix has to be posted first, so that UpdatePosition works with it; the two flags say that
    // the raw position is new and that a fix exists.
    m_matcher.PostData(in);
    m_matcher.UpdatePosition(time < 1.0 ? m_lastRecordTime : time, true, false);
}

// Feeds a batch to the driver oldest first, whatever order it arrived in. Records at 3000, 1000
// and null are handled as null, which is skipped, then 1000, then 3000.
void MMApiImpl::PostData(const PBatch& batch)
{
    // The caller's sequence is reordered, as callers expect. Only `<` on the signed times: a
    // strict weak ordering.
    PBatch& records = const_cast<PBatch&>(batch);
    // The stable sort keeps records with equal times in the order they were posted.
    std::stable_sort(records.begin(), records.end(),
                     [](const pz::shared_ptr<datatypes::IData>& a, const pz::shared_ptr<datatypes::IData>& b) {
                         return AcquisitionTime(a) < AcquisitionTime(b);
                     });
    // Held until the batch is done, so no position query or route change lands between two of its
    // records.
    pz::ThreadSyncLock lock(m_lock);
    for (const pz::shared_ptr<datatypes::IData>& record : records) {
        if (!record)
            continue;
        // The type tag picks the case and the cast confirms it: a record whose class does not fit
        // its tag is dropped without notice, as are types not listed.
        switch (record->GetType()) {
        case datatypes::DT_Position:
            if (const datatypes::IPosition* p = dynamic_cast<const datatypes::IPosition*>(record.get()))
                PostPosition(*p);
            break;
        case datatypes::DT_Activity:
            if (const datatypes::IActivity* a = dynamic_cast<const datatypes::IActivity*>(record.get()))
                m_matcher.PostActivity(a->GetActivityType(), a->GetActivityConfidence());
            break;
        case datatypes::DT_MountInformation:
            if (const datatypes::IMountInformation* m =
                    dynamic_cast<const datatypes::IMountInformation*>(record.get()))
                m_matcher.PostMountInfo(m->GetIsMountedForCameraUse());
            break;
        case datatypes::DT_RouteObject:
            if (datatypes::IRouteObject* r = dynamic_cast<datatypes::IRouteObject*>(record.get())) {
                if (r->GetNumberOfLinks() != 0) {
                    // The new pointer shares ownership with the record, so the route object stays
                    // alive for as long as the driver keeps it.
                    m_matcher.LoadRouteObject(pz::shared_ptr<datatypes::IRouteObject>(record, r));
                } else {
                    // A route without links is a request to unload. UnloadRoute runs
                    // UpdateMatchInfo, which may set the reported link to -1 or -3, so the pending
                    // state is reset after it.
                    m_matcher.UnloadRoute();
                    m_matcher.ResetRoutePendingState();
                }
            }
            break;
        default:
            break;
        }
    }
    m_matcher.HandleMissingTiles();
}

// Serves positions only and returns a null pointer for other kinds. Times below one second mean
// "use the last record's time": 0 falls back to it, while 2500 is used as 2.5 seconds.
pz::shared_ptr<datatypes::IData> MMApiImpl::GetData(datatypes::EDataType kind, long timeMs, double)
{
    pz::ThreadSyncLock lock(m_lock);
    if (kind != datatypes::DT_Position)
        return pz::shared_ptr<datatypes::IData>();
    double t = double(timeMs) / 1000.0;
    if (t < 1.0)
        t = m_lastRecordTime;
    m_matcher.UpdatePosition(t, false, m_noFix);
    return m_matcher.GetCurrentMatchInfo();
}

// Returns -1 also when the route equals the one already loaded, in which case that route stays in
// place.
int MMApiImpl::LoadPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route)
{
    pz::ThreadSyncLock lock(m_lock);
    return m_matcher.LoadRouteObject(route) ? 0 : -1;
}

int MMApiImpl::UnloadPlannedRoute()
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.UnloadRoute();
    m_matcher.ResetRoutePendingState();
    return 0;
}

pz::shared_ptr<datatypes::IMapAccessor> MMApiImpl::GetMapAccessor() const { return m_mapAccessor; }

// The flag is true only when the device is mounted and the transport mode is car or truck.
int MMApiImpl::IsInCarMount(bool& inCar)
{
    pz::ThreadSyncLock lock(m_lock);
    inCar = m_matcher.IsInCarMount();
    return 0;
}

void MMApiImpl::SaveState(pz::Stream* stream)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.SaveMMData(stream);
}

void MMApiImpl::LoadState(pz::Stream* stream)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.LoadMMData(stream);
}

// A planned route can stand in for a map that is not ready. -2 means that neither is there, -3
// that the smoother has no position yet.
int MMApiImpl::InitialCheck()
{
    pz::ThreadSyncLock lock(m_lock);
    if (!MapReady() && !m_matcher.HasPlannedRoute())
        return -2;
    return m_matcher.HasSmoothPos() ? 0 : -3;
}

// Posts one fix with its values as given: unlike PostPosition it converts and screens nothing, so
// position and course must already be in radians. It neither updates the last record time nor
// calls UpdatePosition; GenerateNewPosition does the latter.
int MMApiImpl::PutNavigationData(double time, TLatLon position, float horizontalAccuracy, float altitude, float speed,
                                 float speedAccuracy, float course, float courseAccuracy,
                                 datatypes::ELocationProvider provider, datatypes::EFixQuality quality)
{
    pz::ThreadSyncLock lock(m_lock);
    MMInput in;
    in.m_time = time;
    in.m_pos = position;
    in.m_horizontalAccuracy = horizontalAccuracy;
    in.m_altitude = altitude;
    in.m_speed = speed;
    in.m_speedAccuracy = speedAccuracy;
    in.m_course = course;
    in.m_courseAccuracy = courseAccuracy;
    in.m_provider = provider;
    in.m_fixQuality = quality;
    m_matcher.PostData(in);
    // The tests follow the stages of matching, and the first one not reached gives the code: -3
    // without a raw position, -2 without a map, 2 without a match.
    if (!m_matcher.HasRawPos())
        return -3;
    if (!MapReady())
        return -2;
    return m_matcher.HasMatchPos() ? 0 : 2;
}

void MMApiImpl::GenerateNewPosition(double time, bool newRaw, bool noFix, double)
{
    pz::ThreadSyncLock lock(m_lock);
    m_matcher.UpdatePosition(time < 1.0 ? m_lastRecordTime : time, newRaw, noFix);
}

// Takes the sign's reference position in degrees. Without a map it returns -2 and leaves the
// output flags untouched; -4 means that the driver's check returned false.
int MMApiImpl::ValidateTrafficSign(ETSRid sign, bool inMph, double latitude, double longitude, float side, float,
                                   float ahead, bool& applies, bool& confirmed, bool& onRamp,
                                   pz::function<void> onChange)
{
    pz::ThreadSyncLock lock(m_lock);
    if (!MapReady())
        return -2;
    // The driver expects ahead before side, the reverse of this method's order; both are floats,
    // so a mix-up would still compile.
    return m_matcher.CheckTrafficSign(sign, inMph, TLatLon(latitude, longitude), ahead, side, applies, confirmed,
                                      onRamp, onChange)
               ? 0
               : -4;
}

} // namespace mm
} // namespace esm
