#pragma once
// The progress of one route calculation as the pipeline shares it. The abort flag is the only
// state another thread touches while a calculation runs: the API thread raises it, the routing
// worker polls it after every settled link.
#include <Platform/Alloc/MemMgr.h>

#include <atomic>

class CRouteProgressData : public pzAlloc {
public:
    CRouteProgressData() = default;
    CRouteProgressData(const CRouteProgressData&) = delete;
    CRouteProgressData& operator=(const CRouteProgressData&) = delete;
    virtual ~CRouteProgressData() = default;

    void AbortOperation() { m_abort.store(true, std::memory_order_release); }
    bool IsAbortOperation() const { return m_abort.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_abort{false};
};
