#pragma once
// The SDK's text service: coordinates as text, phone numbers in a compact dialable form, and URL
// encoding. The SDK owns its one instance; it keeps no state.
#include <API/Shared.h>

namespace qor {

class IString;

// Any other value formats an empty text.
enum ECoordinateFormatType : int {
    CFT_Decimal = 0,             // 45.512500
    CFT_DegreesMinutesSeconds = 1, // 45:30:45.00
    CFT_DegreesDecimalMinutes = 2, // 45:30.750
};

class IStringFormatter : public ISdkOwner {
public:
    virtual ~IStringFormatter() = default;
    // 1 and the text for -90 < latitude < 90 (with degree signs and N or S), else 0 and out as it was.
    virtual int GetLatitudeAsText(IString& out, double latitude, ECoordinateFormatType type) const = 0;
    // The same for -180 < longitude < 180, with E or W.
    virtual int GetLongitudeAsText(IString& out, double longitude, ECoordinateFormatType type) const = 0;
    // The same for -180 < value < 180, without degree signs or hemisphere letters.
    virtual int GetCoordinateAsText(IString& out, double value, ECoordinateFormatType type) const = 0;
    // The digits of an international number ('+' and, with keepCountryCode, the country code),
    // without the national trunk prefix; a number without '+' unchanged. Always 1.
    virtual int FormatPhoneNumber(IString& out, const IString& number, bool keepCountryCode) const = 0;
    // Percent-encoded UTF-8; 0, or -15 when the output cannot be had.
    virtual int EncodeUrl(const IString& text, IString& out) const = 0;
    // '+' as a space and "%hh" as a byte; -15 and out unchanged for a '%' without two hex digits.
    virtual int DecodeUrl(const IString& text, IString& out) const = 0;
};

} // namespace qor
