/*
 * Converts country and language codes between their two-letter and three-letter forms. The static
 * converters pack the text into one integer, put it through a foundation table and unpack the
 * answer, with empty text standing for every failure. The two const converters choose a direction
 * from the wanted type, call the static ones through function pointers and turn empty text into
 * -15. Countries are folded to upper case and languages to lower case before the lookup, so input
 * in either case finds the same entry.
 */
#include <Engine/ApiImpl/ISOCodeConversionsImpl.h>
#include <Platform/Strings/IsoCodes.h>

#include <cwctype>

namespace qorImpl {

namespace isoconv {

// The code's units case-folded and packed one per byte, first in the lowest; 0 for another
// length or a unit beyond ASCII, whose low byte alone could alias a real code.
unsigned PackCode(const qor::IString& code, int length, bool upper)
{
    // The length has to match exactly, so a three-letter code never enters a two-letter table cut
    // short.
    if (code.GetLength() != length)
        return 0;
    const char16_t* text = code.GetData();
    unsigned packed = 0;
    for (int i = 0; i < length; ++i) {
        const std::wint_t unit = upper ? std::towupper(text[i]) : std::towlower(text[i]);
        if (unit == 0 || unit > 0x7F)
            return 0;
        // "us" folded to upper case gives 0x55 for U and 0x53 for S, packed as 0x5355.
        packed |= static_cast<unsigned>(unit) << (8 * i);
    }
    return packed;
}

// Reads bytes from the lowest up and stops at the first zero one: 0x5355 gives "US", and 0 gives
// empty text, which callers take as not found.
CText<4> UnpackCode(unsigned packed)
{
    char16_t text[5] = {};
    int length = 0;
    for (; length < 4 && (packed >> (8 * length)) & 0xFF; ++length)
        text[length] = static_cast<char16_t>((packed >> (8 * length)) & 0xFF);
    return CText<4>(text, length);
}

// The foundation's tables on packed codes.
unsigned Country2To3(unsigned code)
{
    // Two units of at most 0x7F fill 16 bits, so the narrowing loses nothing.
    return static_cast<unsigned>(pz::IsoCountry::ConvertCountryIso2_to_Iso3(static_cast<unsigned short>(code)));
}
unsigned Country3To2(unsigned code) { return pz::IsoCountry::ConvertCountryIso3_to_Iso2(static_cast<int>(code)); }
unsigned Lang2To3(unsigned code)
{
    return static_cast<unsigned>(pz::IsoLang::ConvertLanguageIso2_to_Iso3(static_cast<unsigned short>(code)));
}
unsigned Lang3To2(unsigned code) { return pz::IsoLang::ConvertLanguageIso3_to_Iso2(static_cast<int>(code)); }

CText<4> Lookup(const qor::IString& code, int length, bool upper, unsigned (*table)(unsigned))
{
    const unsigned packed = PackCode(code, length, upper);
    // A code that could not be packed skips the table, so the 0 of PackCode is never looked up as
    // a key.
    return UnpackCode(packed ? table(packed) : 0);
}

using TConvert = CText<4> (*)(const qor::IString&);

// The type names the form wanted, and the code is taken to be in the other one. Asking for ISO_3
// with "USA" runs the two-to-three table, fails the length check and answers -15.
int ConvertInto(const qor::IString& code, qor::IString& out, qor::EISOCodeType type, TConvert to3, TConvert to2)
{
    if (type != qor::ISO_2 && type != qor::ISO_3)
        return -15;
    const CText<4> converted = (type == qor::ISO_3 ? to3 : to2)(code);
    // A failed conversion returns before out is written, so the caller's text stays as it was.
    if (converted.GetLength() == 0)
        return -15;
    const int result = out.Assign(converted);
    // A positive result of Assign is reported as 0; an error passes through unchanged.
    return result < 0 ? result : 0;
}

} // namespace isoconv

CText<4> CISOCodeConversions::ConvertCountryISO2ToISO3(const qor::IString& code)
{
    return isoconv::Lookup(code, 2, true, isoconv::Country2To3);
}

CText<4> CISOCodeConversions::ConvertCountryISO3ToISO2(const qor::IString& code)
{
    return isoconv::Lookup(code, 3, true, isoconv::Country3To2);
}

CText<4> CISOCodeConversions::ConvertLanguageISO2ToISO3(const qor::IString& code)
{
    return isoconv::Lookup(code, 2, false, isoconv::Lang2To3);
}

CText<4> CISOCodeConversions::ConvertLanguageISO3ToISO2(const qor::IString& code)
{
    return isoconv::Lookup(code, 3, false, isoconv::Lang3To2);
}

int CISOCodeConversions::ConvertCountryIso(const qor::IString& code, qor::IString& out,
                                           qor::EISOCodeType type) const
{
    return isoconv::ConvertInto(code, out, type, ConvertCountryISO2ToISO3, ConvertCountryISO3ToISO2);
}

int CISOCodeConversions::ConvertLanguageIso(const qor::IString& code, qor::IString& out,
                                            qor::EISOCodeType type) const
{
    return isoconv::ConvertInto(code, out, type, ConvertLanguageISO2ToISO3, ConvertLanguageISO3ToISO2);
}

// Judges by the number of ASCII letters alone, without asking the tables: "xx" is ISO_2 whether or
// not such a code exists. Other units are skipped, so "U-S" counts two letters as well.
int CISOCodeConversions::GetType(const qor::IString& code) const
{
    int letters = 0;
    const char16_t* text = code.GetData();
    for (int i = 0; i < code.GetLength(); ++i)
        if ((text[i] >= u'A' && text[i] <= u'Z') || (text[i] >= u'a' && text[i] <= u'z'))
            ++letters;
    return letters == 2 ? qor::ISO_2 : letters == 3 ? qor::ISO_3 : -1;
}

} // namespace qorImpl
