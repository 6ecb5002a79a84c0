#include <Routing/Dijkstra/RutLinkRecordCache.h>

#include <Platform/STL/stl_allocator.h>
#include <Routing/Dijkstra/RutHashTable.h>

#include <cstddef>
#include <cstring>

namespace {

using DBReader::TLinkRoutingData;

// A kept record, what a search reads first in its first bytes:
//
//   0    the id it is kept under        (8)
//   8    the record's own link id       (8)
//   16   road class, the two connection counts, 0
//   20   the used connections           (12 each)
//   ..   the other scalars before the arrays, those after them, then the used restrictions,
//        conditional speeds and elevation samples.
//
// A look-up, its stale test and the settling that reads the connections next then touch one or
// two lines, where the scalars in front of the connections took part of a third.
constexpr size_t kHeadBytes = offsetof(TLinkRoutingData, arrConnections);
constexpr size_t kHeadRestOffset = offsetof(TLinkRoutingData, ptStart);
constexpr size_t kHeadRestBytes = kHeadBytes - kHeadRestOffset;
constexpr size_t kTailOffset = offsetof(TLinkRoutingData, nbCondSpeedCount);
constexpr size_t kTailBytes = sizeof(TLinkRoutingData) - kTailOffset;
constexpr size_t kKeptIdAt = 8;
constexpr size_t kKeptCountsAt = 16;
constexpr size_t kFrontBytes = 20;
constexpr uint32 kFirstSlotCount = 4096;
// Connections of up to this many bytes (ten) are copied out in one fixed-size move.
constexpr size_t kShortConnectionBytes = 10 * sizeof(DBReader::TLinkConnectedLinks);
// What a block holds of records; the rest lets that move read past the last one.
constexpr size_t kBlockRecordBytes = CRutLinkRecordCache::kBlockBytes - kShortConnectionBytes;

static_assert(kHeadRestOffset == sizeof(uint64), "the link id leads the record");
// Records start on 4-byte steps (a slot counts them so) and their connections stay aligned.
static_assert(kFrontBytes % alignof(DBReader::TLinkConnectedLinks) == 0 && kHeadRestBytes % 4 == 0 &&
                  kTailBytes % 4 == 0 && sizeof(DBReader::TLinkConnectedLinks) % 4 == 0 &&
                  sizeof(DBReader::TLinkCdmRecord) % 4 == 0 && sizeof(DBReader::TLinkConditionalSpeeds) % 4 == 0,
              "kept records must stay on 4-byte steps");
static_assert(CRutLinkRecordCache::kBlockBytes / 4 <= 0x10000u && CRutLinkRecordCache::kMaxBlocks < 0xFFFFu,
              "a slot's reference must hold every block and offset");

uint32 ConnectionCount(uint32 startCount, uint32 endCount)
{
    const uint32 n = startCount + endCount;
    return n < DBReader::kLinkMaxConnections ? n : DBReader::kLinkMaxConnections;
}
uint32 ConnectionCount(const TLinkRoutingData& r) { return ConnectionCount(r.nbConnStartCount, r.nbConnEndCount); }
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
    return kFrontBytes + kHeadRestBytes + kTailBytes + ConnectionCount(r) * sizeof(DBReader::TLinkConnectedLinks) +
           CdmCount(r) * sizeof(DBReader::TLinkCdmRecord) + CondSpeedCount(r) * sizeof(DBReader::TLinkConditionalSpeeds) +
           SampleCount(r) * sizeof(float);
}

uint64 KeptKey(const uint8* p)
{
    uint64 key;
    std::memcpy(&key, p, sizeof key);
    return key;
}

} // namespace

CRutLinkRecordCache::~CRutLinkRecordCache()
{
    for (uint8* block : m_blocks)
        pz::_ptr_provider_heap().release_ptr(block);
}

void CRutLinkRecordCache::Clear()
{
    CRutKeptTables* keeper = CRutKeptTables::OfThisThread();
    if (keeper && &keeper->m_records != this && m_blocks.empty() && m_slots.empty()) {
        m_blocks.swap(keeper->m_records.m_blocks);
        m_slots.swap(keeper->m_records.m_slots);
    }
    for (TSlot& s : m_slots)
        s.ref = 0;
    m_count = 0;
    m_block = 0;
    m_used = 0;
    m_full = false;
    m_missKept = false;
}

void CRutLinkRecordCache::Release()
{
    CRutKeptTables* keeper = CRutKeptTables::OfThisThread();
    CRutLinkRecordCache* kept = keeper && &keeper->m_records != this ? &keeper->m_records : nullptr;
    if (kept && kept->m_blocks.empty() && kept->m_slots.empty()) {
        kept->m_blocks.swap(m_blocks);
        while (kept->m_blocks.size() > kMaxKeptBlocks) {
            pz::_ptr_provider_heap().release_ptr(kept->m_blocks.back());
            kept->m_blocks.pop_back();
        }
        if (m_slots.size() <= kMaxKeptSlots)
            kept->m_slots.swap(m_slots);
    }
    for (uint8* block : m_blocks)
        pz::_ptr_provider_heap().release_ptr(block);
    pz::vector<uint8*>().swap(m_blocks);
    pz::vector<TSlot>().swap(m_slots);
    m_count = 0;
    m_block = 0;
    m_used = 0;
    m_full = true;
    m_missKept = false;
}

uint32 CRutLinkRecordCache::SlotHash(uint64 linkId) { return uint32((linkId * 0x9E3779B97F4A7C15ull) >> 32); }

uint32 CRutLinkRecordCache::Probe(uint64 linkId, uint32 hash) const
{
    const uint32 mask = uint32(m_slots.size()) - 1;
    uint32 at = hash & mask;
    // Only a slot of the same hash costs a look at its record's key.
    for (;; at = (at + 1) & mask) {
        const TSlot& s = m_slots[at];
        if (!s.ref)
            return at;
        if (s.hash != hash)
            continue;
        const uint8* record = Record(s.ref);
        // The lines after the key's are read next (the connections, the copy): loaded beside it.
        __builtin_prefetch(record + 64);
        if (KeptKey(record) == linkId)
            return at;
    }
}

void CRutLinkRecordCache::Prefetch(uint64 linkId) const
{
    if (m_count == 0)
        return;
    __builtin_prefetch(&m_slots[SlotHash(linkId) & (uint32(m_slots.size()) - 1)]);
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
    const uint32 at = Probe(linkId, SlotHash(linkId));
    const uint32 ref = m_slots[at].ref;
    if (!ref) {
        m_missId = linkId;
        m_missAt = at;
        m_missKept = true;
        return false;
    }
    const uint8* p = Record(ref);
    std::memcpy(&out.linkId, p + kKeptIdAt, sizeof out.linkId);
    out.roadClass = p[kKeptCountsAt];
    out.startCount = p[kKeptCountsAt + 1];
    out.endCount = p[kKeptCountsAt + 2];
    out.connections = reinterpret_cast<const DBReader::TLinkConnectedLinks*>(p + kFrontBytes);
    out.kept = p;
    return true;
}

void CRutLinkRecordCache::CopyOut(const THead& head, TLinkRoutingData& out)
{
    const uint8* const front = head.kept;
    float* const samples = out.pElvSamples;
    const uint8* p = front + kFrontBytes + ConnectionCount(head.startCount, head.endCount) * sizeof(DBReader::TLinkConnectedLinks);
    out.ullLinkId = head.linkId;
    std::memcpy(reinterpret_cast<uint8*>(&out) + kHeadRestOffset, p, kHeadRestBytes);
    p += kHeadRestBytes;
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
    const uint8* const kept = front + kFrontBytes;
    if (connections <= kShortConnectionBytes)
        std::memcpy(out.arrConnections, kept, kShortConnectionBytes);
    else
        std::memcpy(out.arrConnections, kept, connections);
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
        s = TSlot{0, 0};
    m_slots.swap(slots);
    m_missKept = false;
    // Kept ids are distinct: each takes the first empty slot from its hash.
    const uint32 mask = slotCount - 1;
    for (const TSlot& s : slots) {
        if (!s.ref)
            continue;
        uint32 at = s.hash & mask;
        while (m_slots[at].ref)
            at = (at + 1) & mask;
        m_slots[at] = s;
    }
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
    const uint32 hash = SlotHash(linkId);
    const uint32 at = m_missKept && m_missId == linkId ? m_missAt : Probe(linkId, hash);
    if (m_slots[at].ref)
        return;
    uint8* const start = Room(bytes);
    if (!start) {
        // Out of memory: what is kept stays usable, nothing more is added.
        m_full = true;
        return;
    }
    const uint32 connCount = ConnectionCount(record);
    uint8* p = start;
    std::memcpy(p, &linkId, sizeof linkId);
    std::memcpy(p + kKeptIdAt, &record.ullLinkId, sizeof record.ullLinkId);
    p[kKeptCountsAt] = record.nbRoadClass;
    p[kKeptCountsAt + 1] = record.nbConnStartCount;
    p[kKeptCountsAt + 2] = record.nbConnEndCount;
    p[kKeptCountsAt + 3] = 0;
    p += kFrontBytes;
    // As CopyOut reads them: a handful in one fixed-size move (the block has room past its last
    // record; what lands past the connections is overwritten by the fields that follow them, or
    // lies past the record where nothing reads it).
    const size_t connections = connCount * sizeof(DBReader::TLinkConnectedLinks);
    if (connections <= kShortConnectionBytes)
        std::memcpy(p, record.arrConnections, kShortConnectionBytes);
    else
        std::memcpy(p, record.arrConnections, connections);
    p += connections;
    std::memcpy(p, reinterpret_cast<const uint8*>(&record) + kHeadRestOffset, kHeadRestBytes);
    p += kHeadRestBytes;
    std::memcpy(p, reinterpret_cast<const uint8*>(&record) + kTailOffset, kTailBytes);
    p += kTailBytes;
    if (const size_t cdms = CdmCount(record) * sizeof(DBReader::TLinkCdmRecord)) {
        std::memcpy(p, static_cast<const void*>(record.arrCdm), cdms);
        p += cdms;
    }
    if (const size_t speeds = CondSpeedCount(record) * sizeof(DBReader::TLinkConditionalSpeeds)) {
        std::memcpy(p, static_cast<const void*>(record.arrCondSpeeds), speeds);
        p += speeds;
    }
    if (SampleCount(record))
        std::memcpy(p, record.pElvSamples, SampleCount(record) * sizeof(float));
    m_slots[at] = TSlot{hash, (m_block + 1) << 16 | uint32((start - m_blocks[m_block]) >> 2)};
    m_missKept = false;
    ++m_count;
}
