#pragma once
// Fakes behind the SDK registry's seams: a registry that installs itself for the test's scope,
// an online services controller, a position service with its provider and a localization that
// answers each string id with a text naming it.
#include <API/LocalizationManager.h>
#include <API/StdString.h>
#include <API/String.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKInternal.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/EventSources/IEventSource.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qortest {

class FakeOnlineServices;

// A registry installed for the test's scope. Lend puts a service the test keeps into a member
// and takes it out again before the registry frees its members; lending null takes it out now.
class ScopedRegistry : public sdk_internal::TCollection {
public:
    ScopedRegistry() { Set(this); }
    ~ScopedRegistry()
    {
        for (auto& giveBack : m_GiveBack)
            giveBack();
        Set(nullptr);
    }
    template <class M, class T> void Lend(M& member, T* object)
    {
        M* held = &member;
        if (m_Lent.count(held))
            member.release();
        member.reset(object);
        if (m_Lent.insert(held).second)
            m_GiveBack.push_back([held]() { held->release(); });
    }
    // SDK settings whose online services controller is a fake, or none with false.
    FakeOnlineServices* UseOnlineServices(bool on = true);

private:
    std::vector<std::function<void()>> m_GiveBack;
    std::set<const void*> m_Lent;
};

class FakeOnlineServices : public COnlineServicesController {
    struct Unheard : IOnlineServiceRestrictionStateListener {
        void OnlineServiceStateChanged(pz::TServicesIDs id, bool online) override
        {
            if (RestrictionListenerHook())
                RestrictionListenerHook()(id, online);
        }
    };
    static Unheard& Nobody()
    {
        static Unheard nobody;
        return nobody;
    }

public:
    FakeOnlineServices() : COnlineServicesController(Nobody()) {}
    // Run, while set, on every service state change of any fake, on the changing thread, as the
    // settings' listener runs; set and cleared while no other thread changes a restriction.
    static std::function<void(pz::TServicesIDs, bool)>& RestrictionListenerHook()
    {
        static std::function<void(pz::TServicesIDs, bool)> hook;
        return hook;
    }
    qor::INetworkListener::ENetworkType GetNetworkType() const override
    {
        return static_cast<qor::INetworkListener::ENetworkType>(m_NetworkType);
    }
    pz::StringA GetAppAuthorization() const override { return pz::StringA("Bearer t0ken"); }
    bool IsSslDisabled() const override { return true; }
    pz::StringA GetPublicIp() override { return pz::StringA("10.1.2.3"); }
    int GetProxyInfo(pz::StringABase& host, uint32& port) const override
    {
        // As the controller: no proxy leaves no host and no port.
        host.SetString(m_ProxyKind ? "proxy.test" : "");
        port = m_ProxyKind ? 3128 : 0;
        return m_ProxyKind;
    }
    int m_NetworkType = 0;
    int m_ProxyKind = 2;

    bool IsOnline(pz::TServicesIDs serviceId, int* reason) const override
    {
        const bool online = m_Online.count(serviceId) != 0;
        if (!online && reason && m_nOfflineReason != 0)
            *reason = m_nOfflineReason;
        return online;
    }
    // The reason an offline service answers with; 0 leaves the caller's value.
    int m_nOfflineReason = 0;
    bool IsConnected() const override { return m_bConnected; }
    pz::shared_ptr<const pz::StringA> GetServiceURL(pz::TServicesIDs serviceId, bool) const override
    {
        auto it = m_Urls.find(serviceId);
        if (it == m_Urls.end())
            return pz::shared_ptr<const pz::StringA>();
        return pz::shared_ptr<const pz::StringA>(pz::make_shared<pz::StringA>(it->second.c_str()));
    }
    // The one URL of the service, none without.
    void GetServiceURLs(pz::TServicesIDs serviceId, pz::vector<pz::StringA>& urls) const override
    {
        auto it = m_Urls.find(serviceId);
        if (it != m_Urls.end())
            urls.push_back(pz::StringA(it->second.c_str()));
    }
    std::set<int> m_Online;
    std::map<int, std::string> m_Urls;
    bool m_bConnected = false;
};

inline FakeOnlineServices* ScopedRegistry::UseOnlineServices(bool on)
{
    m_pSettings.reset();
    if (!on)
        return nullptr;
    IOnlineServicesController::SetCreateCallback([](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) {
        return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<FakeOnlineServices>());
    });
    m_pSettings.reset(new qorImpl::CSdkSettings());
    IOnlineServicesController::RemoveCreateCallback();
    return static_cast<FakeOnlineServices*>(m_pSettings->GetOnlineServices());
}

// A fix of the given acquisition time (milliseconds) and fix quality, at (lat, lon).
inline pz::shared_ptr<esm::datatypes::Position> FakeImprovedPosition(int64_t timeMs, int fix = 3, double lat = 0.0,
                                                                     double lon = 0.0)
{
    return pz::make_shared<esm::datatypes::Position>(long(timeMs), long(timeMs), esm::datatypes::ELocationProvider(1), lat,
                                                     lon, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                                     esm::datatypes::EFixQuality(fix));
}

// The matching event source of FakePositionProvider: its position at any time.
class FakeMatchingSource : public esm::eventsource::IEventSource {
public:
    explicit FakeMatchingSource(pz::shared_ptr<esm::datatypes::IPosition> position) : m_Position(std::move(position)) {}
    const esm::eventsource::IEventSourceMetadata* GetMetadata() const override { return nullptr; }
    int AddListener(pz::weak_ptr<esm::eventsource::IEventSourceListener>) override { return 0; }
    int RemoveListener(esm::eventsource::IEventSourceListener*) override { return 0; }
    pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType kind, int64) const override
    {
        return kind == esm::datatypes::DT_Position ? pz::shared_ptr<esm::datatypes::IData>(m_Position)
                                                   : pz::shared_ptr<esm::datatypes::IData>();
    }
    pz::shared_ptr<esm::datatypes::IPosition> m_Position;
};

// A provider whose type, matched position and mount information a test sets; the routes it is
// given are kept in order (an empty one as null).
class FakePositionProvider : public esm::newdp::IPositionProvider {
public:
    int GetType() const override { return m_Type; }
    int Start() override { return 0; }
    int Stop() override { return 0; }
    int AttachPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject> route) override
    {
        m_Routes.push_back(route);
        return 0;
    }
    pz::shared_ptr<esm::datatypes::IData> GetRawData(esm::datatypes::EDataType) const override
    {
        return pz::shared_ptr<esm::datatypes::IData>();
    }
    std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> GetImprovedPosition() override
    {
        return {m_Position, false};
    }
    pz::shared_ptr<esm::datatypes::IData> GetMountInformation() const override { return m_Mount; }
    pz::shared_ptr<esm::datasource::IDataSource> GetDataSource() const override
    {
        return pz::shared_ptr<esm::datasource::IDataSource>();
    }
    pz::shared_ptr<esm::datasource::IPlaybackDataSource> GetPlaybackDataSource() const override
    {
        return pz::shared_ptr<esm::datasource::IPlaybackDataSource>();
    }
    pz::shared_ptr<esm::eventsource::IEventSource> GetSFEventSource() const override
    {
        return pz::shared_ptr<esm::eventsource::IEventSource>();
    }
    pz::shared_ptr<esm::eventsource::IEventSource> GetMMEventSource() const override
    {
        return pz::make_shared<FakeMatchingSource>(m_Position);
    }
    // Drops the position, mount information and routes: they live on the platform's heap, and an
    // object whose last owner goes after the platform is never destroyed (nor what it holds), so a
    // fixture calls this before it stops the platform.
    void Release()
    {
        m_Position.reset();
        m_Mount.reset();
        m_Routes.clear();
    }
    int m_Type = 0;
    pz::shared_ptr<esm::datatypes::IPosition> m_Position;
    pz::shared_ptr<esm::datatypes::IData> m_Mount;
    std::vector<pz::shared_ptr<esm::datatypes::IRouteObject>> m_Routes;
};

// A test's provider handed out as the service's reference, which does not own it.
inline pz::shared_ptr<esm::newdp::IPositionProvider> UnownedProvider(esm::newdp::IPositionProvider* provider)
{
    if (!provider)
        return pz::shared_ptr<esm::newdp::IPositionProvider>();
    return pz::shared_ptr<esm::newdp::IPositionProvider>(provider, [](esm::newdp::IPositionProvider*) {});
}

class FakePositionService : public qorImpl::CPositionService {
public:
    pz::shared_ptr<esm::newdp::IPositionProvider> GetPositionProvider() const override
    {
        return UnownedProvider(m_pProvider);
    }
    esm::newdp::IPositionProvider* m_pProvider = nullptr;
};

class FakeDebug : public qorImpl::CDebug {
public:
    void OnAllocHit(const char* name, unsigned int line, unsigned long size) override
    {
        m_Hits.push_back(std::string(name) + ":" + std::to_string(line) + ":" + std::to_string(size));
    }
    void OnMaxAllocHit(unsigned long size) override { m_Hits.push_back("max:" + std::to_string(size)); }
    std::vector<std::string> m_Hits;
};

// Each id's text is the prefix and the id in hex ("ui:F7519567"); the asked ids are kept.
class FakeLocalization : public qor::ILocalizationManager {
public:
    explicit FakeLocalization(const char* prefix) : m_Prefix(prefix) {}
    const char16_t* GetStringById(int id, bool all) override
    {
        m_Asked.push_back({static_cast<unsigned int>(id), all});
        char text[32];
        std::snprintf(text, sizeof text, "%s:%08X", m_Prefix, static_cast<unsigned int>(id));
        std::u16string& kept = m_Texts[static_cast<unsigned int>(id)];
        kept.assign(text, text + std::char_traits<char>::length(text));
        return kept.c_str();
    }
    const qor::IString& GetNativeLanguageName(const qor::ILanguage&) override { return m_Empty; }

    const char* m_Prefix;
    std::vector<std::pair<unsigned int, bool>> m_Asked;
    std::map<unsigned int, std::u16string> m_Texts;
    qor::StdString m_Empty;
};

} // namespace qortest
