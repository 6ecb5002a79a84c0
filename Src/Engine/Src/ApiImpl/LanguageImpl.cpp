/*
 * Holds a language as letter codes, a script variant, a direction flag and a native name. A packed
 * language code is unpacked into the code strings, and the localization manager then looks up the
 * name from those strings, so the codes have to be in place first. The two text forms are rebuilt
 * on each request in buffers of the object, which the callers read by reference or pointer.
 */
#include <API/LocalizationManager.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

namespace qorImpl {

namespace language_impl_detail {

// The code's letters of one field, lowest byte first, up to the first zero byte.
void UnpackCodeField(int32_t field, int letters, CString& out)
{
    // Room for four units without a terminator, so letters must not exceed 4; the length goes to
    // Assign separately.
    char16_t text[4];
    int length = 0;
    const uint32_t bits = static_cast<uint32_t>(field);
    for (; length < letters; ++length) {
        const char16_t c = static_cast<char16_t>((bits >> (8 * length)) & 0xFF);
        if (!c)
            break;
        text[length] = c;
    }
    out.Assign(text, length);
}

} // namespace language_impl_detail

CLanguage::CLanguage(const CLanguage& other)
    : qor::ILanguage(other), m_bRightToLeft(other.m_bRightToLeft), m_ScriptCode(other.m_ScriptCode),
      m_RegionCode(other.m_RegionCode), m_LanguageCode(other.m_LanguageCode), m_Name(other.m_Name),
      m_Variant(other.m_Variant), m_Text(other.m_Text), m_TextA(other.m_TextA)
{
}

void CLanguage::Assign(const pz::TLanguageCode& code)
{
    m_bRightToLeft = code.IsRightToLeft();
    language_impl_detail::UnpackCodeField(code.m_Language, 3, m_LanguageCode);
    language_impl_detail::UnpackCodeField(code.m_Region, 3, m_RegionCode);
    language_impl_detail::UnpackCodeField(code.m_Script, 4, m_ScriptCode);
    // Only 256 and 512 are kept; a code with variant 3, for instance, is stored as 0.
    m_Variant = qor::EScriptVariant(code.m_Variant == 256 || code.m_Variant == 512 ? code.m_Variant : 0);
    // The manager reads the language, region, script and variant back from this object, so the
    // lookup must stay below their assignments.
    if (qor::ILocalizationManager* localization = SDK::GetLocalization())
        m_Name.Assign(localization->GetNativeLanguageName(*this));
    else
        m_Name.Assign(u"", 0);
}

// Later fields are still assigned after a failure, so a nonzero result can leave a partly updated
// language. The text buffers are not copied, because ToString rebuilds them.
int CLanguage::Assign(const qor::ILanguage& other)
{
    if (&other == this)
        return 0;
    // A code or name refused its memory makes the language no copy: the first failure is the result.
    m_bRightToLeft = other.IsRightToLeft();
    int result = m_ScriptCode.Assign(other.GetScriptCode());
    result = FirstFailure(result, m_RegionCode.Assign(other.GetRegionCode()));
    result = FirstFailure(result, m_LanguageCode.Assign(other.GetLanguageCode()));
    m_Variant = other.GetVariant();
    return FirstFailure(result, m_Name.Assign(other.GetName()));
}

// An empty part keeps its hyphen: language "en", region "US", no script and variant 0 give
// "en-US--0".
const qor::IString& CLanguage::ToString()
{
    m_Text.Assign(m_LanguageCode);
    m_Text.AppendString(u"-", 1);
    m_Text.AppendString(m_RegionCode.GetData(), m_RegionCode.GetLength());
    m_Text.AppendString(u"-", 1);
    m_Text.AppendString(m_ScriptCode.GetData(), m_ScriptCode.GetLength());
    m_Text.AppendString(u"-", 1);
    switch (static_cast<int>(m_Variant)) {
    case 0: m_Text.AppendString(u"0", 1); break;
    case 256: m_Text.AppendString(u"1", 1); break;
    case 512: m_Text.AppendString(u"2", 1); break;
    default: break; // any other variant leaves the trailing hyphen
    }
    return m_Text;
}

// The pointer leads into m_TextA, so it must not be kept across another call or Clear.
const char* CLanguage::ToANSIString()
{
    m_TextA.SetString(ToString().GetData());
    return m_TextA.GetString();
}

void CLanguage::Clear()
{
    m_bRightToLeft = false;
    for (CString* text : {&m_ScriptCode, &m_RegionCode, &m_LanguageCode, &m_Name, &m_Text})
        text->Assign(u"", 0);
    m_TextA.SetString("");
    m_Variant = qor::EScriptVariant(0);
}

// The local language ends with the call, hence the heap copy, which the caller has to delete.
CString* CLanguage::GetLanguageName(const pz::TLanguageCode& code)
{
    const CLanguage language(code);
    return new CString(language.m_Name);
}

} // namespace qorImpl

int qor::ProduceWith(ISdk& sdk, ILanguage*& out)
{
    (void)sdk;
    out = new qorImpl::CLanguage();
    return out ? 0 : -14;
}
