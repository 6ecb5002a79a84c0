#pragma once
// The engine's language value: the three ISO codes, the script variant, the native name from the
// interface localization and the text forms rebuilt on demand. Values are independent copies: one
// made from a code does not follow later language changes.
#include <API/Language.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/LanguageCode.h>

namespace qorImpl {

class CLanguage : public qor::ILanguage, public pzAlloc {
public:
    // Every text empty, variant 0, left to right.
    CLanguage() = default;
    explicit CLanguage(const pz::TLanguageCode& code) { Assign(code); }
    CLanguage(const CLanguage& other);
    CLanguage& operator=(const CLanguage& other)
    {
        Assign(static_cast<const qor::ILanguage&>(other));
        return *this;
    }

    // Codes, variant and right-to-left from code; the name is the interface localization's
    // native name of the best matching offered language, or empty.
    void Assign(const pz::TLanguageCode& code);
    // Codes, variant, name and right-to-left from any implementation; not the text forms.
    int Assign(const qor::ILanguage& other) override;
    void SetName(const qor::IString& name) override { m_Name.Assign(name); }
    const qor::IString& GetName() const override { return m_Name; }
    void SetLanguageCode(const qor::IString& code) override { m_LanguageCode.Assign(code); }
    const qor::IString& GetLanguageCode() const override { return m_LanguageCode; }
    void SetRegionCode(const qor::IString& code) override { m_RegionCode.Assign(code); }
    const qor::IString& GetRegionCode() const override { return m_RegionCode; }
    void SetScriptCode(const qor::IString& code) override { m_ScriptCode.Assign(code); }
    const qor::IString& GetScriptCode() const override { return m_ScriptCode; }
    void SetVariant(qor::EScriptVariant variant) override { m_Variant = variant; }
    qor::EScriptVariant GetVariant() const override { return m_Variant; }
    bool IsRightToLeft() const override { return m_bRightToLeft; }
    // Language-region-script-digit, the digit 0, 1 or 2 for variant 0, 256 or 512 and none for
    // any other variant.
    const qor::IString& ToString() override;
    const char* ToANSIString() override;

    void Clear();
    // The codes as a language code: each text packed one unit a byte from the lowest up, script
    // and variant included, not normalised.
    pz::TLanguageCode GetCode() const;
    // A new string (the caller's reference) with the name CLanguage(code) would get.
    static CString* GetLanguageName(const pz::TLanguageCode& code);

private:
    bool m_bRightToLeft = false;
    CString m_ScriptCode;
    CString m_RegionCode;
    CString m_LanguageCode;
    CString m_Name;
    qor::EScriptVariant m_Variant = qor::EScriptVariant(0);
    CString m_Text;
    pz::StringA m_TextA;
};

} // namespace qorImpl
