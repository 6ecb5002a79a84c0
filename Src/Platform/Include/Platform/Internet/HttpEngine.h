#pragma once
// One HTTP client session over libcurl: a transfer thread of its own, made by the first request
// and kept for the engine's life, runs one request at a time. Every callback of a request
// (options, header, body, status, statistics, completion) runs on that thread.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>

namespace pz {

class HttpEngineObserver;
class HttpEnginePrivate;
class Stream;

class HttpEngine : public pzAlloc {
public:
    // One part of a multipart POST.
    struct TMultiPostPartData {
        StringA name; // left out when empty
        StringA contentType; // left out when empty
        vector<StringA> headerLines; // complete lines
        shared_ptr<BinMem> data; // may be empty
    };
    typedef vector<TMultiPostPartData> TMultiPostParts;

    // The argument has no effect on this platform.
    explicit HttpEngine(bool background = false);
    // Cancels a running request (-3), waits for its release and ends the transfer thread. On the
    // transfer thread itself (from a callback) it waits for nothing: the thread is detached, a
    // running request goes on to its end (cancelled), and the thread then frees the rest.
    virtual ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Request starts, from any thread: 0 started, -10 busy (nothing changes), -1 when the
    // transfer thread cannot be started (the observer is released again). The observer is not
    // owned and must outlive the request.
    virtual int32 GetRequest(const StringA& url, HttpEngineObserver& observer, long rangeStart);
    // Not supported on this platform: -1.
    virtual int32 GetDownloadRequest(const StringA& url, HttpEngineObserver& observer, bool, shared_ptr<BinMem>);
    // The engine keeps a reference to body and seeks it to its start; an empty body is a GET.
    virtual int32 PostRequest(
        const StringA& url, shared_ptr<Stream> body, HttpEngineObserver& observer, long rangeStart);
    // Takes the parts over; no range is sent.
    virtual int32 MultiPostRequest(const StringA& url, shared_ptr<TMultiPostParts> parts, HttpEngineObserver& observer);
    // The running request completes with code (-3 for 0); wait blocks until it is released (at
    // once when idle). Not to be called on the transfer thread with wait. Returns 0.
    virtual int32 Cancel(bool wait, int32 code);
    virtual bool IsBusy() const;
    virtual void SetNetworkConnectionTimeout(int32 seconds);
    virtual void SetNetworkOperationTimeout(int32 seconds);
    // The whole transfer, not only its idle time, is limited by the operation time-out.
    virtual void SetStrictTimeout(bool strict);
    // The next request starts a new libcurl session.
    virtual void CleanCache();

    // URL texts of the form "<cert,key>url" send a client certificate read from the named local
    // files. Off by default: such texts then complete with -15.
    void SetClientCertificatesAllowed(bool allowed);
    // For tests only, off by default: when the host reports TLS switched off, the peer and host
    // checks are lowered. Logged at W with every request it affects.
    void SetTlsTestMode(bool on);

    static void SetDefaultNetworkConnectionTimeout(int32 seconds);
    static void SetDefaultNetworkOperationTimeout(int32 seconds);
    // Blocks until every engine deleted on its own transfer thread has been freed by it; the
    // platform's shut-down calls it before the heap and libcurl go.
    static void WaitReleasedEngines();
    static bool HasTransferStatistics() { return true; }
    static void ResumeBackgroundTasks() { }
    static void CleanBackgroundDownloadsTmpDir() { }

private:
    HttpEnginePrivate* m_pPrivate;
};

} // namespace pz
