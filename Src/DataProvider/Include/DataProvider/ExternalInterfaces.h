#pragma once
// What the data provider framework asks of the SDK layer: render parameters with the callbacks of
// the current views, online services (URLs, availability, statistics, storage), and the notice of
// a layer that a style sets up. Each Instance() gives a view of the SDK's one answering object
// (defined by the SDK), or empty when there is none; holding it keeps that object alive.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

#include <utility>

namespace pz {
enum TServicesIDs : int;
}
namespace qor {
struct FontModifiers;
}

namespace dp {

class IExternalRenderParams {
public:
    using TPairCallback = pz::function<bool, uint32, uint32>;
    using TStateCallback = pz::function<void, uint32, bool>;
    using TIdCallback = pz::function<bool, uint32>;

    // Releases the callbacks still registered.
    virtual ~IExternalRenderParams() = default;
    // The generic category of a POI category id.
    virtual unsigned int GetPoiMetaCategId(unsigned int id) const = 0;
    // Map labels in each place's own language.
    virtual bool IsNativeLanguage() const = 0;
    // Null when no screen shows the map.
    virtual const qor::FontModifiers* GetFontModifiers() const = 0;
    // 1.0 when no screen shows the map.
    virtual double GetIconScaleFactor() const = 0;

    // The callbacks of the current view or overlay manager, keyed by its address: added when it
    // becomes current, removed by address when it stops being current or dies. An owner already
    // registered keeps its present entries.
    void AddCallbacks(const void* owner, TPairCallback pair, TStateCallback state, TIdCallback id)
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        m_PairCallbacks.emplace(owner, pair);
        m_StateCallbacks.emplace(owner, state);
        m_IdCallbacks.emplace(owner, id);
    }
    void RemoveCallbacks(const void* owner)
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        m_PairCallbacks.erase(owner);
        m_StateCallbacks.erase(owner);
        m_IdCallbacks.erase(owner);
        m_KindCallbacks.erase(owner);
    }
    // One table at a time, for a view that registers only some of its callbacks: Set replaces the
    // owner's entry, Remove drops it, Has tells whether the owner has one.
    void SetPairCallback(const void* owner, TPairCallback pair) { SetIn(m_PairCallbacks, owner, pair); }
    void SetIdCallback(const void* owner, TIdCallback id) { SetIn(m_IdCallbacks, owner, id); }
    void RemovePairCallback(const void* owner) { RemoveFrom(m_PairCallbacks, owner); }
    void RemoveStateCallback(const void* owner) { RemoveFrom(m_StateCallbacks, owner); }
    void RemoveIdCallback(const void* owner) { RemoveFrom(m_IdCallbacks, owner); }
    bool HasPairCallback(const void* owner) const { return HasIn(m_PairCallbacks, owner); }
    bool HasStateCallback(const void* owner) const { return HasIn(m_StateCallbacks, owner); }
    bool HasIdCallback(const void* owner) const { return HasIn(m_IdCallbacks, owner); }
    // The label kind filter of a view or overlay manager, keyed and removed like the callbacks
    // above: true from it hides every label of that kind.
    void AddKindCallback(const void* owner, TIdCallback kind)
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        m_KindCallbacks[owner] = kind;
    }
    // Whether a pair callback, asked in key order, answers true for (first, second); stops at the
    // first that does. False without callbacks.
    bool AskPairCallbacks(uint32 first, uint32 second) { return AskIn(m_PairCallbacks, first, second); }
    // The same for the store filters and a store type.
    bool AskIdCallbacks(uint32 id) { return AskIn(m_IdCallbacks, id); }
    // Tells every visibility callback, in key order, that category became visible or hidden.
    // Called outside the lock: a callback may add or remove callbacks.
    void NotifyStateCallbacks(uint32 category, bool visible)
    {
        pz::vector<TStateCallback> callbacks;
        {
            pz::ThreadSyncLock lock(m_CallbacksSync);
            for (auto& entry : m_StateCallbacks)
                callbacks.push_back(entry.second);
        }
        for (TStateCallback& callback : callbacks)
            if (callback)
                callback(category, visible);
    }
    // The same for the kind filters and a label kind.
    bool AskKindCallbacks(uint32 kind) { return AskIn(m_KindCallbacks, kind); }

    static pz::shared_ptr<IExternalRenderParams> Instance();

protected:
    template <class M, class F> void SetIn(M& table, const void* owner, F f)
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        table[owner] = std::move(f);
    }
    template <class M> void RemoveFrom(M& table, const void* owner)
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        table.erase(owner);
    }
    // Whether a callback of table, asked in key order, answers true; stops at the first that does.
    template <class M, class... A> bool AskIn(M& table, A... args)
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        for (auto& entry : table)
            if (entry.second && entry.second(args...))
                return true;
        return false;
    }
    template <class M> bool HasIn(const M& table, const void* owner) const
    {
        pz::ThreadSyncLock lock(m_CallbacksSync);
        return table.count(owner) != 0;
    }

    mutable pz::ThreadSync m_CallbacksSync;
    pz::map<const void*, TPairCallback> m_PairCallbacks;
    pz::map<const void*, TStateCallback> m_StateCallbacks;
    pz::map<const void*, TIdCallback> m_IdCallbacks;
    pz::map<const void*, TIdCallback> m_KindCallbacks;
};

class IExternalOnlineServicesLocator {
public:
    virtual ~IExternalOnlineServicesLocator() = default;
    // Empty when the service has none; logIfMissing also has the miss logged and the services
    // list refreshed.
    virtual pz::StringA GetUrl(pz::TServicesIDs id, bool logIfMissing) const = 0;
    // The statistics a service's requests count into; empty for services without them.
    virtual pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> GetTransferStats(pz::TServicesIDs id) const = 0;
    // The folder of the online tile caches; null when the SDK has none.
    virtual const char16_t* GetOnlineCacheStoragePath() const = 0;
    // The storage is full: the online cache is cleaned up.
    virtual void OutOfStorageSpace() = 0;
    virtual bool IsServiceAvailable(pz::TServicesIDs id) const = 0;

    static pz::shared_ptr<IExternalOnlineServicesLocator> Instance();
};

class IDataProvidersListListener {
public:
    virtual ~IDataProvidersListListener() = default;
    // A layer for the pair was set up from a style; name is the style's source name.
    virtual void OnNewDataProvider(unsigned int source, unsigned int param, const char16_t* name) = 0;

    static pz::shared_ptr<IDataProvidersListListener> Instance();
};

} // namespace dp
