#pragma once
// The SDK that the QML layer's tests create through XqManager's creation seam: a FakeSdk that
// keeps the creation arguments it was given, registers a tick receiver and starts the host timer
// as the engine's start does, and clears the process's SDK pointer when released.
#include "support/FakeSdk.h"

#include <API/ApiCallLogger.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/String.h>
#include <API/TimerService.h>
#include <API/SdkSettings.h>
#include <API/Screen.h>
#include <API/MapViewListener.h>
#include <API/SoundPlayingService.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Platform/Utils/Platform.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// What the creation was handed, in the creation's order.
struct QmlSdkCreation {
    int calls = 0;
    std::string apiVersion;
    unsigned int variant = 0;
    std::string resources;
    std::string data;
    qor::ITimerService* timer = nullptr;
    int savePolicy = -1;
    std::string language = "unset";
    std::string ttsLanguage = "unset";
    bool useExceptions = true;
    qor::IApiCallLogger* logger = nullptr;
    bool progressEmpty = false;
    bool crashCallbackEmpty = false;
};

// SDK settings that keep the application tokens handed to them and answer nothing else.
class TokenRecordingSettings : public qor::ISdkSettings {
public:
    int SetAppAuthorization(const qor::IString& token) override
    {
        m_Tokens.push_back(token.ConvertToString(0, -1));
        return 0;
    }
    std::vector<std::string> m_Tokens;

    qor::EUnitSystem GetUnitSystem() const override { return qor::EMetric; }
    void SetUnitSystem(qor::EUnitSystem) override {}
    void SetDecimalSeparator(char16_t) override {}
    char16_t GetDecimalSeparator() const override { return u'.'; }
    void SetDigitGroupSeparator(char16_t) override {}
    char16_t GetDigitGroupSeparator() const override { return u','; }
    bool GetAllowConnection() const override { return false; }
    void SetAllowConnection(bool, qor::Listener<qor::IOffboardListener>) override {}
    void SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType, bool) override {}
    bool GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType, qor::ITransferStatistics**) const override
    {
        return false;
    }
    int GetOnlineServiceRestriction(qor::EServiceGroupType) const override { return 0; }
    int GetTopicNotificationsServiceRestriction() const override { return 0; }
    int GetLanguage(qor::ILanguage*& out) const override { return (out = nullptr), -4; }
    int GetBestLanguageMatch(qor::ILanguage*& out, const qor::IString&, const qor::IString&, const qor::IString&,
                             int) override
    {
        return (out = nullptr), -4;
    }
    int GetLanguageList(qor::IList<qor::ILanguage>*& out) override { return (out = nullptr), -4; }
    int SetLanguage(const qor::IString&) override { return -4; }
    qor::EMapLanguage GetMapLanguage() const override { return qor::EAutomaticLanguage; }
    void SetMapLanguage(qor::EMapLanguage) override {}
    int GetVoice(qor::IVoice*& out) const override { return (out = nullptr), -4; }
    int GetBestVoiceMatch(qor::IList<qor::IVoice>*& out, const qor::IString&, const qor::IString&) override
    {
        return (out = nullptr), -4;
    }
    int SetNetworkProvider(qor::Listener<qor::INetworkProvider>) override { return -4; }
    int SetTilesMaxSpace(int) override { return -4; }
    int GetTilesMaxSpace() const override { return 0; }
    void SetApplicationName(const qor::IString&) override {}
    const qor::IString& GetApplicationName() const override { return m_Empty; }
    void SetApplicationVersion(int, int, int) override {}
    void GetApplicationVersion(int& major, int& minor, int& revision) const override { major = minor = revision = 0; }
    void SetDeviceName(const qor::IString&) override {}
    const qor::IString& GetDeviceName() const override { return m_Empty; }
    void SetDeviceModel(const qor::IString&) override {}
    const qor::IString& GetDeviceModel() const override { return m_Empty; }
    int SetVoiceByPath(const qor::IString&, const qor::ILanguage*) override { return -4; }
    qor::Listener<qor::INetworkProvider> GetNetworkProvider() const override { return {}; }
    int GetAppAuthorization(qor::IString& token) const override
    {
        token.Assign(m_Tokens.empty() ? "" : m_Tokens.back().c_str(), -1);
        return 0;
    }

private:
    qorImpl::CString m_Empty;
};

class QmlTestSdk : public FakeSdk, public qor::ITimerListener {
public:
    qor::ISdkSettings* SdkSettings() override { return m_pSettings ? m_pSettings : &m_Settings; }
    TokenRecordingSettings m_Settings;
    // Settings of a test's own in place of m_Settings, when set.
    qor::ISdkSettings* m_pSettings = nullptr;
    void onTimer() override
    {
        ++m_Ticks;
        if (m_OnTick)
            m_OnTick();
    }
    void Release() override
    {
        ++m_SdkReleases;
        if (m_OnRelease)
            m_OnRelease();
        qor::SDKPtr = nullptr;
    }
    // Run as the SDK is released, while it still counts as the process's SDK.
    std::function<void()> m_OnRelease;

    // The services the services manager asks for. Each call below is written to m_Calls, in
    // order; the services are the test's when set, else none (or FakeSdk's position service).
    std::vector<std::string> m_Calls;
    std::function<int(qor::ISoundPlayingService*&)> m_ProduceSoundService;
    std::function<int(qor::ISoundPlayer*&, int)> m_ProduceSoundPlayer;
    qor::IContentStore* m_pContentStore = nullptr;
    qor::IPositionService* m_pPositionService = nullptr;
    bool m_bNoPositionService = false; // answers -45, as a factory whose owner is not built
    qor::SdkVersion m_Version{0, 0, 0, 0, ""};
    std::string m_Revision;
    qor::IIconDatabase* IconDatabase() override
    {
        m_Calls.push_back("IconDatabase()");
        return FakeSdk::IconDatabase();
    }
    qor::ILandmarkStoreManager* LandmarkStoreManager() override
    {
        m_Calls.push_back("LandmarkStoreManager()");
        return nullptr;
    }
    qor::IMapDetails* MapDetails() override
    {
        m_Calls.push_back("MapDetails()");
        return nullptr;
    }
    qor::IContentStore* ContentStore() override
    {
        m_Calls.push_back("ContentStore()");
        return m_pContentStore;
    }
    int Produce(qor::IList<qor::IContentStoreItem>*& out) override
    {
        m_Calls.push_back("Produce(IList<IContentStoreItem>)");
        out = new qorImpl::TContentStoreItemList();
        return 0;
    }
    int Produce(qor::ISoundPlayingService*& out) override
    {
        m_Calls.push_back("Produce(ISoundPlayingService)");
        return m_ProduceSoundService ? m_ProduceSoundService(out) : qor::ISdk::Produce(out);
    }
    int Produce(qor::ISoundPlayer*& out, int mimeType) override
    {
        m_Calls.push_back("Produce(ISoundPlayer," + std::to_string(mimeType) + ")");
        if (m_ProduceSoundPlayer)
            return m_ProduceSoundPlayer(out, mimeType);
        out = nullptr;
        return -4; // as the engine: no player of its own
    }
    int Produce(qor::IPositionService*& out) override
    {
        m_Calls.push_back("Produce(IPositionService)");
        if (m_bNoPositionService)
            return qor::ISdk::Produce(out);
        if (!m_pPositionService)
            return FakeSdk::Produce(out);
        out = m_pPositionService;
        return 0;
    }
    qor::SdkVersion GetSdkVersion() override
    {
        m_Calls.push_back("GetSdkVersion()");
        qor::SdkVersion version = m_Version;
        version.revision = m_Revision.c_str();
        return version;
    }
    // The map item's engine objects, from the hooks when they are set (the recording doubles of
    // QmlMapDoubles.h), else as FakeSdk makes them.
    int Produce(qor::IScreen*& out, const qor::Listener<qor::IOpenGLContext>& host) override
    {
        return m_ProduceScreen ? m_ProduceScreen(out, host) : qor::ISdk::Produce(out, host);
    }
    int Produce(qor::IMapView*& out, const qor::Listener<qor::IMapViewListener>& listener, int kind) override
    {
        return m_ProduceMapView ? m_ProduceMapView(out, listener, kind) : FakeSdk::Produce(out, listener, kind);
    }
    // Route lists, for the centring on several routes.
    int Produce(qor::IList<qor::IRoute>*& out) override
    {
        out = new qorImpl::CObjListImpl<qor::IRoute, FakeRoute, qor::Route>();
        return 0;
    }
    std::function<int(qor::IScreen*&, const qor::Listener<qor::IOpenGLContext>&)> m_ProduceScreen;
    std::function<int(qor::IMapView*&, const qor::Listener<qor::IMapViewListener>&, int)> m_ProduceMapView;
    int m_Ticks = 0;
    int m_SdkReleases = 0;
    // Run inside each tick, when set.
    std::function<void()> m_OnTick;
};

inline QmlSdkCreation& QmlCreation()
{
    static QmlSdkCreation creation;
    return creation;
}

inline QmlTestSdk& QmlSdk()
{
    static QmlTestSdk sdk;
    return sdk;
}

// The result the next creation answers; anything but 0 makes no SDK.
inline int& QmlCreationResult()
{
    static int result = 0;
    return result;
}

inline std::string QmlUtf8(const qor::String& text)
{
    const qor::IString* held = text.operator->();
    return held ? held->ConvertToString(0, -1) : std::string();
}

// Has CreateSDKInstance's signature; records, then starts the test SDK's timer at 10 ms.
inline std::pair<qor::ISdk*, int> CreateQmlTestSdk(const qor::String& apiVersion, unsigned int variant,
                                                   const qor::String& resources, const qor::String& data,
                                                   const qor::Listener<qor::ITimerService>& timer,
                                                   qor::EDataSavePolicy savePolicy, const qor::String& language,
                                                   const qor::String& ttsLanguage, bool useExceptions,
                                                   const qor::Listener<qor::IApiCallLogger>& logger,
                                                   const qor::Listener<qor::IProgressListener>& progress,
                                                   qor::CrashCallback crashCallback)
{
    QmlSdkCreation& c = QmlCreation();
    ++c.calls;
    c.apiVersion = QmlUtf8(apiVersion);
    c.variant = variant;
    c.resources = QmlUtf8(resources);
    c.data = QmlUtf8(data);
    c.timer = timer.getRawPointer();
    c.savePolicy = savePolicy;
    c.language = QmlUtf8(language);
    c.ttsLanguage = QmlUtf8(ttsLanguage);
    c.useExceptions = useExceptions;
    c.logger = logger.getRawPointer();
    c.progressEmpty = progress.getRawPointer() == nullptr;
    c.crashCallbackEmpty = crashCallback == nullptr;
    if (QmlCreationResult() != 0)
        return {nullptr, QmlCreationResult()};
    // As the engine's start does: the API values the QML objects make (the settings' language
    // codes among them) allocate from the platform. It stays up until exit.
    pz::Platform::Initialize(false);
    qor::SDKPtr = &QmlSdk();
    if (qor::ITimerService* service = c.timer) {
        service->onRegisterListener(&QmlSdk());
        service->onStartTimer(10);
    }
    return {&QmlSdk(), 0};
}

} // namespace qortest
