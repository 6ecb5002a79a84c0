// The hit table of one map and its one buffer.
#include <Search/SSearchResults.h>

#include <Platform/IO/Log.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace {

// The default slot count: the smallest prime not below floor(floor(base x 0.7) / divisor),
// computed on first need. Every thread that computes it stores the same value.
struct THashHelper {
    int32 m_baseCount = 25000000;
    std::atomic<int32> m_slotCount{-1};
    double m_divisor = 0.8;
};
THashHelper sHashHelper;

bool IsPrime(uint32 n)
{
    if (n < 2)
        return false;
    for (uint32 d = 2; uint64(d) * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

uint32 DefaultSlotCount()
{
    int32 slots = sHashHelper.m_slotCount.load(std::memory_order_relaxed);
    if (slots == -1) {
        uint32 n = uint32(std::floor(std::floor(double(sHashHelper.m_baseCount) * 0.7) / sHashHelper.m_divisor));
        while (!IsPrime(n))
            ++n;
        slots = int32(n);
        sHashHelper.m_slotCount.store(slots, std::memory_order_relaxed);
    }
    return uint32(slots);
}

} // namespace

void CSSearchHashTable::PrepareForFiltering(const uint32& mask, uint32& prepared) const
{
    (void)mask;
    prepared = 0;
}

CSSearchHashTable::Item* CSSearchHashTable::FindOrAdd(uint32 s)
{
    const uint32 n = m_slots[s];
    // A slot number counts only when its entry names the slot back: after filtering the slot
    // array is stale.
    if (n && n <= m_count && m_entries[n - 1].m_recordIndex == s)
        return &m_entries[n - 1];
    if (m_count >= m_capacity)
        return nullptr;
    Item& item = m_entries[m_count++];
    std::memset(&item, 0, sizeof(item));
    item.m_recordIndex = s;
    m_slots[s] = m_count;
    return &item;
}

void CSSearchHashTable::Clear()
{
    if (m_slots)
        std::memset(m_slots, 0, size_t(m_slotCount) * sizeof(uint32));
    m_count = 0;
}

bool CSSearchResults::InitHashTable(uint32 slotCount, uint32 capacity, bool withSlotMasks)
{
    CSSearchHashTable& t = m_hashTable;
    const uint32 slots = slotCount ? slotCount : DefaultSlotCount();
    t.m_slotCount = slots;
    t.m_withSlotMasks = withSlotMasks;
    t.m_capacity = capacity;
    t.m_count = 0;
    t.m_slots = nullptr;
    t.m_entries = t.m_entriesAux = nullptr;
    t.m_slotMasks = nullptr;

    // Counts of a damaged map's header reach 2^32 each; in 64 bits the sum cannot wrap into a
    // small buffer that the index searchers would then overrun. m_slots holds 32-bit entry
    // numbers, so a table larger than 32 bits of bytes is refused.
    const uint64 slotBytes = uint64(slots) * sizeof(uint32);
    const uint64 entryBytes = uint64(capacity) * sizeof(CSSearchHashTable::Item);
    // The masks are 64-bit words: start them on an 8-byte boundary (the slots of an odd count
    // end on a 4-byte one).
    const uint64 maskAt = (slotBytes + 2 * entryBytes + 7) & ~uint64(7);
    const uint64 size = withSlotMasks ? maskAt + uint64(slots) * sizeof(uint64) : slotBytes + 2 * entryBytes;
    if (size > std::numeric_limits<uint32>::max()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating hash table of size: %u", "Search", PZ_FUNC_NAME,
                   std::numeric_limits<uint32>::max());
        m_hashBuffer.clear();
        t.m_slotCount = t.m_capacity = 0;
        return false;
    }
    if (size != m_hashBuffer.size()) {
        // Nothing of the old table is kept: free first rather than copy it into the new one.
        m_hashBuffer.clear();
        if (!m_hashBuffer.set(size_t(size))) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating hash table of size: %u", "Search", PZ_FUNC_NAME,
                       uint32(size));
            t.m_slotCount = t.m_capacity = 0;
            return false;
        }
    }
    uint8* data = m_hashBuffer.data();
    if (!data) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Null pointer returned when allocating hash table of size: %u", "Search",
                   PZ_FUNC_NAME, uint32(size));
        t.m_slotCount = t.m_capacity = 0;
        return false;
    }
    t.m_slots = reinterpret_cast<uint32*>(data);
    std::memset(t.m_slots, 0, size_t(slotBytes));
    t.m_entries = reinterpret_cast<CSSearchHashTable::Item*>(data + slotBytes);
    t.m_entriesAux = t.m_entries + capacity;
    uint64 laidOut = slotBytes + 2 * entryBytes;
    if (withSlotMasks) {
        t.m_slotMasks = reinterpret_cast<uint64*>(data + maskAt);
        // The index searchers OR position bits into a slot's mask before they ever set it.
        std::memset(t.m_slotMasks, 0, size_t(slots) * sizeof(uint64));
        laidOut = maskAt + uint64(slots) * sizeof(uint64);
    }
    if (laidOut != m_hashBuffer.size()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error attaching buffer to hash table", "Search", PZ_FUNC_NAME);
        return false;
    }
    return true;
}
