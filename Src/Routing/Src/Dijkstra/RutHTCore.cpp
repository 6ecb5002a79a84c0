#include <Routing/Dijkstra/RutHashTable.h>

#include <Platform/IO/Log.h>
#include <Platform/STL/stl_allocator.h>
#include <Routing/Dijkstra/RutHugePages.h>

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsOddPrime(uint32 n)
{
    if (n % 3 == 0)
        return n == 3;
    for (uint64 d = 5; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

uint64 ReciprocalOf(uint32 d) { return ~uint64(0) / d + 1; }

void ResetSlotsCached(SSetlEdge* slots, uint32 count)
{
    for (uint32 i = 0; i < count; ++i) {
        slots[i].m_id = SEdgeDirID();
        slots[i].m_prev = nullptr;
        slots[i].m_flags = 0;
    }
}

// A table far beyond any last-level cache is emptied with stores that bypass the caches: a
// cached store first reads the line it fills, and of such a table only its last few megabytes
// would stay cached anyway.
constexpr uint64 kStreamedResetBytes = uint64(64) << 20;

void ResetSlots(SSetlEdge* slots, uint32 count)
{
#if defined(__SSE2__)
    // Four empty slots are five 16-byte stores.
    constexpr uint32 kGroup = 4;
    static_assert(sizeof(SSetlEdge) * kGroup == 5 * sizeof(__m128i), "four slots fill five stores");
    if (uint64(count) * sizeof(SSetlEdge) >= kStreamedResetBytes && (reinterpret_cast<uintptr_t>(slots) & 15) == 0) {
        SSetlEdge group[kGroup];
        ResetSlotsCached(group, kGroup);
        __m128i v[5];
        std::memcpy(v, group, sizeof v);
        const uint32 whole = count - count % kGroup;
        __m128i* out = reinterpret_cast<__m128i*>(slots);
        for (uint32 i = 0; i < whole; i += kGroup, out += 5)
            for (uint32 k = 0; k < 5; ++k)
                _mm_stream_si128(out + k, v[k]);
        // The streamed stores are weakly ordered: all of them land before the search's first probe.
        _mm_sfence();
        ResetSlotsCached(slots + whole, count - whole);
        return;
    }
#endif
    ResetSlotsCached(slots, count);
}

// Past this share of the slots, emptying the used ones one by one (a miss each) costs about what
// rewriting the whole table in order does.
constexpr uint32 kUsedShare = 16;

// The keeper serving this thread's searches.
thread_local CRutKeptTables* t_keeper = nullptr;

void FreeTable(void* block, uint32* used)
{
    pz::_ptr_provider_heap heap;
    heap.release_ptr(block);
    heap.release_ptr(used);
}

} // namespace

CRutHTCore::~CRutHTCore() { Release(); }

void CRutHTCore::EmptyUsed()
{
    if (m_usedCount > m_usedRoom) {
        ResetSlots(m_table, m_size);
    } else {
        SSetlEdge empty[1];
        ResetSlotsCached(empty, 1);
        for (uint32 i = 0; i < m_usedCount; ++i)
            m_table[m_used[i]] = empty[0];
    }
    m_usedCount = 0;
}

void CRutHTCore::Release()
{
    CRutKeptTables* keeper = m_table ? CRutKeptTables::OfThisThread() : nullptr;
    if (keeper && !keeper->m_block) {
        EmptyUsed();
        keeper->m_block = m_block;
        keeper->m_table = m_table;
        keeper->m_used = m_used;
        keeper->m_size = m_blockSlots;
    } else {
        FreeTable(m_block, m_used);
    }
    m_block = nullptr;
    m_table = nullptr;
    m_used = nullptr;
    m_usedRoom = 0;
    m_usedCount = 0;
    m_size = 0;
    m_blockSlots = 0;
}

CRutKeptTables::CRutKeptTables() : m_previous(t_keeper), m_ownThread(true) { t_keeper = this; }

CRutKeptTables::CRutKeptTables(TIdle) {}

CRutKeptTables::~CRutKeptTables()
{
    if (m_ownThread && t_keeper == this)
        t_keeper = m_previous;
    FreeTable(m_block, m_used);
}

CRutKeptTables* CRutKeptTables::OfThisThread() { return t_keeper; }

CRutKeptTables::TServe::TServe(CRutKeptTables* keeper) : m_previous(t_keeper) { t_keeper = keeper; }

CRutKeptTables::TServe::~TServe() { t_keeper = m_previous; }

bool CRutHTCore::TakeKept(uint32 slots)
{
    CRutKeptTables* keeper = CRutKeptTables::OfThisThread();
    if (!keeper || !keeper->m_block)
        return false;
    if (keeper->m_size < slots) {
        // Too small for this table: the larger one made now is what the keeper keeps next.
        FreeTable(keeper->m_block, keeper->m_used);
    } else {
        m_block = keeper->m_block;
        m_table = keeper->m_table;
        m_used = keeper->m_used;
        m_blockSlots = keeper->m_size;
        UseSlots(slots);
    }
    keeper->m_block = nullptr;
    keeper->m_table = nullptr;
    keeper->m_used = nullptr;
    keeper->m_size = 0;
    return m_table != nullptr;
}

void CRutHTCore::UseSlots(uint32 slots)
{
    // The used list was made for the block's slots, and holds a table's share of them.
    m_usedRoom = m_used ? slots / kUsedShare : 0;
    m_usedCount = 0;
    SetSize(slots);
}

void CRutHTCore::SetSize(uint32 slots)
{
    m_size = slots;
    m_sizeReciprocal = ReciprocalOf(slots);
    m_stepReciprocal = ReciprocalOf(slots - 2);
}

uint32 CRutHTCore::SlotCountFor(uint32 n)
{
    if (n <= 3)
        return 3;
    if (n == 5 || n == 7)
        return n;
    for (uint32 c = n | 1;; c += 2)
        if (IsOddPrime(c))
            return c;
}

bool CRutHTCore::Init(uint32 capacity, float loadFactor)
{
    m_free = int32(capacity > 0x7FFFFFFFu ? 0x7FFFFFFFu : capacity);
    // A load factor that is not positive (or not a number) asks for no slot count that exists;
    // below 2^32 there is always a prime to round up to.
    const float wanted = float(capacity) / loadFactor;
    const bool representable = wanted >= 0.0f && wanted < 4294967296.0f;
    const uint32 slots = representable ? SlotCountFor(uint32(wanted)) : 0;
    // Every slot of a block is empty but those a table used, and those are emptied here: a
    // table of any size up to the block's takes its first slots as they are.
    if (representable && m_table && m_blockSlots >= slots) {
        EmptyUsed();
        UseSlots(slots);
        return true;
    }
    Release();
    if (representable && TakeKept(slots))
        return true;
    const uint64 bytes = representable ? uint64(slots) * sizeof(SSetlEdge) : ~uint64(0);
    // Probes land all over a large table: its pages are huge where the kernel can give them.
    void* table = nullptr;
    void* block = representable ? RutAllocHugePaged(bytes, table) : nullptr;
    if (!block) {
        m_free = 0;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Failed to allocate %u bytes for routing hash table", "Routing", PZ_FUNC_NAME,
                   unsigned(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes));
        return false;
    }
    m_block = block;
    m_table = static_cast<SSetlEdge*>(table);
    // Without the list of used slots the table is still sound: it is then emptied whole.
    m_usedRoom = slots / kUsedShare;
    m_used = m_usedRoom ? static_cast<uint32*>(pz::_ptr_provider_heap().get_ptr(m_usedRoom * sizeof(uint32))) : nullptr;
    if (!m_used)
        m_usedRoom = 0;
    m_usedCount = 0;
    m_blockSlots = slots;
    SetSize(slots);
    ResetSlots(m_table, m_size);
    return true;
}
