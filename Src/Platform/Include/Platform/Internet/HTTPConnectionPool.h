#pragma once
// Seam: the process-wide HTTP request pool, holding only what platform start-up and the pool
// switches use: its creation, its limits and its destruction. The HTTP engine fills it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class HTTPConnectionPool : public pzAlloc {
public:
    static constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

    explicit HTTPConnectionPool(unsigned int connections);
    virtual ~HTTPConnectionPool();
    HTTPConnectionPool(const HTTPConnectionPool&) = delete;
    HTTPConnectionPool& operator=(const HTTPConnectionPool&) = delete;

    // Pooled engines (0 counts as 1), active requests per request type (0 counts as 1, kNoLimit:
    // none) and waiting requests (kNoLimit: none).
    void SetMaxConnections(unsigned int connections, unsigned int activePerType, unsigned int waiting);
    void GetMaxConnections(unsigned int& connections, unsigned int& activePerType, unsigned int& waiting) const;

private:
    mutable ThreadSync m_Sync;
    unsigned int m_nConnections;
    unsigned int m_nActivePerType = 1;
    unsigned int m_nWaiting = kNoLimit;
};

} // namespace pz
