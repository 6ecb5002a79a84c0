/*
 * Feeds recorded sensor data into the fusion engine and serves its results as data records. A
 * posted batch is sorted by time, converted record by record to the engine's inputs and
 * interleaved with position updates every 10 ms. Each input or update refreshes the cache slots
 * listed for it, and GetData answers from that cache or, for somewhat older times, from the
 * engine's histories. m_fusionTime marks how far the engine has advanced, and a jump of more than
 * 30 s restarts it.
 */
#include <EventSource/SensorFusion/SFApiImpl.h>
#include <Platform/STL/stl_algo.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

using namespace datatypes;

namespace {

// Beyond this the records belong to another clock or another run: the fusion starts over.
constexpr double kMaxGap = 30.0;
constexpr double kStep = 0.01;
// Steps end half a millisecond before a 10 ms mark, so a record on the mark falls in the next.
constexpr double kStepLead = 0.0005;
// Requests this far behind the fusion time are answered from the histories.
constexpr double kHistoryMinAge = 0.1;
constexpr double kDegToRad = M_PI / 180.0;

double Seconds(long ms)
{
    return static_cast<double>(ms) / 1000.0;
}

long Millis(double seconds)
{
    // Truncates towards zero: 1.2345 s becomes 1234 ms.
    return static_cast<long>(1000.0 * seconds);
}

double FiniteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

bool Finite3(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// The activity recogniser's types (0 unknown, 1 in vehicle, 2 bicycle, 3 on foot, 4 still,
// 5 tilting, 6 walking, 7 running, 8 flying) as the engine's statuses.
EActivityTrackerStatus StatusOf(EActivityType type)
{
    static const EActivityTrackerStatus kStatus[] = {
        eActivityUnknown, eActivityInVehicle, eActivityCycling, eActivityUnknown, eActivityStill,
        eActivityUnknown, eActivityWalking,   eActivityRunning, eActivityFlying,
    };
    // The table is indexed by the type's numeric code, so its order must follow those codes. Codes
    // outside the table give unknown instead of reading past its end.
    const int code = static_cast<int>(type);
    return code >= 0 && code <= 8 ? kStatus[code] : eActivityUnknown;
}

} // namespace

SFApiImpl::SFApiImpl()
{
    // The slots start as empty pointers, so GetData can return an empty pointer for a kind that
    // has not been refreshed yet.
    m_cache.resize(eSlotCount);
}

SFApiImpl::~SFApiImpl() = default;

void SFApiImpl::SetSmartphoneMode(bool on)
{
    pz::ThreadSyncLock hold(m_lock);
    m_engine.SetSmartphoneMode(on);
}

void SFApiImpl::SetPrecisePositionMode(bool on)
{
    pz::ThreadSyncLock hold(m_lock);
    m_engine.SetPreciseMode(on);
}

void SFApiImpl::SetAlwaysFixedMountMode(bool on)
{
    pz::ThreadSyncLock hold(m_lock);
    m_engine.SetStrappedMode(on);
}

void SFApiImpl::ResetSensorFusion(bool full)
{
    // PostData and GetData call this while already holding m_lock, so the lock has to be
    // re-entrant. m_fusionTime is left as it is, and those two set it themselves afterwards.
    pz::ThreadSyncLock hold(m_lock);
    m_engine.Reset(full);
}

bool SFApiImpl::SaveState(pz::Stream* stream)
{
    return m_engine.SaveSFData(stream);
}

bool SFApiImpl::LoadState(pz::Stream* stream)
{
    return m_engine.LoadSFData(stream);
}

void SFApiImpl::PostData(PBatch batch)
{
    pz::ThreadSyncLock hold(m_lock);
    if (batch.empty())
        return;
    // Only the acquisition time orders, so the comparison stays a strict weak ordering.
    // The platform's sort: std::sort's swap of pz pointers is ambiguous beside pz::swap.
    pz::sort(batch.begin(), batch.end(), [](const pz::shared_ptr<IData>& a, const pz::shared_ptr<IData>& b) {
        return a->GetAcquisitionTimestamp() < b->GetAcquisitionTimestamp();
    });
    // The first and last times are the extremes only because the batch has just been sorted.
    const double first = Seconds(batch.front()->GetAcquisitionTimestamp());
    const double last = Seconds(batch.back()->GetAcquisitionTimestamp());
    // A batch that spans too long a time cannot be replayed as one run: its records are dropped,
    // and only its start is kept as the new fusion time.
    if (std::fabs(last - first) > kMaxGap) {
        ResetSensorFusion(true);
        m_fusionTime = first;
        return;
    }
    // Here the batch itself is consistent but far from the engine's time, in either direction, so
    // the engine restarts and the batch is still processed.
    if (std::fabs(last - m_fusionTime) > kMaxGap) {
        ResetSensorFusion(true);
        m_fusionTime = first;
    }
    std::size_t next = 0;
    // With records from 100.000 to 100.025, the steps end at 100.0095, 100.0195 and 100.0295.
    // Position is updated at the first two; the third only dispatches its records, since the data
    // ends before it does. The fusion time is then 100.0195.
    for (double start = first - kStepLead;;) {
        const double end = start + kStep;
        // Records go in before the position update of their step, so that the update already sees
        // them.
        while (next < batch.size() && Seconds(batch[next]->GetAcquisitionTimestamp()) < end)
            Dispatch(*batch[next++]);
        if (!(last > end))
            break;
        UpdatePosition(end);
        m_fusionTime = end;
        start = end;
    }
}

template <class Typed, class Input>
void SFApiImpl::Post(const IData& record, bool (*convert)(const Typed&, Input&))
{
    // The converter passed in fixes both types, and Input then selects the PostData overload. A
    // record that fails the cast or the conversion is dropped without touching the engine or the
    // cache.
    if (pz::shared_ptr<Typed> typed = record.template CastPtr<Typed>()) {
        Input input;
        if (convert(*typed, input))
            PostData(input);
    }
}

void SFApiImpl::Dispatch(const IData& record)
{
    // The type tag selects the converter. Kinds the engine takes no input from are ignored, so a
    // mixed batch is acceptable.
    switch (record.GetType()) {
    case DT_Position:
        Post(record, &ToPositionData);
        break;
    case DT_DeviceAcceleration:
        Post(record, &ToAccelerationData);
        break;
    case DT_DeviceRotationRate:
        Post(record, &ToRotationRateData);
        break;
    case DT_Activity:
        Post(record, &ToActivityData);
        break;
    case DT_Compass:
        Post(record, &ToHeadingData);
        break;
    default:
        break;
    }
}

bool SFApiImpl::ToPositionData(const IPosition& in, TPositionData& out)
{
    // A default-constructed input supplies the values for optional fields that arrive as NaN or
    // infinity.
    const TPositionData defaults;
    out.valid = true;
    out.time = Seconds(in.GetAcquisitionTimestamp());
    out.position = TLatLon(in.GetLatitude() * kDegToRad, in.GetLongitude() * kDegToRad);
    out.satelliteTime = Seconds(in.GetSatelliteTime());
    out.altitude = FiniteOr(in.GetAltitude(), defaults.altitude);
    out.accuracy = static_cast<float>(FiniteOr(in.GetHorizontalAccuracy(), defaults.accuracy));
    out.speed = static_cast<float>(FiniteOr(in.GetSpeed(), defaults.speed));
    const double course = in.GetCourse();
    // The default is used unscaled because it is already in the engine's form; only a reported
    // course is converted from degrees.
    out.course = std::isfinite(course) ? static_cast<float>(course * kDegToRad) : defaults.course;
    out.isGPSPosition = in.GetProvider() == LP_Provider1;
    return true;
}

bool SFApiImpl::ToAccelerationData(const IDeviceAcceleration& in, TAccelerationData& out)
{
    const double x = in.GetX(), y = in.GetY(), z = in.GetZ();
    // One bad axis rejects the whole record, since a vector with a replaced component would point
    // in a false direction.
    if (!Finite3(x, y, z))
        return false;
    // Metres per second squared arrive with the opposite sign; multiples of gravity as they are.
    const double scale = in.GetUnit() == IDeviceAcceleration::UM_MetersPerSecondSquared ? -1.0 : 9.8067;
    out.valid = true;
    out.time = Seconds(in.GetAcquisitionTimestamp());
    // Both units end up in metres per second squared with the same sign convention: 0.5 g becomes
    // 4.90335, and -4.9 becomes 4.9.
    out.x = static_cast<float>(x * scale);
    out.y = static_cast<float>(y * scale);
    out.z = static_cast<float>(z * scale);
    return true;
}

bool SFApiImpl::ToRotationRateData(const IDeviceRotationRate& in, TRotationRateData& out)
{
    const double x = in.GetX(), y = in.GetY(), z = in.GetZ();
    if (!Finite3(x, y, z))
        return false;
    out.valid = true;
    out.time = Seconds(in.GetAcquisitionTimestamp());
    // Rates pass through with neither a unit nor a sign change, unlike accelerations.
    out.x = static_cast<float>(x);
    out.y = static_cast<float>(y);
    out.z = static_cast<float>(z);
    return true;
}

bool SFApiImpl::ToHeadingData(const ICompass& in, THeadingData& out)
{
    const double heading = in.GetHeading();
    if (!std::isfinite(heading))
        return false;
    out.valid = true;
    out.time = Seconds(in.GetAcquisitionTimestamp());
    out.heading = heading * kDegToRad;
    // The accuracy class becomes an angle in radians, smaller being better. An unlisted class gets
    // the full circle, which says nothing about the direction.
    switch (in.GetAccuracy()) {
    case AC_Low:
        out.accuracy = M_PI;
        break;
    case AC_Medium:
        out.accuracy = M_PI / 4;
        break;
    case AC_High:
        out.accuracy = M_PI / 8;
        break;
    default:
        out.accuracy = 2 * M_PI;
        break;
    }
    return true;
}

bool SFApiImpl::ToActivityData(const IActivity& in, TActivityTrackerData& out)
{
    out.valid = true;
    out.time = Seconds(in.GetAcquisitionTimestamp());
    out.status = StatusOf(in.GetActivityType());
    const int confidence = static_cast<int>(in.GetActivityConfidence());
    // Confidence levels outside 1 to 3 collapse to 0.
    out.confidence = confidence >= 1 && confidence <= 3 ? confidence : 0;
    return true;
}

void SFApiImpl::Refresh(ESlot slot)
{
    // Indexed by ESlot, so the entries must stay in the order of that enumeration, and a new slot
    // needs its kind added here.
    static const EDataType kKinds[eSlotCount] = {DT_Position,       DT_VehicleAcceleration, DT_VehicleRotationRate,
                                                 DT_HudRotation,    DT_MountInformation,    DT_Orientation,
                                                 DT_Attitude};
    // The slot gets a new record; the old one is not modified, so callers still holding it keep
    // consistent values.
    m_cache[slot] = GetDataInternal(kKinds[slot], m_fusionTime);
}

void SFApiImpl::PostData(const TPositionData& p)
{
    // The engine has to take the input first, because Refresh reads its current results. The same
    // order holds in the overloads below.
    m_engine.ProcessGPSData(p);
    for (ESlot slot : {eSlotPosition, eSlotVehicleAcceleration, eSlotVehicleRotationRate, eSlotHudRotation, eSlotAttitude})
        Refresh(slot);
}

void SFApiImpl::PostData(const TAccelerationData& a)
{
    m_engine.ProcessAccelerometerData(a);
    // Mount information is refreshed here and on activity input, but not on position or rotation
    // input.
    for (ESlot slot : {eSlotVehicleAcceleration, eSlotVehicleRotationRate, eSlotMountInformation, eSlotHudRotation,
                       eSlotOrientation, eSlotAttitude})
        Refresh(slot);
}

void SFApiImpl::PostData(const TRotationRateData& r)
{
    m_engine.ProcessGyroscopeData(r);
    for (ESlot slot : {eSlotVehicleRotationRate, eSlotHudRotation, eSlotOrientation, eSlotAttitude})
        Refresh(slot);
}

void SFApiImpl::PostData(const THeadingData& h)
{
    m_engine.ProcessCompassData(h);
    Refresh(eSlotHudRotation);
}

void SFApiImpl::PostData(const TActivityTrackerData& a)
{
    m_engine.ProcessActivityData(a);
    for (ESlot slot : {eSlotMountInformation, eSlotHudRotation, eSlotOrientation, eSlotAttitude})
        Refresh(slot);
}

void SFApiImpl::UpdatePosition(double t)
{
    // Also reached from PostData and GetData with the lock already held. The callers advance
    // m_fusionTime, not this method.
    pz::ThreadSyncLock hold(m_lock);
    m_engine.UpdatePosition(t);
    for (ESlot slot : {eSlotPosition, eSlotVehicleAcceleration, eSlotVehicleRotationRate})
        Refresh(slot);
}

pz::shared_ptr<IData> SFApiImpl::VehicleAccelerationRecord(const TSFAccelerationData& a, double t)
{
    // The time is passed separately from the values so that GetData can stamp a historical record
    // with the requested time instead of the engine's latest one.
    return pz::make_shared<VehicleAcceleration>(Millis(t), a.forward, a.lateral, a.transversal, a.forwardNoise,
                                                a.lateralNoise, a.transversalNoise);
}

pz::shared_ptr<IData> SFApiImpl::VehicleRotationRateRecord(const TSFRotationRateData& r, double t)
{
    return pz::make_shared<VehicleRotationRate>(Millis(t), r.roll, r.pitch, r.turnRate, r.rollNoise, r.pitchNoise,
                                                r.turnRateNoise);
}

pz::shared_ptr<IData> SFApiImpl::GetDataInternal(EDataType kind, double) const
{
    // Builds a record from the engine's present state. A result that is not valid gives a
    // default-constructed record of the right type, while an empty pointer is returned only for
    // kinds not handled here.
    switch (kind) {
    case DT_Position: {
        const TSFPositionData& p = m_engine.GetPositionData();
        if (!p.valid)
            return pz::make_shared<Position>();
        return pz::make_shared<Position>(Millis(p.time), static_cast<long>(p.satelliteTime * 1000), LP_Provider3,
                                         p.latitude, p.longitude, p.altitude, p.course, p.speed, p.accuracy, p.accuracy,
                                         p.speedAccuracy, p.courseAccuracy, GetFixQuality(p));
    }
    case DT_VehicleAcceleration: {
        const TSFAccelerationData& a = m_engine.GetVehicleAcceleration();
        if (!a.valid)
            return pz::make_shared<VehicleAcceleration>();
        return VehicleAccelerationRecord(a, a.time);
    }
    case DT_VehicleRotationRate: {
        const TSFRotationRateData& r = m_engine.GetVehicleRotationRate();
        if (!r.valid)
            return pz::make_shared<VehicleRotationRate>();
        return VehicleRotationRateRecord(r, r.time);
    }
    case DT_Attitude: {
        const TSFDeviceAttitude& a = m_engine.GetDevice().GetDeviceAttitude();
        if (!a.valid)
            return pz::make_shared<Attitude>();
        return pz::make_shared<Attitude>(Millis(a.time), a.yaw, a.pitch, a.roll, a.yawNoise, a.pitchNoise, a.rollNoise,
                                         0.0, 0.0, 0.0, static_cast<signed char>(-1), static_cast<signed char>(-1),
                                         static_cast<signed char>(-1));
    }
    case DT_Orientation:
        return OrientationRecord(m_engine.GetDevice().GetDeviceOrientation());
    case DT_MountInformation: {
        const TMountInfo& m = m_engine.GetMountInfo();
        if (!m.valid)
            return pz::make_shared<MountInformation>();
        return pz::make_shared<MountInformation>(Millis(m.time), m.mountedForCameraUse, m.portrait, true);
    }
    case DT_HudRotation:
        return pz::make_shared<HudRotation>();
    default:
        return pz::shared_ptr<IData>();
    }
}

pz::shared_ptr<IData> SFApiImpl::OrientationRecord(const TSFDeviceOrientation& o)
{
    if (!o.valid)
        return pz::make_shared<Orientation>();
    // The engine's numbers are range-checked before the cast, so a value without a matching case
    // becomes unknown instead of an invalid enumerator.
    const EFaceType face = o.face == 1 || o.face == 2 ? static_cast<EFaceType>(o.face) : FT_Unknown;
    const EOrientationType orientation =
        o.orientation >= 1 && o.orientation <= 4 ? static_cast<EOrientationType>(o.orientation) : OT_Unknown;
    return pz::make_shared<Orientation>(Millis(o.time), face, orientation);
}

EFixQuality SFApiImpl::GetFixQuality(const TSFPositionData& p)
{
    switch (p.status) {
    case 601:
        return FQ_Quality2;
    case 602:
        return FQ_Quality1;
    case 605:
    case 606:
    case -600:
    case -601:
    case -602:
    case -604:
        return FQ_Unknown;
    // Any status not listed above lands here, so a new status code needs its own case if it should
    // mean something else.
    default:
        return FQ_Quality3;
    }
}

pz::shared_ptr<IData> SFApiImpl::GetData(EDataType kind, long timeMs)
{
    pz::ThreadSyncLock hold(m_lock);
    double requested = Seconds(timeMs);
    // A time of zero, or a negative one, asks for the latest state.
    if (requested < 1e-9)
        requested = m_fusionTime;
    if (std::fabs(requested - m_fusionTime) > kMaxGap) {
        ResetSensorFusion(true);
        m_fusionTime = requested;
    }
    // Advances the engine towards the request without passing it. From 100.00 with a request for
    // 100.035, updates run at 100.00, 100.01 and 100.02, and the fusion time ends at 100.02.
    for (double t = m_fusionTime; requested > t + kStep; t += kStep) {
        UpdatePosition(t);
        m_fusionTime = t;
    }
    const double age = m_fusionTime - requested;
    // At a fusion time of 100.0, a request for 99.5 is 0.5 s old and is looked up in the history,
    // while one for 99.95 gets the cached record. Only acceleration and rotation rate are looked
    // up this way; other kinds fall through to the cache whatever their age.
    if (age > kHistoryMinAge && age < kMaxGap) {
        if (kind == DT_VehicleAcceleration)
            return VehicleAccelerationRecord(m_engine.GetOldAcceleration(requested), requested);
        if (kind == DT_VehicleRotationRate)
            return VehicleRotationRateRecord(m_engine.GetOldRotationRate(requested), requested);
    }
    // The cached pointer is shared, so repeated requests without a refresh in between return the
    // same record object.
    switch (kind) {
    case DT_Position:
        return m_cache[eSlotPosition];
    case DT_VehicleAcceleration:
        return m_cache[eSlotVehicleAcceleration];
    case DT_VehicleRotationRate:
        return m_cache[eSlotVehicleRotationRate];
    case DT_HudRotation:
        return m_cache[eSlotHudRotation];
    case DT_MountInformation:
        return m_cache[eSlotMountInformation];
    case DT_Orientation:
        return m_cache[eSlotOrientation];
    case DT_Attitude:
        return m_cache[eSlotAttitude];
    default:
        return pz::shared_ptr<IData>();
    }
}

} // namespace sf
} // namespace esm
