#pragma once
// The engine's voice value: a recorded voice bundle of the content store (type 0, the item's id)
// or a text-to-speech voice of a speech language (type 1, id 0, file "<native name>.proto").
#include <API/Voice.h>
#include <Engine/ApiImpl/LanguageImpl.h>

namespace qorImpl {

class CVoice : public qor::IVoice, public pzAlloc {
public:
    CVoice() = default;
    // The language is built from code, so it carries the interface localization's native name.
    CVoice(const pz::TLanguageCode& code, const pz::StringW& name, const pz::StringW& fileName, qor::EVoiceType type,
           const unsigned long& id);
    CVoice(const CVoice& other) : qor::IVoice(other) { Assign(other); }
    CVoice& operator=(const CVoice& other)
    {
        Assign(other);
        return *this;
    }

    const qor::IString& GetName() const override { return m_Name; }
    const qor::ILanguage& GetLanguage() const override { return m_Language; }
    const qor::IString& GetFileName() const override { return m_FileName; }
    qor::EVoiceType GetType() const override { return m_Type; }
    uint64_t GetId() const override { return m_Id; }
    int Assign(const qor::IVoice& other) override;
    void Assign(const CVoice& other);
    void SetName(const CString& name) { m_Name.Assign(name); }

private:
    CLanguage m_Language;
    CString m_Name;
    CString m_FileName;
    qor::EVoiceType m_Type = qor::EHumanVoice;
    uint64_t m_Id = 0;
};

} // namespace qorImpl
