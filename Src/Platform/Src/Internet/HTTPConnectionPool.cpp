/*
 * Runs HTTP requests on a bounded set of reusable engines and parks those that find none free.
 * DoRequest takes an idle engine, makes one or parks the request; when a transfer ends,
 * HttpFinished leads to ConnectionFinished, which hands the engine parked work or retires it when
 * over the limit. The pool's m_Sync guards the engine, waiting and retired lists and is taken
 * before an engine's own m_Sync, which guards its observer and completion thread. Observers of
 * parked requests are told through a notice list that must outlive the pool lock.
 */
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <chrono>
#include <cstring>
#include <sched.h>
#include <utility>

namespace pz {

namespace http_pool_detail {
// Monitor calls this thread is making: a monitor removed from inside one of its own calls does
// not wait for that call.
thread_local int32 t_nMonitorCalls = 0;

// An engine with an empty host, as before its first request, suits any host; otherwise the whole
// strings must be equal, scheme included when GetHostName kept it.
bool SameHost(const StringA& engineHost, const StringA& host)
{
    return engineHost.IsEmpty() || engineHost.Compare(host.GetString()) == 0;
}

// Tells an observer that its request is over; an owned observer that no live weak reference
// holds is deleted through its plain pointer, once.
void DeliverPoolCompletion(const SafeHttpEngineObserver& observer, bool ownObserver, int32 result, const char* message)
{
    {
        // The block drops hold before the ownership test below; otherwise the reference taken for
        // the call could itself pass for a live one.
        shared_ptr<HttpEngineObserver> hold;
        if (HttpEngineObserver* o = observer.Lock(hold))
            o->HttpRequestCompleted(result, message ? message : "");
    }
    if (ownObserver && !observer.LockWeak())
        delete observer.GetPlain();
}

// The any flags are wildcards: with anyTag set and type 3 asked for, requests of type 3 match
// whatever their tag; with both set everything matches, as the pool's destructor asks.
bool PoolRequestMatches(uint32 type, size_t tag, uint32 requestType, bool anyType, size_t requestTag, bool anyTag)
{
    return (anyType || type == requestType) && (anyTag || tag == requestTag);
}

} // namespace http_pool_detail

// Completion notices gathered under the main lock and delivered, in order, when the list goes out
// of scope after the lock is released.
class CNotifyHttpRequestCompletedWhenDone {
public:
    struct TNotice {
        SafeHttpEngineObserver m_Observer;
        shared_ptr<HttpEngineObserver> m_HeldObserver;
        bool m_bOwnObserver = false;
        int32 m_nResult = 0;
        StringA m_Message;
    };

    CNotifyHttpRequestCompletedWhenDone() = default;
    CNotifyHttpRequestCompletedWhenDone(const CNotifyHttpRequestCompletedWhenDone&) = delete;
    CNotifyHttpRequestCompletedWhenDone& operator=(const CNotifyHttpRequestCompletedWhenDone&) = delete;
    ~CNotifyHttpRequestCompletedWhenDone()
    {
        for (TNotice& n : m_Notices) {
            http_pool_detail::DeliverPoolCompletion(n.m_Observer, n.m_bOwnObserver, n.m_nResult,
                                                    n.m_Message.GetString());
            // Dropped only after delivery: while it is held, an owned weak observer can still be
            // locked, so it is told and not deleted through its plain pointer. This reset may be
            // what frees it.
            n.m_HeldObserver.reset();
            n.m_Observer.Reset();
        }
    }

    // False when the notice cannot be kept (no memory): the caller keeps the request.
    bool Add(const HTTPConnectionPool::TCachedRequest& r, int32 result, const char* message)
    {
        TNotice n;
        n.m_Observer = r.m_Observer;
        n.m_HeldObserver = r.m_HeldObserver;
        n.m_bOwnObserver = r.m_bOwnObserver;
        n.m_nResult = result;
        n.m_Message = message;
        m_Notices.push_back(std::move(n));
        if (m_Notices.is_alloc_failed()) {
            m_Notices.set_alloc_failed(false);
            return false;
        }
        return true;
    }

private:
    vector<TNotice> m_Notices;
};

// ---------------------------------------------------------------------------------------------
// The pool

HTTPConnectionPool* HTTPConnectionPool::Instance()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pHttpPool : nullptr;
}

// A limit of 0, or one above the int32 range such as 0xFFFFFFFF (-1 when cast), becomes 1. One
// engine is made at once; without it the pool is still valid.
HTTPConnectionPool::HTTPConnectionPool(uint32 maxEngines)
    : m_nConnections(static_cast<int32>(maxEngines) <= 0 ? 1u : maxEngines)
{
    // The lists' sentinels are their only allocations so far.
    m_bValid = !m_engines.is_alloc_failed() && !m_Waiting.is_alloc_failed() && !m_Types.is_alloc_failed();
    // An engine that cannot be had whole now is made by the first request instead.
    HTTPConnectionPoolEngine* e = m_bValid ? new HTTPConnectionPoolEngine(this) : nullptr;
    if (e && (!e->IsWhole() || !m_engines.push_back(e))) {
        m_engines.set_alloc_failed(false);
        delete e;
    }
}

HTTPConnectionPool::~HTTPConnectionPool()
{
    // The flag is raised under the lock before cancelling, so that DoRequest refuses new work,
    // HttpFinished restarts nothing and ConnectionFinished starts no parked request; otherwise
    // Cancel could keep finding busy engines.
    m_Sync.StartSync();
    m_bClosing = true;
    m_Sync.StopSync();
    m_EngineFree.SignalAll(); // a request waiting for an engine gives up at once
    Cancel(0, true, 0, true, true);
    m_Sync.StartSync();
    m_Waiting.clear();
    m_Sync.StopSync();
    // Taken off one at a time and deleted outside the lock (an engine's thread may still be on
    // its way through ConnectionFinished): nothing is allocated, so none is lost short of memory.
    for (;;) {
        HTTPConnectionPoolEngine* e = nullptr;
        m_Sync.StartSync();
        if (!m_engines.empty()) {
            e = m_engines.front();
            m_engines.pop_front();
        } else if (!m_Retired.empty()) {
            e = m_Retired.back();
            m_Retired.pop_back();
        }
        m_Sync.StopSync();
        if (!e)
            break;
        delete e;
    }
}

// Zero engines or zero per type is raised to 1, while zero waiting is kept and turns parking off.
// Lowering the limit deletes idle engines now; the rest go through ConnectionFinished as their
// transfers end.
void HTTPConnectionPool::SetMaxConnections(uint32 engines, uint32 activePerType, uint32 waiting)
{
    vector<HTTPConnectionPoolEngine*> drop;
    m_Sync.StartSync();
    m_nConnections = engines ? engines : 1;
    m_nActivePerType = activePerType ? activePerType : 1;
    m_nWaiting = waiting;
    // With 6 engines and a new limit of 4 the surplus is 2. Idle engines are kept towards the
    // front, so the loop takes from there and stops at the first one still in use.
    size_t surplus = m_engines.size() > m_nConnections ? m_engines.size() - m_nConnections : 0;
    while (surplus && !m_engines.empty()) {
        HTTPConnectionPoolEngine* e = m_engines.front();
        // An engine still on its way out of a transfer goes when it finishes.
        if (e->IsBusy() || e->m_bInFlight)
            break;
        drop.push_back(e);
        if (drop.is_alloc_failed()) {
            drop.set_alloc_failed(false);
            break;
        }
        m_engines.pop_front();
        --surplus;
    }
    m_Sync.StopSync();
    for (HTTPConnectionPoolEngine* e : drop)
        delete e;
    ReapRetired();
}

uint32 HTTPConnectionPool::GetMaxConnections() const
{
    ThreadSyncLock lock(m_Sync);
    return m_nConnections;
}

void HTTPConnectionPool::GetMaxConnections(uint32& engines, uint32& activePerType, uint32& waiting) const
{
    ThreadSyncLock lock(m_Sync);
    engines = m_nConnections;
    activePerType = m_nActivePerType;
    waiting = m_nWaiting;
}

// Does not wait for calls already running in the previous monitor; that one may be destroyed only
// after RemoveRequestMonitor has returned for it.
void HTTPConnectionPool::SetRequestMonitor(IRequestMonitor* monitor)
{
    ThreadSyncLock lock(m_MonitorSync);
    m_pMonitor = monitor;
}

// Returns when no other thread is inside a monitor call, even if this monitor was already
// replaced. With 3 calls running, one of them made by this thread, it waits until the count is
// down to 1.
void HTTPConnectionPool::RemoveRequestMonitor(IRequestMonitor* monitor)
{
    ThreadSyncLock lock(m_MonitorSync);
    if (m_pMonitor == monitor)
        m_pMonitor = nullptr;
    // Calls of any monitor count: one that began before a newer monitor came may still be in the
    // old one.
    while (m_nMonitorCalls > http_pool_detail::t_nMonitorCalls)
        m_MonitorIdle.Wait(m_MonitorSync);
}

// A non-null result must be paired with EndMonitorCall on the same thread, because one of the two
// counts is thread-local. The caller uses the monitor without m_MonitorSync held; the raised count
// is what keeps RemoveRequestMonitor from returning meanwhile.
HTTPConnectionPool::IRequestMonitor* HTTPConnectionPool::BeginMonitorCall()
{
    ThreadSyncLock lock(m_MonitorSync);
    if (!m_pMonitor)
        return nullptr;
    ++m_nMonitorCalls;
    ++http_pool_detail::t_nMonitorCalls;
    return m_pMonitor;
}

void HTTPConnectionPool::EndMonitorCall()
{
    ThreadSyncLock lock(m_MonitorSync);
    --http_pool_detail::t_nMonitorCalls;
    // Zero is not the only count worth a signal: a thread removing a monitor from inside its own
    // call waits for its own count, say 1, and would sleep on if only zero woke it.
    if (--m_nMonitorCalls == 0 || m_MonitorIdle.GetWaitersCount() > 0)
        m_MonitorIdle.SignalAll();
}

bool HTTPConnectionPool::RegisterRequestType(uint32 type)
{
    ThreadSyncLock lock(m_TypeSync);
    return m_Types.insert_unique(type).second;
}

bool HTTPConnectionPool::IsRegistered(uint32 type)
{
    ThreadSyncLock lock(m_TypeSync);
    return m_Types.find(type) != m_Types.end();
}

bool HTTPConnectionPool::MakeRequest(const StringA& url, const SafeHttpEngineObserver& observer, uint32 requestType,
                                     size_t requestTag, bool ownObserver, ITransfer* transfer, uint32 operationTimeout,
                                     int64 rangeStart, bool strictTimeout)
{
    return DoRequest(url, TPostStreamData(), TMultiPostStreamData(), observer,
                     requestType, requestTag, ownObserver, transfer, operationTimeout, rangeStart, strictTimeout);
}

bool HTTPConnectionPool::MakeRequest(const StringA& url, TPostStreamData postData,
                                     const SafeHttpEngineObserver& observer, uint32 requestType, size_t requestTag,
                                     bool ownObserver, ITransfer* transfer, uint32 operationTimeout, int64 rangeStart,
                                     bool strictTimeout)
{
    return DoRequest(url, std::move(postData), TMultiPostStreamData(), observer, requestType,
                     requestTag, ownObserver, transfer, operationTimeout, rangeStart, strictTimeout);
}

bool HTTPConnectionPool::MakeRequest(const StringA& url, TMultiPostStreamData multiPostData,
                                     const SafeHttpEngineObserver& observer, uint32 requestType, size_t requestTag,
                                     bool ownObserver, ITransfer* transfer, uint32 operationTimeout, int64 rangeStart,
                                     bool strictTimeout)
{
    return DoRequest(url, TPostStreamData(), std::move(multiPostData), observer, requestType,
                     requestTag, ownObserver, transfer, operationTimeout, rangeStart, strictTimeout);
}

uint32 HTTPConnectionPool::CountActive(uint32 type) const
{
    uint32 n = 0;
    for (HTTPConnectionPoolEngine* e : m_engines)
        if (e->GetRequestType() == type && e->IsBusy())
            ++n;
    return n;
}

// With fewer engines than the per-type limit the limit cannot be reached: 3 engines and a limit of
// 4 need no count.
bool HTTPConnectionPool::CheckMaxActiveType(uint32 type)
{
    if (m_engines.size() < m_nActivePerType)
        return true;
    return CountActive(type) < m_nActivePerType;
}

// True means the request was started or parked, false that it was neither. An idle engine that
// last served the same host comes first, then a new engine while the limit allows, then the idle
// engine at the front whatever its host.
bool HTTPConnectionPool::DoRequest(const StringA& url, TPostStreamData postData,
                                   TMultiPostStreamData multiPostData,
                                   const SafeHttpEngineObserver& observer, uint32 requestType, size_t requestTag,
                                   bool ownObserver, ITransfer* transfer, uint32 operationTimeout, int64 rangeStart,
                                   bool strictTimeout)
{
    if (!observer.IsValid())
        System::Assert(false, "observer", PZ_FUNC_NAME, __FILE__, __LINE__);
    ReapRetired();
    ThreadSyncLock lock(m_Sync);
    if (m_bClosing || !m_bValid)
        return false;
    const StringA host = GetHostName(url.GetString(), false, 0);
    if (requestType != 0 && !IsRegistered(requestType))
        return false;
    AwaitHandOff(host);
    // Tested again because AwaitHandOff gives up m_Sync while it waits, and the destructor may
    // have raised the flag in between.
    if (m_bClosing)
        return false;
    auto park = [&] {
        return Park(url, postData, multiPostData, observer, requestType, requestTag, ownObserver, transfer,
                    operationTimeout, rangeStart, strictTimeout);
    };
    if (!CheckMaxActiveType(requestType))
        return park();

    // Two tries: the second when the engine taken first turned out unable to start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        HTTPConnectionPoolEngine* engine = nullptr;
        bool create = false;
        // A started engine is moved to the back and a finished one to the front, so a busy front
        // engine is taken to mean that none is idle.
        if (m_engines.empty() || m_engines.front()->IsBusy()) {
            if (m_engines.size() >= m_nConnections)
                return park();
            create = true;
        } else {
            // Only the idle run at the front is searched. With a limit of 4 and two idle engines
            // that served other hosts, the request gets a third engine; at a limit of 2 it takes
            // over the front one.
            TEngines::iterator it = m_engines.begin();
            for (; it != m_engines.end() && !(*it)->IsBusy(); ++it)
                if (http_pool_detail::SameHost((*it)->GetHost(), host))
                    break;
            if (it != m_engines.end() && !(*it)->IsBusy()) {
                engine = *it;
                m_engines.move_to_back(it);
            } else if (m_engines.size() < m_nConnections) {
                create = true;
            } else {
                engine = m_engines.front();
                m_engines.move_to_back(m_engines.begin());
            }
        }
        if (create) {
            engine = new HTTPConnectionPoolEngine(this);
            if (!engine)
                return false;
            if (!engine->IsWhole() || !m_engines.push_back(engine)) {
                m_engines.set_alloc_failed(false);
                delete engine;
                return false;
            }
        }
        // An engine whose transfer is still on its way out (its observer gone first) refuses new
        // work for a moment; the request waits for that engine's finish instead of failing.
        if (engine->GetHttpEngine().IsBusy())
            return park();
        // The bodies are passed as copies and not moved, so that a second try or a park still has
        // them.
        if (engine->MakeRequest(url, postData, multiPostData, observer, requestType, requestTag, ownObserver, transfer,
                                operationTimeout, rangeStart, strictTimeout, &host))
            return true;
        // An idle engine that cannot start (its own parts or its thread could not be had) is not
        // kept: it would refuse every request put on it. An old one gives way to another try.
        m_engines.pop_back();
        delete engine;
        if (create)
            return false;
    }
    return false;
}

bool HTTPConnectionPool::Park(const StringA& url, TPostStreamData postData,
                              TMultiPostStreamData multiPostData, const SafeHttpEngineObserver& observer,
                              uint32 requestType, size_t requestTag, bool ownObserver, ITransfer* transfer,
                              uint32 operationTimeout, int64 rangeStart, bool strictTimeout)
{
    if (m_Waiting.size() >= m_nWaiting)
        return false;
    TCachedRequest r;
    r.m_nRangeStart = rangeStart;
    if (!r.m_Url.SetString(url.GetString(), url.GetLength()))
        return false;
    r.m_PostData = std::move(postData);
    r.m_MultiPostData = std::move(multiPostData);
    r.m_Observer = observer;
    // A weak observer handed over with ownership could expire while parked, so the request holds
    // it. One that is not owned may expire; DrainWaiting then drops the request.
    if (ownObserver && observer.IsWeak())
        r.m_HeldObserver = observer.LockWeak();
    r.m_nRequestType = requestType;
    r.m_nRequestTag = requestTag;
    r.m_bOwnObserver = ownObserver;
    r.m_bStrictTimeout = strictTimeout;
    r.m_nOperationTimeout = operationTimeout;
    r.m_pTransfer = transfer;
    if (!m_Waiting.push_back(std::move(r))) {
        m_Waiting.set_alloc_failed(false);
        return false;
    }
    return true;
}

// Called with m_Sync held. When there is room for another engine but one of the same host is just
// telling its observer the result, a short wait lets the request reuse that one instead of making
// a new one. It returns at once when a matching engine is free or none is completing.
void HTTPConnectionPool::AwaitHandOff(const StringA& host)
{
    using clock = std::chrono::steady_clock;
    const pthread_t self = pthread_self();
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(m_nHandOffWaitMs);
    while (!m_bClosing && m_engines.size() < m_nConnections) {
        bool handingOff = false;
        for (HTTPConnectionPoolEngine* e : m_engines) {
            if (pthread_equal(e->m_TransferThread.load(), self))
                return;
            if (!http_pool_detail::SameHost(e->GetHost(), host))
                continue;
            if (!e->m_bInFlight)
                return; // free for this host now
            e->m_Sync.StartSync();
            const pthread_t completing = e->m_CompletionThread;
            e->m_Sync.StopSync();
            if (completing && pthread_equal(completing, self))
                return;
            // In flight with a completion thread set means the observer is being told, or has
            // been, and ConnectionFinished is yet to come; an engine still transferring gives no
            // reason to wait.
            handingOff = handingOff || completing != 0;
        }
        const clock::time_point now = clock::now();
        if (!handingOff || now >= deadline)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The cast cuts to whole milliseconds, so 0.4 ms left would become 0; adding 1 rounds up.
        // The wait releases m_Sync, so the engines are scanned afresh afterwards.
        m_EngineFree.WaitTimeout(m_Sync, static_cast<uint32>(left) + 1);
    }
}

void HTTPConnectionPool::ConnectionFinished(HTTPConnectionPoolEngine* engine)
{
    // After the lock is released, so that a woken waiter does not block on it at once; before
    // the notices, which may take long.
    struct TWake {
        WaitCondition& m_Cond;
        ~TWake()
        {
            if (m_Cond.GetWaitersCount() > 0)
                m_Cond.SignalAll();
        }
    };
    CNotifyHttpRequestCompletedWhenDone notices; // delivered after the lock is released
    TWake wake{m_EngineFree};
    // Declared last so that it is destroyed first: the lock goes, then the waiters are woken, then
    // the notices are delivered.
    ThreadSyncLock lock(m_Sync);
    // Another thread gave it a new request already (registered with its HTTP engine).
    if (engine->IsBusy() || engine->GetHttpEngine().IsBusy())
        return;
    engine->m_bInFlight = false;
    engine->ClearObserver();
    if (m_bClosing)
        return;
    TEngines::iterator self = m_engines.begin();
    while (self != m_engines.end() && *self != engine)
        ++self;
    if (self == m_engines.end()) {
        System::Assert(false, "it!=m_engines.end()", PZ_FUNC_NAME, __FILE__, __LINE__);
        return;
    }
    // When the limit was lowered, the engine cannot delete itself here, as this runs on its own
    // thread; it is put aside for ReapRetired. It enters m_Retired before it leaves m_engines, so
    // a failed allocation only means that it stays in use.
    if (m_engines.size() > m_nConnections) {
        m_Retired.push_back(engine);
        if (!m_Retired.is_alloc_failed()) {
            m_engines.erase(self);
            // Requests this engine could have taken go to an idle one, else they would wait for
            // some other engine's finish.
            for (HTTPConnectionPoolEngine* e : m_engines)
                if (!e->IsBusy() && !e->GetHttpEngine().IsBusy()) {
                    DrainWaiting(e, notices);
                    break;
                }
            return;
        }
        m_Retired.set_alloc_failed(false);
    }
    DrainWaiting(engine, notices);
    if (!engine->IsBusy())
        m_engines.move_to_front(self);
}

// m_Sync must be held. Goes through the parked requests oldest first until one starts on the
// engine.
void HTTPConnectionPool::DrainWaiting(HTTPConnectionPoolEngine* engine, CNotifyHttpRequestCompletedWhenDone& notices)
{
    for (list<TCachedRequest>::iterator it = m_Waiting.begin(); it != m_Waiting.end() && !engine->IsBusy();) {
        // A type at its limit is passed over, not waited for: with type 5 full, a later request of
        // type 2 can still run.
        if (!CheckMaxActiveType(it->m_nRequestType)) {
            ++it;
            continue;
        }
        if (!it->m_Observer.IsValid()) {
            it = m_Waiting.erase(it);
            continue;
        }
        // No host is passed, so the engine gets it from the monitor or the URL. A started request
        // is erased; one that fails is erased too once its notice is stored, and the loop goes on
        // with the same idle engine.
        if (!engine->MakeRequest(it->m_Url, it->m_PostData, it->m_MultiPostData, it->m_Observer, it->m_nRequestType,
                                 it->m_nRequestTag, it->m_bOwnObserver, it->m_pTransfer, it->m_nOperationTimeout,
                                 it->m_nRangeStart, it->m_bStrictTimeout) &&
            !notices.Add(*it, eHttpInternalAbort, "Fail request")) {
            ++it; // kept parked: without memory for the notice its observer would never hear
            continue;
        }
        it = m_Waiting.erase(it);
    }
}

void HTTPConnectionPool::ReapRetired()
{
    vector<HTTPConnectionPoolEngine*> drop;
    const pthread_t self = pthread_self();
    m_Sync.StartSync();
    for (size_t i = 0; i < m_Retired.size();) {
        HTTPConnectionPoolEngine* e = m_Retired[i];
        // An engine cannot be deleted from its own thread, nor while a Cancel still holds a
        // pointer to it; both stay for a later call.
        if (pthread_equal(e->m_TransferThread.load(), self) || e->m_nCancelWaiters.load() != 0) {
            ++i;
            continue;
        }
        drop.push_back(e);
        if (drop.is_alloc_failed()) {
            drop.set_alloc_failed(false);
            break;
        }
        // The last entry fills the gap and i stays, so that entry is looked at next: removing A
        // from A, B, C leaves C, B.
        m_Retired[i] = m_Retired.back();
        m_Retired.pop_back();
    }
    m_Sync.StopSync();
    for (HTTPConnectionPoolEngine* e : drop)
        delete e;
}

// Parked requests that match are taken off first and their observers told when this returns; then
// the running ones are cancelled. With wait set it blocks until no matching engine is busy, except
// where the caller is itself on a transfer thread.
void HTTPConnectionPool::Cancel(uint32 requestType, bool anyType, size_t requestTag, bool anyTag, bool wait)
{
    using http_pool_detail::PoolRequestMatches;
    CNotifyHttpRequestCompletedWhenDone notices; // delivered on this thread, after the waits
    const pthread_t self = pthread_self();
    m_Sync.StartSync();
    for (list<TCachedRequest>::iterator it = m_Waiting.begin(); it != m_Waiting.end();) {
        if (PoolRequestMatches(it->m_nRequestType, it->m_nRequestTag, requestType, anyType, requestTag, anyTag) &&
            notices.Add(*it, eHttpCancelled, "User cancel"))
            it = m_Waiting.erase(it);
        else
            ++it;
    }
    m_Sync.StopSync();

    auto matches = [&](HTTPConnectionPoolEngine* e) {
        return e->IsBusy() &&
               PoolRequestMatches(e->GetRequestType(), e->GetRequestTag(), requestType, anyType, requestTag, anyTag);
    };
    if (!wait) {
        ThreadSyncLock lock(m_Sync);
        for (HTTPConnectionPoolEngine* e : m_engines)
            if (matches(e)) {
                // Raised before the HTTP engine is told, so that a completion following at once
                // finds it and does not retry on another host.
                e->m_bCancelled = true;
                e->GetHttpEngine().Cancel(false, eHttpCancelled);
            }
        return;
    }
    // A caller on a transfer thread is inside a callback of that engine's request. Inside its
    // completion it waits for the other running requests, but not for others being completed
    // (two completions cancelling each other would wait for ever); inside any other callback its
    // own transfer is still running, so it waits for nothing.
    HTTPConnectionPoolEngine* own = nullptr;
    bool ownCompleting = false;
    m_Sync.StartSync();
    for (HTTPConnectionPoolEngine* e : m_engines)
        if (pthread_equal(e->m_TransferThread.load(), self)) {
            own = e;
            e->m_Sync.StartSync();
            ownCompleting = e->m_CompletionThread && pthread_equal(e->m_CompletionThread, self);
            e->m_Sync.StopSync();
            break;
        }
    if (own && !ownCompleting) {
        for (HTTPConnectionPoolEngine* e : m_engines)
            if (matches(e) && !e->m_bCancelled.exchange(true))
                e->GetHttpEngine().Cancel(false, eHttpCancelled);
        m_Sync.StopSync();
        return;
    }
    m_Sync.StopSync();
    // One engine at a time, with a fresh scan after each, because m_Sync is released during the
    // wait and the list may have changed. Holding it would keep the engine's thread out of
    // ConnectionFinished.
    for (;;) {
        HTTPConnectionPoolEngine* target = nullptr;
        m_Sync.StartSync();
        for (HTTPConnectionPoolEngine* e : m_engines) {
            if (e == own || !matches(e))
                continue;
            e->m_Sync.StartSync();
            const bool completing = e->m_CompletionThread != 0;
            e->m_Sync.StopSync();
            if (own && completing)
                continue;
            target = e;
            break;
        }
        if (target) {
            target->m_bCancelled = true;
            // Counted under the lock, while the engine is surely on the list, so that ReapRetired
            // leaves it alone until the count is taken back below.
            target->m_nCancelWaiters.fetch_add(1);
        }
        m_Sync.StopSync();
        if (!target)
            break;
        target->GetHttpEngine().Cancel(true, eHttpCancelled);
        // Between its HTTP engine's release and its own finish a cancelled engine needs a moment.
        if (target->IsBusy())
            sched_yield();
        target->m_nCancelWaiters.fetch_sub(1);
    }
}

void HTTPConnectionPool::CleanHttpCaches()
{
    ThreadSyncLock lock(m_Sync);
    for (HTTPConnectionPoolEngine* e : m_engines)
        e->GetHttpEngine().CleanCache();
}

StringA HTTPConnectionPool::GetHostName(const char* url, bool stripScheme, uint32 skipSlashes)
{
    if (!url)
        return StringA();
    const char* scheme = std::strstr(url, "://");
    const char* start = scheme ? scheme + 3 : url;
    const char* slash = std::strchr(start, '/');
    for (uint32 i = 0; i < skipSlashes && slash; ++i)
        slash = std::strchr(slash + 1, '/');
    const char* from = stripScheme ? start : url;
    const char* to = slash ? slash : url + std::strlen(url);
    return StringA(from, static_cast<uint32>(to - from));
}

namespace http_pool_detail {
StringA WithScheme(const char* scheme, const char* url)
{
    StringA out(scheme);
    if (!url)
        return out;
    const char* rest = std::strstr(url, "://");
    out += rest ? rest + 3 : url;
    return out;
}
} // namespace http_pool_detail

StringA HTTPConnectionPool::GetSSLUrl(const char* url)
{
    return http_pool_detail::WithScheme("https://", url);
}

StringA HTTPConnectionPool::GetPlainUrl(const char* url)
{
    return http_pool_detail::WithScheme("http://", url);
}

bool HTTPConnectionPool::IsNetworkError(int32 code)
{
    switch (code) {
    case eHttpTlsConnectError:
    case eHttpProxyNotResolved:
    case eHttpHostNotResolved:
    case eHttpTimeout:
    case eHttpReceiveFailed:
    case eHttpSendFailed:
    case eHttpNoConnection:
    case eHttpNetworkFailed:
        return true;
    default:
        return false;
    }
}

bool HTTPConnectionPool::IsConnectionError(int32 code)
{
    return code == eHttpProxyNotResolved || code == eHttpHostNotResolved || code == eHttpNoConnection;
}

// ---------------------------------------------------------------------------------------------
// A pooled engine

HTTPConnectionPoolEngine::HTTPConnectionPoolEngine(HTTPConnectionPool* pool) : m_pPool(pool), m_Engine(false)
{
    m_Engine.SetNetworkConnectionTimeout(10);
    // Without an observer an empty piece answers -13 through the pipeline; -14 means the
    // pipeline itself is missing.
    m_bWhole = _HttpDataReceived(nullptr, 0) != eHttpNoMemory;
    // NoteThread does not overwrite a stored thread, so one left here by the probe would make
    // Cancel and AwaitHandOff take the creating thread for this engine's transfer thread.
    m_TransferThread.store(0); // the probe is no callback of a transfer
}

HTTPConnectionPoolEngine::~HTTPConnectionPoolEngine() = default;

// Busy means having an observer that is still valid. A weak observer that expires makes the engine
// look idle while its HTTP engine still runs, which is why DoRequest and ConnectionFinished also
// ask GetHttpEngine().IsBusy().
bool HTTPConnectionPoolEngine::IsBusy() const
{
    ThreadSyncLock lock(m_Sync);
    return m_Observer.IsValid();
}

// Stores the thread of the first callback; later ones stop at the cheap relaxed load. Cancel,
// AwaitHandOff and ReapRetired compare the stored thread with their caller's.
void HTTPConnectionPoolEngine::NoteThread() const
{
    if (!m_TransferThread.load(std::memory_order_relaxed))
        m_TransferThread.store(pthread_self());
}

HttpEngineObserver* HTTPConnectionPoolEngine::LockObserver(shared_ptr<HttpEngineObserver>& hold) const
{
    ThreadSyncLock lock(m_Sync);
    return m_Observer.Lock(hold);
}

HttpEngineObserver* HTTPConnectionPoolEngine::Forward(shared_ptr<HttpEngineObserver>& hold) const
{
    NoteThread();
    // No lock: while the HTTP engine runs this transfer the observer is written only on this
    // thread; other threads write it only while the HTTP engine is idle (checked under the pool's
    // lock), and the engine's start orders those writes before these callbacks. A callback asked
    // about every libcurl debug event would otherwise take the lock a dozen times a request.
    return m_Observer.Lock(hold);
}

void HTTPConnectionPoolEngine::ClearObserver()
{
    ThreadSyncLock lock(m_Sync);
    m_HeldObserver.reset();
    m_Observer.Reset();
}

size_t HTTPConnectionPoolEngine::ObserverId(StringA* details) const
{
    shared_ptr<HttpEngineObserver> hold;
    HttpEngineObserver* o = LockObserver(hold);
    if (o && details)
        *details = o->GetRequestDetails();
    return reinterpret_cast<size_t>(o);
}

// DoRequest, DrainWaiting and HttpFinished call this with the pool's m_Sync held. It stores what a
// restart needs, sets the observer, which makes the engine busy, and starts the HTTP engine; on
// failure the observer and the bodies are let go again.
bool HTTPConnectionPoolEngine::MakeRequest(const StringA& url, HTTPConnectionPool::TPostStreamData postData,
                                           HTTPConnectionPool::TMultiPostStreamData multiPostData,
                                           const SafeHttpEngineObserver& observer, uint32 requestType,
                                           size_t requestTag, bool ownObserver, HTTPConnectionPool::ITransfer* transfer,
                                           uint32 operationTimeout, int64 rangeStart, bool strictTimeout,
                                           const StringA* host)
{
    if (!observer.IsValid())
        System::Assert(false, "observer", PZ_FUNC_NAME, __FILE__, __LINE__);
    m_nRequestType = requestType;
    m_nRequestTag = requestTag;
    m_bOwnObserver = ownObserver;
    m_bStrictTimeout = strictTimeout;
    m_pTransfer = transfer;
    m_nHttpStatus = 0;
    m_bNoElapsedTime = false;
    m_bCancelled = false;
    if (HTTPConnectionPool::IRequestMonitor* monitor = m_pPool->BeginMonitorCall()) {
        m_Host = monitor->GetHostName(url.GetString());
        m_pPool->EndMonitorCall();
    } else if (host) {
        m_Host = *host;
    } else {
        m_Host = HTTPConnectionPool::GetHostName(url.GetString(), false, 0);
    }
    m_Url = url;
    m_PostData = std::move(postData);
    m_MultiPostData = std::move(multiPostData);
    m_nOperationTimeout = operationTimeout;
    m_nRangeStart = rangeStart;
    m_nDeliveredBytes = 0;

    // The size serves the statistics and also picks the method: 0 means GetRequest, so an empty
    // body goes out that way too. For a multipart body it is an estimate that adds AllocMemSize of
    // the strings to the data.
    size_t requestSize = 0;
    if (m_PostData) {
        requestSize = static_cast<uint32>(m_PostData->GetSize());
    } else if (m_MultiPostData) {
        for (const HttpEngine::TMultiPostPartData& part : *m_MultiPostData) {
            if (part.data)
                requestSize += static_cast<size_t>(part.data->GetSize());
            requestSize += part.name.AllocMemSize() + part.contentType.AllocMemSize();
            for (const StringA& line : part.headerLines)
                requestSize += line.AllocMemSize();
        }
    }
    {
        ThreadSyncLock lock(m_Sync);
        m_CompletionThread = 0;
        m_Observer = observer;
        // Taken before the start, so that a transfer ending at once finds it to release.
        m_HeldObserver = ownObserver ? observer.LockWeak() : shared_ptr<HttpEngineObserver>();
    }
    m_Engine.SetNetworkOperationTimeout(static_cast<int32>(operationTimeout ? operationTimeout : 10));
    m_Engine.SetStrictTimeout(strictTimeout);
    if (m_pTransfer) {
        StringA details;
        const size_t id = ObserverId(&details);
        m_pTransfer->NewRequestInfo(id, requestType, requestSize ? requestSize : url.GetLength(), m_Host.GetString(),
                                    details.GetString());
    }
    // Unlike IsBusy this does not depend on the observer; after a successful start it stays set
    // until ConnectionFinished.
    m_bInFlight = true;
    int32 r;
    if (requestSize == 0)
        r = m_Engine.GetRequest(m_Url, *this, static_cast<long>(rangeStart));
    else if (m_PostData)
        r = m_Engine.PostRequest(m_Url, m_PostData, *this, static_cast<long>(rangeStart));
    else
        r = m_Engine.MultiPostRequest(m_Url, m_MultiPostData, *this);
    if (r == 0)
        return true;
    m_bInFlight = false;
    ClearObserver();
    m_PostData.reset();
    m_MultiPostData.reset();
    return false;
}

// Ends the request for its observer; the pool learns of the finish later, in HttpFinished.
// Meanwhile m_CompletionThread shows Cancel and AwaitHandOff that the observer is being told, and
// on which thread.
void HTTPConnectionPoolEngine::EndRequest(int32 result, const char* message)
{
    SafeHttpEngineObserver observer;
    {
        ThreadSyncLock lock(m_Sync);
        m_CompletionThread = pthread_self();
        observer = m_Observer;
    }
    m_PostData.reset();
    // The engine stays busy while its observer hears: a request made from the callback goes
    // to another engine (or waits) rather than onto this one, which is still in its transfer.
    http_pool_detail::DeliverPoolCompletion(observer, m_bOwnObserver, result, message);
    ClearObserver();
}

THttpFinishFlags HTTPConnectionPoolEngine::_HttpRequestCompletedEx(int32 result, const char* message)
{
    StringA newHost;
    {
        shared_ptr<HttpEngineObserver> hold;
        HttpEngineObserver* o = Forward(hold);
        // A transfer that went well can still be an error: the observer turns the HTTP status into
        // a result, and without an observer it is eHttpNoObserver.
        if (result == 0)
            result = o ? o->TranslateStatusCodeToError(static_cast<int32>(m_nHttpStatus)) : eHttpNoObserver;
        // A monitor sees the result and may name another host. Without one, a 503 after an
        // otherwise good result counts as eHttpNoConnection; HttpHeaderReceived also uses 503 for
        // an answer without headers.
        if (HTTPConnectionPool::IRequestMonitor* monitor = m_pPool->BeginMonitorCall()) {
            newHost = monitor->RequestComplete(m_Host.GetString(), result, m_nRequestType, m_nHttpStatus,
                                               m_bNoElapsedTime);
            m_pPool->EndMonitorCall();
        } else if (result == 0 && m_nHttpStatus == 503)
            result = eHttpNoConnection;
        // The observer is asked last, when a different host is known and no cancel has been noted.
        // On yes the host is swapped in m_Url, and skipping EndRequest keeps the observer and the
        // bodies for the restart in HttpFinished.
        if (!newHost.IsEmpty() && newHost.Compare(m_Host.GetString()) != 0 && o && !m_bCancelled &&
            o->AllowRetry(newHost.GetString(), result)) {
            m_Url.Replace(m_Host.GetString(), newHost.GetString(), 0);
            return THttpFinishFlags(true, true);
        }
    }
    EndRequest(result, message);
    return THttpFinishFlags(true, false);
}

// Without retry the observer has been told already by EndRequest, and only the engine goes back to
// the pool. With retry the same engine starts over with the new URL, and the observer is told here
// if that fails.
void HTTPConnectionPoolEngine::HttpFinished(int32 result, bool retry, const char* message)
{
    if (retry) {
        SafeHttpEngineObserver observer;
        shared_ptr<HttpEngineObserver> held;
        {
            ThreadSyncLock lock(m_Sync);
            observer = m_Observer;
            held = m_HeldObserver; // keeps an owned weak observer alive across the restart
        }
        bool started = false;
        bool cancelled;
        {
            // Cancel raises m_bCancelled under this lock, so a cancel is either seen here or comes
            // after the restart; in between it would be lost, since MakeRequest resets the flag.
            ThreadSyncLock lock(m_pPool->m_Sync);
            cancelled = m_bCancelled;
            if (!cancelled && !m_pPool->m_bClosing) {
                const StringA url = m_Url;
                started = MakeRequest(url, m_PostData, m_MultiPostData, observer, m_nRequestType, m_nRequestTag,
                                      m_bOwnObserver, m_pTransfer, m_nOperationTimeout, m_nRangeStart,
                                      m_bStrictTimeout);
            }
        }
        if (started)
            return;
        {
            ThreadSyncLock lock(m_Sync);
            // A failed MakeRequest cleared the observer; EndRequest reads it from m_Observer to
            // deliver the result.
            m_Observer = observer;
        }
        EndRequest(cancelled ? eHttpCancelled : result, message);
    }
    m_pPool->ConnectionFinished(this);
}

// ---- Forwarding ----

void HTTPConnectionPoolEngine::StatusCodeReceived(long status)
{
    shared_ptr<HttpEngineObserver> hold;
    if (HttpEngineObserver* o = Forward(hold))
        o->StatusCodeReceived(status);
}

const char* HTTPConnectionPoolEngine::CustomRequestMethod() const
{
    return ForwardOr<const char*>(nullptr, [&](HttpEngineObserver& o) { return o.CustomRequestMethod(); });
}

const char* HTTPConnectionPoolEngine::CustomInterface() const
{
    return ForwardOr<const char*>(nullptr, [&](HttpEngineObserver& o) { return o.CustomInterface(); });
}

void HTTPConnectionPoolEngine::HttpHeaderReceived(const HttpEngineHeader& header)
{
    // Noted before the monitor runs, as Forward comes only at the end: a Cancel made from the
    // monitor must find its thread.
    NoteThread();
    const uint32 count = header.GetCount();
    // An answer without headers counts as 503; if the result is still 0 at completion and no
    // monitor is set, that becomes eHttpNoConnection.
    m_nHttpStatus = count == 0 ? 503u : static_cast<uint32>(header.GetStatusCode());
    if (m_nHttpStatus == 503)
        LogHelper(Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> HTTP Service Unavailable detected: headers count %d, status %d", "Platform",
                   PZ_FUNC_NAME, static_cast<int>(count), static_cast<int>(header.GetStatusCode()));
    if (HTTPConnectionPool::IRequestMonitor* monitor = m_pPool->BeginMonitorCall()) {
        monitor->RequestHeaderComplete(m_Host.GetString(), m_nRequestType, header);
        m_pPool->EndMonitorCall();
    }
    const StringA* elapsed = header.FindKnown(HttpEngineHeader::eElapsedMs);
    m_bNoElapsedTime = !elapsed || elapsed->IsEmpty();
    shared_ptr<HttpEngineObserver> hold;
    if (HttpEngineObserver* o = Forward(hold))
        o->HttpHeaderReceived(header);
}

int32 HTTPConnectionPoolEngine::HttpDataReceived(const signed char* data, uint32 count)
{
    m_nDeliveredBytes += count;
    shared_ptr<HttpEngineObserver> hold;
    HttpEngineObserver* o = Forward(hold);
    return o ? o->HttpDataReceived(data, count) : eHttpNoObserver;
}

void HTTPConnectionPoolEngine::BeginChunk(uint32 size)
{
    shared_ptr<HttpEngineObserver> hold;
    if (HttpEngineObserver* o = Forward(hold))
        o->BeginChunk(size);
}

int32 HTTPConnectionPoolEngine::DecodedDataChunk(const signed char* data, uint32* count)
{
    shared_ptr<HttpEngineObserver> hold;
    HttpEngineObserver* o = Forward(hold);
    const int32 r = o ? o->DecodedDataChunk(data, count) : eHttpNoObserver;
    // Read after the call, since the observer gets the pointer and may change the count.
    m_nDeliveredBytes += *count;
    return r;
}

int32 HTTPConnectionPoolEngine::EndChunk(const signed char* rest, uint32 count)
{
    m_nDeliveredBytes += count;
    shared_ptr<HttpEngineObserver> hold;
    HttpEngineObserver* o = Forward(hold);
    // A missing observer is no error here, unlike in the two data callbacks.
    return o ? o->EndChunk(rest, count) : 0;
}

uint32 HTTPConnectionPoolEngine::SentHeaderCount() const
{
    return ForwardOr<uint32>(0, [&](HttpEngineObserver& o) { return o.SentHeaderCount(); });
}

StringA HTTPConnectionPoolEngine::SentHeader(uint32 index) const
{
    return ForwardOr(StringA(), [&](HttpEngineObserver& o) { return o.SentHeader(index); });
}

StringA HTTPConnectionPoolEngine::PostContentType() const
{
    return ForwardOr(StringA(), [&](HttpEngineObserver& o) { return o.PostContentType(); });
}

StringA HTTPConnectionPoolEngine::AppAcceptedEncodings() const
{
    return ForwardOr(StringA(), [&](HttpEngineObserver& o) { return o.AppAcceptedEncodings(); });
}

StringA HTTPConnectionPoolEngine::Authorization() const
{
    return ForwardOr(StringA(), [&](HttpEngineObserver& o) { return o.Authorization(); });
}

bool HTTPConnectionPoolEngine::Verbose() const
{
    return ForwardOr(false, [&](HttpEngineObserver& o) { return o.Verbose(); });
}

void HTTPConnectionPoolEngine::TransferStatistics(uint32 uploadedBytes, uint32 downloadedBytes, uint32 tlsBytes,
                                                  uint32, float, int32 code)
{
    if (!m_pTransfer)
        return;
    NoteThread();
    StringA details;
    const size_t id = ObserverId(&details);
    m_pTransfer->NewRequest();
    m_pTransfer->NewRequestData(uploadedBytes);
    m_pTransfer->NewResponseData(downloadedBytes);
    // Without a status from a header, m_nHttpStatus is still 0 and the result code is reported in
    // its place.
    m_pTransfer->NewResponseInfo(id, m_nRequestType, static_cast<size_t>(m_nDeliveredBytes), tlsBytes, downloadedBytes,
                                 m_Host.GetString(), m_nHttpStatus ? m_nHttpStatus : static_cast<uint32>(code),
                                 details.GetString());
}

} // namespace pz
