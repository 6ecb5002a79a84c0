#pragma once
// The process-wide registry of the tile data providers. Providers register themselves in Init
// under their (source, parameter) pair; the registry holds them weakly, so a provider lives as
// long as its users hold it. The controller creates the provider class of a pair when none is
// alive, gives each provider its cache, answers per-source constants, fans process-wide requests
// out to the live providers, owns the data location and lends scratch point arrays.
//
// m_sync is a reader-writer lock that does not nest: a walk calls providers under the read lock,
// so a provider called from a walk must not register or unregister providers (WithDataProvider's
// use runs after the walk and may).
#include <DataProvider/Cache/ICache.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderTypes.h>
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/AtomicInt.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Utils/BuffSystem.h>

namespace dp {

class CDataProviderController : public pzAlloc {
public:
    // Where the providers' data lives: service ids and URLs, the cache folder (DataLocation.h).
    class IDataLocation;

    // The registry key, ordered by source, then param, then index. The parameter is kept whole:
    // overlay and foreign-database parameters are not bounded to 16 bits, and a narrower field
    // would give one pair's lookups another pair's provider.
    struct TDataProviderId {
        uint32 source;
        TParamId param;
        // 0 for the first provider of (source, param), 1 for the next ...
        uint16 index;
        bool operator<(const TDataProviderId& o) const
        {
            if (source != o.source)
                return source < o.source;
            if (param != o.param)
                return param < o.param;
            return index < o.index;
        }
    };
    using TPointsArraysBuffSystem = pz::BuffSystem;
    using TPoints = pz::vector<pz::Vec2<int>>;

    explicit CDataProviderController(pz::unique_ptr<IDataLocation> location);
    // Empties the instance, then lets the pool, the counter, the map cache, the registry and the
    // data location go.
    ~CDataProviderController();
    CDataProviderController(const CDataProviderController&) = delete;
    CDataProviderController& operator=(const CDataProviderController&) = delete;

    // The live instance, else a new controller (also when its Init fails: it then is not the
    // instance). Empty only when memory is short.
    static pz::shared_ptr<CDataProviderController> Produce();
    // The instance while it lives, else null; for the duration of one call.
    static CDataProviderController* GetInstance();
    // The instance, held, else null: for a call during which its owner may let it go (on another
    // thread, or from inside the call).
    static pz::shared_ptr<CDataProviderController> HoldInstance();
    // False without a map cache or a points pool.
    bool Init();
    IDataLocation* GetDataLocation() const { return m_dataLocation.get(); }
    // The map cache as the map reader sees it; null when there is none.
    cache::CMapCache* GetMapCache() const { return static_cast<cache::CMapCache*>(m_mapCache.get()); }
    // The same, held: it outlives the controller's end for as long as the caller keeps it.
    pz::shared_ptr<cache::CMapCache> HoldMapCache() const
    {
        return pz::shared_ptr<cache::CMapCache>(m_mapCache, static_cast<cache::CMapCache*>(m_mapCache.get()));
    }

    // The live provider of the pair (parameters folded), else a new one of the pair's class;
    // empty when the pair names none.
    pz::shared_ptr<CDataProvider> GetDataProvider(TSourceId source, TParamId param) const;
    // From a provider's Init; a provider is registered once, under the smallest free index.
    void RegisterDataProvider(pz::shared_ptr<CDataProvider> provider) const;
    // Also purges the entries of dead providers.
    void UnregisterDataProvider(const CDataProvider* provider) const;

    TTileLevel GetReduceLevel(TSourceId source) const;
    ITile::EInternalFormat GetInternalFormat(TSourceId source, TParamId param) const;
    int GetColorFormat(TSourceId source, TParamId param) const;
    // The map cache for source 1, a new online cache for the online sources; empty otherwise.
    pz::shared_ptr<cache::ICache> GetCache(TSourceId source, TParamId param, uint32 pageSize, uint32 version,
                                           uint32 minLevel) const;

    // Every live provider flushes, then the map cache.
    void MapDataUpdated() const;
    // The providers of the source (0: every provider).
    void CancelAllRequests(TSourceId source) const;
    // Every live provider drops its expired tiles; the entries of dead ones go.
    void CleanupExpiredData() const;
    // False while some provider's cache still waits for requested data.
    bool GetDataAvailability() const;
    // The first live provider of exactly that pair grabs; false when there is none.
    bool GrabOfflineData(const pz::Envelope<int>& envelope, TSourceId source, TParamId param,
                         pz::function<void, TAsyncOpStatus, int> progress,
                         pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) const;
    // Every live provider grabs; the first start and the last finish are logged.
    void GrabOfflineData(const pz::Envelope<int>& envelope) const;
    bool IsOfflineDataGrabberRunning() const;
    // The distinct non-empty cache file types, in ascending order.
    pz::deque<pz::StringW> GetOnlineCacheRegisterTypes() const;
    // The size from the provider whose cache owns the file; -1 when none does.
    int64 GetOnlineCacheFileSize(const char16_t* path) const;
    // The first result whose status is not 0; (0, 0) when no cache owns the file.
    pz::pair<uint64, uint64> TrimOnlineCache(const char16_t* path, double ratio, uint32 count) const;

    // An empty array from the pool; null when the pool is exhausted.
    TPoints* AllocPointsArray() const;
    // Destroys the array and gives its block back; null does nothing.
    void FreePointsArray(TPoints* array) const;
    // Calls visit with each live provider in key order until it answers true. Each provider is
    // held for its call and visit runs outside the registry's lock, so that it may ask the
    // controller or let a provider go. True when visit stopped the walk.
    bool IterateDataProviders(const pz::function<bool, CDataProvider&>& visit) const;
    // Calls use with the first live provider that match accepts, which stays alive until use
    // returns; false when none matches. match runs under the registry's lock, use after it.
    bool WithDataProvider(const pz::function<bool, const CDataProvider&>& match,
                          const pz::function<void, CDataProvider&>& use) const;
    // The same with use under the registry's read lock too, so that nothing registers or
    // unregisters meanwhile: use must neither reach the registry nor wait on a thread that does.
    bool WithDataProviderLocked(const pz::function<bool, const CDataProvider&>& match,
                                const pz::function<void, CDataProvider&>& use) const;
    // The parameter under which the registry files a provider of the pair: the link variants of
    // source 1 share the links' slot, the area variants the areas'.
    static TParamId FoldParam(TSourceId source, TParamId param);

private:
    friend class CDataProvider;

    using TRegistry = pz::map<TDataProviderId, pz::weak_ptr<CDataProvider>>;
    using TProviderPtr = pz::shared_ptr<CDataProvider>;
    // Calls visit on every live provider in key order under the read lock until it answers true;
    // the references taken are dropped after the lock. True when visit stopped the walk.
    template <class F> bool WalkProviders(F visit) const;
    // After a walk's call: moves the provider's reference into held, to be dropped after the
    // lock (when held cannot grow, drops it outside the lock at once). The next entry to visit.
    TRegistry::iterator NextAfterCall(pz::vector<TProviderPtr>& held, TProviderPtr& provider, TRegistry::iterator it,
                                      bool writing) const;
    static TDataProviderId MakeId(TSourceId source, TParamId param, uint16 index);

    pz::unique_ptr<IDataLocation> m_dataLocation;
    mutable pz::ReadWriteSync m_sync;
    mutable TRegistry m_providers;
    pz::shared_ptr<cache::ICache> m_mapCache;
    pz::shared_ptr<pz::AtomicIntOps<pz::AtomicInt32>> m_runningGrabbers;
    pz::shared_ptr<TPointsArraysBuffSystem> m_pointsPool;

    static pz::weak_ptr<CDataProviderController> m_singelton;
};

} // namespace dp
