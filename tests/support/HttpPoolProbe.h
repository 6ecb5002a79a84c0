#pragma once
// Reads what the HTTP pool keeps to itself (its engines, the waiting list, the request monitor),
// each under the lock that guards it.
#include <Platform/Internet/HTTPConnectionPool.h>

#include <utility>
#include <vector>

namespace pz {
class HTTPConnectionPoolProbe {
public:
    static size_t Waiting(HTTPConnectionPool& p)
    {
        ThreadSyncLock lock(p.m_Sync);
        return p.m_Waiting.size();
    }
    // A copy of the request parked last; an empty record when none waits.
    static HTTPConnectionPool::TCachedRequest LastWaiting(HTTPConnectionPool& p)
    {
        ThreadSyncLock lock(p.m_Sync);
        return p.m_Waiting.empty() ? HTTPConnectionPool::TCachedRequest() : p.m_Waiting.back();
    }
    // Requests waiting for an engine of their host to come out of its completion.
    static int32 HandOffWaiters(HTTPConnectionPool& p) { return p.m_EngineFree.GetWaitersCount(); }
    // Sets how long a request waits for an engine that is finishing its completion.
    static void SetHandOffWait(HTTPConnectionPool& p, uint32 ms)
    {
        ThreadSyncLock lock(p.m_Sync);
        p.m_nHandOffWaitMs = ms;
    }
    static size_t Engines(HTTPConnectionPool& p)
    {
        ThreadSyncLock lock(p.m_Sync);
        return p.m_engines.size();
    }
    // Engines busy or still on their way out of a transfer.
    static size_t Running(HTTPConnectionPool& p)
    {
        ThreadSyncLock lock(p.m_Sync);
        size_t n = 0;
        for (HTTPConnectionPoolEngine* e : p.m_engines)
            n += e->IsBusy() || e->m_bInFlight;
        return n;
    }
    // The caller tag and the observer of each running request of the type.
    static std::vector<std::pair<size_t, const void*>> RunningTagsAndObservers(HTTPConnectionPool& p, uint32 type)
    {
        std::vector<std::pair<size_t, const void*>> running;
        ThreadSyncLock lock(p.m_Sync);
        for (HTTPConnectionPoolEngine* e : p.m_engines) {
            if (!e->IsBusy() || e->GetRequestType() != type)
                continue;
            shared_ptr<HttpEngineObserver> hold;
            running.emplace_back(e->GetRequestTag(), static_cast<const void*>(e->LockObserver(hold)));
        }
        return running;
    }
    // The statistics hook of each running request of the type.
    static std::vector<const HTTPConnectionPool::ITransfer*> RunningTransfers(HTTPConnectionPool& p, uint32 type)
    {
        std::vector<const HTTPConnectionPool::ITransfer*> running;
        ThreadSyncLock lock(p.m_Sync);
        for (HTTPConnectionPoolEngine* e : p.m_engines)
            if (e->IsBusy() && e->GetRequestType() == type)
                running.push_back(e->m_pTransfer);
        return running;
    }
    static bool MainLockHeldByCaller(HTTPConnectionPool& p) { return p.m_Sync.IsHeldByCaller(); }
    // A pool marked invalid refuses every request, as one that failed to set itself up.
    static void SetValid(HTTPConnectionPool& p, bool valid)
    {
        ThreadSyncLock lock(p.m_Sync);
        p.m_bValid = valid;
    }
    static HttpEngine& FrontHttpEngine(HTTPConnectionPool& p)
    {
        ThreadSyncLock lock(p.m_Sync);
        return p.m_engines.front()->GetHttpEngine();
    }
    // Threads waiting in RemoveRequestMonitor for monitor calls to end.
    static int32 MonitorRemovers(HTTPConnectionPool& p) { return p.m_MonitorIdle.GetWaitersCount(); }
    static HTTPConnectionPool::IRequestMonitor* Monitor(HTTPConnectionPool& p)
    {
        ThreadSyncLock lock(p.m_MonitorSync);
        return p.m_pMonitor;
    }
};
} // namespace pz
