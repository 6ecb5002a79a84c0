/*
 * Keeps a process-wide registry of data providers, keyed by source, param and index, and picks the
 * provider class, cache and formats that fit a source. Entries are weak references: callers own
 * the providers, and an entry may outlive its object until it is swept. Produce creates and
 * publishes the controller, GetDataProvider looks a provider up or makes one, and registration
 * changes the entries under m_sync. Bulk operations visit providers either under the read lock,
 * through WalkProviders, or between locks, through IterateDataProviders. The instance itself has
 * its own lock, separate from m_sync.
 */
#include "PersistentOnlineCache/PersistentOnlineCache.h"
#include "VolatileOnlineCache/VolatileOnlineCache.h"

#include <DataProvider/AreaDataProvider.h>
#include <DataProvider/BuildingDataProvider.h>
#include <DataProvider/CountryDataProvider.h>
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/ElevationDataProvider.h>
#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignOffscreenDataProvider.h>
#include <DataProvider/LinkDataProvider.h>
#include <DataProvider/NodeDataProvider.h>
#include <DataProvider/OffscreenDataProvider.h>
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/TileStamps.h>
#include <Platform/IO/Log.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>

#include <new>

namespace dp {

namespace controller_detail {

// Guards the instance: Produce, GetInstance and the destructor may run on any thread.
pz::ThreadSync& InstanceSync()
{
    // Built on the first call, which the language makes thread-safe, so the lock is ready for
    // callers that run during static initialisation too.
    static pz::ThreadSync sync;
    return sync;
}

// The instance as a plain pointer, for callers that use it for one call.
CDataProviderController*& Living()
{
    // Handed out by reference so that Produce can set it and the destructor can clear it; take
    // InstanceSync before reading or writing it.
    static CDataProviderController* living = nullptr;
    return living;
}

// LogA receives "DataProvider" and the function name ahead of the caller's arguments, so a format
// must begin with two %s fields, as in "<%s><%s> text", before fields of its own.
template <class... A> void Log(pz::Log::LogLevel level, const char* function, int line, const char* format, A&&... args)
{
    pz::LogHelper(level, __FILE__, line, "DataProvider").LogA(format, "DataProvider", function, std::forward<A>(args)...);
}

} // namespace controller_detail

using namespace controller_detail;

// Weak on purpose: the class does not keep its instance alive, so the controller ends when the
// last shared pointer given out by Produce or HoldInstance goes.
pz::weak_ptr<CDataProviderController> CDataProviderController::m_singelton;

// Takes ownership of the location only. The steps that can fail are in Init, which reports them by
// its result.
CDataProviderController::CDataProviderController(pz::unique_ptr<IDataLocation> location)
    : m_dataLocation(std::move(location))
{
}

CDataProviderController::~CDataProviderController()
{
    {
        pz::ThreadSyncLock lock(InstanceSync());
        // A controller that was never published must not clear the entry of another one that was.
        if (Living() == this) {
            Living() = nullptr;
            m_singelton.reset();
        }
    }
    // The instance lock is already released here. Caches being torn down can still ask for the
    // instance, and they then find none instead of a half-destroyed controller.
    m_pointsPool.reset();
    m_runningGrabbers.reset();
    m_mapCache.reset();
    // A provider made from another controller's instance may still unregister from this one.
    m_sync.LockForWrite();
    // Drops weak references only, so providers still held by callers live on.
    m_providers.clear();
    m_sync.Unlock();
    m_dataLocation.reset();
}

// The lock covers the whole of lookup, creation and publication, so two threads calling at once
// cannot each publish a controller: the second finds the first one's through the weak pointer.
pz::shared_ptr<CDataProviderController> CDataProviderController::Produce()
{
    pz::ThreadSyncLock lock(InstanceSync());
    pz::shared_ptr<CDataProviderController> controller = m_singelton.lock();
    if (controller)
        return controller;
    pz::unique_ptr<IDataLocation> location(new CDataLocation());
    if (!location)
        return controller;
    controller = pz::make_shared<CDataProviderController>(std::move(location));
    if (!controller || !controller->Init())
        return controller;
    // Published only after Init has succeeded, so GetInstance and HoldInstance never hand out a
    // controller whose caches and pools are still being set up.
    m_singelton = controller;
    Living() = controller.get();
    return controller;
}

// The pointer does not keep the controller alive once the lock is gone. Code that may race with
// the owner's release should use HoldInstance.
CDataProviderController* CDataProviderController::GetInstance()
{
    pz::ThreadSyncLock lock(InstanceSync());
    return Living();
}

// Returns a reference that keeps the controller alive while the caller holds it, or an empty
// pointer when no instance is published.
pz::shared_ptr<CDataProviderController> CDataProviderController::HoldInstance()
{
    pz::ThreadSyncLock lock(InstanceSync());
    return m_singelton.lock();
}

bool CDataProviderController::Init()
{
    m_mapCache = cache::CMapCache::Produce();
    if (!m_mapCache) {
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Fail to create app world map cache");
        return false;
    }
    // Shared rather than a plain member because the progress callbacks of GrabOfflineData copy the
    // pointer and may run after this controller is gone.
    m_runningGrabbers = pz::make_shared<pz::AtomicIntOps<pz::AtomicInt32>>(0);
    m_pointsPool = pz::make_shared<TPointsArraysBuffSystem>();
    if (!m_runningGrabbers || !m_pointsPool)
        return false;
    return m_pointsPool->Create(0, 32, 32, true, true);
}

// Maps params that are served by the same provider to one registry key. For source 1, params 5, 6
// and 9 become 1, and 7 becomes 2; 3, 4 and 8 stay as they are, as do the params of other sources.
TParamId CDataProviderController::FoldParam(TSourceId source, TParamId param)
{
    if ((source & 0xFFu) != 1 || param > 9)
        return param;
    // The link variants share one slot, and so do the area variants.
    switch (param) {
    case 5:
    case 6:
    case 9:
        return 1;
    case 7:
        return 2;
    default:
        return param;
    }
}

// Only the low byte of the source goes into the key. Source 0x101 with param 5 and index 0 gives
// {1, 1, 0}, the same key as source 1 with param 1.
CDataProviderController::TDataProviderId CDataProviderController::MakeId(TSourceId source, TParamId param, uint16 index)
{
    return TDataProviderId{source & 0xFFu, FoldParam(source, param), index};
}

// Returns the live provider of the pair or makes a new one outside m_sync. Because of the folded
// key, a found provider may have been made for another param of the same slot: asking for (1, 5)
// can return one whose GetParamId is 1. The result is empty for a pair that has no provider class.
pz::shared_ptr<CDataProvider> CDataProviderController::GetDataProvider(TSourceId source, TParamId param) const
{
    TProviderPtr provider;
    {
        m_sync.LockForWrite();
        // Looks at index 0 only. Further providers of the same pair sit at higher indexes and are
        // reached by the walks, not by this lookup.
        auto found = m_providers.find(MakeId(source, param, 0));
        if (found != m_providers.end())
            provider = found->second.lock();
        m_sync.Unlock();
    }
    if (provider)
        return provider;
    switch (source & 0xFFu) {
    case 1:
        // The grouping must agree with FoldParam: params folded into one slot have to give the
        // same class, or the type returned would depend on which param was asked for first.
        if (param == 0 || param > 9)
            PZ_ASSERT(false);
        else if (param == 1 || param == 5 || param == 6 || param == 9)
            provider = pz::make_shared<CLinkDataProvider>();
        else if (param == 3)
            provider = pz::make_shared<CNodeDataProvider>();
        else if (param == 2 || param == 7)
            provider = pz::make_shared<CAreaDataProvider>();
        else if (param == 4)
            provider = pz::make_shared<CBuildingDataProvider>();
        else if (param == 8)
            provider = pz::make_shared<CCountryDataProvider>();
        break;
    case 2:
        if (param == 3) {
            pz::shared_ptr<CElevationDataProvider> elevation = pz::make_shared<CElevationDataProvider>();
            if (elevation)
                elevation->SetOfflineDataGrabberPreferences(9, 600);
            provider = elevation;
        } else if (param >= 33 && param <= 37) {
            provider = pz::make_shared<COffscreenDataProvider>();
        }
        break;
    case 3:
    case 4:
    case 5:
        provider = pz::make_shared<COffscreenDataProvider>();
        break;
    case 11:
        if (m_dataLocation)
            provider = pz::make_shared<CForeignOffscreenDataProvider>(m_dataLocation->GetExternalServiceQtree(11, param),
                                                                       256u, m_dataLocation->GetExternalServiceHighResData(11, param));
        else
            provider = pz::make_shared<CForeignOffscreenDataProvider>(eForeignQtreeNone, 256u, true);
        break;
    case 6:
        provider = pz::make_shared<COverlayDataProvider>();
        break;
    case 12:
    case 13:
        provider = pz::make_shared<CForeignDatabaseProvider>();
        break;
    default:
        PZ_ASSERT(false);
        break;
    }
    // Init gets the unmasked source and the unfolded param, so the provider knows its exact pair
    // although the registry key is coarser.
    if (provider)
        provider->Init(source, param);
    return provider;
}

// Several providers may share a pair, told apart by index. With indexes 0, 1 and 3 taken, the loop
// steps from 0 to 1 to 2, meets 3, stops, and the new entry gets 2.
void CDataProviderController::RegisterDataProvider(pz::shared_ptr<CDataProvider> provider) const
{
    CDataProvider* dp = provider.get();
    PZ_ASSERT(dp);
    if (!dp)
        return;
    // Removes an earlier entry of this provider, so that registering twice leaves one entry, and
    // sweeps expired entries, which frees their indexes. It takes m_sync itself, so it must come
    // before the lock below.
    UnregisterDataProvider(dp);
    m_sync.LockForWrite();
    // The smallest index that no entry of the pair uses; the entries of a pair sort by index.
    TDataProviderId id = MakeId(dp->GetSourceId(), dp->GetParamId(), 0);
    for (auto it = m_providers.lower_bound(id);
         it != m_providers.end() && it->first.source == id.source && it->first.param == id.param && it->first.index == id.index;
         ++it)
        ++id.index;
    m_providers.insert(TRegistry::value_type(id, pz::weak_ptr<CDataProvider>(provider)));
    m_sync.Unlock();
}

// Removes the provider's entries and any expired ones in the same pass. With a null provider it
// only sweeps.
void CDataProviderController::UnregisterDataProvider(const CDataProvider* provider) const
{
    const pz::weak_ptr<CDataProvider> self = provider ? provider->weak_from_this() : pz::weak_ptr<CDataProvider>();
    m_sync.LockForWrite();
    for (auto it = m_providers.begin(); it != m_providers.end();) {
        // Compares control blocks, not objects: a provider unregistering from its destructor can
        // no longer be locked, but its weak pointer still names the same block. The check for a
        // non-null block keeps an empty self from matching entries.
        if (it->second.expired() || (self._get_ref() && it->second._get_ref() == self._get_ref()))
            it = m_providers.erase(it);
        else
            ++it;
    }
    m_sync.Unlock();
}

// Moves the walk's reference into held, so that it is released after the lock, and returns the
// next position. The caller must hold m_sync in the mode given by writing, and holds it in that
// mode again on return.
CDataProviderController::TRegistry::iterator CDataProviderController::NextAfterCall(pz::vector<TProviderPtr>& held,
                                                                                  TProviderPtr& provider,
                                                                                  TRegistry::iterator it,
                                                                                  bool writing) const
{
    held.push_back(provider);
    if (!held.empty() && held.back().get() == provider.get()) {
        provider.reset();
        return ++it;
    }
    // No room to keep it: let it go outside the lock and find the place again by key.
    const TDataProviderId at = it->first;
    // Other threads may change the map in this gap, which makes the old iterator unusable; the
    // copied key is enough to resume just past the entry.
    m_sync.Unlock();
    provider.reset();
    if (writing)
        m_sync.LockForWrite();
    else
        m_sync.LockForRead();
    return m_providers.upper_bound(at);
}

// Calls visit for each live provider in key order until it returns true, and returns whether it
// did. The read lock is held during visit, so visit must not call GetDataProvider,
// RegisterDataProvider or UnregisterDataProvider, which wait for the write lock.
template <class F> bool CDataProviderController::WalkProviders(F visit) const
{
    // The references the walk took: dropping the last one runs a provider's destructor, whose
    // unregistration takes the write lock, so they go only after the read lock.
    pz::vector<TProviderPtr> held;
    bool stopped = false;
    m_sync.LockForRead();
    for (auto it = m_providers.begin(); it != m_providers.end() && !stopped;) {
        TProviderPtr provider = it->second.lock();
        if (!provider) {
            ++it;
            continue;
        }
        stopped = visit(*provider);
        it = NextAfterCall(held, provider, it, false);
    }
    m_sync.Unlock();
    return stopped;
}

TTileLevel CDataProviderController::GetReduceLevel(TSourceId source) const
{
    switch (source & 0xFFu) {
    case 2:
        return 14;
    case 3:
    case 11:
        return 17;
    case 1:
    case 4:
    case 5:
    case 6:
    case 12:
    case 13:
        return 12;
    default:
        PZ_ASSERT(false);
        return 12;
    }
}

ITile::EInternalFormat CDataProviderController::GetInternalFormat(TSourceId source, TParamId param) const
{
    source &= 0xFFu;
    if (source == 2 && param >= 33 && param <= 37)
        return ITile::eFormat3;
    if (source == 3 || source == 11)
        return ITile::eFormat1;
    if (source == 4 || source == 5)
        return ITile::eFormat2;
    PZ_ASSERT(false);
    return ITile::eFormatNone;
}

// The range 33 to 37 of source 2 is the one for which GetDataProvider makes an offscreen provider
// and GetInternalFormat gives eFormat3; the three must change together.
int CDataProviderController::GetColorFormat(TSourceId source, TParamId param) const
{
    return (source & 0xFFu) == 2 && param >= 33 && param <= 37 ? 1 : 2;
}

pz::shared_ptr<cache::ICache> CDataProviderController::GetCache(TSourceId source, TParamId param, uint32 pageSize,
                                                                uint32 version, uint32 minLevel) const
{
    using qttools::TTileIdOps64;
    switch (source & 0xFFu) {
    case 1:
        // Providers of source 1 share the controller's single map cache, except param 8, which has
        // none. An empty pointer here means no cache, not an error.
        return param == 8 ? pz::shared_ptr<cache::ICache>() : m_mapCache;
    case 2:
    case 3:
    case 6:
    case 11:
    case 12:
    case 13:
        return cache::CPersistentOnlineCache::Produce(source, param, pageSize, version, &TTileIdOps64::GetLevel64,
                                                      &TTileIdOps64::BuildParentId64, &TTileIdOps64::BuildID64,
                                                      &TTileIdOps64::UnbuildID64, minLevel);
    // These two sources get a volatile cache, which needs only the level and parent functions for
    // its stamped ids; the persistent cache above also takes functions to build and split ids.
    case 4:
    case 5:
        return cache::CVolatileOnlineCache::Produce(source, param, pageSize, version, &GetLevel_Id32Stamp32,
                                                    &GetParentId_Id32Stamp32);
    // A known source without a cache, so it does not assert as an unknown one does.
    case 8:
        return pz::shared_ptr<cache::ICache>();
    default:
        PZ_ASSERT(false);
        return pz::shared_ptr<cache::ICache>();
    }
}

void CDataProviderController::MapDataUpdated() const
{
    WalkProviders([](CDataProvider& provider) {
        provider.FlushData();
        return false;
    });
    // Done after the walk has released m_sync, so a flush that reaches the registry does not meet
    // a lock held by this thread.
    if (cache::CMapCache* mapCache = GetMapCache())
        mapCache->FlushCaches();
}

void CDataProviderController::CancelAllRequests(TSourceId source) const
{
    WalkProviders([source](CDataProvider& provider) {
        // Source 0 stands for every provider. Other values are compared whole, without the
        // low-byte mask that the registry key uses.
        if (source == 0 || provider.GetSourceId() == source)
            provider.CancelAllRequests();
        return false;
    });
}

// Starts with the read lock and changes to the write lock at the first expired entry, so a pass
// with nothing to erase never blocks readers. Once changed, it keeps the write lock to the end.
void CDataProviderController::CleanupExpiredData() const
{
    pz::vector<TProviderPtr> held;
    bool writing = false;
    m_sync.LockForRead();
    for (auto it = m_providers.begin(); it != m_providers.end();) {
        TProviderPtr provider = it->second.lock();
        if (!provider && !writing) {
            // Other writers may enter during the upgrade: the walk finds its place again by key.
            const TDataProviderId at = it->first;
            m_sync.UnlockForReadLockForWrite();
            writing = true;
            // lower_bound returns the same entry if it is still there, otherwise the next one. The
            // loop then locks the weak pointer again, since the entry may have been replaced
            // meanwhile.
            it = m_providers.lower_bound(at);
            continue;
        }
        if (!provider) {
            it = m_providers.erase(it);
            continue;
        }
        provider->CleanupExpiredData();
        it = NextAfterCall(held, provider, it, writing);
    }
    m_sync.Unlock();
}

// True when no live provider still expects data, which includes an empty registry.
bool CDataProviderController::GetDataAvailability() const
{
    return !WalkProviders([](CDataProvider& provider) { return provider.IsDataExpected(); });
}

// Goes to the first provider whose source and param both match exactly, without folding: a request
// for param 5 does not reach a provider made with param 1. Returns false if none matches.
bool CDataProviderController::GrabOfflineData(const pz::Envelope<int>& envelope, TSourceId source, TParamId param,
                                              pz::function<void, TAsyncOpStatus, int> progress,
                                              pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) const
{
    // A provider may report at once, and its caller's completion must not run under m_sync.
    bool result = false;
    WithDataProvider(
        [source, param](const CDataProvider& provider) {
            return provider.GetSourceId() == source && provider.GetParamId() == param;
        },
        [&](CDataProvider& provider) { result = provider.GrabOfflineData(envelope, progress, transfer); });
    return result;
}

void CDataProviderController::GrabOfflineData(const pz::Envelope<int>& envelope) const
{
    // The callbacks run on the caches' threads, long after this frame.
    static constexpr const char* kFunction = "dp::CDataProviderController::GrabOfflineData";
    pz::shared_ptr<pz::AtomicIntOps<pz::AtomicInt32>> counter = m_runningGrabbers;
    if (!counter)
        return;
    WalkProviders([&](CDataProvider& provider) {
        pz::function<void, TAsyncOpStatus, int> progress([counter](TAsyncOpStatus status, int) {
            if (status == eAsyncOpStarted) {
                // The tests count on the value before the change. With two grabbers the counter
                // goes 0, 1, 2, 1, 0: the first start and the last finish are logged, the ones
                // between are not.
                if (counter->Increment() == 0)
                    Log(pz::Log::eInfo, kFunction, __LINE__, "<%s><%s> Start offline data grabber");
            } else if (status == eAsyncOpFinished) {
                if (counter->Decrement() == 1)
                    Log(pz::Log::eInfo, kFunction, __LINE__, "<%s><%s> Stop offline data grabber");
            }
        });
        provider.GrabOfflineData(envelope, progress, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>());
        return false;
    });
}

bool CDataProviderController::IsOfflineDataGrabberRunning() const
{
    return m_runningGrabbers && m_runningGrabbers->Get() != 0;
}

pz::deque<pz::StringW> CDataProviderController::GetOnlineCacheRegisterTypes() const
{
    pz::deque<pz::StringW> types;
    WalkProviders([&](CDataProvider& provider) {
        pz::StringW type = provider.GetOnlineCacheRegisterType();
        if (type.IsEmpty())
            return false;
        // Sorted insertion without duplicates: the list stays short.
        auto it = types.begin();
        while (it != types.end() && it->Compare(type.GetString()) < 0)
            ++it;
        // The scan stopped at the first entry not less than type, so an equal one can only be
        // here. With "a" and "c" listed, "b" goes before "c", and a second "c" is dropped.
        if (it == types.end() || it->Compare(type.GetString()) != 0)
            types.insert(it, type);
        return false;
    });
    return types;
}

// -1 means that a provider does not know the path, so the walk goes on; a size of 0 is an answer
// and ends it. If no provider knows the path, the result is -1.
int64 CDataProviderController::GetOnlineCacheFileSize(const char16_t* path) const
{
    int64 size = -1;
    WalkProviders([&](CDataProvider& provider) {
        size = provider.GetOnlineCacheFileSize(path);
        return size != -1;
    });
    return size;
}

pz::pair<uint64, uint64> CDataProviderController::TrimOnlineCache(const char16_t* path, double ratio,
                                                                  uint32 count) const
{
    pz::pair<uint64, uint64> result(0, 0);
    // Each cache trims outside the registry's lock: the map cache's clean-up asks the registry
    // again for its zones, and a writer waiting meanwhile would hold that inner read back forever.
    IterateDataProviders([&](CDataProvider& provider) {
        result = provider.TrimOnlineCache(path, ratio, count);
        // A non-zero first value marks the provider that did the trimming and ends the search.
        // Otherwise the pair is cleared, so a result such as (0, 5) is not passed on to the
        // caller.
        if (result.first != 0)
            return true;
        result = pz::pair<uint64, uint64>(0, 0);
        return false;
    });
    return result;
}

// Builds an empty vector in a block taken from the pool. Give it back through FreePointsArray, not
// delete, since the memory belongs to the pool. Returns null without a pool or a block.
CDataProviderController::TPoints* CDataProviderController::AllocPointsArray() const
{
    if (!m_pointsPool)
        return nullptr;
    void* block = m_pointsPool->AllocBuffer(sizeof(TPoints)).m_pData;
    return block ? new (block) TPoints() : nullptr;
}

void CDataProviderController::FreePointsArray(TPoints* array) const
{
    if (!array || !m_pointsPool)
        return;
    // The block is reused as it is: the vector's own storage must go first.
    array->~TPoints();
    m_pointsPool->Free(array);
}

// Runs match under the read lock, then use on the first match after the lock is released; chosen
// keeps the provider alive in between. Returns false if nothing matched.
bool CDataProviderController::WithDataProvider(const pz::function<bool, const CDataProvider&>& match,
                                               const pz::function<void, CDataProvider&>& use) const
{
    // use runs outside m_sync: it may reach the registry itself, or wait on a thread that does.
    TProviderPtr chosen;
    WalkProviders([&](CDataProvider& provider) {
        if (!match(provider))
            return false;
        chosen = provider.shared_from_this();
        return true;
    });
    if (!chosen)
        return false;
    use(*chosen);
    return true;
}

// Unlike WithDataProvider, this runs use under the read lock, so use must not register, unregister
// or look up a provider through GetDataProvider.
bool CDataProviderController::WithDataProviderLocked(const pz::function<bool, const CDataProvider&>& match,
                                                     const pz::function<void, CDataProvider&>& use) const
{
    // The walk holds the provider for the call and lets it go after the lock.
    return WalkProviders([&](CDataProvider& provider) {
        if (!match(provider))
            return false;
        use(provider);
        return true;
    });
}

// Returns true as soon as visit does, and false at the end of the registry. Since visit runs
// without the lock, it may use the registry freely; a provider added at a key before the current
// one is not visited.
bool CDataProviderController::IterateDataProviders(const pz::function<bool, CDataProvider&>& visit) const
{
    // One provider at a time is looked up under the lock and called after it; the next lookup
    // starts after its key, so providers registered meanwhile behind it are visited too.
    bool started = false;
    TDataProviderId last{0, 0, 0};
    for (;;) {
        TProviderPtr provider;
        m_sync.LockForRead();
        // The flag is needed because upper_bound of the initial {0, 0, 0} would skip an entry with
        // that very key. With keys {1, 1, 0} and {2, 3, 0}, the first pass takes the former, and
        // the second resumes past it at the latter.
        for (auto it = started ? m_providers.upper_bound(last) : m_providers.begin(); it != m_providers.end(); ++it) {
            provider = it->second.lock();
            if (provider) {
                last = it->first;
                break;
            }
        }
        m_sync.Unlock();
        started = true;
        if (!provider)
            return false;
        if (visit(*provider))
            return true;
    }
}

} // namespace dp
