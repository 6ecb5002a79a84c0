#pragma once
// The online services controller and the SDK's HTTP requests, as the SDK object and its settings
// reach them. Until the online services themselves are built this stands in for them: nothing is
// online, no service has a URL, queries answer empty, false or 0 and notices do nothing. Only the
// application's offboard listener and the services' restriction flags are kept, since the relay
// around the listener is already the engine's and the map reader sets and lifts restrictions.
#include <API/HttpDetails.h>
#include <API/OffboardListener.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

#include <functional>
#include <map>

namespace qorImpl {
class CLandmark;
class TOffboardDataTransferStatistics;
} // namespace qorImpl

namespace qor {
class IString;
class INetworkProvider;
class ITransferStatistics;
} // namespace qor

namespace pz {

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
    eForeignDatabaseTiles = 26,
    eGenericApiRequest = 27,
    eProjection = 29,
};

} // namespace pz

class IOnlineServicesController {
public:
    // How the controller tells its owner that a service went online or offline.
    class IOnlineServiceRestrictionStateListener {
    public:
        virtual ~IOnlineServiceRestrictionStateListener() = default;
        virtual void OnlineServiceStateChanged(pz::TServicesIDs service, bool online) = 0;
    };

    virtual ~IOnlineServicesController() = default;
    // A new controller bound to listener (the SDK settings make the SDK's one this way).
    static pz::shared_ptr<IOnlineServicesController> Instance(IOnlineServiceRestrictionStateListener& listener);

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

class COnlineServicesController : public IOnlineServicesController, public qor::IHttpDetails {
public:
    explicit COnlineServicesController(IOnlineServiceRestrictionStateListener& listener) : m_pListener(&listener) {}

    // The answers are virtual so that tests can stand a controller in for them.
    virtual bool IsOnline(int serviceId, void* details) const { return (void)serviceId, (void)details, false; }
    virtual bool IsConnected() const { return false; }
    virtual int GetNetworkType() const { return 0; }
    virtual pz::StringA GetServiceURL(int serviceId, bool) const { return (void)serviceId, pz::StringA(); }
    // The controller itself, as the details of the SDK's HTTP requests.
    qor::IHttpDetails* GetOffboardDetails() { return this; }
    virtual pz::StringA GetAppAuthorization() const { return pz::StringA(); }
    virtual bool IsSslDisabled() const { return false; }
    virtual pz::StringA GetPublicIp() const { return pz::StringA(); }
    virtual bool GetProxyInfo(pz::StringA& host, int& port) const { return (void)host, (void)port, false; }
    void Refresh(unsigned int) {}

    bool GetAllowConnection() const { return false; }
    void SetAllowConnection(bool) {}
    int GetOnlineServiceRestriction(qor::EServiceGroupType) const { return 0; }
    int GetTopicNotificationsServiceRestriction() const { return 16; }
    void SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType, bool) {}
    bool GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType, qor::ITransferStatistics** statistics) const
    {
        if (statistics)
            *statistics = nullptr;
        return false;
    }
    void SetApiToken(const qor::IString*) {}
    pz::StringA GetApiToken() const { return pz::StringA(); }
    void SetNetworkProvider(qor::Listener<qor::INetworkProvider>) {}
    qor::Listener<qor::INetworkProvider> GetNetworkProvider() const { return {}; }

    // Restriction flag 2 of the map (1), routing (7) and traffic (5) services, set or cleared in
    // that order: a world map update restricts them until the new map is open.
    virtual void SetMapServiceRestrictions(bool set)
    {
        for (pz::TServicesIDs service : {pz::eMapService, pz::eRouting, pz::eTraffic})
            SetServiceRestriction(service, kMapUpdateRestriction, set);
    }
    static constexpr int kMapUpdateRestriction = 2;
    // Sets or clears restriction flags of a service.
    void SetServiceRestriction(pz::TServicesIDs service, int flags, bool set)
    {
        int& kept = m_Restrictions[service];
        kept = set ? (kept | flags) : (kept & ~flags);
    }
    // The restriction flags of a service; 0 for one never restricted.
    int GetServiceRestriction(pz::TServicesIDs service) const
    {
        const auto it = m_Restrictions.find(service);
        return it == m_Restrictions.end() ? 0 : it->second;
    }

    void SetOffboardListener(qor::Listener<qor::IOffboardListener> listener) { m_offboard = std::move(listener); }
    // The application's listener inside the API-thread relay.
    qorImpl::OffboardListener GetOffboardListener() const { return qorImpl::OffboardListener(m_offboard); }

private:
    [[maybe_unused]] IOnlineServiceRestrictionStateListener* m_pListener;
    qor::Listener<qor::IOffboardListener> m_offboard;
    std::map<int, int> m_Restrictions;
};

inline pz::shared_ptr<IOnlineServicesController>
IOnlineServicesController::Instance(IOnlineServiceRestrictionStateListener& listener)
{
    if (const TCreateCallback& create = CreateCallback())
        return create(listener);
    return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<COnlineServicesController>(listener));
}

class CSDKHttpEngine {
public:
    // The observer of one operation, copied by value into each request: the caller learns the
    // result through the shared value (when given) and one of the two procedures.
    struct TOperationObserver {
        pz::procedure<void> m_OnSuccess; // result 0
        pz::procedure<void> m_OnFailure; // any other result
        pz::shared_ptr<int32> m_pResult;
        pz::shared_ptr<bool> m_pCancelled;

        // Stores the result, then runs the procedure it selects on the API thread at the next
        // tick: completions arrive on transfer threads. A missing procedure is skipped.
        void Complete(int32 result) const
        {
            if (m_pResult)
                *m_pResult = result;
            const pz::procedure<void> run = result == 0 ? m_OnSuccess : m_OnFailure;
            if (!run)
                return;
            pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(run, nullptr), nullptr, __FILE__, __LINE__);
        }
    };

    // Prepares the SDK's HTTP requests; false on failure.
    static bool Initialize()
    {
        const std::function<bool()>& initialize = InitializeCallback();
        return initialize ? initialize() : true;
    }
    // What Initialize answers while it is set (as the controller's create callback).
    static void SetInitializeCallback(const std::function<bool()>& callback) { InitializeCallback() = callback; }
    static void RemoveInitializeCallback() { InitializeCallback() = nullptr; }

    // The requests to the online search and geocoding service. Until the online services are
    // built none can be queued: each answers false, unless a sender stands in for it (the host's
    // or a test's, as with Initialize). The reply fills landmark (or the output arrays) and the
    // completion reaches observer.
    using TNodeDetailsSender =
        std::function<bool(const uint32& mapVersion, const pz::Vec2<int>& position, const uint8& type,
                           const uint16& category, const uint16& subcategory, const uint32& tileId,
                           const uint32& nameRef, const pz::TLanguageCode& interfaceLanguage,
                           const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                           uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                           TOperationObserver observer)>;
    using TCountryAndStateSender =
        std::function<bool(const uint32& mapVersion, const pz::StringW& name, const pz::Vec2<int>& position,
                           const bool& flag, const pz::TLanguageCode& interfaceLanguage,
                           const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                           uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                           TOperationObserver observer)>;
    using TContourSender =
        std::function<bool(const uint32& mapVersion, const pz::vector<uint32>& ids1, const pz::vector<uint32>& ids2,
                           const pz::vector<uint8>& kinds, pz::vector<uint32>& outParts,
                           pz::vector<pz::Vec2<int>>& outPoints, uint64 tag,
                           qorImpl::TOffboardDataTransferStatistics* statistics, TOperationObserver observer)>;

    static bool RequestNodeDetails(const uint32& mapVersion, const pz::Vec2<int>& position, const uint8& type,
                                   const uint16& category, const uint16& subcategory, const uint32& tileId,
                                   const uint32& nameRef, const pz::TLanguageCode& interfaceLanguage,
                                   const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                                   uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                                   TOperationObserver observer)
    {
        const TNodeDetailsSender& send = Senders().nodeDetails;
        return send && send(mapVersion, position, type, category, subcategory, tileId, nameRef, interfaceLanguage,
                            mapLanguage, landmark, tag, statistics, observer);
    }
    static bool RequestCountryAndStateDetails(const uint32& mapVersion, const pz::StringW& name,
                                              const pz::Vec2<int>& position, const bool& flag,
                                              const pz::TLanguageCode& interfaceLanguage,
                                              const pz::TLanguageCode& mapLanguage,
                                              pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
                                              qorImpl::TOffboardDataTransferStatistics* statistics,
                                              TOperationObserver observer)
    {
        const TCountryAndStateSender& send = Senders().countryAndState;
        return send && send(mapVersion, name, position, flag, interfaceLanguage, mapLanguage, landmark, tag,
                            statistics, observer);
    }
    static bool RequestContour(const uint32& mapVersion, const pz::vector<uint32>& ids1, const pz::vector<uint32>& ids2,
                               const pz::vector<uint8>& kinds, pz::vector<uint32>& outParts,
                               pz::vector<pz::Vec2<int>>& outPoints, uint64 tag,
                               qorImpl::TOffboardDataTransferStatistics* statistics, TOperationObserver observer)
    {
        const TContourSender& send = Senders().contour;
        return send && send(mapVersion, ids1, ids2, kinds, outParts, outPoints, tag, statistics, observer);
    }
    static void SetNodeDetailsSender(const TNodeDetailsSender& send) { Senders().nodeDetails = send; }
    static void SetCountryAndStateSender(const TCountryAndStateSender& send) { Senders().countryAndState = send; }
    static void SetContourSender(const TContourSender& send) { Senders().contour = send; }
    static void RemoveSenders() { Senders() = TSenders(); }

private:
    static std::function<bool()>& InitializeCallback()
    {
        static std::function<bool()> callback;
        return callback;
    }
    struct TSenders {
        TNodeDetailsSender nodeDetails;
        TCountryAndStateSender countryAndState;
        TContourSender contour;
    };
    static TSenders& Senders()
    {
        static TSenders senders;
        return senders;
    }
};
