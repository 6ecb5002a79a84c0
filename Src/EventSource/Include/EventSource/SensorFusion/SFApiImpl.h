#pragma once
// The sensor fusion behind its interface: sensor records converted into the engine's inputs,
// batches posted in acquisition order while the engine is advanced in 10 ms steps, and the
// latest produced record of every output kind kept ready, so that a request for the current
// time costs a lock and a shared-pointer copy. One recursive lock serialises all of it.
#include <EventSource/SensorFusion/ISensorFusion.h>
#include <EventSource/SensorFusion/SensorFusion.h>

#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/Threads/ThreadSync.h>

#include <cstdint>

namespace esm {
namespace sf {

class SFApiImpl : public ISensorFusion {
public:
    // Cache slots of the produced records.
    enum ESlot { eSlotPosition, eSlotVehicleAcceleration, eSlotVehicleRotationRate, eSlotHudRotation,
                 eSlotMountInformation, eSlotOrientation, eSlotAttitude, eSlotCount };

    SFApiImpl();
    ~SFApiImpl() override;
    SFApiImpl(const SFApiImpl&) = delete;
    SFApiImpl& operator=(const SFApiImpl&) = delete;

    void SetSmartphoneMode(bool on) override;
    void SetPrecisePositionMode(bool on) override;
    void SetAlwaysFixedMountMode(bool on) override;
    void PostData(PBatch batch) override;
    pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, long timeMs) override;
    // Leaves the cache and the fusion time alone.
    void ResetSensorFusion(bool full) override;
    // Without the lock: callers save and load while no other thread uses the fusion.
    bool SaveState(pz::Stream* stream) override;
    bool LoadState(pz::Stream* stream) override;

    // One output step of the engine at t (s), then the position and vehicle-frame slots anew.
    void UpdatePosition(double t);

    // The engine takes each record and the slots it may have changed are rebuilt; no lock of
    // their own (the batch holds it).
    void PostData(const TPositionData& p);
    void PostData(const TAccelerationData& a);
    void PostData(const TRotationRateData& r);
    void PostData(const THeadingData& h);
    void PostData(const TActivityTrackerData& a);

    // A new record of the kind from the engine's latest outputs; the time is not used.
    pz::shared_ptr<datatypes::IData> GetDataInternal(datatypes::EDataType kind, double time) const;
    static datatypes::EFixQuality GetFixQuality(const TSFPositionData& p);
    // The device orientation's record; codes outside the record's ranges read as unknown.
    static pz::shared_ptr<datatypes::IData> OrientationRecord(const TSFDeviceOrientation& o);

    // Conversions of sensor records into the engine's inputs. A false answer skips the record: an
    // inertial or compass record with a value that is not a finite number would stay in the
    // engine's filters for good. A position's non-finite speed, course, altitude or accuracy
    // takes the field's default; its coordinates go on as they are (the engine refuses them).
    static bool ToPositionData(const datatypes::IPosition& in, TPositionData& out);
    static bool ToAccelerationData(const datatypes::IDeviceAcceleration& in, TAccelerationData& out);
    static bool ToRotationRateData(const datatypes::IDeviceRotationRate& in, TRotationRateData& out);
    static bool ToHeadingData(const datatypes::ICompass& in, THeadingData& out);
    static bool ToActivityData(const datatypes::IActivity& in, TActivityTrackerData& out);

    const SensorFusion& GetEngine() const { return m_engine; }
    double GetFusionTime() const { return m_fusionTime; }

private:
    // Fills the engine input from the record and posts it; a record of another class is skipped.
    void Dispatch(const datatypes::IData& record);
    template <class Typed, class Input> void Post(const datatypes::IData& record, bool (*convert)(const Typed&, Input&));
    void Refresh(ESlot slot);
    // The record of a vehicle-frame output at time t (s).
    static pz::shared_ptr<datatypes::IData> VehicleAccelerationRecord(const TSFAccelerationData& a, double t);
    static pz::shared_ptr<datatypes::IData> VehicleRotationRateRecord(const TSFRotationRateData& r, double t);

    SensorFusion m_engine;
    pz::vector<pz::shared_ptr<datatypes::IData>> m_cache;
    pz::ThreadSync m_lock;
    double m_fusionTime = 0.0;
};

} // namespace sf
} // namespace esm
