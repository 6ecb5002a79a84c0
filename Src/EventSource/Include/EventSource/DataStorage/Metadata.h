#pragma once
// The metadata of one recording in memory, a plain value: the binary reader fills it from the
// file's metadata stream, the writer while recording, and readers hand out copies of it.
#include <EventSource/DataStorage/ILogMetadata.h>
#include <Platform/IO/MemStream.h>

namespace esm {
namespace datastorage {

// The missing position, (0.0, 0.0).
extern const TCoord kInvalidCoord;

class TMetadata : public ILogMetadata {
public:
    // (kind, description in UTF-16)
    using TDataTypeEntry = pz::pair<int32, pz::StringW>;
    // (acquisition timestamp in ms, byte offset from the start of the sensors stream)
    using TSensorOffset = pz::pair<int64, uint64>;

    TMetadata();
    TMetadata(const TMetadata& other);
    // Copies every field; maps and vectors deeply, into a target moved from too. A copy whose
    // maps make many small blocks takes them from a block heap (see Metadata.cpp).
    TMetadata& operator=(const TMetadata& other);
    // Takes the vectors and maps over; the source may then only be destroyed or assigned to.
    TMetadata(TMetadata&&) = default;
    TMetadata& operator=(TMetadata&&) = default;
    ~TMetadata() override = default;

    EStorageType GetStorageType() const override { return m_storageType; }
    int64 GetStartTimestampInMillis() const override;
    int64 GetEndTimestampInMillis() const override { return m_endTimestamp; }
    int32 GetDurationInMillis() const override;
    const TCoord* GetStartPosition() const override { return &m_startPosition; }
    const TCoord* GetEndPosition() const override { return &m_endPosition; }
    bool HasStartPosition() const override;
    bool HasEndPosition() const override;
    const TCameraInformation* GetCameraInformation() const override { return &m_cameraInformation; }
    uint64 GetSensorOffset(int64 timestamp) const override;
    pz::vector<uint64> GetUserDataOffsets() const override { return m_userDataOffsets; }
    const TRoute* GetRoute() const override { return &m_route; }
    const TSoundMarks* GetSoundMarks() const override { return &m_soundMarks; }
    pz::StringA GetDataSourceDescription() const override { return m_dataSourceDescription; }
    pz::StringA GetDeviceModel() const override { return m_deviceModel; }
    float GetLogVersion() const override { return m_logVersion; }
    bool IsTypeAvailable(datatypes::EDataType type) const override;
    pz::vector<datatypes::EDataType> GetAvailableDataTypes() const override;
    pz::StringA GetDataTypeDescription(datatypes::EDataType type) const override;
    bool IsUploaded() const override { return m_uploaded; }
    bool IsProtected() const override { return m_protected; }
    uint64 GetLogSize() const override { return m_logSize; }
    const TMetadataMap* GetMetadataMap() const override { return &m_metadataMap; }

    // Appends one index entry. Callers add entries in increasing timestamp order: nothing is
    // sorted or merged here.
    void AddSensorOffset(int64 timestamp, uint64 offset);

    EStorageType m_storageType;
    int64 m_startTimestamp;
    int64 m_endTimestamp;
    TCoord m_startPosition;
    TCoord m_endPosition;
    TCameraInformation m_cameraInformation;
    TRoute m_route;
    TSoundMarks m_soundMarks;
    pz::StringA m_dataSourceDescription;
    pz::StringA m_deviceModel;
    float m_logVersion;
    pz::map<pz::StringA, pz::BinMem> m_userMetadata;
    uint64 m_logSize;
    pz::vector<TDataTypeEntry> m_dataTypes;
    pz::vector<TSensorOffset> m_sensorOffsets;
    pz::vector<uint64> m_userDataOffsets;
    bool m_uploaded;
    bool m_protected;
    TMetadataMap m_metadataMap;
};

} // namespace datastorage
} // namespace esm
