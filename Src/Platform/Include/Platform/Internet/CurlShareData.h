#pragma once
// The libcurl share that every HTTP engine of the process uses (DNS cache, TLS sessions,
// connections), under one recursive lock that libcurl takes for every kind of shared data. The
// host keeps it by weak reference and hands it out; an engine that wants a fresh session clears
// the valid flag, so that every engine leaves this share at its next request.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadSync.h>
#include <atomic>

namespace pz {

class CurlShareData : public pzAlloc {
public:
    // A new share: valid, not initialised. Empty when memory runs out.
    static shared_ptr<CurlShareData> Produce();
    // Cleans the libcurl share up.
    ~CurlShareData();
    CurlShareData(const CurlShareData&) = delete;
    CurlShareData& operator=(const CurlShareData&) = delete;

    // Creates and configures the libcurl share; false (no handle) when that fails.
    bool InitData();
    bool IsValid() const { return m_bValid.load(); }
    // Makes every engine that holds this share start a new session.
    void Invalidate() { m_bValid.store(false); } // seq_cst: a store and a full fence
    // The libcurl share handle (CURLSH*), null until InitData succeeds.
    void* GetHandle() const { return m_pShare; }

private:
    CurlShareData() = default;
    void* m_pShare = nullptr;
    std::atomic<bool> m_bValid {true};
    ThreadSync m_Sync;
};

} // namespace pz
