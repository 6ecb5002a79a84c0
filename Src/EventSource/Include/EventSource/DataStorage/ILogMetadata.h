#pragma once
// The read-only view of one recording's metadata: times, positions, camera parameters, the index
// from timestamps to sensors-stream offsets, user data offsets, route, sound marks, kinds, flags
// and the decoded key map. Positions are (longitude, latitude) in degrees everywhere.
#include <EventSource/DataStorage/StorageType.h>
#include <EventSource/DataTypes/DataType.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/VariantType.h>

namespace esm {
namespace datastorage {

// (longitude, latitude) in degrees.
using TCoord = pz::pair<double, double>;

// The camera parameters of a recording; all zero when it holds no camera frames.
struct TCameraInformation {
    int64 m_firstRecordedTimestamp = 0; // acquisition time of the first camera frame, ms
    int32 m_frameWidth = 0;
    int32 m_frameHeight = 0;
    float m_horizontalFov = 0;
    float m_verticalFov = 0;
    float m_frameRate = 0;
    float m_focalHorizontal = 0;
    float m_focalVertical = 0;
    float m_focalMinimum = 0;
    float m_physicalSensorWidth = 0;
    float m_physicalSensorHeight = 0;
    double m_minExposure = 0;
    double m_maxExposure = 0;
    double m_minIso = 0;
    double m_maxIso = 0;
    double m_exposureTargetOffset = 0;
};

// A mark set while recording: when (ms from the recording's start) and the last known position.
struct TSoundMark {
    int64 m_offset = 0;
    double m_longitude = 0;
    double m_latitude = 0;
};

using TRoute = pz::vector<TCoord>;
using TSoundMarks = pz::vector<TSoundMark>;
using TMetadataMap = pz::map<pz::StringA, pz::Variant>;

class ILogMetadata : public pzAlloc {
public:
    virtual ~ILogMetadata() = default;

    virtual EStorageType GetStorageType() const = 0;
    // The later of the recorded start and the first camera frame, ms since 1970.
    virtual int64 GetStartTimestampInMillis() const = 0;
    virtual int64 GetEndTimestampInMillis() const = 0;
    // End minus the recorded start (camera time not considered), cut to its low 32 bits.
    virtual int32 GetDurationInMillis() const = 0;
    // Pointers returned by the getters point into the metadata and live as long as it.
    virtual const TCoord* GetStartPosition() const = 0;
    virtual const TCoord* GetEndPosition() const = 0;
    // False only for exactly (0.0, 0.0); a NaN component counts as present.
    virtual bool HasStartPosition() const = 0;
    virtual bool HasEndPosition() const = 0;
    virtual const TCameraInformation* GetCameraInformation() const = 0;
    // Sensors-stream offset of the last index entry strictly before timestamp; 0 when none is.
    virtual uint64 GetSensorOffset(int64 timestamp) const = 0;
    virtual pz::vector<uint64> GetUserDataOffsets() const = 0;
    virtual const TRoute* GetRoute() const = 0;
    virtual const TSoundMarks* GetSoundMarks() const = 0;
    virtual pz::StringA GetDataSourceDescription() const = 0;
    virtual pz::StringA GetDeviceModel() const = 0;
    virtual float GetLogVersion() const = 0;
    virtual bool IsTypeAvailable(datatypes::EDataType type) const = 0;
    // In stored order, duplicates kept.
    virtual pz::vector<datatypes::EDataType> GetAvailableDataTypes() const = 0;
    // The first description stored for the kind, in UTF-8; "" when the kind is not listed.
    virtual pz::StringA GetDataTypeDescription(datatypes::EDataType type) const = 0;
    virtual bool IsUploaded() const = 0;
    virtual bool IsProtected() const = 0;
    // Size of the recording file in bytes.
    virtual uint64 GetLogSize() const = 0;
    // Every decoded key with its value.
    virtual const TMetadataMap* GetMetadataMap() const = 0;
};

} // namespace datastorage
} // namespace esm
