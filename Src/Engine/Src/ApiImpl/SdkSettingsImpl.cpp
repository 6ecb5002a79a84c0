#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Platform/IO/Log.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Platform/Strings/HexText.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>


namespace qorImpl {

namespace sdk_settings_detail {

// The build revision's hexadecimal text as a number; eight digits overflow into the sign bit.
int RevisionFromHex(const char* text)
{
    uint32_t value = 0;
    for (const char* c = text; c && *c; ++c)
        value = value * 16 + static_cast<uint32_t>(pz::Hex2Dec(*c));
    return static_cast<int>(value);
}

} // namespace sdk_settings_detail

CSdkSettings::CSdkSettings()
    : m_VersionMajor(static_cast<int>(pz::TAppVariant::GetMajorVersion())),
      m_VersionMinor(static_cast<int>(pz::TAppVariant::GetMinorVersion())),
      m_VersionRevision(sdk_settings_detail::RevisionFromHex(pz::TAppVariant::GetBuildRevision()))
{
    m_MapLanguageCode.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    const char* appName = pz::TAppVariant::GetAppName();
    m_AppName.Assign(appName ? appName : "", -1);
    // The separators live in the process: a new SDK starts without any.
    pz::System::m_DecimalSep[0] = 0;
    pz::System::m_GroupSep[0] = 0;
    m_pOnlineServices = IOnlineServicesController::Instance(*this);
}

CSdkSettings::~CSdkSettings() = default;

void CSdkSettings::SetDecimalSeparator(char16_t separator)
{
    pz::System::m_DecimalSep[0] = separator;
    pz::System::m_DecimalSep[1] = 0;
}

char16_t CSdkSettings::GetDecimalSeparator() const
{
    return pz::System::m_DecimalSep[0];
}

void CSdkSettings::SetDigitGroupSeparator(char16_t separator)
{
    pz::System::m_GroupSep[0] = separator;
    pz::System::m_GroupSep[1] = 0;
}

char16_t CSdkSettings::GetDigitGroupSeparator() const
{
    return pz::System::m_GroupSep[0];
}

COnlineServicesController* CSdkSettings::GetOnlineServices()
{
    // Instance makes the one kind of controller there is.
    return static_cast<COnlineServicesController*>(m_pOnlineServices.get());
}

const COnlineServicesController* CSdkSettings::GetOnlineServices() const
{
    return static_cast<const COnlineServicesController*>(m_pOnlineServices.get());
}

bool CSdkSettings::GetAllowConnection() const
{
    return GetOnlineServices()->GetAllowConnection();
}

void CSdkSettings::SetAllowConnection(bool allow, qor::Listener<qor::IOffboardListener> listener)
{
    COnlineServicesController* controller = GetOnlineServices();
    controller->SetOffboardListener(std::move(listener));
    controller->SetAllowConnection(allow);
}

void CSdkSettings::SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group, bool allow)
{
    GetOnlineServices()->SetAllowOffboardServiceOnExtraChargedNetwork(group, allow);
}

bool CSdkSettings::GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group,
                                                                qor::ITransferStatistics** statistics) const
{
    return GetOnlineServices()->GetAllowOffboardServiceOnExtraChargedNetwork(group, statistics);
}

int CSdkSettings::GetOnlineServiceRestriction(qor::EServiceGroupType group) const
{
    return GetOnlineServices()->GetOnlineServiceRestriction(group);
}

int CSdkSettings::GetTopicNotificationsServiceRestriction() const
{
    return GetOnlineServices()->GetTopicNotificationsServiceRestriction();
}

int CSdkSettings::SetNetworkProvider(qor::Listener<qor::INetworkProvider> provider)
{
    GetOnlineServices()->SetNetworkProvider(std::move(provider));
    return 0;
}

qor::Listener<qor::INetworkProvider> CSdkSettings::GetNetworkProvider() const
{
    // The controller's accessor is not const: the handle it holds is.
    return m_pOnlineServices->GetNetworkProvider();
}

int CSdkSettings::SetAppAuthorization(const qor::IString& token)
{
    GetOnlineServices()->SetApiToken(&token);
    return 0;
}

int CSdkSettings::GetAppAuthorization(qor::IString& token) const
{
    const pz::StringA held = GetOnlineServices()->GetApiToken();
    token.Assign(held.GetString() ? held.GetString() : "", -1);
    return 0;
}

int CSdkSettings::SetTilesMaxSpace(int space)
{
    if (space < 0)
        return -15;
    m_TilesMaxSpace.store(space);
    if (space != 0)
        if (COnlineDataStorage* storage = SDK::GetOnlineDataStorage())
            storage->CheckCacheSize(true);
    return 0;
}

void CSdkSettings::SetApplicationVersion(int major, int minor, int revision)
{
    m_VersionMajor = major;
    m_VersionMinor = minor;
    m_VersionRevision = revision;
}

void CSdkSettings::GetApplicationVersion(int& major, int& minor, int& revision) const
{
    major = m_VersionMajor;
    minor = m_VersionMinor;
    revision = m_VersionRevision;
}

void CSdkSettings::OnlineServiceStateChanged(pz::TServicesIDs service, bool online)
{
    // The service group the application hears about; -1 for services it does not see.
    int group = -1;
    const OffboardListener relay(GetOnlineServices()->GetOffboardListener());
    switch (static_cast<int>(service)) {
    case pz::eMapService:
        if (online) {
            pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Send WorldwideRoadMapSupportReady", "SDK", PZ_FUNC_NAME);
            // Posted: the controller reports from a transfer thread, where application code
            // must not run.
            relay.OnWorldwideRoadMapSupportEnabled();
        }
        group = qor::EMapDataService;
        break;
    case 2:
        group = 2;
        break;
    case pz::eTraffic:
        if (CTraffic* traffic = SDK::GetTraffic())
            if (const pz::shared_ptr<CTrafficManager> manager = traffic->GetTrafficOverlay())
                manager->InitOnlineMode(online);
        group = qor::ETrafficService;
        break;
    case pz::eRouting:
        if (online)
            if (CNavigationService* navigation = SDK::GetNavigationService())
                navigation->InitOnlineMode();
        break;
    case pz::eContentDownload:
        if (CContentStore* store = SDK::GetContentStore(false))
            store->ConnectionStatusUpdated(online);
        group = qor::EContentService;
        break;
    case pz::eGenericOnlineTiles:
        if (COverlayService* overlays = SDK::GetOverlayService())
            overlays->SetOnlineMode(online);
        break;
    default:
        break;
    }
    if (group >= 0)
        relay.OnConnectionStatusUpdate(static_cast<qor::EServiceGroupType>(group), online);
    CMapView::RefreshAllActiveViews();
}

} // namespace qorImpl
