#pragma once
// The engine's private part: the transfer thread with its libcurl easy handle, the request it
// runs, and the process-wide trusted-certificate store installed in every TLS context.
#include <Platform/DateTime/Time.h>
#include <Platform/Internet/CurlShareData.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/Semaphore.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <atomic>
#include <optional>
#include <curl/curl.h>

typedef struct x509_store_st X509_STORE;

namespace pz {

namespace certs {
// Public root certificates, PEM, each after a "## <file name>" line.
extern const char* const pszDefaultRootCerts;
} // namespace certs

class HttpEngineObserver;

class HttpEnginePrivate : public Thread {
public:
    // The trusted-certificate store: built once per process from the system folder, the
    // application's bundle and the built-in roots, and shared by every engine while one holds it.
    class CurlCTXData : public pzAlloc {
    public:
        ~CurlCTXData();
        CurlCTXData(const CurlCTXData&) = delete;
        CurlCTXData& operator=(const CurlCTXData&) = delete;
        // The live store, or a new one; empty where libcurl keeps its own verification or the
        // store cannot be made.
        static shared_ptr<CurlCTXData> Get();
        X509_STORE* GetStore() const { return m_pStore; }

        // Test seam: the folder read in place of the system's "/etc/ssl/certs/" (null restores
        // it). Takes effect when the next store is built.
        static void SetSystemCertFolder(const char* folder);

        static weak_ptr<CurlCTXData> m_Singleton;
        static ThreadSync m_Sync;

    private:
        CurlCTXData() = default;
        // Every certificate of text (length bytes) into the store; returns how many were added.
        uint32 ImportPems(const char* text, unsigned long length, bool checkDuplicates);
        bool ImportFolder(const StringW& folder, bool checkDuplicates, uint32& added);

        X509_STORE* m_pStore = nullptr;
        // CRCs of the certificate texts seen while building, for the duplicate check.
        vector<uint32> m_SeenCrcs;
    };

    static int32 m_defaultNetworkConnectionTimeout;
    static int32 m_defaultNetworkOperationTimeout;

    HttpEnginePrivate();
    ~HttpEnginePrivate() override;

    // Registers the observer and starts the thread when needed: 0, -10 busy, -1 no thread.
    int32 Register(HttpEngineObserver& observer);
    // Releases a registration whose request was never signalled.
    void Unregister();
    // Wakes the transfer thread for the registered request.
    void Signal();
    int32 Cancel(bool wait, int32 code);
    bool IsBusy() const;
    // True on the engine's transfer thread, where its callbacks run.
    bool IsTransferThread() const { return pthread_equal(pthread_self(), m_TransferThread.load()) != 0; }
    // On the transfer thread, when the owner deletes the engine from a callback: the thread is
    // detached, a running request goes on to its end (cancelled), and then the thread frees this.
    void ReleaseWhenTransferReturns();

    void Execute() override;
    // The end of a thread whose engine was let go: frees it, and only then counts it gone.
    void Release() override;

    // Written by the starting thread before the signal, read by the transfer thread after it.
    StringA m_Url;
    int64 m_nRangeStart = 0;
    shared_ptr<Stream> m_pPostData;
    shared_ptr<HttpEngine::TMultiPostParts> m_pMultiData;
    Time m_RequestStart;

    std::atomic<int32> m_nConnectionTimeout;
    std::atomic<int32> m_nOperationTimeout;
    std::atomic<bool> m_bStrictTimeout {false};
    std::atomic<bool> m_bNewSession {true};
    std::atomic<bool> m_bClientCertsAllowed {false};
    std::atomic<bool> m_bTlsTestMode {false};

    // Test seam: every host of domain (the domain itself or a name ending in "." + domain) is
    // connected to 127.0.0.1:port, whatever the URL's port, while the name and the certificate
    // check stay the URL's. A null or empty domain ends it.
    static void SetTestConnectTo(const char* domain, int port);

private:
    struct PTransfer;

    void RunRequest(HttpEngineObserver& observer);
    // Sets the options; 0, or the request's result when one fails.
    int32 Prepare(HttpEngineObserver& observer, PTransfer& t);
    void NewSession();
    // The options every request sets alike; false when one is refused.
    bool SetKeptOptions();
    // Resets the handle (so that no callback reaches the engine) and frees it.
    void FreeHandle();
    // The handle holds no option of ours: a new or reset one.
    void ForgetOptions() { m_bKeptOptionsSet = m_bStoreSet = m_bResetAfter = false; }
    shared_ptr<CurlShareData> GetCurlSharePtr(const shared_ptr<CurlShareData>& old);
    bool IsCancelled() const { return m_nCancel.load() != 0; }
    void SetCancelled() { m_nCancel.store(1); } // seq_cst: a store and a full fence
    void Touch();
    // The header text parsed into the kept header object.
    HttpEngineHeader& ParsedHeader();
    void ReleaseObserver();

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* engine);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* engine);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* engine);
    static int ProgressCallback(void* engine, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static CURLcode StoreInstaller(CURL* curl, void* sslCtx, void* store);
    static int DebugCallback(CURL* curl, curl_infotype type, char* data, size_t size, void* engine);

    std::atomic<int32> m_nCancel {0};
    std::atomic<int32> m_nEngineResult {0};
    Semaphore m_RequestSignal;
    bool m_bThreadStarted = false;
    // Set and read by the transfer thread only: the engine was deleted from one of its callbacks.
    bool m_bReleaseWhenDone = false;
    // Transfer thread only: one of the last two requests came soon enough after the one before
    // that the thread looks for the next one a moment before it blocks; and whether the last did.
    bool m_bSpinForNext = true;
    bool m_bLastCameSoon = true;
    std::atomic<pthread_t> m_TransferThread {0};
    Time m_LastActivity;
    StringA m_HeaderText;
    // The parsed header handed to the observer, kept from response to response (transfer thread).
    std::optional<HttpEngineHeader> m_Header;

    // The current observer: null while idle; guarded by its own recursive lock, waited on by
    // Cancel and the destructor.
    mutable ThreadSync m_ObserverSync;
    WaitCondition m_ObserverCond;
    HttpEngineObserver* m_pObserver = nullptr;

    CURL* m_pCurl = nullptr;
    // Transfer thread only: the handle holds the kept options, and the store's; the request
    // under way set options of its own, so the handle is reset after it.
    bool m_bKeptOptionsSet = false;
    bool m_bStoreSet = false;
    bool m_bResetAfter = false;
    uint64 m_nTlsReceived = 0;
    uint64 m_nTlsSent = 0;
    shared_ptr<CurlShareData> m_pShare;
    StringA m_Trace;
    // "Referer: " and the build revision, the last line of every request's header list.
    StringA m_RefererLine;
    shared_ptr<CurlCTXData> m_pCTXData;
};

} // namespace pz
