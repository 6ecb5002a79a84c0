#include <Engine/ApiImpl/VoiceImpl.h>

namespace qorImpl {

CVoice::CVoice(const pz::TLanguageCode& code, const pz::StringW& name, const pz::StringW& fileName,
               qor::EVoiceType type, const unsigned long& id)
    : m_Language(code), m_Type(type), m_Id(id)
{
    m_Name.Assign(name.GetString(), static_cast<int>(name.GetLength()));
    m_FileName.Assign(fileName.GetString(), static_cast<int>(fileName.GetLength()));
}

int CVoice::Assign(const qor::IVoice& other)
{
    if (&other == this)
        return 0;
    m_Language.Assign(other.GetLanguage());
    m_Name.Assign(other.GetName());
    m_FileName.Assign(other.GetFileName());
    m_Type = other.GetType();
    m_Id = other.GetId();
    return 0;
}

void CVoice::Assign(const CVoice& other)
{
    Assign(static_cast<const qor::IVoice&>(other));
}

} // namespace qorImpl

int qor::ProduceWith(ISdk& sdk, IVoice*& out)
{
    (void)sdk;
    out = new qorImpl::CVoice();
    return out ? 0 : -14;
}
