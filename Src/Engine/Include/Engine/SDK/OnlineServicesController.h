#pragma once
// The engine's one registry of online services: whether it may and can go online (permission,
// the host's network provider, network type, proxies), the services list with the services' URLs
// and restrictions, and the application token that goes into the engine's requests. It is the
// network provider's listener and the HTTP pool's request monitor at the same time.
//
// The list's service-specific data (map versions, content previews, external-service credentials)
// are decoded with the list (OnlineServicesServiceData.h) and worked on after it was applied.
#include <API/HttpDetails.h>
#include <API/NetworkListener.h>
#include <API/NetworkProvider.h>
#include <API/OffboardListener.h>
#include <Engine/ApiImpl/NetworkProvider.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qorImpl {
class CLandmark;
class TOffboardDataTransferStatistics;
} // namespace qorImpl

namespace qor {
class IString;
class ITransferStatistics;
} // namespace qor

namespace qorImpl {
class TOffboardServicesGroupDataTransferStatistics;
} // namespace qorImpl

namespace pz {

class StructDecoder;

// Ids of the online services.
enum TServicesIDs : int {
    eMapService = 1,
    eContentCatalogs = 4,
    eTraffic = 5,
    eOnlineSearch = 6,
    eRouting = 7,
    eContentDownload = 8,
    eDataAcquisition = 9,
    eStyleBuilder = 10,
    eGenericOnlineTiles = 11,
    eStoreLocator = 16,
    ePushNotifications = 17,
    eFleetOptimisation = 21,
    eExternalServiceCredentials = 22,
    eForeignDatabaseTiles = 26,
    eGenericApiRequest = 27,
    eProjection = 29,
    // The services list itself, as the service of its own request type.
    eServicesList = 31,
    // External services: the controller does not map their HTTP statuses.
    eExternalService1 = 34,
    eExternalService2 = 35,
    eExternalService3 = 36,
    eExternalService4 = 37,
    eExternalService5 = 38,
};

// Ids of external services as the credentials data carries them; the engine gives them no meaning.
using TExternalServicesIDs = uint32;

} // namespace pz

class IOnlineServicesController : public pzAlloc {
public:
    // How the controller tells its owner that a service went online or offline.
    class IOnlineServiceRestrictionStateListener {
    public:
        virtual ~IOnlineServiceRestrictionStateListener() = default;
        virtual void OnlineServiceStateChanged(pz::TServicesIDs service, bool online) = 0;
    };

    // One credential of an external service.
    struct TExternalServiceCredentials : public pzAlloc {
        pz::StringA m_strValue1;
        pz::StringA m_strValue2;
        // Common to all credentials of the service; empty when set removes the application's ones.
        pz::StringA m_strServiceValue;
        bool operator==(const TExternalServiceCredentials& other) const;
    };

    virtual ~IOnlineServicesController() = default;

    // A service's base URL; empty while it has none.
    virtual pz::shared_ptr<const pz::StringA> GetServiceURL(pz::TServicesIDs id, bool logIfMissing) const = 0;
    virtual void GetServiceURLs(pz::TServicesIDs id, pz::vector<pz::StringA>& urls) const = 0;
    virtual bool ExistServiceURL(pz::TServicesIDs id) = 0;
    virtual pz::shared_ptr<TExternalServiceCredentials> GetExternalServiceCredentials(pz::TExternalServicesIDs id,
                                                                                      bool refreshIfMissing) const = 0;
    virtual void SetExternalServiceCredentials(pz::TExternalServicesIDs id,
                                               const TExternalServiceCredentials& credentials) = 0;
    virtual void InvalidateExternalServiceCredentials(pz::TExternalServicesIDs id,
                                                      const TExternalServiceCredentials& credentials) = 0;
    virtual qor::INetworkListener::ENetworkType GetNetworkType() const = 0;
    // "Authorization: " followed by the token in use, whatever its source.
    virtual pz::StringA GetAppAuthorization() const = 0;
    virtual void SetAllowConnection(bool allow) = 0;
    virtual bool GetAllowConnection() const = 0;
    // Null or empty withdraws the application's token (a token of the services list stays).
    virtual void SetApiToken(const qor::IString* token) = 0;
    // The application's own token; "" while there is none (a services-list token is not shown).
    // The text is the calling thread's copy, valid until its next call.
    virtual const char* GetApiToken() const = 0;
    virtual void SetNetworkProvider(qor::Listener<qor::INetworkProvider> provider) = 0;
    virtual qor::Listener<qor::INetworkProvider> GetNetworkProvider() = 0;
    virtual void SetOffboardListener(qor::Listener<qor::IOffboardListener> listener) = 0;
    virtual void SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group, bool allow) = 0;
    virtual bool GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group,
                                                              qor::ITransferStatistics** statistics) const = 0;
    virtual int GetOnlineServiceRestriction(qor::EServiceGroupType group) const = 0;
    virtual int GetTopicNotificationsServiceRestriction() const = 0;
    virtual qor::Listener<qor::IOffboardListener> GetOffboardListener() = 0;
    virtual qor::IHttpDetails* GetOffboardDetails() = 0;
    virtual qor::Listener<qor::IHttpDetailsListener> GetOffboardDetailsListener() = 0;
    // False only while disconnected.
    virtual bool IsConnected() const = 0;
    // The restriction bits of a service on the current network type, or on the given one.
    virtual uint32 GetServiceRestrictions(pz::TServicesIDs id) const = 0;
    virtual uint32 GetServiceRestrictions(pz::TServicesIDs id, qor::INetworkListener::ENetworkType type) const = 0;
    // Sets or clears bits (in both rows, or in one); true when the service's availability on the
    // current network type changed.
    virtual bool SetServiceRestriction(pz::TServicesIDs id, uint32 bits, bool set) = 0;
    virtual bool SetServiceRestriction(pz::TServicesIDs id, qor::INetworkListener::ENetworkType type, uint32 bits,
                                       bool set) = 0;
    virtual void SetDiskSpaceServiceRestriction(bool set) = 0;
    // Bit 0x2 (map version not usable) on the map, routing and traffic services.
    virtual void SetMapServiceRestrictions(bool set) = 0;
    // Asks for a new services list; false while disconnected.
    virtual bool Refresh(uint32 serviceId) = 0;
    virtual bool IsOnline(pz::TServicesIDs id, int* reason) const = 0;
    // The HTTPS proxy for the HTTP engine: 1 SOCKS, 2 HTTP, 3 HTTPS (host and port filled), or 0.
    virtual int GetProxyInfo(pz::StringABase& host, uint32& port) const = 0;
    virtual bool IsSslDisabled() const = 0;
    virtual pz::StringA GetPublicIp() = 0;
    // The audience of the token in use; empty without a token.
    virtual pz::StringA GetTokenAud() const = 0;
    virtual void SetCustomServiceUrl(pz::TServicesIDs id, const char* url) = 0;
    virtual void SetCustomServicesListUrl(const char* url) = 0;
    virtual const char* GetDefAnnounceUrl() const = 0;

    // A new controller bound to listener on every call (the SDK settings make the SDK's one).
    static pz::shared_ptr<IOnlineServicesController> Instance(IOnlineServiceRestrictionStateListener& listener);
    // True for the external services, ids 34 to 38.
    static bool IsExternalService(uint32 id) { return id >= 34 && id <= 38; }

    // A maker that Instance uses in place of the built-in controller while it is set (as the
    // resources' create callbacks); the host's controller or a test's stands in this way.
    using TCreateCallback =
        std::function<pz::shared_ptr<IOnlineServicesController>(IOnlineServiceRestrictionStateListener&)>;
    static void SetCreateCallback(const TCreateCallback& callback) { CreateCallback() = callback; }
    static void RemoveCreateCallback() { CreateCallback() = nullptr; }

protected:
    static TCreateCallback& CreateCallback()
    {
        static TCreateCallback callback;
        return callback;
    }
};

class COnlineServicesController : public IOnlineServicesController,
                                  public pz::HttpEngineObserver,
                                  public qor::INetworkListener,
                                  public qor::IHttpDetails,
                                  public pz::HTTPConnectionPool::IRequestMonitor,
                                  public pz::EmulTimer::CancellableSingleShot<COnlineServicesController>,
                                  public pz::enable_shared_from_this<COnlineServicesController> {
public:
    // Connection states.
    enum : uint32 {
        Disconnected = 0,
        Connected = 1,
        RequestingServicesList = 2,
        ServicesListValid = 3,
    };
    // Restriction bits of a service.
    static constexpr uint32 kNoConnection = 0x1;
    static constexpr uint32 kMapVersionUnusable = 0x2;
    // Mobile row only.
    static constexpr uint32 kNotOnExtraCharged = 0x4;
    static constexpr uint32 kNoDiskSpace = 0x8;
    static constexpr uint32 kBusy = 0x10;
    // The services list's request type in the HTTP pool: its top byte is the services list's id.
    static constexpr uint32 kServicesListRequestType = 0x1F00BAAD;
    static constexpr const char* kDefaultTokenAudience = "xq-pellucor-aud";
    // The If-None-Match line before any reply gave a tag, and after a tag is forgotten.
    static constexpr const char* kInitialIfNoneMatch = "If-None-Match: \"0\"";

    // The endpoints of the online services, settings of the build (a test sets its loopback
    // server): the default services endpoint (no trailing slash), the fallback relay (with one)
    // and the development base URL of fleet optimisation, empty unless wanted, since that
    // endpoint would receive the application token. A controller reads them when it is made.
    struct TEndpoints {
        pz::StringA m_servicesUrl;
        pz::StringA m_relayUrl;
        pz::StringA m_fleetDevelopmentUrl;
    };
    static void SetEndpoints(const TEndpoints& endpoints);
    static TEndpoints GetEndpoints();
    static TEndpoints DefaultEndpoints();

    // One service of the services list: its URL entries in reply order and the entry in use.
    struct TService {
        // The service-specific data of one URL; services with data of their own derive from it.
        struct TData : public pzAlloc {
            virtual ~TData() = default;
            // 1 ready, 0 while a fetch of the data is in flight.
            int32 m_nState = 1;
        };
        // The data of the map service, the content store and the credentials service
        // (OnlineServicesServiceData.h).
        struct TMapServiceData;
        struct TContentStoreServiceData;
        struct TCredentialsServiceData;
        // The base URL (UTF-8) and its data (empty when it has none); copies share both.
        using TUrl = pz::pair<pz::shared_ptr<pz::StringA>, pz::shared_ptr<TData>>;

        TService() = default;
        TService(const TService& other) : m_urls(other.m_urls), m_nChosenUrl(other.m_nChosenUrl.load()) {}
        TService& operator=(const TService& other)
        {
            m_urls = other.m_urls;
            m_nChosenUrl.store(other.m_nChosenUrl.load());
            return *this;
        }

        // A copy of the entry in use, chosen on the first call (at random among several) and kept
        // so that all requests of the service go to one URL; an empty pair without entries.
        // Readers racing on the first call all answer the entry that was stored.
        TUrl randUrlRef() const;
        // The same entry in place, valid while the caller holds the table's lock: a lookup copies
        // only the pointer it answers, not both (each copy is an atomic count that every thread
        // asking for the service shares).
        const TUrl& ChosenUrlEntry() const;

        pz::vector<TUrl> m_urls;
        // -1 until chosen; readers choose under a shared lock, so it changes from -1 only by
        // compare-and-swap.
        mutable std::atomic<int32> m_nChosenUrl{-1};
    };

    // The target of one services-list reply decode (pz::StructDecoder in group mode):
    //
    //   top  1  record   token record          1.1    string  the application token
    //   top  2  record*  service record        2.1    varint  service id
    //                                          2.2    record* URL record
    //                                          2.2.1  string  base URL
    //                                          2.2.2  bytes   service-specific data
    //
    // Each URL record ends in endUrl, each service record in endService; a false one makes the
    // whole reply undecodable. Written on the transfer thread only; it has no lock.
    struct TDecoder : public pzAlloc {
        uint32 m_nServiceId = 0;
        pz::StringA m_strUrl;
        pz::BinMem m_specificData;
        pz::map<uint32, TService> m_services;
        pz::StringA m_strToken;
        // Every URL is stored as the relay base followed by its host and port.
        bool m_bUseRelayUrls = false;
        // The relay base of relay form: the one the request went through, set with the flag.
        pz::StringA m_strRelayBase;

        // A reply begins: the table and the token are emptied.
        bool begin(bool& skip);
        bool map(pz::StructDecoder& decoder);
        bool end() { return true; }
        bool endUrl();
        // True when the record's service has a URL entry.
        bool endService();
    };

    // One decode of the service-specific bytes of a URL record (OnlineServicesServiceData.h).
    struct TMapServiceSpecificDataDecoder;
    struct TContentStoreServiceSpecificDataDecoder;
    struct TCredentialsServiceSpecificDataDecoder;

    explicit COnlineServicesController(IOnlineServiceRestrictionStateListener& listener);
    ~COnlineServicesController() override;
    COnlineServicesController(const COnlineServicesController&) = delete;
    COnlineServicesController& operator=(const COnlineServicesController&) = delete;

    // ---- IOnlineServicesController ----
    pz::shared_ptr<const pz::StringA> GetServiceURL(pz::TServicesIDs id, bool logIfMissing) const override;
    void GetServiceURLs(pz::TServicesIDs id, pz::vector<pz::StringA>& urls) const override;
    bool ExistServiceURL(pz::TServicesIDs id) override;
    pz::shared_ptr<TExternalServiceCredentials> GetExternalServiceCredentials(pz::TExternalServicesIDs id,
                                                                              bool refreshIfMissing) const override;
    void SetExternalServiceCredentials(pz::TExternalServicesIDs id,
                                       const TExternalServiceCredentials& credentials) override;
    void InvalidateExternalServiceCredentials(pz::TExternalServicesIDs id,
                                              const TExternalServiceCredentials& credentials) override;
    ENetworkType GetNetworkType() const override;
    pz::StringA GetAppAuthorization() const override;
    void SetAllowConnection(bool allow) override;
    bool GetAllowConnection() const override;
    void SetApiToken(const qor::IString* token) override;
    const char* GetApiToken() const override;
    void SetNetworkProvider(qor::Listener<qor::INetworkProvider> provider) override;
    qor::Listener<qor::INetworkProvider> GetNetworkProvider() override;
    void SetOffboardListener(qor::Listener<qor::IOffboardListener> listener) override;
    void SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group, bool allow) override;
    bool GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group,
                                                      qor::ITransferStatistics** statistics) const override;
    int GetOnlineServiceRestriction(qor::EServiceGroupType group) const override;
    int GetTopicNotificationsServiceRestriction() const override;
    qor::Listener<qor::IOffboardListener> GetOffboardListener() override;
    qor::IHttpDetails* GetOffboardDetails() override;
    qor::Listener<qor::IHttpDetailsListener> GetOffboardDetailsListener() override;
    bool IsConnected() const override;
    uint32 GetServiceRestrictions(pz::TServicesIDs id) const override;
    uint32 GetServiceRestrictions(pz::TServicesIDs id, ENetworkType type) const override;
    bool SetServiceRestriction(pz::TServicesIDs id, uint32 bits, bool set) override;
    bool SetServiceRestriction(pz::TServicesIDs id, ENetworkType type, uint32 bits, bool set) override;
    void SetDiskSpaceServiceRestriction(bool set) override;
    void SetMapServiceRestrictions(bool set) override;
    bool Refresh(uint32 serviceId) override;
    bool IsOnline(pz::TServicesIDs id, int* reason) const override;
    int GetProxyInfo(pz::StringABase& host, uint32& port) const override;
    bool IsSslDisabled() const override;
    pz::StringA GetPublicIp() override;
    pz::StringA GetTokenAud() const override;
    void SetCustomServiceUrl(pz::TServicesIDs id, const char* url) override;
    void SetCustomServicesListUrl(const char* url) override;
    const char* GetDefAnnounceUrl() const override;

    // ---- qor::INetworkListener: the provider may call from any thread ----
    void onConnectFinished(int result, ENetworkType type, const ProxyDetails& https,
                           const ProxyDetails& http) override;
    void onNetworkFailed(int reason) override;
    void onMobileCountryCodeChanged(int code) override;

    // ---- qor::IHttpDetails ----
    void SetHttpDetailsListener(qor::Listener<qor::IHttpDetailsListener> listener) override;

    // ---- pz::HTTPConnectionPool::IRequestMonitor: on transfer threads ----
    pz::StringA RequestComplete(const char* host, int32& result, uint32 requestType, uint32 httpStatus,
                                bool noElapsedTime) override;
    void RequestHeaderComplete(const char* host, uint32 requestType, const pz::HttpEngineHeader& header) override;
    pz::StringA GetHostName(const char* url) override;

    // ---- pz::HttpEngineObserver: the services-list request ----
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    void HttpRequestCompleted(int32 result) override;
    uint32 SentHeaderCount() const override { return 1; }
    // The If-None-Match line, whatever the index.
    pz::StringA SentHeader(uint32 index) const override;
    // The services-list request carries no token.
    pz::StringA Authorization() const override { return pz::StringA(); }
    bool Verbose() const override;

    bool Init() { return true; }

    // Schedules a new services list after delayMs; one pending in the process at most.
    void DelayedRefreshServicesList(uint32 delayMs) const;
    // Drops the service's chosen URL when it is the one whose host text failed (url, as the
    // pool's GetHostName gave it); the next lookup chooses among the rest.
    void InvalidateServiceURL(const char* url, pz::TServicesIDs id);
    // A Retry-After value in whole milliseconds: decimal seconds, fractions allowed, rounded half
    // away from zero; 0 for a text that does not begin with a number (an HTTP date among them).
    static uint32 RetryAfterMs(const char* text);
    // The connection state (Disconnected ... ServicesListValid).
    uint32 GetConnectionState() const { return m_connectionState.load(); }
    // On the API thread: the data of a fetched reply's first URL of serviceId becomes the data of
    // the service's first entry of url (byte for byte), which is then ready; without a reply
    // (a failed fetch) the entry's data is only marked ready. Nothing while disconnected.
    void SetServiceSpecificData(pz::TServicesIDs serviceId, const pz::StringA& url, pz::shared_ptr<TDecoder> reply);

    // The fetch of a URL entry's missing service-specific data (ExternalCredentials.cpp).
    struct TServiceSpecificDataGrabber;
    // The credentials fetches' request type: service 22 in the top byte.
    static constexpr uint32 kCredentialsRequestType = 0x16000000;

protected:
    // The steps over the service-specific data of services 1, 4 and 22 after a list was applied,
    // under the exclusive lock; false stops the list from becoming valid.
    virtual bool ParseServiceSpecificData_MapService(TService& service);
    virtual bool ParseServiceSpecificData_ContentStoreService(TService& service);
    virtual bool ParseServiceSpecificData_CredentialService(TService& service);
    // The version of the SDK's world map; 0 without one.
    virtual uint32 LocalMapVersion() const;

private:
    // Tests stand in for the services list: its token and the connection it reports.
    friend class COnlineServicesControllerProbe;
    // A proxy as the provider last reported it, its host in UTF-8: no API string lives in the
    // controller, whose default instance belongs to the SDK.
    struct TProxy {
        TProxy() = default;
        explicit TProxy(const ProxyDetails& details);
        bool operator==(const TProxy& other) const;
        int m_type = 0;
        pz::StringA m_host;
        int m_port = 0;
    };

    void SetConnectionState(uint32 state) { m_connectionState.store(state); }
    // Starts the services-list request when connected.
    void RequestServicesList();
    // The default services endpoint, where the services list is asked for.
    pz::StringA GetServicesListUrl() const;
    // The record the reply decoder fills; null when the decoder could not be made.
    TDecoder* ServicesListRecord() const;
    // A failed request: back to Connected at the fallback step with the initial tag, the next
    // request after delayMs; nothing when the state is no longer RequestingServicesList (the
    // connection went, and whoever changed the state decides what follows).
    void RetryServicesList(uint32 step, uint32 delayMs);
    // The completion step on the API thread: the decoded table and token replace the controller's.
    // Nothing unless request is still the latest one and in flight: a completion posted before a
    // disconnect or a newer request is stale.
    void ApplyServicesList(const pz::map<uint32, TService>& services, const pz::StringA& token, uint32 request);
    // Sets or clears bits in the rows of the mask (bit 0 Wi-Fi, bit 1 mobile); true when the
    // service's availability on the current network type changed, the listener then told.
    bool ChangeRestriction(pz::TServicesIDs id, uint32 rows, uint32 bits, bool set);
    // The service-specific steps change restrictions under the exclusive table lock, where a
    // listener that asks the controller again would deadlock: from DeferStateChanges on, the
    // calling thread's availability notices wait, and DeliverDeferredStateChanges tells them in
    // order once the lock is released.
    void DeferStateChanges();
    void DeliverDeferredStateChanges();
    // Clears bit 0x10 (busy) on services 0 to 31.
    void ClearBusyRestrictions();
    // The rejected application token's handling, on the API thread.
    void OnApiTokenRejected();
    // The relay of the offboard listener as it is now.
    qorImpl::OffboardListener OffboardRelay() const;

    // The token's audience, as GetTokenAud caches it.
    static pz::StringA ComputeTokenAud(const pz::StringA& token);

    std::atomic<uint32> m_connectionState{Disconnected};
    std::atomic<int32> m_networkType{ENT_Mobile};
    std::atomic<bool> m_allowConnection{false};
    std::atomic<bool> m_connectedReported{false};
    pz::map<pz::TServicesIDs, TService> m_services;
    pz::map<pz::TExternalServicesIDs, pz::shared_ptr<TExternalServiceCredentials>> m_customCredentials;
    // Guards the services, the credentials, both custom URL tables, the token fields and the
    // endpoints; read locks nest.
    mutable pz::ReadWriteSync m_lock{true};
    pz::StringA m_customServicesListUrl;
    pz::map<uint32, pz::StringA> m_customServiceUrls;
    pz::unique_ptr<pz::StructDecoder> m_servicesListDecoder;
    uint32 m_servicesListStatus = 0;
    // The reply's body so far ends a whole list; a 200 cut short or empty is no list. Transfer thread.
    bool m_servicesListComplete = false;
    // Counts the services-list requests started, so that a completion knows whether it is stale.
    std::atomic<uint32> m_servicesListRequest{0};
    // This controller's services-list request is in the pool, until its completion has returned.
    std::atomic<bool> m_servicesListInFlight{false};
    pz::StringA m_apiToken;
    mutable pz::StringA m_tokenAudience;
    int32 m_tokenSource = 0;
    int32 m_tokenAcceptance = 1;
    qorImpl::OffboardListener m_offboardListener;
    qor::Listener<qor::IHttpDetailsListener> m_httpDetailsListener;
    // The two listener handles are replaced on the API thread and read from any thread.
    mutable pz::ThreadSync m_listenersLock;
    qorImpl::NetworkProvider m_networkProvider;
    mutable pz::ThreadSync m_restrictionsLock;
    uint32 m_restrictions[2][32];
    // The thread whose availability notices wait, and those notices; under m_restrictionsLock.
    std::thread::id m_deferringThread;
    pz::vector<pz::pair<pz::TServicesIDs, bool>> m_deferredStateChanges;
    IOnlineServiceRestrictionStateListener& m_restrictionStateListener;
    // Made on first request, owned.
    mutable qorImpl::TOffboardServicesGroupDataTransferStatistics* m_groupStatistics[4] = {};
    mutable pz::ThreadSync m_groupStatisticsLock;
    TProxy m_httpsProxy;
    TProxy m_httpProxy;
    mutable pz::ThreadSync m_proxyLock;
    mutable pz::ThreadSync m_ifNoneMatchLock;
    pz::StringA m_ifNoneMatch;
    // Services noted by Refresh: a membership word and a member count.
    struct TRefreshRequests {
        uint32 m_members = 0;
        uint32 m_count = 0;
    };
    pz::shared_ptr<TRefreshRequests> m_refreshRequests;
    std::atomic<uint32> m_fallbackStep{0};
    // The endpoints read at construction.
    TEndpoints m_endpoints;
};

inline pz::shared_ptr<IOnlineServicesController>
IOnlineServicesController::Instance(IOnlineServiceRestrictionStateListener& listener)
{
    if (const TCreateCallback& create = CreateCallback())
        return create(listener);
    return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<COnlineServicesController>(listener));
}
