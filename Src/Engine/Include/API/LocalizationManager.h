#pragma once
// The translated texts of one language and the native names of the languages on offer.
#include <API/Shared.h>

namespace qor {

class ILanguage;
class IString;

class ILocalizationManager : public ISdkOwner {
public:
    virtual ~ILocalizationManager() = default;
    // The text of a string id in the current language; marked strings only with marked set (null
    // otherwise); an unknown id gives the empty text.
    virtual const char16_t* GetStringById(int id, bool marked) = 0;
    // The native name of the offered language that matches the given one best, or the empty text;
    // valid until the next call.
    virtual const IString& GetNativeLanguageName(const ILanguage& language) = 0;
};

} // namespace qor
