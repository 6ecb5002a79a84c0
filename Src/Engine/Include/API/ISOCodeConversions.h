#pragma once
// Conversions between the two-letter and three-letter ISO forms of country codes (3166-1 alpha-2
// and alpha-3) and language codes (639-1 and the 639-2 terminology codes).
#include <API/Shared.h>

namespace qor {

class IString;

enum EISOCodeType : int {
    // 3166-1 alpha-2, 639-1
    ISO_2 = 0,
    // 3166-1 alpha-3, 639-2
    ISO_3 = 1,
};

class IISOCodeConversions : public ISdkOwner {
public:
    virtual ~IISOCodeConversions() = default;
    // The code converted into the wanted form, into out: 0; -15 for another type, a code of the
    // wrong length or one the tables lack, with out left as it was.
    virtual int ConvertCountryIso(const IString& code, IString& out, EISOCodeType type) const = 0;
    virtual int ConvertLanguageIso(const IString& code, IString& out, EISOCodeType type) const = 0;
    // By the count of ASCII letters in the text: 2 gives 0, 3 gives 1, any other -1.
    virtual int GetType(const IString& code) const = 0;
};

} // namespace qor
