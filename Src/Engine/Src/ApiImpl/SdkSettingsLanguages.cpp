#include <Engine/ApiImpl/SdkSettingsImpl.h>

namespace qorImpl {

int CSdkSettings::GetLanguage(qor::ILanguage*& out) const
{
    out = nullptr;
    return -45;
}

int CSdkSettings::GetBestLanguageMatch(qor::ILanguage*& out, const qor::IString&, const qor::IString&,
                                       const qor::IString&, int)
{
    out = nullptr;
    return -45;
}

int CSdkSettings::GetLanguageList(qor::IList<qor::ILanguage>*& out)
{
    out = nullptr;
    return -45;
}

int CSdkSettings::SetLanguage(const qor::IString&)
{
    return -45;
}

void CSdkSettings::SetMapLanguage(qor::EMapLanguage mode)
{
    m_MapLanguage = mode;
}

void CSdkSettings::SetStartupLanguage(const pz::TLanguageCode& code)
{
    m_MapLanguageCode = code;
}

void CSdkSettings::ResetLanguageSettings(const pz::TLanguageCode&) {}

} // namespace qorImpl
