#pragma once
// The store of settled edges, keyed by directed link id: up to five open-addressed tables with
// double hashing and prime sizes, opened one after another as the search grows. No table is ever
// rehashed, so a settled edge keeps its address for the whole search.
#include <Routing/Dijkstra/RutLinkRecordCache.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

// One table of settled edges.
class CRutHTCore {
public:
    CRutHTCore() = default;
    CRutHTCore(const CRutHTCore&) = delete;
    CRutHTCore& operator=(const CRutHTCore&) = delete;
    ~CRutHTCore();

    // Prepares the table for capacity entries at the load factor: the slot count is the first
    // prime at or above capacity / loadFactor, at least 3. An array of at least that size left
    // from an earlier search, this table's or one a finished search gave back, serves with its
    // first slots (emptied in place), any other is replaced. False (and logged) when the array
    // cannot be had; the table then has no slots.
    bool Init(uint32 capacity, float loadFactor);
    // Probes for id. With create, an empty slot on the way receives it (found false); without,
    // null when absent and found untouched. Null also when a full table does not hold it.
    SSetlEdge* FindCreate(const SEdgeDirID& id, bool create, bool& found);
    // Probes for id without writing: its slot (match true), or the empty slot where the probe
    // ends (match false); null when a full table does not hold it.
    SSetlEdge* Locate(const SEdgeDirID& id, bool& match) const;
    // Starts loading the slot where the probe for id begins: a large table's slots are far
    // apart in memory, and the search has the record of the link to read meanwhile.
    void Prefetch(const SEdgeDirID& id) const;
    // Lets go of the slots: emptied, they go to the keeper serving the calling thread, when it
    // keeps no table yet, for the next search's table of the same size; else they are freed.
    void Release();

    // The first prime at or above n, and 3 for anything below: two slots would make the probe
    // step divide by zero.
    static uint32 SlotCountFor(uint32 n);

    SSetlEdge* m_table = nullptr;
    uint32 m_size = 0;
    int32 m_free = 0;   // entries that may still be created here

    // Notes that the empty slot s now holds an entry, so that emptying the table rewrites the
    // slots that were used rather than all of them. Every path that fills a slot calls it.
    void Taken(const SSetlEdge* s)
    {
        if (m_usedCount < m_usedRoom)
            m_used[m_usedCount] = uint32(s - m_table);
        ++m_usedCount;
    }

private:
    // Remainders by m_size and m_size - 2 through multiplications by their reciprocals, set with
    // the size: a hardware division costs more than the probe's memory access when the table fits
    // the cache.
    uint64 m_sizeReciprocal = 0;
    uint64 m_stepReciprocal = 0;
    // The heap block m_table lies in: a large table starts at the next huge-page boundary in it.
    void* m_block = nullptr;
    // Slots the block holds, m_size or more: those past m_size are all empty.
    uint32 m_blockSlots = 0;
    // The slots filled since the table was last emptied, while they fit m_used (a share of the
    // slots: past it, rewriting every slot costs about as much). m_usedCount goes on counting.
    uint32* m_used = nullptr;
    uint32 m_usedRoom = 0;
    uint32 m_usedCount = 0;
    void SetSize(uint32 slots);
    // The table's slots: the first slots of the block it has.
    void UseSlots(uint32 slots);
    uint32 HomeSlot(const SEdgeDirID& id) const;
    // Empties the slots filled since the last emptying.
    void EmptyUsed();
    // Takes the table the calling thread's keeper holds when it has slots slots or more; a
    // smaller one is freed.
    bool TakeKept(uint32 slots);
};

// Keeps what a finished search's store leaves for the next search on the same thread: the
// emptied table of settled edges (sized from the link cap, it is tens of megabytes, whose
// allocation and emptying cost a short route more than its search), for the next table of its
// size or a smaller one (so that it comes to keep the largest a thread's searches ask), and the
// memory of the link-record cache (CRutLinkRecordCache::Release). A keeper serves
// one thread at a time: the thread that made it, while it lives, or the one a TServe puts it on;
// a search on a thread that no keeper serves keeps nothing. It frees what it keeps when it goes,
// so whoever owns it decides how long the memory stays: the routing worker holds one for the
// searches of its thread and lets it go after that thread has ended (the heap is the platform's,
// and it counts what outlives it).
class CRutKeptTables {
public:
    // Serves the calling thread until it goes, which it does on that thread, before any keeper
    // made after it there (as a scope).
    CRutKeptTables();
    // Serves no thread until a TServe puts it on one.
    struct TIdle {};
    explicit CRutKeptTables(TIdle);
    ~CRutKeptTables();
    CRutKeptTables(const CRutKeptTables&) = delete;
    CRutKeptTables& operator=(const CRutKeptTables&) = delete;

    // The keeper serving the calling thread, or null.
    static CRutKeptTables* OfThisThread();
    // Bytes of table slots and cache memory it holds.
    size_t HeldBytes() const { return size_t(m_size) * sizeof(SSetlEdge) + m_records.HeldBytes(); }
    // Puts a keeper on the calling thread while it lives, and the thread's earlier one back
    // after it; a null keeper leaves the thread without one meanwhile.
    class TServe {
    public:
        explicit TServe(CRutKeptTables* keeper);
        ~TServe();
        TServe(const TServe&) = delete;
        TServe& operator=(const TServe&) = delete;

    private:
        CRutKeptTables* m_previous;
    };

private:
    friend class CRutHTCore;
    friend class CRutLinkRecordCache;
    // The kept table: the heap block, the slots in it, the list of used slots (may be null).
    void* m_block = nullptr;
    SSetlEdge* m_table = nullptr;
    uint32* m_used = nullptr;
    uint32 m_size = 0;
    // Holds the blocks and slots a finished search's cache left, with no records.
    CRutLinkRecordCache m_records;
    // Set while it serves the thread that made it: the keeper it took over from.
    CRutKeptTables* m_previous = nullptr;
    bool m_ownThread = false;
};

// Size of table n relative to the base entry count.
extern const double gIntHtSizeRatio[5];

class CRutHashTable {
public:
    static constexpr uint32 kMaxTables = 5;

    // No tables; growth allowed.
    CRutHashTable() = default;
    // Lets go of the tables first to last: the first, which every search opens, is the one kept
    // for the next search.
    ~CRutHashTable();
    CRutHashTable(const CRutHashTable&) = delete;
    CRutHashTable& operator=(const CRutHashTable&) = delete;

    // Opens the next table (the first with m_tableCount 0). Past the first, refused while
    // m_canGrow is false and after the fifth, without allocating or logging.
    bool MoveToNextHT();
    // The settled edge of id, created empty in the newest table when no table holds it; a full
    // newest table opens the next one first, the entry itself still going into the old one,
    // which keeps a slot for it. Null when no further table can be opened.
    SSetlEdge* FindCreate(const SEdgeDirID& id, bool& found);
    // The settled edge of id in any open table, looked up in the order they were opened.
    SSetlEdge* Find(const SEdgeDirID& id);
    // FindCreate in two steps, for a caller that decides in between whether to create: Probe
    // gives id's edge (found true) or the empty slot of the newest table it would take (found
    // false), and Claim(slot, id) takes that slot, with no other edge created meanwhile. Probe
    // is only for a newest table with room (NewestHasRoom): it opens none.
    bool NewestHasRoom() const { return m_tableCount > 0 && m_cores[m_tableCount - 1].m_free > 0; }
    SSetlEdge* Probe(const SEdgeDirID& id, bool& found);
    void Claim(SSetlEdge* slot, const SEdgeDirID& id);
    // Prefetches the first probe of both directions of id's link in every open table: which
    // direction a queued link is settled in is known only once its record is read.
    void PrefetchLink(const SEdgeDirID& id) const;

    CRutHTCore m_cores[kMaxTables];
    uint32 m_tableCount = 0;
    uint32 m_initSize = 0;     // base entry count: the search's links-to-check limit
    double m_loadFactor = 0.7;
    bool m_canGrow = true;

private:
    // Find-only in the tables before newest, else id's slot or the empty one it would take in
    // newest; nothing written.
    SSetlEdge* ProbeIn(uint32 newest, const SEdgeDirID& id, bool& found) const;
    // Find-only in the tables before newest, else found or created in newest.
    SSetlEdge* FindCreateIn(uint32 newest, const SEdgeDirID& id, bool& found);
    // FindCreate when the newest table is full (or none is open): opens the next one first.
    SSetlEdge* FindCreateOpeningNext(const SEdgeDirID& id, bool& found);
};

// The probes are inline: a search asks for an edge once per link it settles and once per
// connection it follows, and the look-up is most of the work of each.
namespace _rut_ht {

// a mod d for any 32-bit a and d >= 1, with reciprocal = 2^64 / d rounded up (Lemire's method).
inline uint32 Remainder(uint32 a, uint32 d, uint64 reciprocal)
{
    const uint64 fraction = reciprocal * a;
    return uint32((static_cast<unsigned __int128>(fraction) * d) >> 64);
}

// The two words of an id as one value, and whether such a value is an empty slot's.
inline uint64 IdWord(const SEdgeDirID& id) { return (uint64(id.m_linkDir) << 32) | id.m_tileId; }
inline bool SlotIsEmpty(uint64 word) { return (word >> 32) == SEdgeDirID::kEmpty; }

// Starts loading the cache line at p. GCC 12 drops __builtin_prefetch whose address it works out
// through these inline probes, so on x86 the instruction is stated; a prefetch never faults,
// not even on null.
inline void Prefetch(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
    __builtin_prefetch(p);
#endif
}

} // namespace _rut_ht

inline uint32 CRutHTCore::HomeSlot(const SEdgeDirID& id) const
{
    return _rut_ht::Remainder(id.m_linkDir ^ (id.m_tileId << 16), m_size, m_sizeReciprocal);
}

inline void CRutHTCore::Prefetch(const SEdgeDirID& id) const
{
    // Without slots the home is slot 0 of a null table.
    _rut_ht::Prefetch(m_table + HomeSlot(id));
}

inline void CRutHashTable::PrefetchLink(const SEdgeDirID& id) const
{
    const SEdgeDirID other = id.Opposite();
    for (uint32 i = 0; i < m_tableCount; ++i) {
        m_cores[i].Prefetch(id);
        m_cores[i].Prefetch(other);
    }
}

inline SSetlEdge* CRutHTCore::FindCreate(const SEdgeDirID& id, bool create, bool& found)
{
    bool match = false;
    SSetlEdge* e = Locate(id, match);
    if (!e)
        return nullptr;
    if (match) {
        if (create)
            found = true;
        return e;
    }
    if (!create)
        return nullptr;
    e->m_id = id;
    Taken(e);
    found = false;
    return e;
}

inline SSetlEdge* CRutHTCore::Locate(const SEdgeDirID& id, bool& match) const
{
    if (m_size < 3)
        return nullptr;
    const uint32 home = HomeSlot(id);
    const uint64 wanted = _rut_ht::IdWord(id);
    uint32 slot = home;
    uint32 step = 0;   // worked out at the first collision
    // The step is below the prime size, so m_size probes visit every slot once; the load factor
    // keeps the table from filling, the bound keeps a full one from probing for ever.
    for (uint32 probes = 0; probes < m_size; ++probes) {
        SSetlEdge& e = m_table[slot];
        // Both words in one comparison: the match decides most probes of a search.
        const uint64 word = _rut_ht::IdWord(e.m_id);
        if (word == wanted || _rut_ht::SlotIsEmpty(word)) {
            match = word == wanted;
            return &e;
        }
        if (step == 0)
            step = (m_size - 2) - _rut_ht::Remainder(home, m_size - 2, m_stepReciprocal);
        slot += step;
        if (slot >= m_size || slot < step)
            slot -= m_size;
    }
    return nullptr;
}

inline SSetlEdge* CRutHashTable::ProbeIn(uint32 newest, const SEdgeDirID& id, bool& found) const
{
    for (uint32 i = 0; i < newest; ++i) {
        bool match = false;
        SSetlEdge* e = m_cores[i].Locate(id, match);
        if (e && match) {
            found = true;
            return e;
        }
    }
    return m_cores[newest].Locate(id, found);
}

inline SSetlEdge* CRutHashTable::FindCreateIn(uint32 newest, const SEdgeDirID& id, bool& found)
{
    SSetlEdge* e = ProbeIn(newest, id, found);
    if (e && !found) {
        e->m_id = id;
        m_cores[newest].Taken(e);
        --m_cores[newest].m_free;
    }
    return e;
}

inline SSetlEdge* CRutHashTable::Probe(const SEdgeDirID& id, bool& found)
{
    return ProbeIn(m_tableCount - 1, id, found);
}

inline void CRutHashTable::Claim(SSetlEdge* slot, const SEdgeDirID& id)
{
    slot->m_id = id;
    m_cores[m_tableCount - 1].Taken(slot);
    --m_cores[m_tableCount - 1].m_free;
}

inline SSetlEdge* CRutHashTable::FindCreate(const SEdgeDirID& id, bool& found)
{
    const uint32 count = m_tableCount;
    if (count == 0 || m_cores[count - 1].m_free <= 0)
        return FindCreateOpeningNext(id, found);
    return FindCreateIn(count - 1, id, found);
}
