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
#include <Platform/Threads/WaitCondition.h>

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
    // Once this returns the provider is called no more; a call of it running on another thread
    // is waited for.
    void UnregisterDataProvider(CDataProvider* provider);
    // Every registered provider flushes its data.
    void MapDataUpdated() const;
    // Cancels the pending tile requests of every provider of that source (0: every provider).
    void CancelAllRequests(TSourceId source) const;
    // Every registered provider fetches and keeps its data inside the envelope.
    void GrabOfflineData(const pz::Envelope<int>& envelope) const;
    // The offline grab of the first provider of that source and parameter (its GrabOfflineData);
    // false, and no callback, when no provider matches.
    bool GrabOfflineData(const pz::Envelope<int>& envelope, TSourceId source, TParamId param, TAsyncOpCallback callback,
                         pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) const;
    // Calls use with the first registered provider that match accepts, which stays registered
    // until use returns; false when none matches.
    bool WithDataProvider(const pz::function<bool, const CDataProvider&>& match,
                          const pz::function<void, CDataProvider&>& use) const;

private:
    // A provider call in progress, linked from the caller's stack.
    struct TCall;
    // Calls each provider registered now that is still registered when its turn comes, without
    // the registry's lock: a provider may take locks whose holders call into the registry.
    template <class F> void ForEachProvider(F call) const;
    bool IsRunningElsewhere(const CDataProvider* provider) const;

    cache::CMapCache* m_pMapCache;
    pz::vector<CDataProvider*> m_Providers;
    // Guards the registry and the calls list; providers are not called under it.
    mutable pz::ThreadSync m_Sync;
    mutable TCall* m_pCalls = nullptr;
    // Signalled whenever a provider call ends.
    mutable pz::WaitCondition m_CallEnded;
};

} // namespace dp
