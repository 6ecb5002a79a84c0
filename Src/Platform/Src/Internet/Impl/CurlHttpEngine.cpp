#include "CurlHttpEngine.h"
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Internet/HttpLogRedaction.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Strings/Crc.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <chrono>
#include <cstring>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>

namespace pz {

namespace curlhttp_detail {

const char* const kSystemCertFolder = "/etc/ssl/certs/";
const wchar* const kBundleResource = u"Data\\Res\\cacerts\\bundle.pem";
constexpr long kDnsCacheSeconds = 1200;
constexpr long kMaxRedirects = 10;
constexpr size_t kAbort = ~size_t(0);
// Longest IP address text kept for the statistics line.
constexpr uint32 kMaxIpText = 36;
// How long an idle transfer thread looks for its next request before it blocks: a caller that
// waits for each answer and sends the next one at once takes some tens of microseconds.
constexpr uint32 kNextRequestSpinUs = 50;

// The test seam's folder; empty: the system's.
char g_CertFolderOverride[512] = {};
// The test seam's domain and loopback port; guarded by CurlCTXData's lock.
char g_ConnectToDomain[256] = {};
int g_nConnectToPort = 0;

// "host::127.0.0.1:port" for a URL whose host lies in the seam's domain, else empty.
StringA ConnectToEntry(const char* url)
{
    ThreadSyncLock lock(HttpEnginePrivate::CurlCTXData::m_Sync);
    if (!g_ConnectToDomain[0] || !url)
        return StringA();
    const char* host = std::strstr(url, "://");
    host = host ? host + 3 : url;
    size_t length = std::strcspn(host, ":/?#");
    const size_t domain = std::strlen(g_ConnectToDomain);
    const bool inside = length == domain ? strncasecmp(host, g_ConnectToDomain, domain) == 0
        : length > domain && host[length - domain - 1] == '.' &&
            strncasecmp(host + length - domain, g_ConnectToDomain, domain) == 0;
    if (!inside)
        return StringA();
    StringA entry(host, static_cast<uint32>(length));
    entry.FormatAppend_("::127.0.0.1:%d", g_nConnectToPort);
    return entry;
}

// Engines deleted on their own transfer thread whose thread has not freed them yet: until then
// they use the heap, libcurl and the host's hooks, so the shut-down waits for them.
class PReleasedEngines {
public:
    void Enter()
    {
        ThreadSyncLock lock(m_Sync);
        ++m_nCount;
    }
    void Leave()
    {
        ThreadSyncLock lock(m_Sync);
        if (--m_nCount == 0)
            m_Gone.SignalAll();
    }
    void WaitNone()
    {
        ThreadSyncLock lock(m_Sync);
        while (m_nCount != 0)
            m_Gone.Wait(m_Sync);
    }

private:
    ThreadSync m_Sync;
    WaitCondition m_Gone;
    uint32 m_nCount = 0;
};
PReleasedEngines g_ReleasedEngines;

bool LogWanted(Log::LogLevel level)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data && data->m_pLog && data->m_pLog->IsWanted(level);
}

// Log lines of the engine, with the caller's source position. The arguments (redacted URLs,
// header lookups) are built only for a line the log takes: most requests log none.
#define CURL_LOG(level, ...)                                                                         \
    do {                                                                                             \
        if (curlhttp_detail::LogWanted(Log::level))                                                  \
            LogHelper(Log::level, __FILE__, __LINE__, "CurlHttp").LogA_(__VA_ARGS__);               \
    } while (0)

int32 ResultOfCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return -31;
    case CURLE_COULDNT_RESOLVE_HOST:
        return -30;
    case CURLE_COULDNT_CONNECT:
        return -24;
    case CURLE_WRITE_ERROR:
        return -6;
    case CURLE_READ_ERROR:
        return -6;
    case CURLE_OUT_OF_MEMORY:
        return -14;
    case CURLE_OPERATION_TIMEDOUT:
        return -29;
    case CURLE_SSL_CONNECT_ERROR:
        return -42;
    case CURLE_BAD_DOWNLOAD_RESUME:
        return -32;
    case CURLE_ABORTED_BY_CALLBACK:
        return -3;
    case CURLE_GOT_NOTHING:
        return -27;
    case CURLE_SEND_ERROR:
        return -26;
    case CURLE_RECV_ERROR:
        return -27;
    case CURLE_AGAIN:
        return -23;
    default:
        return -1;
    }
}

const char* InfoTypeName(curl_infotype type)
{
    static const char* const names[] = {"CURLINFO_TEXT", "CURLINFO_HEADER_IN", "CURLINFO_HEADER_OUT",
        "CURLINFO_DATA_IN", "CURLINFO_DATA_OUT", "CURLINFO_SSL_DATA_IN", "CURLINFO_SSL_DATA_OUT"};
    return type >= 0 && type <= CURLINFO_SSL_DATA_OUT ? names[type] : "CURLINFO_UNKNOWN";
}

StringA OpenSslErrorText()
{
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return StringA(text);
}

// The IP text of an info query, at most kMaxIpText characters; "null" when there is none.
StringA IpText(CURL* curl, CURLINFO info)
{
    char* ip = nullptr;
    if (curl_easy_getinfo(curl, info, &ip) != CURLE_OK || !ip)
        return StringA("null");
    uint32 n = static_cast<uint32>(strnlen(ip, kMaxIpText));
    return StringA(ip, n);
}

// Share lock callbacks: one recursive lock for every kind of data and access.
void ShareLock(CURL*, curl_lock_data, curl_lock_access, void* sync) { static_cast<ThreadSync*>(sync)->StartSync(); }
void ShareUnlock(CURL*, curl_lock_data, void* sync) { static_cast<ThreadSync*>(sync)->StopSync(); }

// A refused append leaves the list as it was (libcurl answers null and keeps the old list).
void AppendHeader(curl_slist*& list, const char* line)
{
    if (curl_slist* longer = curl_slist_append(list, line))
        list = longer;
}

bool StartsWithNoCase(const char* text, const char* prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }

} // namespace curlhttp_detail

// ---------------------------------------------------------------------------------------------
// Share

shared_ptr<CurlShareData> CurlShareData::Produce()
{
    return shared_ptr<CurlShareData>(_ref_ptr<CurlShareData>(new CurlShareData, false));
}

CurlShareData::~CurlShareData()
{
    if (m_pShare)
        curl_share_cleanup(static_cast<CURLSH*>(m_pShare));
}

bool CurlShareData::InitData()
{
    CURLSH* share = curl_share_init();
    if (!share)
        return false;
    if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &curlhttp_detail::ShareLock) != CURLSHE_OK
        || curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &curlhttp_detail::ShareUnlock) != CURLSHE_OK
        || curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
        curl_share_cleanup(share);
        return false;
    }
    if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK)
        CURL_LOG(eDebug, "<Platform><CurlHttp>Curl fail to set CURL_LOCK_DATA_SSL_SESSION");
    if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK)
        CURL_LOG(eDebug, "<Platform><CurlHttp>Curl fail to set CURL_LOCK_DATA_CONNECT");
    if (curl_share_setopt(share, CURLSHOPT_USERDATA, &m_Sync) != CURLSHE_OK) {
        curl_share_cleanup(share);
        return false;
    }
    m_pShare = share;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Trusted-certificate store

weak_ptr<HttpEnginePrivate::CurlCTXData> HttpEnginePrivate::CurlCTXData::m_Singleton;
ThreadSync HttpEnginePrivate::CurlCTXData::m_Sync;

HttpEnginePrivate::CurlCTXData::~CurlCTXData()
{
    if (m_pStore)
        X509_STORE_free(m_pStore);
    // The weak reference would otherwise outlive the platform whose heap holds its block.
    m_Sync.StartSync();
    if (m_Singleton.expired())
        m_Singleton.reset();
    m_Sync.StopSync();
}

void HttpEnginePrivate::SetTestConnectTo(const char* domain, int port)
{
    ThreadSyncLock lock(CurlCTXData::m_Sync);
    snprintf(curlhttp_detail::g_ConnectToDomain, sizeof curlhttp_detail::g_ConnectToDomain, "%s", domain ? domain : "");
    curlhttp_detail::g_nConnectToPort = port;
}

void HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(const char* folder)
{
    ThreadSyncLock lock(m_Sync);
    if (!folder)
        curlhttp_detail::g_CertFolderOverride[0] = 0;
    else
        snprintf(curlhttp_detail::g_CertFolderOverride, sizeof curlhttp_detail::g_CertFolderOverride, "%s", folder);
}

uint32 HttpEnginePrivate::CurlCTXData::ImportPems(const char* text, unsigned long length, bool checkDuplicates)
{
    static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static const char kEnd[] = "-----END CERTIFICATE-----";
    const char* p = text;
    const char* const end = text + length;
    uint32 added = 0;
    // One line [p, lineEnd) without its end-of-line characters; next is where the next starts.
    auto nextLine = [&](const char*& lineEnd) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', end - p));
        const char* next = nl ? nl + 1 : end;
        lineEnd = nl ? nl : end;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        return next;
    };
    auto equals = [](const char* b, const char* e, const char* what, size_t n) {
        return static_cast<size_t>(e - b) == n && memcmp(b, what, n) == 0;
    };
    while (p < end) {
        const char* lineEnd;
        const char* next = nextLine(lineEnd);
        if (!equals(p, lineEnd, kBegin, sizeof kBegin - 1)) {
            p = next;
            continue;
        }
        StringA pem;
        bool complete = false;
        while (p < end) {
            next = nextLine(lineEnd);
            pem.Append(p, static_cast<int32>(lineEnd - p));
            pem += '\n';
            bool last = equals(p, lineEnd, kEnd, sizeof kEnd - 1);
            p = next;
            if (last) {
                complete = true;
                break;
            }
        }
        if (!complete)
            break;
        if (checkDuplicates) {
            uint32 crc = crc::CRC32(reinterpret_cast<const uint8*>(pem.GetString()), pem.GetLength(), 0);
            bool seen = false;
            for (uint32 c : m_SeenCrcs)
                if (c == crc) {
                    seen = true;
                    break;
                }
            if (seen)
                continue;
            m_SeenCrcs.push_back(crc);
        }
        BIO* bio = BIO_new_mem_buf(pem.GetString(), static_cast<int>(pem.GetLength()));
        X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
        if (bio)
            BIO_free(bio);
        if (!cert) {
            CURL_LOG(eError, "<Platform><CurlHttp><CurlCTXData::Get> PEM_read_bio_X509 error: %s",
                curlhttp_detail::OpenSslErrorText().GetString());
            continue;
        }
        if (X509_STORE_add_cert(m_pStore, cert))
            ++added;
        else
            CURL_LOG(eError, "<Platform><CurlHttp><CurlCTXData::Get> X509_STORE_add_cert error: %s",
                curlhttp_detail::OpenSslErrorText().GetString());
        X509_free(cert);
    }
    return added;
}

bool HttpEnginePrivate::CurlCTXData::ImportFolder(const StringW& folder, bool checkDuplicates, uint32& added)
{
    shared_ptr<FolderData> listing = FolderData::New(folder.GetString());
    if (!listing || !listing->OpenFileData(u"*", false))
        return false;
    StringA shown(folder);
    CURL_LOG(eInfo, "<Platform><CurlHttp><CurlCTXData::Get> Read certs from %s", shown.GetString());
    for (listing->MoveFirstFile(); const wchar* path = listing->GetFile(); listing->MoveNextFile()) {
        BinFile file;
        if (!file.Open(path, BinFile::eRead))
            continue;
        long size = file.GetSize();
        BinMem content;
        if (size > 0 && content.Open(static_cast<unsigned long>(size), false)
            && file.Read(content.GetBuffer(), static_cast<unsigned long>(size)) == static_cast<unsigned long>(size))
            added += ImportPems(
                reinterpret_cast<const char*>(content.GetBuffer()), static_cast<unsigned long>(size), checkDuplicates);
        file.Close();
    }
    return true;
}

shared_ptr<HttpEnginePrivate::CurlCTXData> HttpEnginePrivate::CurlCTXData::Get()
{
    Platform::PPlatformData* platform = Platform::GetPlatformDataPtr();
    System* system = platform ? platform->m_pSystem : nullptr;
    if (!system)
        return shared_ptr<CurlCTXData>();
    switch (system->GetOSType()) {
    case System::eOSWindows:
    case System::eOSLinux:
    case System::eOSAndroid:
        break;
    default:
        return shared_ptr<CurlCTXData>();
    }
    ThreadSyncLock lock(m_Sync);
    shared_ptr<CurlCTXData> live = m_Singleton.lock();
    if (live)
        return live;
    shared_ptr<CurlCTXData> data(_ref_ptr<CurlCTXData>(new CurlCTXData, false));
    if (!data)
        return data;
    CurlCTXData* holder = data.get();
    m_Singleton = data;
    holder->m_pStore = X509_STORE_new();
    if (!holder->m_pStore) {
        CURL_LOG(eError, "<Platform><CurlHttp><CurlCTXData::Get> X509_STORE_new error: %s",
            curlhttp_detail::OpenSslErrorText().GetString());
        return shared_ptr<CurlCTXData>();
    }

    uint32 added = 0;
    bool checkDuplicates = true;
    StringW systemFolder;
    systemFolder.SetString(curlhttp_detail::g_CertFolderOverride[0] ? curlhttp_detail::g_CertFolderOverride
                                                                    : curlhttp_detail::kSystemCertFolder);
    bool systemUsable = false;
    {
        shared_ptr<FolderData> probe = FolderData::New(systemFolder.GetString());
        systemUsable = probe && probe->OpenFileData(u"*", false) && probe->GetFile() != nullptr;
    }
    if (systemUsable) {
        holder->ImportFolder(systemFolder, true, added);
    } else {
        checkDuplicates = false;
        StringW bundle;
        if (System::GetAppropriateFilePath(curlhttp_detail::kBundleResource, bundle))
            holder->ImportFolder(Files::RemoveFileName(bundle.GetString()), false, added);
        if (ExternalFunctions* ext = Platform::GetExtFunct())
            ext->SSLNeedCacertBundleResource();
    }
    CURL_LOG(eInfo, "<Platform><CurlHttp><CurlCTXData::Get> Use app-inline certs");
    added += holder->ImportPems(
        certs::pszDefaultRootCerts, static_cast<unsigned long>(strlen(certs::pszDefaultRootCerts)), checkDuplicates);
    CURL_LOG(eInfo, "<Platform><CurlHttp><CurlCTXData::Get> Successfully imported %u PEMs", added);
    holder->m_SeenCrcs.clear();
    return data;
}

// ---------------------------------------------------------------------------------------------
// Engine

int32 HttpEnginePrivate::m_defaultNetworkConnectionTimeout = 20;
int32 HttpEnginePrivate::m_defaultNetworkOperationTimeout = 5;

// What one request collects on its way.
struct HttpEnginePrivate::PTransfer {
    char errorText[CURL_ERROR_SIZE + 1] = {};
    // The URL libcurl is given: the request's own text (it stays while the request runs), or
    // the part of a client-certificate URL after its '>', held in certUrl.
    const char* url = "";
    StringA certUrl;
    StringA proxy;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    curl_mime* mime = nullptr;
    CURLcode code = CURLE_OK;
    bool performed = false;
    long status = 0;
    double totalTime = 0;
    curl_off_t received = 0;
    curl_off_t sent = 0;
    curl_off_t downSpeed = 0;
    curl_off_t upSpeed = 0;
};

HttpEnginePrivate::HttpEnginePrivate() :
    Thread(false), m_nConnectionTimeout(m_defaultNetworkConnectionTimeout),
    m_nOperationTimeout(m_defaultNetworkOperationTimeout)
{
}

HttpEnginePrivate::~HttpEnginePrivate()
{
    if (IsBusy())
        Cancel(true, -3);
    if (m_bThreadStarted) {
        // With no observer registered the loop ends at this signal.
        m_RequestSignal.Signal();
        StopThread();
    }
    FreeHandle();
}

int32 HttpEnginePrivate::Register(HttpEngineObserver& observer)
{
    m_ObserverSync.StartSync();
    if (m_pObserver) {
        m_ObserverSync.StopSync();
        return -10;
    }
    m_pObserver = &observer;
    // Cleared here, not when the thread picks the request up: a Cancel in between is kept.
    m_nEngineResult.store(0);
    m_nCancel.store(0);
    m_ObserverCond.SignalAll();
    m_ObserverSync.StopSync();

    if (!m_bThreadStarted) {
        if (!CreateThread(false, 0)) {
            Unregister();
            return -1;
        }
        m_bThreadStarted = true;
    }
    return 0;
}

void HttpEnginePrivate::Unregister()
{
    m_pPostData.reset();
    m_pMultiData.reset();
    ReleaseObserver();
}

void HttpEnginePrivate::ReleaseObserver()
{
    m_ObserverSync.StartSync();
    m_pObserver = nullptr;
    m_ObserverCond.SignalAll();
    m_ObserverSync.StopSync();
}

void HttpEnginePrivate::Signal()
{
    m_RequestStart.SetUniversalTime();
    m_RequestSignal.Signal();
}

int32 HttpEnginePrivate::Cancel(bool wait, int32 code)
{
    m_nEngineResult.store(code);
    SetCancelled();
    // On the transfer thread itself the request cannot be released while it waits.
    if (wait && !IsTransferThread()) {
        m_ObserverSync.StartSync();
        while (m_pObserver)
            m_ObserverCond.Wait(m_ObserverSync);
        m_ObserverSync.StopSync();
    }
    return 0;
}

bool HttpEnginePrivate::IsBusy() const
{
    m_ObserverSync.StartSync();
    bool busy = m_pObserver != nullptr;
    m_ObserverSync.StopSync();
    return busy;
}

void HttpEnginePrivate::Execute()
{
    m_TransferThread.store(pthread_self());
    for (;;) {
        // The next request of a caller that waits for each answer usually comes within
        // microseconds of this one's end: spinning a moment spares both threads a wake-up through
        // the kernel. Only while requests do come that soon: an engine whose work comes later
        // (one of several, say) would spin for nothing on processors that others need. One late
        // request does not stop it: a caller whose steps alternate between this engine and others
        // (a step here, the next elsewhere, then here again at once) leaves a long wait and a
        // short one in turn, and the short one is the wait the spin spares.
        const std::chrono::steady_clock::time_point idleFrom = std::chrono::steady_clock::now();
        if (!m_RequestSignal.WaitAfterSpin(m_bSpinForNext ? curlhttp_detail::kNextRequestSpinUs : 0))
            return;
        const bool soon = std::chrono::steady_clock::now() - idleFrom <=
                          std::chrono::microseconds(curlhttp_detail::kNextRequestSpinUs);
        m_bSpinForNext = soon || m_bLastCameSoon;
        m_bLastCameSoon = soon;
        m_ObserverSync.StartSync();
        HttpEngineObserver* observer = m_pObserver;
        m_ObserverSync.StopSync();
        if (!observer)
            return;
        RunRequest(*observer);
        if (m_bReleaseWhenDone)
            return;
    }
}

void HttpEnginePrivate::ReleaseWhenTransferReturns()
{
    if (IsBusy())
        Cancel(false, -3);
    m_bReleaseWhenDone = true;
    curlhttp_detail::g_ReleasedEngines.Enter();
    ReleaseAtEnd();
    CloseThread();
}

void HttpEnginePrivate::Release()
{
    delete this;
    // After the delete: once the count drops, the shut-down takes the heap away.
    curlhttp_detail::g_ReleasedEngines.Leave();
}

shared_ptr<CurlShareData> HttpEnginePrivate::GetCurlSharePtr(const shared_ptr<CurlShareData>& old)
{
    ExternalFunctions* ext = Platform::GetExtFunct();
    if (!ext)
        return shared_ptr<CurlShareData>();
    shared_ptr<CurlShareData> share = ext->GetCurlShareData();
    if (share && old && share.get() == old.get()) {
        // The host still hands out the share this engine left: make everyone leave it.
        share->Invalidate();
        share.reset();
        share = ext->GetCurlShareData();
    }
    return share;
}

void HttpEnginePrivate::FreeHandle()
{
    if (!m_pCurl)
        return;
    // Closing its connections calls no callback of the engine.
    curl_easy_reset(m_pCurl);
    curl_easy_cleanup(m_pCurl);
    m_pCurl = nullptr;
}

void HttpEnginePrivate::NewSession()
{
    FreeHandle();
    m_pCurl = curl_easy_init();
    ForgetOptions();
    shared_ptr<CurlShareData> old = m_pShare;
    m_pShare.reset();
    m_pShare = GetCurlSharePtr(old);
    old.reset();
    CURL_LOG(eInfo, "<Platform><CurlHttp> Curl init new session done");
}

// Time-outs measure elapsed time, so universal time: no zone change or clock-hour step moves it,
// and it needs no zone lookup on every callback.
void HttpEnginePrivate::Touch()
{
    if (m_nOperationTimeout.load() != 0)
        m_LastActivity.SetUniversalTime();
}

HttpEngineHeader& HttpEnginePrivate::ParsedHeader()
{
    // One object for every response: its recognised fields keep their storage. It is made anew
    // (as every response's header once was) when the last one lost a field to a refused
    // allocation, so that such a failure does not stay with the engine.
    if (!m_Header || m_Header->GetCount() < HttpEngineHeader::kKnownFieldCount)
        m_Header.emplace();
    m_Header->Assign(m_HeaderText, false);
    return *m_Header;
}

int32 HttpEnginePrivate::Prepare(HttpEngineObserver& observer, PTransfer& t)
{
    CURL* c = m_pCurl;
    ExternalFunctions* ext = Platform::GetExtFunct();
    bool ok = true;
    auto fatal = [&ok](CURLcode r) { ok = ok && r == CURLE_OK; };

    if (!m_bKeptOptionsSet) {
        // Until they all hold, the handle is reset after this request.
        m_bResetAfter = true;
        if (!SetKeptOptions())
            return -21;
        m_bResetAfter = false;
        m_bKeptOptionsSet = true;
    }
    if (m_pCTXData && !m_bStoreSet) {
        m_bStoreSet = curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &StoreInstaller) == CURLE_OK
            && curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, m_pCTXData->GetStore()) == CURLE_OK;
        if (!m_bStoreSet) {
            m_bResetAfter = true;
            return -21;
        }
        curl_easy_setopt(c, CURLOPT_CAINFO, static_cast<char*>(nullptr));
        curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    // From here on, every option a request sets only for itself marks the handle for a reset after
    // it, before it is set: a request that stops half-way (refused, cancelled) leaves none to the
    // next. Those every request sets are set every time.
    if (ext) {
        unsigned int port = 0;
        int kind = ext->GetProxyInfo(t.proxy, port);
        if (kind != 0) {
            m_bResetAfter = true;
            long type = kind == 2 ? CURLPROXY_HTTP : kind == 3 ? CURLPROXY_HTTPS : CURLPROXY_SOCKS5;
            fatal(curl_easy_setopt(c, CURLOPT_PROXY, t.proxy.GetString()));
            fatal(curl_easy_setopt(c, CURLOPT_PROXYTYPE, type));
            fatal(curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(port)));
        }
    }
    if (!ok)
        return -21;

    t.url = m_Url.GetString();
    if (m_Url.GetString()[0] == '<') {
        // "<cert,key>url": a client certificate from local files, only where the owner allows it.
        int32 comma = m_Url.Find(',');
        int32 close = m_Url.Find('>');
        if (!m_bClientCertsAllowed.load() || comma < 0 || close < 0 || close < comma)
            return -15;
        StringA cert(m_Url.GetString() + 1, static_cast<uint32>(comma - 1));
        StringA key(m_Url.GetString() + comma + 1, static_cast<uint32>(close - comma - 1));
        if (t.certUrl.SetString(m_Url.GetString() + close + 1))
            t.url = t.certUrl.GetString();
        m_bResetAfter = true;
        fatal(curl_easy_setopt(c, CURLOPT_SSLCERT, cert.GetString()));
        fatal(curl_easy_setopt(c, CURLOPT_SSLKEY, key.GetString()));
        curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        if (!ok)
            return -21;
    }

    // TLS stays on whatever the host says; only the engine's test mode may lower the checks.
    bool lowered = false;
    if (m_bTlsTestMode.load()) {
        lowered = ext && ext->IsSslDisabled();
        CURL_LOG(eWarning, "<Platform><CurlHttp>[%p] TLS test mode: peer and host checks %s", static_cast<void*>(this),
            lowered ? "off" : "on");
    }
    fatal(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, lowered ? 0L : 1L));
    fatal(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, lowered ? 0L : 2L));
    StringA encodings = observer.AppAcceptedEncodings();
    fatal(curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, encodings.GetString()));
    fatal(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.errorText));
    fatal(curl_easy_setopt(c, CURLOPT_URL, t.url));
    {
        const StringA entry = curlhttp_detail::ConnectToEntry(t.url);
        if (!entry.IsEmpty())
            curlhttp_detail::AppendHeader(t.connectTo, entry.GetString());
        // The handle keeps its options between transfers: none also clears an earlier one.
        fatal(curl_easy_setopt(c, CURLOPT_CONNECT_TO, t.connectTo));
    }
    int32 connectTimeout = m_nConnectionTimeout.load();
    if (connectTimeout <= 0)
        connectTimeout = m_defaultNetworkConnectionTimeout;
    // None: libcurl's own limit, as on a fresh handle.
    fatal(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout > 0 ? connectTimeout : 0)));
    if (!ok)
        return -21;

    // Body.
    const long postSize = m_pPostData ? m_pPostData->GetSize() : 0;
    if (postSize != 0) {
        m_bResetAfter = true;
        fatal(curl_easy_setopt(c, CURLOPT_POST, 1L));
        if (postSize > 2147483647L)
            fatal(curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postSize)));
        else
            fatal(curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, postSize));
        // A memory stream hands libcurl its bytes; any other stream is pulled through the read callback.
        const void* bytes = m_pPostData->GetType() == Stream::eMemStream
            ? static_cast<BinMem*>(m_pPostData.get())->GetBuffer()
            : nullptr;
        fatal(curl_easy_setopt(c, CURLOPT_POSTFIELDS, bytes));
        StringA contentType = observer.PostContentType();
        curlhttp_detail::AppendHeader(t.headers, contentType.GetString());
        // No waiting for a "100 Continue".
        curlhttp_detail::AppendHeader(t.headers, "Expect:");
    } else if (m_pMultiData && !m_pMultiData->empty()) {
        m_bResetAfter = true;
        fatal(curl_easy_setopt(c, CURLOPT_POST, 1L));
        t.mime = curl_mime_init(c);
        for (HttpEngine::TMultiPostPartData& part : *m_pMultiData) {
            curl_mimepart* mp = t.mime ? curl_mime_addpart(t.mime) : nullptr;
            if (!mp) {
                ok = false;
                break;
            }
            if (!part.name.IsEmpty())
                curl_mime_name(mp, part.name.GetString());
            if (!part.contentType.IsEmpty())
                curl_mime_type(mp, part.contentType.GetString());
            if (!part.headerLines.empty()) {
                curl_slist* lines = nullptr;
                for (const StringA& line : part.headerLines)
                    curlhttp_detail::AppendHeader(lines, line.GetString());
                curl_mime_headers(mp, lines, 1);
            }
            if (part.data)
                curl_mime_data(mp, reinterpret_cast<const char*>(part.data->GetBuffer()),
                    static_cast<size_t>(part.data->GetSize()));
        }
        if (t.mime)
            curl_easy_setopt(c, CURLOPT_MIMEPOST, t.mime);
    }
    if (!ok)
        return -21;

    if (const char* method = observer.CustomRequestMethod()) {
        LogHelper(Log::eDebug, __FILE__, __LINE__, "CurlHttp")
            .LogA_("<%s><%s> Setting HTTP method to custom value: %s", "Platform", PZ_FUNC_NAME, method);
        m_bResetAfter = true;
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
    }
    if (const char* iface = observer.CustomInterface()) {
        m_bResetAfter = true;
        curl_easy_setopt(c, CURLOPT_INTERFACE, iface);
    }

    const uint32 extra = observer.SentHeaderCount();
    for (uint32 i = 0; i < extra; ++i)
        curlhttp_detail::AppendHeader(t.headers, observer.SentHeader(i).GetString());
    StringA testing = observer.TestingSession();
    if (!testing.IsEmpty())
        curlhttp_detail::AppendHeader(t.headers, testing.GetString());
    StringA authorization = observer.Authorization();
    if (!authorization.IsEmpty())
        curlhttp_detail::AppendHeader(t.headers, authorization.GetString());
    // The build revision is fixed for the process: the line is made once per engine, and kept
    // only whole, so that a refused allocation costs one request's line alone.
    if (m_RefererLine.IsEmpty()) {
        StringA referer("Referer: ");
        referer += TAppVariant::GetBuildRevision();
        curlhttp_detail::AppendHeader(t.headers, referer.GetString());
        if (referer.GetLength() == sizeof "Referer: " - 1 + strlen(TAppVariant::GetBuildRevision()))
            m_RefererLine = std::move(referer);
    } else {
        curlhttp_detail::AppendHeader(t.headers, m_RefererLine.GetString());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.headers);

    if (m_nRangeStart != 0) {
        StringA range;
        range.Format_("%.0f-", static_cast<double>(m_nRangeStart));
        m_bResetAfter = true;
        fatal(curl_easy_setopt(c, CURLOPT_RANGE, range.GetString()));
        if (!ok)
            return -21;
    }

    m_HeaderText.Empty();
    CURL_LOG(eInfo, "<Platform><CurlHttp>[%p] Url:%s", static_cast<void*>(this),
        HttpLogRedactUrl(t.url).GetString());
    m_nTlsReceived = 0;
    m_nTlsSent = 0;
    const int32 op = m_nOperationTimeout.load();
    m_LastActivity.SetTime(0);
    if (op != 0 && connectTimeout != 0) {
        // The idle clock starts after the connection time-out has been granted.
        m_LastActivity.SetUniversalTime();
        m_LastActivity.SetTime(m_LastActivity.GetTime() + int64(op + connectTimeout) * 1000000);
    }

    // Redirects stay on http and https, and a transfer that began on https stays on it.
    fatal(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
        curlhttp_detail::StartsWithNoCase(t.url, "https:") ? "https" : "http,https"));
    return ok ? 0 : -21;
}

bool HttpEnginePrivate::SetKeptOptions()
{
    CURL* c = m_pCurl;
    bool ok = true;
    auto fatal = [&ok](CURLcode r) { ok = ok && r == CURLE_OK; };
    fatal(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
    fatal(curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HeaderCallback));
    fatal(curl_easy_setopt(c, CURLOPT_HEADERDATA, this));
    fatal(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteCallback));
    fatal(curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadCallback));
    fatal(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L));
    fatal(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCallback));
    fatal(curl_easy_setopt(c, CURLOPT_XFERINFODATA, this));
    fatal(curl_easy_setopt(c, CURLOPT_WRITEDATA, this));
    fatal(curl_easy_setopt(c, CURLOPT_READDATA, this));
    fatal(curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 1L));
    fatal(curl_easy_setopt(c, CURLOPT_HTTP_TRANSFER_DECODING, 1L));
    if (m_pShare && m_pShare->GetHandle())
        fatal(curl_easy_setopt(c, CURLOPT_SHARE, static_cast<CURLSH*>(m_pShare->GetHandle())));
    fatal(curl_easy_setopt(c, CURLOPT_DNS_CACHE_TIMEOUT, curlhttp_detail::kDnsCacheSeconds));
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, curlhttp_detail::kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &DebugCallback);
    return ok;
}

void HttpEnginePrivate::RunRequest(HttpEngineObserver& observer)
{
    PTransfer t;
    int32 local = 0;

    if (m_bNewSession.load() || !m_pCurl || (m_pShare && !m_pShare->IsValid()))
        NewSession();
    m_bNewSession.store(false);
    if (!m_pCurl)
        local = -14;
    if (local == 0 && !m_pCTXData)
        m_pCTXData = CurlCTXData::Get();
    if (local == 0)
        local = Prepare(observer, t);
    if (local == 0 && IsCancelled())
        local = -3;

    if (local == 0) {
        t.performed = true;
        t.code = curl_easy_perform(m_pCurl);
        curl_easy_getinfo(m_pCurl, CURLINFO_RESPONSE_CODE, &t.status);
        if (t.status != 0)
            observer.StatusCodeReceived(t.status);
        long headerSize = 0;
        curl_off_t body = 0;
        curl_easy_getinfo(m_pCurl, CURLINFO_TOTAL_TIME, &t.totalTime);
        curl_easy_getinfo(m_pCurl, CURLINFO_SIZE_DOWNLOAD_T, &body);
        curl_easy_getinfo(m_pCurl, CURLINFO_HEADER_SIZE, &headerSize);
        t.received = body + headerSize;
        curl_easy_getinfo(m_pCurl, CURLINFO_SPEED_DOWNLOAD_T, &t.downSpeed);
        curl_easy_getinfo(m_pCurl, CURLINFO_SIZE_UPLOAD_T, &t.sent);
        curl_easy_getinfo(m_pCurl, CURLINFO_SPEED_UPLOAD_T, &t.upSpeed);

        if (IsCancelled()) {
            local = -3;
        } else if (t.code != CURLE_OK) {
            local = curlhttp_detail::ResultOfCurlCode(t.code);
            CURL_LOG(eError, "<Platform><CurlHttp>Curl error: %s (%s)", curl_easy_strerror(t.code),
                HttpLogRedactHeaders(t.errorText, static_cast<uint32>(strlen(t.errorText))).GetString());
            if (t.code == CURLE_COULDNT_RESOLVE_HOST)
                m_bNewSession.store(true);
        }
        const int32 engineResult = m_nEngineResult.load();
        CURL_LOG(eInfo,
            "<Platform><CurlHttp>[%p][%d/%d][%s] IP=%s(%s) Status=%ld, Time=%.2fsec Down=%lld( + ssl %u ) Up=%lld( + "
            "ssl %u ) Down speed=%.2fkB/s Up speed=%.2fkB/s",
            static_cast<void*>(this), static_cast<int>(t.code), engineResult ? engineResult : local,
            HttpLogRedactUrl(t.url).GetString(),
            curlhttp_detail::IpText(m_pCurl, CURLINFO_PRIMARY_IP).GetString(),
            curlhttp_detail::IpText(m_pCurl, CURLINFO_LOCAL_IP).GetString(), t.status,
            t.totalTime, static_cast<long long>(t.received), static_cast<unsigned>(m_nTlsReceived),
            static_cast<long long>(t.sent), static_cast<unsigned>(m_nTlsSent), t.downSpeed / 1024.0,
            t.upSpeed / 1024.0);
        ExternalFunctions* ext = Platform::GetExtFunct();
        if (t.code != CURLE_OK && !m_Trace.IsEmpty() && ext) {
            const int network = ext->GetNetworkType();
            StringA prefix;
            prefix.Format_("[CURL_STATUS]: %u\n[CURL_NETWORK]: %s\n", static_cast<unsigned>(t.code),
                network == 1       ? "WiFi"
                    : network == 2 ? "Mobile"
                                   : "Unknown");
            m_Trace.Prepend(prefix.GetString());
            StringA title;
            title.Format_("CURL (ip %s)", ext->GetPublicIp().GetString());
            ext->AppException(title.GetString(), m_Trace.GetString());
        }
        m_Trace.Empty();
        t.received += static_cast<curl_off_t>(m_nTlsReceived);
        t.sent += static_cast<curl_off_t>(m_nTlsSent);
    }
    m_pPostData.reset();
    m_pMultiData.reset();

    if (!m_HeaderText.IsEmpty()) {
        // Header lines came but no body bytes.
        observer.HttpHeaderReceived(ParsedHeader());
        m_HeaderText.Empty();
    }
    const int32 engineResult = m_nEngineResult.load();
    const int32 result = engineResult != 0 ? engineResult : local;
    observer.TransferStatistics(static_cast<uint32>(t.sent), static_cast<uint32>(t.received),
        t.performed ? static_cast<uint32>(m_nTlsReceived + m_nTlsSent) : 0, static_cast<uint32>(t.totalTime * 1000),
        static_cast<float>(t.downSpeed / 1024.0), result);
    THttpFinishFlags flags = observer._HttpRequestCompleted(result, t.errorText);
    ReleaseObserver();
    if (flags.m_bFinish)
        observer.HttpFinished(result, flags.m_bRetry, t.errorText);
    // Nobody waits for this: the answer is out, and a request started meanwhile (even from
    // HttpFinished) is prepared only after it, on this thread. A request that set only what every
    // request sets leaves the handle as it is (the next sets them again); the lists and the error
    // text it points to go with this one.
    if (m_pCurl && m_bResetAfter) {
        curl_easy_reset(m_pCurl);
        ForgetOptions();
    } else if (m_pCurl) {
        curl_easy_setopt(m_pCurl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(m_pCurl, CURLOPT_CONNECT_TO, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(m_pCurl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    }
    if (t.headers)
        curl_slist_free_all(t.headers);
    if (t.connectTo)
        curl_slist_free_all(t.connectTo);
    if (t.mime)
        curl_mime_free(t.mime);
}

// ---- libcurl callbacks (transfer thread) ----

size_t HttpEnginePrivate::HeaderCallback(char* data, size_t size, size_t count, void* engine)
{
    HttpEnginePrivate* self = static_cast<HttpEnginePrivate*>(engine);
    if (!self || self->IsCancelled())
        return curlhttp_detail::kAbort;
    const size_t n = size * count;
    self->m_HeaderText.Append(data, static_cast<int32>(n));
    self->Touch();
    return n;
}

size_t HttpEnginePrivate::WriteCallback(char* data, size_t size, size_t count, void* engine)
{
    HttpEnginePrivate* self = static_cast<HttpEnginePrivate*>(engine);
    if (!self || self->IsCancelled())
        return curlhttp_detail::kAbort;
    HttpEngineObserver* observer = self->m_pObserver;
    if (!self->m_HeaderText.IsEmpty()) {
        const HttpEngineHeader& header = self->ParsedHeader();
        CURL_LOG(eInfo, "<Platform><CurlHttp>[%p] Headers received: X-TW-UP-ELAP_MS:%s X-TW-ELAP_MS:%s", engine,
            header.GetFieldValue("X-TW-UP-ELAP_MS").GetString(), header.GetFieldValue("X-TW-ELAP_MS").GetString());
        observer->_HttpHeaderReceived(header);
        self->m_HeaderText.Empty();
        if (self->IsCancelled())
            return curlhttp_detail::kAbort;
    }
    const size_t n = size * count;
    const int32 r = observer->_HttpDataReceived(reinterpret_cast<const signed char*>(data), static_cast<uint32>(n));
    if (r != 0)
        self->m_nEngineResult.store(r);
    if (r < 0)
        return curlhttp_detail::kAbort;
    self->Touch();
    return n;
}

size_t HttpEnginePrivate::ReadCallback(char* data, size_t size, size_t count, void* engine)
{
    HttpEnginePrivate* self = static_cast<HttpEnginePrivate*>(engine);
    if (!self || self->IsCancelled() || !self->m_pPostData)
        return CURL_READFUNC_ABORT;
    const unsigned long n = self->m_pPostData->Read(data, static_cast<unsigned long>(size * count));
    self->Touch();
    return n;
}

int HttpEnginePrivate::ProgressCallback(void* engine, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    HttpEnginePrivate* self = static_cast<HttpEnginePrivate*>(engine);
    if (!self)
        return 1;
    const int32 op = self->m_nOperationTimeout.load();
    // Neither limit applies: no clock to read.
    if (op == 0 && !self->m_bStrictTimeout.load())
        return self->IsCancelled() ? 1 : 0;
    Time now;
    now.SetUniversalTime();
    const int64 last = self->m_LastActivity.GetTime();
    bool timedOut = op != 0 && last != 0 && (now.GetTime() - last) / 1000000 > op;
    if (!timedOut && self->m_bStrictTimeout.load())
        timedOut = (now.GetTime() - self->m_RequestStart.GetTime()) / 1000000 > op;
    if (timedOut) {
        CURL_LOG(eError, "<Platform><CurlHttp>[%p] Operation timeout", engine);
        self->m_nEngineResult.store(-29);
        self->SetCancelled();
    }
    return self->IsCancelled() ? 1 : 0;
}

CURLcode HttpEnginePrivate::StoreInstaller(CURL*, void* sslCtx, void* store)
{
    X509_STORE* s = static_cast<X509_STORE*>(store);
    X509_STORE_up_ref(s);
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslCtx), s);
    return CURLE_OK;
}

int HttpEnginePrivate::DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* engine)
{
    HttpEnginePrivate* self = static_cast<HttpEnginePrivate*>(engine);
    if (!self)
        return 0;
    if (type == CURLINFO_SSL_DATA_IN)
        self->m_nTlsReceived += size;
    else if (type == CURLINFO_SSL_DATA_OUT)
        self->m_nTlsSent += size;
    HttpEngineObserver* observer = self->m_pObserver;
    if (!observer || !observer->Verbose())
        return 0;
    // Body and TLS bytes are told by their count only; texts and headers lose their secrets.
    StringA body;
    if (type >= CURLINFO_DATA_IN && type <= CURLINFO_SSL_DATA_OUT)
        body.Format_("%lu bytes", static_cast<unsigned long>(size));
    else
        body = HttpLogRedactHeaders(data, static_cast<uint32>(size));
    body.TrimRight("\r\n");
    StringA line;
    line.Format_("[%s] : %s", curlhttp_detail::InfoTypeName(type), body.GetString());
    self->m_Trace += line.GetString();
    self->m_Trace += '\n';
    LogHelper(Log::eError, __FILE__, __LINE__, "CurlHttp")
        .LogA_("<%s><%s> %s", "Platform", PZ_FUNC_NAME, line.GetString());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Public face

HttpEngine::HttpEngine(bool) : m_pPrivate(new HttpEnginePrivate) { }

HttpEngine::~HttpEngine()
{
    // Deleted from one of its own callbacks: waiting there for the transfer thread to end would
    // wait for ever.
    if (m_pPrivate && m_pPrivate->IsTransferThread())
        m_pPrivate->ReleaseWhenTransferReturns();
    else
        delete m_pPrivate;
}

void HttpEngine::WaitReleasedEngines()
{
    curlhttp_detail::g_ReleasedEngines.WaitNone();
}

namespace curlhttp_detail {
// Common start of the request kinds: register, store the request, wake the thread.
template <class TStore> int32 StartRequest(HttpEnginePrivate* p, HttpEngineObserver& observer, TStore store)
{
    if (!p)
        return -14;
    int32 r = p->Register(observer);
    if (r != 0)
        return r;
    store(*p);
    p->Signal();
    return 0;
}
} // namespace curlhttp_detail

int32 HttpEngine::GetRequest(const StringA& url, HttpEngineObserver& observer, long rangeStart)
{
    return curlhttp_detail::StartRequest(m_pPrivate, observer, [&](HttpEnginePrivate& p) {
        p.m_Url = url;
        p.m_nRangeStart = rangeStart;
        p.m_pPostData.reset();
        p.m_pMultiData.reset();
    });
}

int32 HttpEngine::GetDownloadRequest(const StringA&, HttpEngineObserver&, bool, shared_ptr<BinMem>) { return -1; }

int32 HttpEngine::PostRequest(
    const StringA& url, shared_ptr<Stream> body, HttpEngineObserver& observer, long rangeStart)
{
    return curlhttp_detail::StartRequest(m_pPrivate, observer, [&](HttpEnginePrivate& p) {
        p.m_Url = url;
        p.m_nRangeStart = rangeStart;
        if (body)
            body->SeekStart();
        p.m_pPostData = body;
        p.m_pMultiData.reset();
    });
}

int32 HttpEngine::MultiPostRequest(const StringA& url, shared_ptr<TMultiPostParts> parts, HttpEngineObserver& observer)
{
    return curlhttp_detail::StartRequest(m_pPrivate, observer, [&](HttpEnginePrivate& p) {
        p.m_Url = url;
        p.m_nRangeStart = 0;
        p.m_pPostData.reset();
        p.m_pMultiData = parts;
    });
}

int32 HttpEngine::Cancel(bool wait, int32 code) { return m_pPrivate ? m_pPrivate->Cancel(wait, code) : 0; }

bool HttpEngine::IsBusy() const { return m_pPrivate && m_pPrivate->IsBusy(); }

void HttpEngine::SetNetworkConnectionTimeout(int32 seconds)
{
    if (m_pPrivate)
        m_pPrivate->m_nConnectionTimeout.store(seconds);
}

void HttpEngine::SetNetworkOperationTimeout(int32 seconds)
{
    if (m_pPrivate)
        m_pPrivate->m_nOperationTimeout.store(seconds);
}

void HttpEngine::SetStrictTimeout(bool strict)
{
    if (m_pPrivate)
        m_pPrivate->m_bStrictTimeout.store(strict);
}

void HttpEngine::CleanCache()
{
    if (m_pPrivate)
        m_pPrivate->m_bNewSession.store(true);
}

void HttpEngine::SetClientCertificatesAllowed(bool allowed)
{
    if (m_pPrivate)
        m_pPrivate->m_bClientCertsAllowed.store(allowed);
}

void HttpEngine::SetTlsTestMode(bool on)
{
    if (m_pPrivate)
        m_pPrivate->m_bTlsTestMode.store(on);
}

void HttpEngine::SetDefaultNetworkConnectionTimeout(int32 seconds)
{
    HttpEnginePrivate::m_defaultNetworkConnectionTimeout = seconds;
}

void HttpEngine::SetDefaultNetworkOperationTimeout(int32 seconds)
{
    HttpEnginePrivate::m_defaultNetworkOperationTimeout = seconds;
}

} // namespace pz
#undef CURL_LOG
