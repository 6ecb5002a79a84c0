#include <Engine/SDK/OnlineServicesController.h>

#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Platform/IO/Log.h>
#include <Platform/Serialization/StructDecoder.h>

#include <mutex>
#include <string>

#include "OnlineServicesLocks.h"

namespace online_services_detail {

// The request for the services list follows a connection after this delay.
constexpr uint32 kServicesListDelayMs = 500;

// The endpoints set for the process, outside the platform heap: they outlive platform restarts.
struct TEndpointSettings {
    std::mutex m_Mutex;
    bool m_bSet = false;
    std::string m_Services;
    std::string m_Relay;
    std::string m_FleetDevelopment;
};

TEndpointSettings& EndpointSettings()
{
    static TEndpointSettings settings;
    return settings;
}

// The controller whose delayed refresh is pending; at most one in the process.
std::atomic<const COnlineServicesController*> g_PendingRefresh{nullptr};

const char* ProxyTypeName(int type)
{
    switch (type) {
    case 1:
        return "HTTP";
    case 2:
        return "SOCKS";
    case 3:
        return "HTTPS";
    default:
        return "UNKNOWN";
    }
}

pz::StringA Utf8(const qor::String& text)
{
    // Read only: get() would copy a shared text first.
    const qor::IString* s = text.getConst();
    if (!s || !s->GetData() || s->GetLength() <= 0)
        return pz::StringA();
    return pz::StringA(s->GetData(), static_cast<uint32>(s->GetLength()));
}

void LogProxy(const char* function, const char* name, int type, const pz::StringA& host, int port)
{
    pz::LogHelper log(pz::Log::eInfo, __FILE__, __LINE__, "E");
    if (type == 0)
        log.LogA("<%s><%s> %s PROXY settings : none", "SDK", function, name);
    else
        log.LogA("<%s><%s> %s PROXY settings : %s:%d type: %s", "SDK", function, name, host.GetString(), port,
                 ProxyTypeName(type));
}

} // namespace online_services_detail

using namespace online_services_detail;

COnlineServicesController::TProxy::TProxy(const ProxyDetails& details)
    : m_type(details.type), m_host(Utf8(details.host)), m_port(details.port)
{
}

// Type, host (case-sensitively) and port.
bool COnlineServicesController::TProxy::operator==(const TProxy& other) const
{
    return m_type == other.m_type && m_port == other.m_port && m_host.Compare(other.m_host.GetString()) == 0;
}

bool IOnlineServicesController::TExternalServiceCredentials::operator==(const TExternalServiceCredentials& other) const
{
    return m_strValue1.Compare(other.m_strValue1.GetString()) == 0 &&
           m_strValue2.Compare(other.m_strValue2.GetString()) == 0 &&
           m_strServiceValue.Compare(other.m_strServiceValue.GetString()) == 0;
}

// ---- Endpoints ----

COnlineServicesController::TEndpoints COnlineServicesController::DefaultEndpoints()
{
    TEndpoints endpoints;
    endpoints.m_servicesUrl = "https://services.qorvane.com";
    endpoints.m_relayUrl = "https://relay.qorvane.com/";
    return endpoints;
}

void COnlineServicesController::SetEndpoints(const TEndpoints& endpoints)
{
    TEndpointSettings& settings = EndpointSettings();
    std::lock_guard<std::mutex> lock(settings.m_Mutex);
    settings.m_bSet = true;
    settings.m_Services = endpoints.m_servicesUrl.GetString();
    settings.m_Relay = endpoints.m_relayUrl.GetString();
    settings.m_FleetDevelopment = endpoints.m_fleetDevelopmentUrl.GetString();
}

COnlineServicesController::TEndpoints COnlineServicesController::GetEndpoints()
{
    TEndpointSettings& settings = EndpointSettings();
    std::lock_guard<std::mutex> lock(settings.m_Mutex);
    if (!settings.m_bSet)
        return DefaultEndpoints();
    TEndpoints endpoints;
    endpoints.m_servicesUrl = settings.m_Services.c_str();
    endpoints.m_relayUrl = settings.m_Relay.c_str();
    endpoints.m_fleetDevelopmentUrl = settings.m_FleetDevelopment.c_str();
    return endpoints;
}

// ---- Construction ----

COnlineServicesController::COnlineServicesController(IOnlineServiceRestrictionStateListener& listener)
    : m_restrictionStateListener(listener), m_endpoints(GetEndpoints())
{
    if (!m_endpoints.m_fleetDevelopmentUrl.IsEmpty())
        m_customServiceUrls[pz::eFleetOptimisation] = m_endpoints.m_fleetDevelopmentUrl;
    for (auto& row : m_restrictions)
        for (uint32& word : row)
            word = kNoConnection;
    m_servicesListDecoder.reset(pz::StructDecoder::create(pz::make_shared<TDecoder>()));
    m_ifNoneMatch = kInitialIfNoneMatch;
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->RegisterRequestType(kServicesListRequestType);
        pool->SetRequestMonitor(this);
    }
    SetMapServiceRestrictions(true);
}

COnlineServicesController::~COnlineServicesController()
{
    // The provider keeps a plain pointer to this listener: off it first, so that no callback
    // starts (and posts a shot) once the shots below are cancelled.
    m_networkProvider.Release();
    // The pool keeps a plain pointer: off it before anything goes, and no call of it still
    // running here. It calls the services-list observer by plain pointer too: this controller's
    // request ends here, so that no callback runs (nor posts the completion) once it goes. A
    // request in the pool is this controller's while its flag is set (each new one stops the one
    // before, whoever sent it); another controller's request is left running.
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->RemoveRequestMonitor(this);
        if (m_servicesListInFlight.load())
            pool->Cancel(kServicesListRequestType, false, 0, true, true);
    }
    const COnlineServicesController* self = this;
    g_PendingRefresh.compare_exchange_strong(self, nullptr);
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
    for (qorImpl::TOffboardServicesGroupDataTransferStatistics*& statistics : m_groupStatistics) {
        delete statistics;
        statistics = nullptr;
    }
}

// ---- Network and connection ----

void COnlineServicesController::SetAllowConnection(bool allow)
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Connection allowed: %u", "SDK", PZ_FUNC_NAME, static_cast<unsigned>(allow));
    if (m_allowConnection.exchange(allow) == allow)
        return;
    if (!allow) {
        onNetworkFailed(pz::eHttpCancelled);
        return;
    }
    if (!m_networkProvider.IsHeld()) {
        // Without a provider the engine counts as connected on Wi-Fi, without proxies.
        const ProxyDetails none(0, qor::String(""), 0);
        onConnectFinished(0, ENT_WiFi, none, none);
        return;
    }
    const int result = m_networkProvider.Connect();
    if (result == 0)
        return;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Network provider connection fail: %d", "SDK", PZ_FUNC_NAME, result);
    if (m_connectedReported.exchange(false))
        OffboardRelay().OnConnectionStatusUpdate(false);
}

bool COnlineServicesController::GetAllowConnection() const { return m_allowConnection.load(); }

void COnlineServicesController::onConnectFinished(int result, ENetworkType type, const ProxyDetails& https,
                                                  const ProxyDetails& http)
{
    if (!m_allowConnection.load())
        return;
    const char* function = PZ_FUNC_NAME;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Result %d, network type %s", "SDK", function, result, type == ENT_WiFi ? "WI-FI" : "Mobile");
    if (result != 0) {
        if (m_connectionState.load() != Disconnected)
            onNetworkFailed(pz::eHttpNetworkFailed);
        else
            SetConnectionState(Disconnected);
        return;
    }
    const int32 previousType = m_networkType.load();
    const TProxy givenHttps(https);
    const TProxy givenHttp(http);
    TProxy previousHttps;
    TProxy previousHttp;
    {
        pz::ThreadSyncLock lock(m_proxyLock);
        previousHttps = m_httpsProxy;
        previousHttp = m_httpProxy;
        m_httpsProxy = givenHttps;
        m_httpProxy = givenHttp;
    }
    LogProxy(function, "HTTPS", givenHttps.m_type, givenHttps.m_host, givenHttps.m_port);
    LogProxy(function, "HTTP", givenHttp.m_type, givenHttp.m_host, givenHttp.m_port);
    if (m_connectionState.load() != Disconnected &&
        (previousType != type || !(previousHttps == givenHttps) || !(previousHttp == givenHttp))) {
        // Another network: the old connection goes without the application hearing of it.
        const bool reported = m_connectedReported.exchange(false);
        onNetworkFailed(pz::eHttpNetworkFailed);
        m_connectedReported.store(reported);
    }
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->CleanHttpCaches();
    m_networkType.store(type);
    SetConnectionState(Connected);
    m_fallbackStep.store(0);
    pz::EmulTimer::SingleShot(kServicesListDelayMs,
                              pz::EmulTimer::TSingleShotProc(pz::procedure<void>([this]() { RequestServicesList(); }),
                                                             static_cast<const void*>(this)),
                              nullptr, __FILE__, __LINE__);
}

void COnlineServicesController::onNetworkFailed(int reason)
{
    const char* function = PZ_FUNC_NAME;
    if (m_connectedReported.load())
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E").LogA("<%s><%s> Reason %d", "SDK", function, reason);
    SetConnectionState(Disconnected);
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E").LogA("<%s><%s> status = disconnected", "SDK", function);
    for (int id = 0; id < 32; ++id)
        SetServiceRestriction(static_cast<pz::TServicesIDs>(id), kNoConnection, true);
    SetMapServiceRestrictions(true);
    if (m_connectedReported.exchange(false))
        OffboardRelay().OnConnectionStatusUpdate(false);
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->Cancel(0, true, 0, true, false);
        pool->CleanHttpCaches();
    }
}

void COnlineServicesController::onMobileCountryCodeChanged(int code) { (void)code; }

bool COnlineServicesController::IsConnected() const { return m_connectionState.load() != Disconnected; }

qor::INetworkListener::ENetworkType COnlineServicesController::GetNetworkType() const
{
    return static_cast<ENetworkType>(m_networkType.load());
}

void COnlineServicesController::SetNetworkProvider(qor::Listener<qor::INetworkProvider> provider)
{
    m_networkProvider.SetListener(nullptr);
    m_networkProvider.Set(provider);
    if (!provider.isEmpty())
        m_networkProvider.SetListener(static_cast<qor::INetworkListener*>(this));
}

qor::Listener<qor::INetworkProvider> COnlineServicesController::GetNetworkProvider() { return m_networkProvider.Get(); }

pz::StringA COnlineServicesController::GetPublicIp() { return m_networkProvider.GetPublicIp(); }

int COnlineServicesController::GetProxyInfo(pz::StringABase& host, uint32& port) const
{
    int kind = 0;
    pz::StringA proxyHost;
    int proxyPort = 0;
    {
        pz::ThreadSyncLock lock(m_proxyLock);
        // The HTTP engine's numbering, not the provider's.
        switch (m_httpsProxy.m_type) {
        case 2:
            kind = 1;
            break;
        case 1:
            kind = 2;
            break;
        case 3:
            kind = 3;
            break;
        default:
            break;
        }
        if (kind != 0) {
            proxyHost = m_httpsProxy.m_host;
            proxyPort = m_httpsProxy.m_port;
        }
    }
    if (kind == 0 || !host.SetString(proxyHost.GetString())) {
        host.SetString("");
        port = 0;
        return 0;
    }
    port = static_cast<uint32>(proxyPort);
    return kind;
}

bool COnlineServicesController::IsSslDisabled() const { return false; }

// ---- Listeners ----

qorImpl::OffboardListener COnlineServicesController::OffboardRelay() const
{
    pz::ThreadSyncLock lock(m_listenersLock);
    return m_offboardListener;
}

void COnlineServicesController::SetOffboardListener(qor::Listener<qor::IOffboardListener> listener)
{
    pz::ThreadSyncLock lock(m_listenersLock);
    m_offboardListener = qorImpl::OffboardListener(listener);
}

qor::Listener<qor::IOffboardListener> COnlineServicesController::GetOffboardListener()
{
    return OffboardRelay().GetListener();
}

void COnlineServicesController::SetHttpDetailsListener(qor::Listener<qor::IHttpDetailsListener> listener)
{
    pz::ThreadSyncLock lock(m_listenersLock);
    m_httpDetailsListener = std::move(listener);
}

qor::Listener<qor::IHttpDetailsListener> COnlineServicesController::GetOffboardDetailsListener()
{
    pz::ThreadSyncLock lock(m_listenersLock);
    return m_httpDetailsListener;
}

qor::IHttpDetails* COnlineServicesController::GetOffboardDetails() { return this; }

// ---- Restrictions ----

uint32 COnlineServicesController::GetServiceRestrictions(pz::TServicesIDs id) const
{
    return GetServiceRestrictions(id, GetNetworkType());
}

uint32 COnlineServicesController::GetServiceRestrictions(pz::TServicesIDs id, ENetworkType type) const
{
    const uint32 service = static_cast<uint32>(id);
    if (service >= 32)
        return 0;
    pz::ThreadSyncLock lock(m_restrictionsLock);
    return m_restrictions[type == ENT_WiFi ? 0 : 1][service];
}

bool COnlineServicesController::SetServiceRestriction(pz::TServicesIDs id, uint32 bits, bool set)
{
    return ChangeRestriction(id, 0x3, bits, set);
}

bool COnlineServicesController::SetServiceRestriction(pz::TServicesIDs id, ENetworkType type, uint32 bits, bool set)
{
    return ChangeRestriction(id, type == ENT_WiFi ? 0x1 : 0x2, bits, set);
}

bool COnlineServicesController::ChangeRestriction(pz::TServicesIDs id, uint32 rows, uint32 bits, bool set)
{
    const uint32 service = static_cast<uint32>(id);
    if (service >= 32)
        return false;
    const int current = GetNetworkType() == ENT_WiFi ? 0 : 1;
    bool before;
    bool after;
    bool deferred;
    {
        pz::ThreadSyncLock lock(m_restrictionsLock);
        before = m_restrictions[current][service] == 0;
        for (int row = 0; row < 2; ++row) {
            if (rows & (1u << row)) {
                uint32& word = m_restrictions[row][service];
                word = set ? (word | bits) : (word & ~bits);
            }
        }
        after = m_restrictions[current][service] == 0;
        deferred = before != after && m_deferringThread == std::this_thread::get_id();
        if (deferred)
            m_deferredStateChanges.push_back(pz::pair<pz::TServicesIDs, bool>(id, after));
    }
    if (before == after)
        return false;
    // Told after the lock: the listener may ask the controller again.
    if (!deferred)
        m_restrictionStateListener.OnlineServiceStateChanged(id, after);
    return true;
}

void COnlineServicesController::DeferStateChanges()
{
    pz::ThreadSyncLock lock(m_restrictionsLock);
    m_deferringThread = std::this_thread::get_id();
}

void COnlineServicesController::DeliverDeferredStateChanges()
{
    pz::vector<pz::pair<pz::TServicesIDs, bool>> changes;
    {
        pz::ThreadSyncLock lock(m_restrictionsLock);
        m_deferringThread = std::thread::id();
        changes.swap(m_deferredStateChanges);
    }
    for (const pz::pair<pz::TServicesIDs, bool>& change : changes)
        m_restrictionStateListener.OnlineServiceStateChanged(change.first, change.second);
}

void COnlineServicesController::SetMapServiceRestrictions(bool set)
{
    for (pz::TServicesIDs service : {pz::eMapService, pz::eRouting, pz::eTraffic})
        SetServiceRestriction(service, kMapVersionUnusable, set);
}

void COnlineServicesController::ClearBusyRestrictions()
{
    for (int id = 0; id < 32; ++id)
        SetServiceRestriction(static_cast<pz::TServicesIDs>(id), kBusy, false);
}

// ---- Credentials: ExternalCredentials.cpp ----

void COnlineServicesController::SetCustomServicesListUrl(const char* url)
{
    {
        TExclusiveLock lock(m_lock);
        m_customServicesListUrl = url ? url : "";
    }
    Refresh(0);
}

const char* COnlineServicesController::GetDefAnnounceUrl() const
{
    TSharedLock lock(m_lock);
    return m_endpoints.m_servicesUrl.GetString();
}

// ---- The services list: refreshes (the exchange itself in OnlineServicesExchange.cpp) ----

bool COnlineServicesController::Refresh(uint32 serviceId)
{
    if (m_connectionState.load() == Disconnected)
        return false;
    if (serviceId != 0 && serviceId < 32) {
        TExclusiveLock lock(m_lock);
        if (!m_refreshRequests)
            m_refreshRequests = pz::make_shared<TRefreshRequests>();
        if (m_refreshRequests && !(m_refreshRequests->m_members & (1u << serviceId))) {
            m_refreshRequests->m_members |= 1u << serviceId;
            ++m_refreshRequests->m_count;
        }
    }
    uint32 valid = ServicesListValid;
    if (m_connectionState.compare_exchange_strong(valid, Connected))
        RequestServicesList();
    return true;
}

void COnlineServicesController::DelayedRefreshServicesList(uint32 delayMs) const
{
    const COnlineServicesController* none = nullptr;
    if (!g_PendingRefresh.compare_exchange_strong(none, this))
        return;
    auto* self = const_cast<COnlineServicesController*>(this);
    const bool posted = pz::EmulTimer::SingleShot(
        delayMs, pz::EmulTimer::TSingleShotProc(pz::procedure<void>([self]() {
                                                    const COnlineServicesController* mine = self;
                                                    g_PendingRefresh.compare_exchange_strong(mine, nullptr);
                                                    uint32 valid = ServicesListValid;
                                                    if (self->m_connectionState.load() != valid)
                                                        return;
                                                    {
                                                        pz::ThreadSyncLock lock(self->m_ifNoneMatchLock);
                                                        self->m_ifNoneMatch = kInitialIfNoneMatch;
                                                    }
                                                    self->SetConnectionState(Connected);
                                                    self->RequestServicesList();
                                                }),
                                                static_cast<const void*>(this)),
        nullptr, __FILE__, __LINE__);
    if (!posted) {
        const COnlineServicesController* mine = this;
        g_PendingRefresh.compare_exchange_strong(mine, nullptr);
    }
}

pz::StringA COnlineServicesController::SentHeader(uint32 index) const
{
    (void)index;
    pz::ThreadSyncLock lock(m_ifNoneMatchLock);
    return m_ifNoneMatch;
}

bool COnlineServicesController::Verbose() const
{
    const uint32 step = m_fallbackStep.load();
    return step == 1 || step == 4;
}
