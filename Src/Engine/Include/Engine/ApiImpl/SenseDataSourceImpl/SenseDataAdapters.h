#pragma once
// The conversions between the public sensor records (qor::sense, held by std::shared_ptr) and the
// engine's records (esm::datatypes, held by pz::shared_ptr). Engine to public: adapters that
// answer every getter from the engine record they hold, converting enumerations on the way.
// Public to engine: DataAdapter, an engine record over the record converted from a public one.
#include <API/Compass.h>
#include <API/Orientation.h>
#include <API/Position.h>
#include <API/SenseCamera.h>
#include <API/SenseRecords.h>
#include <DBReader/LinkName.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/EnvironmentRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/STL/stl_vector.h>

#include <memory>
#include <utility>

namespace qorImpl {

// The improved position as the navigation fills it with the road it matched the position to.
class IImprovedPositionAdapter : public qor::sense::IImprovedPosition {
public:
    // The road's link names (shield type 0 the street name, else a road code), its country
    // (ISO 3166-1 alpha-3), speed limit (negative: none) and modifier bits.
    virtual void UpdateRoadInfo(const pz::vector<DBReader::TLinkName>& names, const char* countryCode,
                                double speedLimit, unsigned int modifier) = 0;
    // Forgets the road; its road codes and signpost details stay.
    virtual void ResetRoadInfo() = 0;
};

} // namespace qorImpl

namespace qor2esm {

// Common part of the adapters: one reference to the engine record's typed interface, empty when
// the record is of another kind.
template <class Public, class Engine> class RecordAdapter : public Public {
public:
    explicit RecordAdapter(const esm::datatypes::DataPtr& record)
        : m_record(record ? record->template CastPtr<Engine>() : pz::shared_ptr<Engine>())
    {
    }
    int64_t getAcquisitionTimestamp() const override { return m_record ? m_record->GetAcquisitionTimestamp() : 0; }
    const pz::shared_ptr<Engine>& Record() const { return m_record; }

protected:
    pz::shared_ptr<Engine> m_record;
};

// The position getters of both position adapters; without a record the defaults.
template <class Public> class PositionGetters : public RecordAdapter<Public, esm::datatypes::IPosition> {
    using Base = RecordAdapter<Public, esm::datatypes::IPosition>;

public:
    using Base::Base;
    int64_t getSatelliteTime() const override { return R() ? R()->GetSatelliteTime() : 0; }
    int getProvider() const override
    {
        const int provider = R() ? int(R()->GetProvider()) : 0;
        return provider == 1 ? 0 : provider == 2 ? 1 : 2;
    }
    double getLatitude() const override { return R() ? R()->GetLatitude() : 2147483647.0; }
    double getLongitude() const override { return R() ? R()->GetLongitude() : 2147483647.0; }
    double getAltitude() const override { return R() ? R()->GetAltitude() : 0.0; }
    double getSpeed() const override { return R() ? R()->GetSpeed() : 0.0; }
    double getSpeedAccuracy() const override { return R() ? R()->GetSpeedAccuracy() : 0.0; }
    double getCourse() const override { return R() ? R()->GetCourse() : 0.0; }
    double getCourseAccuracy() const override { return R() ? R()->GetCourseAccuracy() : 0.0; }
    double getHorizontalAccuracy() const override { return R() ? R()->GetHorizontalAccuracy() : 0.0; }
    double getVerticalAccuracy() const override { return R() ? R()->GetVerticalAccuracy() : 0.0; }
    int getFixQuality() const override
    {
        const int quality = R() ? int(R()->GetFixQuality()) : 0;
        return quality >= 1 && quality <= 3 ? quality : 0;
    }
    // Strict bounds: the poles and the antimeridian count as without coordinates; NaN fails.
    bool hasCoordinates() const override
    {
        if (!R())
            return false;
        const double lat = R()->GetLatitude(), lon = R()->GetLongitude();
        return lat > -90.0 && lat < 90.0 && lon > -180.0 && lon < 180.0;
    }
    bool hasAltitude() const override { return R() && R()->HasAltitude(); }
    bool hasSpeed() const override { return R() && R()->HasSpeed(); }
    bool hasSpeedAccuracy() const override { return R() && R()->HasSpeedAccuracy(); }
    bool hasCourse() const override { return R() && R()->HasCourse(); }
    bool hasCourseAccuracy() const override { return R() && R()->HasCourseAccuracy(); }
    bool hasHorizontalAccuracy() const override { return R() && R()->HasHorizontalAccuracy(); }
    bool hasVerticalAccuracy() const override { return R() && R()->HasVerticalAccuracy(); }

private:
    const esm::datatypes::IPosition* R() const { return this->m_record.get(); }
};

class PositionDataAdapter : public PositionGetters<qor::sense::IPosition> {
public:
    using PositionGetters::PositionGetters;
    qor::sense::EDataType getType() const override { return qor::sense::Position; }
};

class ImprovedPositionDataAdapter : public PositionGetters<qorImpl::IImprovedPositionAdapter> {
public:
    // The satellite time is the current UTC time.
    explicit ImprovedPositionDataAdapter(const esm::datatypes::DataPtr& record);
    ~ImprovedPositionDataAdapter() override;

    qor::sense::EDataType getType() const override { return qor::sense::ImprovedPosition; }
    int64_t getSatelliteTime() const override { return m_satelliteTime; }
    bool hasRoadLocalization() const override { return m_roadLocalization; }
    qor::ApiRef<qor::AddressInfo> getRoadAddress() const override { return &m_roadAddress; }
    unsigned int getRoadModifier() const override { return m_roadModifier; }
    double getRoadSpeedLimit() const override { return m_roadSpeedLimit; }
    qor::ApiRef<qor::List<qor::RoadInfo>> getRoadInfo() const override { return &m_roadInfos; }
    qor::RoadInfoImage getRoadInfoImage() const override;
    void UpdateRoadInfo(const pz::vector<DBReader::TLinkName>& names, const char* countryCode, double speedLimit,
                        unsigned int modifier) override;
    void ResetRoadInfo() override;

private:
    int64_t m_satelliteTime = 0;
    qorImpl::CAddressInfo m_roadAddress;
    unsigned int m_roadModifier = 0;
    double m_roadSpeedLimit = 0.0;
    bool m_roadLocalization = false;
    qorImpl::CObjListImpl<qor::IRoadInfo, qorImpl::TRoadInfo, qor::RoadInfo> m_roadInfos;
    // Made on the first road image.
    mutable qorImpl::CSignpostDetails* m_signpost = nullptr;
};

class AccelerationDataAdapter : public RecordAdapter<qor::sense::IAcceleration, esm::datatypes::IDeviceAcceleration> {
public:
    using RecordAdapter::RecordAdapter;
    double getX() const override { return m_record->GetX(); }
    double getY() const override { return m_record->GetY(); }
    double getZ() const override { return m_record->GetZ(); }
    qor::sense::EUnitOfMeasurement getUnit() const override;
};

class ActivityDataAdapter : public RecordAdapter<qor::sense::IActivity, esm::datatypes::IActivity> {
public:
    using RecordAdapter::RecordAdapter;
    EActivityType getActivityType() const override;
    EActivityConfidence getActivityConfidence() const override;
};

class AttitudeDataAdapter : public RecordAdapter<qor::sense::IAttitude, esm::datatypes::IAttitude> {
public:
    using RecordAdapter::RecordAdapter;
    double getRoll() const override { return m_record->GetRoll(); }
    double getPitch() const override { return m_record->GetPitch(); }
    double getYaw() const override { return m_record->GetYaw(); }
    double getRollNoise() const override { return m_record->GetRollNoise(); }
    double getPitchNoise() const override { return m_record->GetPitchNoise(); }
    double getYawNoise() const override { return m_record->GetYawNoise(); }
    bool hasRollNoise() const override { return m_record->HasRollNoise(); }
    bool hasPitchNoise() const override { return m_record->HasPitchNoise(); }
    bool hasYawNoise() const override { return m_record->HasYawNoise(); }
};

class BatteryDataAdapter : public RecordAdapter<qor::sense::IBattery, esm::datatypes::IBatteryInformation> {
public:
    using RecordAdapter::RecordAdapter;
    int getBatteryLevel() const override { return m_record->GetBatteryLevel(); }
    EBatteryState getBatteryState() const override;
    EBatteryHealth getBatteryHealth() const override;
    bool getLowBatteryNoticed() const override { return m_record->GetLowBatteryNoticed(); }
    EPluggedType getPluggedType() const override;
    int getVoltage() const override { return m_record->GetVoltage(); }
    int getTemperature() const override { return m_record->GetTemperature(); }
};

class CameraDataAdapter : public RecordAdapter<qor::sense::ICamera, esm::datatypes::ICameraFrame> {
public:
    // Converts the frame's configuration, with the pixel format of its image (0 without one).
    explicit CameraDataAdapter(const esm::datatypes::DataPtr& record);
    const qor::sense::CameraConfiguration* getCameraConfiguration() const override { return &m_configuration; }
    std::pair<const void*, unsigned long> getBuffer() const override;
    const void* getDirectBuffer() const override;
    qor::sense::EDirectBufferType getDirectBufferType() const override;
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(int(m_configuration.pixelFormat)); }
    qor::RectType<int> viewport() const override { return m_viewport; }
    void* getSystemContext() const override { return const_cast<void*>(getDirectBuffer()); }
    void* begin() override { return const_cast<void*>(getBuffer().first); }
    void end() override {}
    qor::SizeType<int> size() const override { return {m_configuration.frameWidth, m_configuration.frameHeight}; }
    int alignment() const override { return 1; }

private:
    pz::shared_ptr<esm::datatypes::ISystemBuffer> SystemBuffer() const;

    qor::sense::CameraConfiguration m_configuration;
    qor::RectType<int> m_viewport{};
};

class CompassDataAdapter : public RecordAdapter<qor::sense::ICompass, esm::datatypes::ICompass> {
public:
    using RecordAdapter::RecordAdapter;
    double getHeading() const override { return m_record->GetHeading(); }
    EAccuracy getAccuracy() const override;
};

class MagneticFieldDataAdapter : public RecordAdapter<qor::sense::IMagneticField, esm::datatypes::IMagneticField> {
public:
    using RecordAdapter::RecordAdapter;
    double getX() const override { return m_record->GetX(); }
    double getY() const override { return m_record->GetY(); }
    double getZ() const override { return m_record->GetZ(); }
};

class OrientationDataAdapter : public RecordAdapter<qor::sense::IOrientation, esm::datatypes::IOrientation> {
public:
    using RecordAdapter::RecordAdapter;
    EOrientationType getDeviceOrientation() const override;
    EFaceType getFaceType() const override;
};

class RotationRateDataAdapter
    : public RecordAdapter<qor::sense::IRotationRate, esm::datatypes::IDeviceRotationRate> {
public:
    using RecordAdapter::RecordAdapter;
    double getX() const override { return m_record->GetX(); }
    double getY() const override { return m_record->GetY(); }
    double getZ() const override { return m_record->GetZ(); }
};

class TemperatureDataAdapter : public RecordAdapter<qor::sense::ITemperature, esm::datatypes::ITemperature> {
public:
    using RecordAdapter::RecordAdapter;
    ETemperatureLevel getTemperatureLevel() const override;
    double getTemperatureDegrees() const override { return m_record->GetTemperatureDegrees(); }
};

class MountInformationAdapter
    : public RecordAdapter<qor::sense::IMountInformation, esm::datatypes::IMountInformation> {
public:
    using RecordAdapter::RecordAdapter;
    bool isMountedForCameraUse() const override { return m_record->GetIsMountedForCameraUse(); }
    bool isPortraitMode() const override { return m_record->GetIsPortraitMode(); }
};

// The public record of an engine record; empty for an empty record, an invalid mount information
// and the kinds without a public form (those also assert).
std::shared_ptr<qor::sense::IData> BuildDataAdapter(esm::datatypes::DataPtr record);
// A position (improved: with the road information the navigation fills); empty for an empty one.
std::shared_ptr<qor::sense::IPosition> toQor(pz::shared_ptr<esm::datatypes::IPosition> position, bool improved);
// The engine position behind a public position: the one an adapter holds, else a conversion of
// the public record; empty for an empty argument.
pz::shared_ptr<esm::datatypes::IPosition> toEsm(std::shared_ptr<qor::sense::IPosition> position);

} // namespace qor2esm

// A public record pushed by the application, as an engine record: it holds the public record and
// the engine record converted from it, and answers as the converted record.
class DataAdapter : public esm::datatypes::IData, public pzAlloc {
public:
    // The system buffer of a converted camera frame's image: the application's pixels, read in
    // place while the buffer holds the public camera.
    class QorCameraDataSystemBuffer : public esm::datatypes::ISystemBuffer {
    public:
        explicit QorCameraDataSystemBuffer(std::shared_ptr<qor::sense::ICamera> camera) : m_camera(std::move(camera)) {}
        esm::EDirectBufferType GetDirectBufferType() const override;
        unsigned long GetSize() const override { return m_camera->getBuffer().second; }
        const void* GetDirectBuffer() const override { return m_camera->getDirectBuffer(); }
        esm::datatypes::TBufferView GetBuffer() const override;
        void SetBuffer(esm::EDirectBufferType, const void*, unsigned long, bool) override {}
        void Release() override { m_camera.reset(); }
        const std::shared_ptr<qor::sense::ICamera>& Camera() const { return m_camera; }

    private:
        std::shared_ptr<qor::sense::ICamera> m_camera;
    };

    // Empty for an empty record and for a kind without an engine form.
    static pz::shared_ptr<DataAdapter> produce(std::shared_ptr<qor::sense::IData> record);
    // The engine record of a public record; empty for an empty record and for public 9, 12 and
    // kinds outside the table.
    static esm::datatypes::DataPtr CreateESMImpl(std::shared_ptr<qor::sense::IData> record);

    esm::datatypes::EDataType GetType() const override { return m_converted->GetType(); }
    long GetAcquisitionTimestamp() const override { return m_converted->GetAcquisitionTimestamp(); }
    long GetRecordedTimestamp() const override { return m_converted->GetRecordedTimestamp(); }
    void SetRecordedTimestamp(long timestamp) override { m_converted->SetRecordedTimestamp(timestamp); }
    void Serialize(pz::Stream& out) override { m_converted->Serialize(out); }
    void Deserialize(pz::Stream& in, pz::shared_ptr<esm::datatypes::ISharedDecoder> baseDecoder,
                     pz::shared_ptr<esm::datatypes::ISharedDecoder> kindDecoder) override
    {
        // The pointers are passed on, not copied: each copy is a locked count change per record.
        m_converted->Deserialize(in, std::move(baseDecoder), std::move(kindDecoder));
    }
    // The converted record, so that CastPtr and a recording see it and not the adapter.
    pz::shared_ptr<esm::datatypes::IData> GetPtr() const override { return m_converted; }

    const std::shared_ptr<qor::sense::IData>& PublicRecord() const { return m_public; }

private:
    // CreateESMImpl of a record that is not empty, without a copy of its handle.
    static esm::datatypes::DataPtr Convert(const std::shared_ptr<qor::sense::IData>& record);

    std::shared_ptr<qor::sense::IData> m_public;
    esm::datatypes::DataPtr m_converted;
};
