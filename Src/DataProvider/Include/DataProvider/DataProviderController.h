#pragma once
// The process-wide data provider controller: the registry of the data providers of the map view
// and the owner of the map cache. Until the providers land here none registers, so flushing,
// cancelling and offline grabs reach nobody; it holds the map cache when one can be made.
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProvider.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

namespace dp {

class CDataProviderController : public pzAlloc {
public:
    CDataProviderController();
    ~CDataProviderController();
    CDataProviderController(const CDataProviderController&) = delete;
    CDataProviderController& operator=(const CDataProviderController&) = delete;

    // The process-wide controller, made on first use while none lives; empty when memory is
    // short.
    static pz::shared_ptr<CDataProviderController> Produce();
    // The living controller, or null.
    static CDataProviderController* GetInstance();

    // Null when there is none.
    cache::CMapCache* GetMapCache() const { return m_pMapCache; }
    // Adds a provider (not owned) unless listed; false when memory is short.
    bool RegisterDataProvider(CDataProvider* provider);
    void UnregisterDataProvider(CDataProvider* provider);
    // Every registered provider flushes its data.
    void MapDataUpdated() const;
    // Cancels the pending tile requests of every provider of that source (0: every provider).
    void CancelAllRequests(TSourceId source) const;
    // Every registered provider fetches and keeps its data inside the envelope.
    void GrabOfflineData(const pz::Envelope<int>& envelope) const;

private:
    cache::CMapCache* m_pMapCache;
    pz::vector<CDataProvider*> m_Providers;
    // Guards the registry; providers are called under it.
    mutable pz::ThreadSync m_Sync;
};

} // namespace dp
