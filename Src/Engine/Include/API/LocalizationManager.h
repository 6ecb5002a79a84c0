#pragma once
// Translated texts of one language, by 32-bit string id; the SDK holds one for the interface, one
// for speech and one for speech recognition.
namespace qor {

class ILanguage;
class IString;

class ILocalizationManager {
public:
    virtual ~ILocalizationManager() = default;
    // The text of id in the current language; the empty text for an id the resource lacks.
    virtual const char16_t* GetStringById(int id, bool all) = 0;
    virtual const IString& GetNativeLanguageName(const ILanguage& language) = 0;
};

} // namespace qor
