// The recording metadata's defaults and derived answers.
#include <EventSource/DataStorage/Metadata.h>
#include <Platform/Alloc/BlockHeap.h>

namespace esm {
namespace datastorage {

const TCoord kInvalidCoord(0.0, 0.0);

namespace {

// By value: NaN differs from 0.0, so a position with a NaN component is present.
bool IsValidCoord(const TCoord& coord)
{
    return !(coord.first == kInvalidCoord.first && coord.second == kInvalidCoord.second);
}

// A copy of the two maps makes three small blocks per user metadata entry (node, key, blob) and
// two per decoded key (node, key); on the C heap each costs a call and an update of the heap's
// shared counter when made and again when freed. Once they fill half a block heap block they are
// served from block heap blocks instead: a bump each, the counter moved once per 64 KiB block, a
// free one decrement of its block's count. Such a copy holds at most one partly filled block
// beyond its entries, so it takes at most twice the room the C heap would; a smaller copy stays
// on the C heap and holds no block.
constexpr unsigned long kBlockHeapFrom = pz::BlockHeap::kBlockSize / 2;

// The room a block heap slot takes for a request of n bytes; 0 for a request it leaves to the C
// heap, and for nothing at all (an empty key or blob is copied without a block).
unsigned long SlotBytes(unsigned long n)
{
    if (n == 0 || n > pz::BlockHeap::kMaxRequest)
        return 0;
    return pz::MemMgr::kHeaderSize + ((n + 15) & ~15ul);
}

// Whether a copy of the maps of m makes at least kBlockHeapFrom bytes of small blocks, about:
// each entry's node and key, and each user metadata blob (the values of decoded keys are mostly
// scalars, held in their node).
bool MapsFillBlocks(const TMetadata& m)
{
    using TUserNode = pz::_Rb_tree_node<pz::pair<const pz::StringA, pz::BinMem>>;
    using TKeyNode = pz::_Rb_tree_node<TMetadataMap::value_type>;
    unsigned long bytes = 0;
    for (const auto& entry : m.m_userMetadata) {
        bytes += SlotBytes(sizeof(TUserNode)) + SlotBytes(entry.first.GetLength() + 1) +
                 SlotBytes(static_cast<unsigned long>(entry.second.GetSize()));
        if (bytes >= kBlockHeapFrom)
            return true;
    }
    for (const auto& entry : m.m_metadataMap) {
        bytes += SlotBytes(sizeof(TKeyNode)) + SlotBytes(entry.first.GetLength() + 1);
        if (bytes >= kBlockHeapFrom)
            return true;
    }
    return false;
}

// A map's own assignment copies nothing into a map left without its header by a move: it gets
// a new (empty) one first.
template <class Map> void CopyMap(Map& target, const Map& source)
{
    if (!target.has_header())
        target = Map();
    target = source;
}

void CopyMaps(TMetadata& target, const TMetadata& source)
{
    CopyMap(target.m_userMetadata, source.m_userMetadata);
    CopyMap(target.m_metadataMap, source.m_metadataMap);
}

} // namespace

TMetadata::TMetadata()
    : m_storageType(EStorageType::Binary), m_startTimestamp(0), m_endTimestamp(0), m_startPosition(kInvalidCoord),
      m_endPosition(kInvalidCoord), m_logVersion(0), m_logSize(0), m_uploaded(false), m_protected(false)
{
}

TMetadata::TMetadata(const TMetadata& other) : TMetadata()
{
    *this = other;
}

TMetadata& TMetadata::operator=(const TMetadata& other)
{
    if (this == &other)
        return *this;
    // Every field of the declaration but the two maps, in its order.
    m_storageType = other.m_storageType;
    m_startTimestamp = other.m_startTimestamp;
    m_endTimestamp = other.m_endTimestamp;
    m_startPosition = other.m_startPosition;
    m_endPosition = other.m_endPosition;
    m_cameraInformation = other.m_cameraInformation;
    m_route = other.m_route;
    m_soundMarks = other.m_soundMarks;
    m_dataSourceDescription = other.m_dataSourceDescription;
    m_deviceModel = other.m_deviceModel;
    m_logVersion = other.m_logVersion;
    m_logSize = other.m_logSize;
    m_dataTypes = other.m_dataTypes;
    m_sensorOffsets = other.m_sensorOffsets;
    m_userDataOffsets = other.m_userDataOffsets;
    m_uploaded = other.m_uploaded;
    m_protected = other.m_protected;
    if (MapsFillBlocks(other)) {
        pz::BlockHeap blocks;
        pz::BlockHeap::PSelector selected(blocks);
        CopyMaps(*this, other);
    } else {
        CopyMaps(*this, other);
    }
    return *this;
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
