#pragma once
// One localization of the SDK (interface, speech or speech recognition): the translations
// resource reader bound to the resource file under the application's folders. Used on the API
// thread only: the native-name answer is one shared string.
#include <API/LocalizationManager.h>
#include <DBTools/ProtoStrings.h>
#include <Engine/ApiImpl/CString.h>

namespace qorImpl {

class CLocalization : public CProtoStrings, public qor::ILocalizationManager {
public:
    CLocalization();
    ~CLocalization() override = default;

    // Selects the resource language that matches the tag best; false when the resource is
    // missing or cannot be read.
    bool Create(const char* languageTag);

    // "Translations.proto" in "Data\Res\" under the application's base folders, the first found.
    bool GetResPath(pz::StringW& path) override;
    const char16_t* GetStringById(int id, bool marked) override;
    // The first of the offered languages with the highest match cost; cost 0 never matches.
    const qor::IString& GetNativeLanguageName(const qor::ILanguage& language) override;

private:
    CString m_NativeName;
};

} // namespace qorImpl
