#include <Engine/ApiImpl/SdkSettingsImpl.h>

namespace qorImpl {

int CSdkSettings::LoadVoiceList(bool)
{
    return -1;
}

int CSdkSettings::GetVoice(qor::IVoice*& out) const
{
    out = new CVoice(m_CurrentVoice);
    return 0;
}

int CSdkSettings::SetVoiceByPath(const qor::IString&, const qor::ILanguage*)
{
    return -45;
}

int CSdkSettings::GetBestVoiceMatch(qor::IList<qor::IVoice>*& out, const qor::IString&, const qor::IString&)
{
    out = nullptr;
    return -45;
}

void CSdkSettings::SetRawBundleFileOrTTS(CString, bool) {}

} // namespace qorImpl
