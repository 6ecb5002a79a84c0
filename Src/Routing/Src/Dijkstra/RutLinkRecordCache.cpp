#include <Routing/Dijkstra/RutLinkRecordCache.h>

#include <Platform/STL/stl_allocator.h>

#include <cstddef>
#include <cstring>

namespace {

using DBReader::TLinkRoutingData;

// A kept record: the scalars before the arrays, the scalars after them, then the used
// connections, restrictions, conditional speeds and elevation samples.
constexpr size_t kHeadBytes = offsetof(TLinkRoutingData, arrConnections);
constexpr size_t kTailOffset = offsetof(TLinkRoutingData, nbCondSpeedCount);
constexpr size_t kTailBytes = sizeof(TLinkRoutingData) - kTailOffset;
constexpr uint32 kFirstSlotCount = 4096;
// Connections of up to this many bytes (ten) are copied out in one fixed-size move.
constexpr size_t kShortConnectionBytes = 10 * sizeof(DBReader::TLinkConnectedLinks);
// What a block holds of records; the rest lets that move read past the last one.
constexpr size_t kBlockRecordBytes = CRutLinkRecordCache::kBlockBytes - kShortConnectionBytes;

// Where a field of the scalars after the arrays lies in a kept record.
constexpr size_t KeptTail(size_t offset) { return kHeadBytes + offset - kTailOffset; }
static_assert(kHeadBytes % alignof(DBReader::TLinkConnectedLinks) == 0 &&
                  kTailBytes % alignof(DBReader::TLinkConnectedLinks) == 0,
              "kept connections must stay aligned");

uint32 ConnectionCount(const TLinkRoutingData& r)
{
    const uint32 n = uint32(r.nbConnStartCount) + r.nbConnEndCount;
    return n < DBReader::kLinkMaxConnections ? n : DBReader::kLinkMaxConnections;
}
uint32 CdmCount(const TLinkRoutingData& r)
{
    return r.nCdmCount <= 0 ? 0u : uint32(r.nCdmCount) < DBReader::kLinkMaxCdm ? uint32(r.nCdmCount) : DBReader::kLinkMaxCdm;
}
uint32 CondSpeedCount(const TLinkRoutingData& r)
{
    return r.nbCondSpeedCount < DBReader::kLinkMaxCondSpeeds ? r.nbCondSpeedCount : DBReader::kLinkMaxCondSpeeds;
}
uint32 SampleCount(const TLinkRoutingData& r) { return r.pElvSamples ? r.unElvSampleCount : 0u; }

size_t RecordBytes(const TLinkRoutingData& r)
{
    return kHeadBytes + kTailBytes + ConnectionCount(r) * sizeof(DBReader::TLinkConnectedLinks) +
           CdmCount(r) * sizeof(DBReader::TLinkCdmRecord) + CondSpeedCount(r) * sizeof(DBReader::TLinkConditionalSpeeds) +
           SampleCount(r) * sizeof(float);
}

uint32 Hash(uint64 id, uint32 mask) { return uint32((id * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

} // namespace

CRutLinkRecordCache::~CRutLinkRecordCache()
{
    for (uint8* block : m_blocks)
        pz::_ptr_provider_heap().release_ptr(block);
}

void CRutLinkRecordCache::Clear()
{
    for (TSlot& s : m_slots)
        s.record = nullptr;
    m_count = 0;
    m_block = 0;
    m_used = 0;
    m_full = false;
}

uint32 CRutLinkRecordCache::Probe(uint64 linkId) const
{
    const uint32 mask = uint32(m_slots.size()) - 1;
    uint32 at = Hash(linkId, mask);
    while (m_slots[at].record && m_slots[at].id != linkId)
        at = (at + 1) & mask;
    return at;
}

void CRutLinkRecordCache::Prefetch(uint64 linkId) const
{
    if (m_count == 0)
        return;
    __builtin_prefetch(&m_slots[Hash(linkId, uint32(m_slots.size()) - 1)]);
}

bool CRutLinkRecordCache::Get(uint64 linkId, TLinkRoutingData& out) const
{
    THead head;
    if (!Find(linkId, head))
        return false;
    CopyOut(head, out);
    return true;
}

bool CRutLinkRecordCache::Find(uint64 linkId, THead& out) const
{
    if (m_count == 0)
        return false;
    const uint8* p = m_slots[Probe(linkId)].record;
    if (!p)
        return false;
    std::memcpy(&out.linkId, p + offsetof(TLinkRoutingData, ullLinkId), sizeof out.linkId);
    out.roadClass = p[KeptTail(offsetof(TLinkRoutingData, nbRoadClass))];
    out.startCount = p[KeptTail(offsetof(TLinkRoutingData, nbConnStartCount))];
    out.endCount = p[KeptTail(offsetof(TLinkRoutingData, nbConnEndCount))];
    // Records and their parts start on 4-byte steps, the connections' alignment.
    out.connections = reinterpret_cast<const DBReader::TLinkConnectedLinks*>(p + kHeadBytes + kTailBytes);
    out.kept = p;
    return true;
}

void CRutLinkRecordCache::CopyOut(const THead& head, TLinkRoutingData& out)
{
    const uint8* p = head.kept;
    float* const samples = out.pElvSamples;
    std::memcpy(static_cast<void*>(&out), p, kHeadBytes);
    p += kHeadBytes;
    std::memcpy(reinterpret_cast<uint8*>(&out) + kTailOffset, p, kTailBytes);
    p += kTailBytes;
    // The kept pointer only tells whether the read wrote samples; out's buffer takes them.
    const uint32 keptSamples = SampleCount(out);
    out.pElvSamples = samples;
    const size_t connections = ConnectionCount(out) * sizeof(DBReader::TLinkConnectedLinks);
    // Most links have a handful of connections: one fixed-size copy, a few inlined vector moves
    // (a block keeps room for them past its last record), in place of a library copy sized at
    // run time, whose stores the settling that reads the connections next was found to wait on.
    // Entries past the count are out of use.
    if (connections <= kShortConnectionBytes)
        std::memcpy(out.arrConnections, p, kShortConnectionBytes);
    else
        std::memcpy(out.arrConnections, p, connections);
    p += connections;
    if (const size_t cdms = CdmCount(out) * sizeof(DBReader::TLinkCdmRecord)) {
        std::memcpy(static_cast<void*>(out.arrCdm), p, cdms);
        p += cdms;
    }
    if (const size_t speeds = CondSpeedCount(out) * sizeof(DBReader::TLinkConditionalSpeeds)) {
        std::memcpy(static_cast<void*>(out.arrCondSpeeds), p, speeds);
        p += speeds;
    }
    if (keptSamples && samples)
        std::memcpy(samples, p, keptSamples * sizeof(float));
    else
        out.unElvSampleCount = 0;
}

bool CRutLinkRecordCache::Rehash(uint32 slotCount)
{
    pz::vector<TSlot> slots;
    slots.resize(slotCount);
    if (slots.size() != slotCount) {
        slots.set_alloc_failed(false);
        return false;
    }
    for (TSlot& s : slots)
        s = TSlot{0, nullptr};
    m_slots.swap(slots);
    for (const TSlot& s : slots)
        if (s.record)
            m_slots[Probe(s.id)] = s;
    return true;
}

uint8* CRutLinkRecordCache::Room(size_t bytes)
{
    if (m_block < m_blocks.size() && m_used + bytes <= kBlockRecordBytes) {
        uint8* p = m_blocks[m_block] + m_used;
        m_used += bytes;
        return p;
    }
    // The next block: one kept from an earlier search, or a new one.
    const uint32 next = m_block < m_blocks.size() ? m_block + 1 : m_block;
    if (next >= kMaxBlocks)
        return nullptr;
    if (next == m_blocks.size()) {
        uint8* block = static_cast<uint8*>(pz::_ptr_provider_heap().get_ptr(kBlockBytes));
        if (!block)
            return nullptr;
        m_blocks.push_back(block);
        if (m_blocks.size() != next + 1) {
            m_blocks.set_alloc_failed(false);
            pz::_ptr_provider_heap().release_ptr(block);
            return nullptr;
        }
    }
    m_block = next;
    m_used = bytes;
    return m_blocks[m_block];
}

void CRutLinkRecordCache::Put(uint64 linkId, const TLinkRoutingData& record)
{
    const size_t bytes = RecordBytes(record);
    if (m_full || bytes > kBlockRecordBytes)
        return;
    if (m_count >= kMaxRecords) {
        m_full = true;
        return;
    }
    if (m_slots.empty() ? !Rehash(kFirstSlotCount)
                        : 2 * (m_count + 1) > m_slots.size() && !Rehash(uint32(m_slots.size()) * 2)) {
        m_full = true;
        return;
    }
    const uint32 at = Probe(linkId);
    if (m_slots[at].record)
        return;
    uint8* const start = Room(bytes);
    if (!start) {
        // Out of memory: what is kept stays usable, nothing more is added.
        m_full = true;
        return;
    }
    uint8* p = start;
    std::memcpy(p, static_cast<const void*>(&record), kHeadBytes);
    p += kHeadBytes;
    std::memcpy(p, reinterpret_cast<const uint8*>(&record) + kTailOffset, kTailBytes);
    p += kTailBytes;
    const size_t connections = ConnectionCount(record) * sizeof(DBReader::TLinkConnectedLinks);
    std::memcpy(p, record.arrConnections, connections);
    p += connections;
    const size_t cdms = CdmCount(record) * sizeof(DBReader::TLinkCdmRecord);
    std::memcpy(p, static_cast<const void*>(record.arrCdm), cdms);
    p += cdms;
    const size_t speeds = CondSpeedCount(record) * sizeof(DBReader::TLinkConditionalSpeeds);
    std::memcpy(p, static_cast<const void*>(record.arrCondSpeeds), speeds);
    p += speeds;
    if (SampleCount(record))
        std::memcpy(p, record.pElvSamples, SampleCount(record) * sizeof(float));
    m_slots[at] = TSlot{linkId, start};
    ++m_count;
}
