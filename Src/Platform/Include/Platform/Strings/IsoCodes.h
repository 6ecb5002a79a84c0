#pragma once
// Conversions between the two-letter and three-letter forms of ISO language codes (639-1 and
// 639-2 terminology codes) and country codes (3166-1 alpha-2 and alpha-3), and between the two
// text forms of a language-country tag ('en-US' and 'eng-USA').
//
// Packing, first letter in the lowest byte (the same as the fields of pz::TLanguageCode):
//   'en'  -> uint16 0x6E65          bytes 65 6E
//   'eng' -> int32  0x00676E65      bytes 65 6E 67 00
// 0 is no code. Language codes are lower case, country codes upper case; lookups match exactly.
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {

class IsoLang {
public:
    // The packed three-letter code of a packed two-letter one ('de' -> 'deu'), or 0.
    static int ConvertLanguageIso2_to_Iso3(unsigned short iso2);
    // The packed two-letter code of a packed three-letter one ('deu' -> 'de'), or 0; bibliographic
    // codes ('ger') are not known.
    static unsigned short ConvertLanguageIso3_to_Iso2(int iso3);
};

class IsoCountry {
public:
    // 'US' -> 'USA', or 0.
    static int ConvertCountryIso2_to_Iso3(unsigned short iso2);
    // 'USA' -> 'US', or 0.
    static unsigned short ConvertCountryIso3_to_Iso2(int iso3);
};

class IsoLangCountry {
public:
    // 'eng-USA' -> 'en-US', 'eng' -> 'en'. Parts are split at '-' (empty parts dropped) and must
    // all have three letters; only the first two are converted. Unknown tags give the empty string,
    // except a few fixed tags ("cze" -> "cs", "spa-XAA" -> "es-419" ...); lenient keeps a known
    // language when its country is unknown.
    static StringA ConvertLangCountryIso3_to_Iso2(const StringA& tag, bool lenient);
    // 'en-US' -> 'eng-USA', the same rules with two-letter parts ("zy" -> "cmd").
    static StringA ConvertLangCountryIso2_to_Iso3(const StringA& tag, bool lenient);
};

} // namespace pz
