#include <Routing/Dijkstra/RutHashTable.h>

#include <Platform/IO/Log.h>

// The first table takes half the links the search may check, each later one a share of the
// rest: five tables hold at most 1.9 times the base count.
const double gIntHtSizeRatio[5] = {0.5, 0.2, 0.3, 0.4, 0.5};

CRutHashTable::~CRutHashTable()
{
    for (CRutHTCore& core : m_cores)
        core.Release();
}

bool CRutHashTable::MoveToNextHT()
{
    const uint32 n = m_tableCount;
    if (n > 0 && (!m_canGrow || n >= kMaxTables))
        return false;
    const uint32 capacity = uint32(double(m_initSize) * gIntHtSizeRatio[n]);
    CRutHTCore& core = m_cores[n];
    if (!core.Init(capacity, float(m_loadFactor))) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> HashTable allocation failed: %u chunk, InitSize[%u]", "Routing", PZ_FUNC_NAME, n,
                   m_initSize);
        return false;
    }
    const double megabyte = 1024.0 * 1024.0;
    uint64 total = 0;
    for (uint32 i = 0; i <= n; ++i)
        total += uint64(m_cores[i].m_size) * sizeof(SSetlEdge);
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Routing: HashTable Resize: %d chunk, Alloc: %.2fMB  Total: %.2fMB;  Cur Space: %dk, "
               "Total Space: %dk",
               "Routing", PZ_FUNC_NAME, int(n), double(core.m_size) * sizeof(SSetlEdge) / megabyte,
               double(total) / megabyte, int(capacity >> 10), 0);
    ++m_tableCount;
    return true;
}

SSetlEdge* CRutHashTable::FindCreateOpeningNext(const SEdgeDirID& id, bool& found)
{
    if (m_tableCount == 0 && !MoveToNextHT())
        return nullptr;
    const uint32 newest = m_tableCount - 1;
    if (m_cores[newest].m_free <= 0 && !MoveToNextHT())
        return nullptr;
    // Into the table that was newest on entry, even when it just opened the next one.
    return FindCreateIn(newest, id, found);
}

SSetlEdge* CRutHashTable::Find(const SEdgeDirID& id)
{
    for (uint32 i = 0; i < m_tableCount; ++i) {
        bool unused = false;
        if (SSetlEdge* e = m_cores[i].FindCreate(id, false, unused))
            return e;
    }
    return nullptr;
}
