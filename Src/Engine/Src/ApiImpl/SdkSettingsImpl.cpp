#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Platform/Strings/HexText.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>

#include <cstring>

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
    return GetOnlineServices()->GetNetworkProvider();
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
    (void)service, (void)online;
    CMapView::RefreshAllActiveViews();
}

} // namespace qorImpl
