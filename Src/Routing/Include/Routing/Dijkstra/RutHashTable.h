#pragma once
// The store of settled edges, keyed by directed link id: up to five open-addressed tables with
// double hashing and prime sizes, opened one after another as the search grows. No table is ever
// rehashed, so a settled edge keeps its address for the whole search.
#include <Routing/Dijkstra/RutSearchRecords.h>

// One table of settled edges.
class CRutHTCore {
public:
    CRutHTCore() = default;
    CRutHTCore(const CRutHTCore&) = delete;
    CRutHTCore& operator=(const CRutHTCore&) = delete;
    ~CRutHTCore();

    // Prepares the table for capacity entries at the load factor: the slot count is the first
    // prime at or above capacity / loadFactor, at least 3. An array of that size left from an
    // earlier search is emptied in place, any other replaced. False (and logged) when the array
    // cannot be had; the table then has no slots.
    bool Init(uint32 capacity, float loadFactor);
    // Probes for id. With create, an empty slot on the way receives it (found false); without,
    // null when absent and found untouched. Null also when a full table does not hold it.
    SSetlEdge* FindCreate(const SEdgeDirID& id, bool create, bool& found);
    // Frees the slots.
    void Release();

    // The first prime at or above n, and 3 for anything below: two slots would make the probe
    // step divide by zero.
    static uint32 SlotCountFor(uint32 n);

    SSetlEdge* m_table = nullptr;
    uint32 m_size = 0;
    int32 m_free = 0;   // entries that may still be created here
};

// Size of table n relative to the base entry count.
extern const double gIntHtSizeRatio[5];

class CRutHashTable {
public:
    static constexpr uint32 kMaxTables = 5;

    // No tables; growth allowed.
    CRutHashTable() = default;
    CRutHashTable(const CRutHashTable&) = delete;
    CRutHashTable& operator=(const CRutHashTable&) = delete;

    // Opens the next table (the first with m_tableCount 0). Past the first, refused while
    // m_canGrow is false and after the fifth, without allocating or logging.
    bool MoveToNextHT();
    // The settled edge of id, created empty in the newest table when no table holds it; a full
    // newest table opens the next one first, the entry itself still going into the old one,
    // which its load factor keeps room for. Null when no further table can be opened.
    SSetlEdge* FindCreate(const SEdgeDirID& id, bool& found);
    // The settled edge of id in any open table, looked up in the order they were opened.
    SSetlEdge* Find(const SEdgeDirID& id);

    CRutHTCore m_cores[kMaxTables];
    uint32 m_tableCount = 0;
    uint32 m_initSize = 0;     // base entry count: the search's links-to-check limit
    double m_loadFactor = 0.7;
    bool m_canGrow = true;
};
