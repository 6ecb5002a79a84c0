#pragma once
// The process-wide HTTP request pool: a few pooled engines, each an HTTP engine with its own
// transfer thread, shared by every online request. A request is admitted by type (at most a set
// number of one type run at once), put on the idle engine that last served its host (waiting a
// moment for it when it is only telling its observer the result), or parked in a bounded
// first-in first-out list drained as engines finish. Callbacks come on the engine's
// transfer thread and never under the pool's main lock.
//
// Lock order: main lock, then type lock; main lock, then an engine's lock.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <Platform/Utils/Listener.h>
#include <atomic>
#include <pthread.h>

namespace pz {

// How observers reach the pool: by plain pointer (the owner keeps it alive) or by weak reference
// (it may die at any time; a dead one yields nothing).
using SafeHttpEngineObserver = Listener<HttpEngineObserver>;

class HTTPConnectionPoolEngine;
class HttpEngineHeader;
class CNotifyHttpRequestCompletedWhenDone;

class HTTPConnectionPool : public pzAlloc {
public:
    static constexpr uint32 kNoLimit = 0xFFFFFFFFu;
    // The bodies of a request as the HTTP engine takes them: a stream, or multipart parts.
    using TPostStreamData = shared_ptr<Stream>;
    using TMultiPostStreamData = shared_ptr<HttpEngine::TMultiPostParts>;

    // Transfer statistics hook of a request (not owned).
    class ITransfer : public pzAlloc {
    public:
        virtual ~ITransfer() = default;
        virtual void NewRequest() = 0;
        virtual void NewRequestData(uint32 bytes) = 0;
        virtual void NewResponseData(uint32 bytes) = 0;
        virtual void NewRequestInfo(size_t observerId, uint32 requestType, size_t requestBytes, const char* host,
                                    const char* details) = 0;
        virtual void NewResponseInfo(size_t observerId, uint32 requestType, size_t deliveredBytes, size_t tlsBytes,
                                     size_t downloadedBytes, const char* host, uint32 status, const char* details) = 0;
    };

    // Reviews finished requests and may move them to another origin (not owned).
    class IRequestMonitor {
    public:
        virtual ~IRequestMonitor() = default;
        // Another origin to run the request on, or empty; may change result.
        virtual StringA RequestComplete(const char* host, int32& result, uint32 requestType, uint32 httpStatus,
                                        bool noElapsedTime) = 0;
        virtual void RequestHeaderComplete(const char* host, uint32 requestType, const HttpEngineHeader& header) = 0;
        // The host key under which the pool files a request.
        virtual StringA GetHostName(const char* url) = 0;
    };

    // One parked request.
    struct TCachedRequest {
        int64 m_nRangeStart = 0;
        StringA m_Url;
        TPostStreamData m_PostData;
        TMultiPostStreamData m_MultiPostData;
        SafeHttpEngineObserver m_Observer;
        shared_ptr<HttpEngineObserver> m_HeldObserver;
        uint32 m_nRequestType = 0;
        size_t m_nRequestTag = 0;
        bool m_bOwnObserver = false;
        bool m_bStrictTimeout = false;
        uint32 m_nOperationTimeout = 0;
        ITransfer* m_pTransfer = nullptr;
    };

    // The platform's pool; null while the platform is down.
    static HTTPConnectionPool* Instance();

    // maxEngines of 0 or below (as a signed number) gives 1; no limit per type or on waiting
    // requests until SetMaxConnections; one engine is made at once.
    explicit HTTPConnectionPool(uint32 maxEngines);
    // Cancels everything, waiting for running requests, then destroys the engines.
    virtual ~HTTPConnectionPool();
    // False when the pool's own lists could not be made: it can take no request.
    bool IsValid() const { return m_bValid; }
    HTTPConnectionPool(const HTTPConnectionPool&) = delete;
    HTTPConnectionPool& operator=(const HTTPConnectionPool&) = delete;

    // Engines (0 gives 1), active requests per type (0 gives 1) and waiting requests (0: none
    // waits). Surplus idle engines go at once, busy ones when they finish.
    void SetMaxConnections(uint32 engines, uint32 activePerType, uint32 waiting);
    uint32 GetMaxConnections() const;
    void GetMaxConnections(uint32& engines, uint32& activePerType, uint32& waiting) const;
    // True when the type was not registered before. Type 0 needs no registration.
    bool RegisterRequestType(uint32 type);

    // A GET, a POST of a stream, a multipart POST: DoRequest with the other bodies empty.
    bool MakeRequest(const StringA& url, const SafeHttpEngineObserver& observer, uint32 requestType,
                     size_t requestTag, bool ownObserver = false, ITransfer* transfer = nullptr,
                     uint32 operationTimeout = 0, int64 rangeStart = 0, bool strictTimeout = false);
    bool MakeRequest(const StringA& url, TPostStreamData postData, const SafeHttpEngineObserver& observer,
                     uint32 requestType, size_t requestTag, bool ownObserver = false, ITransfer* transfer = nullptr,
                     uint32 operationTimeout = 0, int64 rangeStart = 0, bool strictTimeout = false);
    bool MakeRequest(const StringA& url, TMultiPostStreamData multiPostData,
                     const SafeHttpEngineObserver& observer, uint32 requestType, size_t requestTag,
                     bool ownObserver = false, ITransfer* transfer = nullptr, uint32 operationTimeout = 0,
                     int64 rangeStart = 0, bool strictTimeout = false);
    // True when the request was started or parked; false when refused (type not registered,
    // waiting list full, no memory, the engine refused it). On false nothing is kept and an owned
    // observer stays the caller's.
    bool DoRequest(const StringA& url, TPostStreamData postData,
                   TMultiPostStreamData multiPostData, const SafeHttpEngineObserver& observer,
                   uint32 requestType, size_t requestTag, bool ownObserver, ITransfer* transfer,
                   uint32 operationTimeout, int64 rangeStart, bool strictTimeout);
    // Parked matches get -3 "User cancel" before this returns; running ones complete with -3
    // (with wait: before this returns, except the caller's own engine).
    void Cancel(uint32 requestType, bool anyType, size_t requestTag, bool anyTag, bool wait);
    void CleanHttpCaches();
    // Whether the type may start another request now; call with the main lock held.
    bool CheckMaxActiveType(uint32 type);
    void SetRequestMonitor(IRequestMonitor* monitor);
    // Takes monitor off the pool if it is still the pool's (a newer one stays), then waits until
    // no monitor call of another thread is in flight, so that the caller may destroy it.
    void RemoveRequestMonitor(IRequestMonitor* monitor);

    // The url up to the first "/" after "://" (plus skipSlashes more), without the scheme with
    // stripScheme; with (false, 0) the origin.
    static StringA GetHostName(const char* url, bool stripScheme, uint32 skipSlashes);
    static StringA GetSSLUrl(const char* url);
    static StringA GetPlainUrl(const char* url);
    static bool IsNetworkError(int32 code);
    static bool IsConnectionError(int32 code);

private:
    friend class HTTPConnectionPoolEngine;
    friend class HTTPConnectionPoolProbe; // tests read the engines and the waiting list
    using TEngines = list<HTTPConnectionPoolEngine*>;

    // The monitor for one call, null when there is none; each non-null answer is matched by one
    // EndMonitorCall, after which the monitor may be gone.
    IRequestMonitor* BeginMonitorCall();
    void EndMonitorCall();
    // A finished engine takes parked requests or moves to the front (or goes when surplus).
    void ConnectionFinished(HTTPConnectionPoolEngine* engine);
    // Starts the oldest parked requests whose type may run on the idle engine, until it is busy.
    void DrainWaiting(HTTPConnectionPoolEngine* engine, CNotifyHttpRequestCompletedWhenDone& notices);
    bool Park(const StringA& url, TPostStreamData postData, TMultiPostStreamData multiPostData,
              const SafeHttpEngineObserver& observer, uint32 requestType, size_t requestTag, bool ownObserver,
              ITransfer* transfer, uint32 operationTimeout, int64 rangeStart, bool strictTimeout);
    bool IsRegistered(uint32 type);
    uint32 CountActive(uint32 type) const;
    // Destroys retired engines whose threads are not the caller's; call without the main lock.
    void ReapRetired();
    // With the main lock held: while the only engines of host are past their transfer and telling
    // their observers, waits a moment for one to come free rather than let a new engine open a
    // second connection. Never waits on a transfer thread: callbacks must not wait on each other.
    void AwaitHandOff(const StringA& host);

    mutable ThreadSync m_Sync; // main lock
    TEngines m_engines;        // idle ones before busy ones
    WaitCondition m_EngineFree; // an engine came through ConnectionFinished
    ThreadSync m_TypeSync;
    set<uint32> m_Types;
    list<TCachedRequest> m_Waiting; // oldest first
    uint32 m_nConnections;
    uint32 m_nActivePerType = kNoLimit;
    uint32 m_nWaiting = kNoLimit;
    ThreadSync m_MonitorSync; // guards the monitor and its calls in flight; taken last
    WaitCondition m_MonitorIdle;
    IRequestMonitor* m_pMonitor = nullptr;
    int32 m_nMonitorCalls = 0;
    // Surplus engines taken out of m_engines by their own transfer thread, destroyed later by
    // another thread (an HTTP engine cannot join its own thread).
    vector<HTTPConnectionPoolEngine*> m_Retired;
    bool m_bClosing = false;
    // How long (ms) a request waits for an engine of its host that is only telling its observer
    // the result: it is free microseconds after the observer returns, and a second engine would
    // open a second connection, cold at both ends. An observer that takes longer costs a request
    // this once.
    uint32 m_nHandOffWaitMs = 2;
    bool m_bValid = false;
};

// One pooled engine: the pool's observer of its own HTTP engine, forwarding every callback to
// the current request's observer.
class HTTPConnectionPoolEngine : public HttpEngineObserver {
public:
    explicit HTTPConnectionPoolEngine(HTTPConnectionPool* pool);
    ~HTTPConnectionPoolEngine() override;

    // Starts a request on this engine; false when the HTTP engine refuses it (busy, no thread).
    // Called with the pool's main lock held. host: the URL's host as GetHostName(url, false, 0)
    // gives it, when the caller has it already; a request monitor still names the host itself.
    bool MakeRequest(const StringA& url, HTTPConnectionPool::TPostStreamData postData,
                     HTTPConnectionPool::TMultiPostStreamData multiPostData, const SafeHttpEngineObserver& observer,
                     uint32 requestType, size_t requestTag, bool ownObserver, HTTPConnectionPool::ITransfer* transfer,
                     uint32 operationTimeout, int64 rangeStart, bool strictTimeout, const StringA* host = nullptr);

    // Busy while the observer is set: plain pointer, or a weakly held object that lives.
    bool IsBusy() const;
    // False when its receive pipeline could not be made (every answer would fail with -14).
    bool IsWhole() const { return m_bWhole; }
    uint32 GetRequestType() const { return m_nRequestType; }
    size_t GetRequestTag() const { return m_nRequestTag; }
    const StringA& GetHost() const { return m_Host; }
    HttpEngine& GetHttpEngine() { return m_Engine; }

    // ---- Forwarded callbacks ----
    void StatusCodeReceived(long status) override;
    const char* CustomRequestMethod() const override;
    const char* CustomInterface() const override;
    void HttpHeaderReceived(const HttpEngineHeader& header) override;
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    void HttpRequestCompleted(int32) override {}
    void HttpFinished(int32 result, bool retry, const char* message) override;
    void BeginChunk(uint32 size) override;
    int32 DecodedDataChunk(const signed char* data, uint32* count) override;
    int32 EndChunk(const signed char* rest, uint32 count) override;
    void RawDataReceived(uint32) override {}
    uint32 SentHeaderCount() const override;
    StringA SentHeader(uint32 index) const override;
    StringA PostContentType() const override;
    StringA AppAcceptedEncodings() const override;
    StringA Authorization() const override;
    void TransferStatistics(uint32 uploadedBytes, uint32 downloadedBytes, uint32 tlsBytes, uint32 milliseconds,
                            float speed, int32 code) override;
    bool Verbose() const override;
    THttpFinishFlags _HttpRequestCompletedEx(int32 result, const char* message) override;

private:
    friend class HTTPConnectionPool;
    friend class HTTPConnectionPoolProbe;

    // The current observer, locked for one call: hold keeps a weakly held one alive.
    HttpEngineObserver* LockObserver(shared_ptr<HttpEngineObserver>& hold) const;
    // The same from a callback of the running transfer, on its thread.
    HttpEngineObserver* Forward(shared_ptr<HttpEngineObserver>& hold) const;
    // call(observer) from a callback, or fallback without an observer.
    template <class R, class F> R ForwardOr(R fallback, F call) const
    {
        shared_ptr<HttpEngineObserver> hold;
        HttpEngineObserver* o = Forward(hold);
        return o ? call(*o) : fallback;
    }
    // Notes the transfer thread, so that a Cancel with wait from it does not wait for itself.
    void NoteThread() const;
    // The request is over: the observer is told, an owned plain one deleted, the engine idle.
    void EndRequest(int32 result, const char* message);
    void ClearObserver();
    // Observer identity and details for the transfer hook.
    size_t ObserverId(StringA* details) const;

    // Engine lock: observer (written under it; read without by the transfer's callbacks, see
    // Forward), completion thread.
    mutable ThreadSync m_Sync;
    pthread_t m_CompletionThread = 0;          // delivering this engine's completion; 0: none
    SafeHttpEngineObserver m_Observer;
    shared_ptr<HttpEngineObserver> m_HeldObserver;
    HTTPConnectionPool* m_pPool;
    uint32 m_nRequestType = 0;
    size_t m_nRequestTag = 0;
    bool m_bOwnObserver = false;
    bool m_bStrictTimeout = false;
    bool m_bNoElapsedTime = false;
    // Guarded by the main lock: started and not yet through ConnectionFinished (its transfer
    // thread may still run though the observer is gone), and asked to stop by Cancel.
    bool m_bInFlight = false;
    std::atomic<bool> m_bCancelled{false};
    std::atomic<int32> m_nCancelWaiters{0}; // threads in Cancel with wait on it: not to be reaped
    uint32 m_nHttpStatus = 0;
    HTTPConnectionPool::ITransfer* m_pTransfer = nullptr;
    StringA m_Host;
    StringA m_Url;
    HTTPConnectionPool::TPostStreamData m_PostData;
    HTTPConnectionPool::TMultiPostStreamData m_MultiPostData;
    uint32 m_nOperationTimeout = 0;
    int64 m_nRangeStart = 0;
    uint64 m_nDeliveredBytes = 0;
    mutable std::atomic<pthread_t> m_TransferThread{0};
    bool m_bWhole = true;
    HttpEngine m_Engine; // last: destroyed first, its thread joined before the rest goes
};

} // namespace pz
