// The recording metadata's defaults and derived answers.
#include <EventSource/DataStorage/Metadata.h>

namespace esm {
namespace datastorage {

const TCoord kInvalidCoord(0.0, 0.0);

namespace {

// By value: NaN differs from 0.0, so a position with a NaN component is present.
bool IsValidCoord(const TCoord& coord)
{
    return !(coord.first == kInvalidCoord.first && coord.second == kInvalidCoord.second);
}

} // namespace

TMetadata::TMetadata()
    : m_storageType(EStorageType::Binary), m_startTimestamp(0), m_endTimestamp(0), m_startPosition(kInvalidCoord),
      m_endPosition(kInvalidCoord), m_logVersion(0), m_logSize(0), m_uploaded(false), m_protected(false)
{
}

int64 TMetadata::GetStartTimestampInMillis() const
{
    const int64 firstFrame = m_cameraInformation.m_firstRecordedTimestamp;
    return m_startTimestamp > firstFrame ? m_startTimestamp : firstFrame;
}

int32 TMetadata::GetDurationInMillis() const
{
    // The interface's 32 bits: a recording longer than 2^31 ms wraps. Computed unsigned so that
    // the wrap is defined.
    const uint64 difference = static_cast<uint64>(m_endTimestamp) - static_cast<uint64>(m_startTimestamp);
    return static_cast<int32>(static_cast<uint32>(difference));
}

bool TMetadata::HasStartPosition() const
{
    return IsValidCoord(m_startPosition);
}

bool TMetadata::HasEndPosition() const
{
    return IsValidCoord(m_endPosition);
}

uint64 TMetadata::GetSensorOffset(int64 timestamp) const
{
    // Linear on purpose: with entries out of order or repeated, the answer is still the entry
    // before the first one that reaches the time, which a bisection would not guarantee.
    const unsigned long count = m_sensorOffsets.size();
    if (count == 0 || timestamp <= m_sensorOffsets[0].first)
        return 0;
    for (unsigned long i = 1; i < count; ++i) {
        if (m_sensorOffsets[i].first >= timestamp)
            return m_sensorOffsets[i - 1].second;
    }
    return m_sensorOffsets[count - 1].second;
}

bool TMetadata::IsTypeAvailable(datatypes::EDataType type) const
{
    for (const TDataTypeEntry& entry : m_dataTypes) {
        if (entry.first == type)
            return true;
    }
    return false;
}

pz::vector<datatypes::EDataType> TMetadata::GetAvailableDataTypes() const
{
    pz::vector<datatypes::EDataType> types;
    types.reserve(m_dataTypes.size());
    for (const TDataTypeEntry& entry : m_dataTypes)
        types.push_back(static_cast<datatypes::EDataType>(entry.first));
    return types;
}

pz::StringA TMetadata::GetDataTypeDescription(datatypes::EDataType type) const
{
    for (const TDataTypeEntry& entry : m_dataTypes) {
        if (entry.first == type)
            return pz::StringA(entry.second);
    }
    return pz::StringA();
}

void TMetadata::AddSensorOffset(int64 timestamp, uint64 offset)
{
    m_sensorOffsets.push_back(TSensorOffset(timestamp, offset));
}

} // namespace datastorage
} // namespace esm
