#include <API/String.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>
#include <Platform/Strings/DString.h>

#include <cctype>
#include <cmath>

namespace qorImpl {

namespace string_formatter_detail {

// Degrees, minutes, seconds and hundredths of |value|, each cut. The cut is taken on the whole
// count of hundredths with a tolerance far below one of them: 45.5125 is stored as 45.51249999...,
// and cutting each field in turn would show 45:30:44.99.
struct TDegMinSec {
    int degrees, minutes, seconds, hundredths;
    explicit TDegMinSec(double value)
    {
        const long long total = static_cast<long long>(std::floor(std::fabs(value) * 360000.0 + 1e-6));
        degrees = static_cast<int>(total / 360000);
        minutes = static_cast<int>(total / 6000 % 60);
        seconds = static_cast<int>(total / 100 % 60);
        hundredths = static_cast<int>(total % 100);
    }
};

// Degrees and decimal minutes of |value| as "%.3f" will show them: rounded to thousandths of a
// minute first, so that 59.9996 minutes carry into the degrees instead of printing as 60.000.
struct TDegMin {
    int degrees;
    double minutes;
    explicit TDegMin(double value)
    {
        const long long total = std::llround(std::fabs(value) * 60000.0);
        degrees = static_cast<int>(total / 60000);
        minutes = static_cast<double>(total % 60000) / 1000.0;
    }
};

// The three notations; degrees false leaves out the degree signs, the hemisphere letters and the
// spaces (the plain coordinate form, which shows the sign instead).
bool FormatAngle(pz::StringW& text, double value, qor::ECoordinateFormatType type, bool degrees, char16_t positive,
                 char16_t negative)
{
    const char16_t hemisphere = value < 0 ? negative : positive;
    switch (type) {
    case qor::CFT_Decimal:
        return degrees ? text.Format_(u"%.6f\u00B0", value) : text.Format_(u"%.6f", value);
    case qor::CFT_DegreesMinutesSeconds: {
        const TDegMinSec a(value);
        if (degrees)
            return text.Format_(u"%d\u00B0%02d'%02d.%02d\" %c", a.degrees, a.minutes, a.seconds, a.hundredths,
                                hemisphere);
        // The sign is shown: without it a southern or western value would read as its mirror.
        return text.Format_(u"%s%d:%02d:%02d.%02d", value < 0 ? u"-" : u"", a.degrees, a.minutes, a.seconds,
                            a.hundredths);
    }
    case qor::CFT_DegreesDecimalMinutes: {
        const TDegMin a(value);
        if (degrees)
            return text.Format_(u"%d\u00B0 %.3f' %c", a.degrees, a.minutes, hemisphere);
        return text.Format_(u"%s%d:%.3f", value < 0 ? u"-" : u"", a.degrees, a.minutes);
    }
    }
    text.Empty();
    return true;
}

int AngleText(qor::IString& out, double value, double limit, qor::ECoordinateFormatType type, bool degrees,
              char16_t positive, char16_t negative)
{
    // Written this way round so that NaN is outside too.
    if (!(value > -limit && value < limit))
        return 0;
    pz::StringW text;
    if (!FormatAngle(text, value, type, degrees, positive, negative))
        text.Empty();
    out.Assign(text.GetPtr(), static_cast<int>(text.GetLength()));
    return 1;
}

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether every '%' has two hexadecimal digits after it; the foundation's decoder would log a
// runtime assertion for a bad escape in what is only the application's input.
bool EscapesWellFormed(const pz::StringA& text)
{
    const char* p = text.GetPtr();
    const uint32 n = text.GetLength();
    for (uint32 i = 0; i < n; ++i)
        if (p[i] == '%') {
            if (n - i < 3 || !IsHexDigit(p[i + 1]) || !IsHexDigit(p[i + 2]))
                return false;
            i += 2;
        }
    return true;
}

pz::StringA ToUtf8(const qor::IString& text)
{
    return pz::StringA(text.GetData(), static_cast<uint32>(text.GetLength()));
}

} // namespace string_formatter_detail

using namespace string_formatter_detail;

int CStringFormatter::GetLatitudeAsText(qor::IString& out, double latitude, qor::ECoordinateFormatType type) const
{
    return AngleText(out, latitude, 90.0, type, true, u'N', u'S');
}

int CStringFormatter::GetLongitudeAsText(qor::IString& out, double longitude, qor::ECoordinateFormatType type) const
{
    return AngleText(out, longitude, 180.0, type, true, u'E', u'W');
}

int CStringFormatter::GetCoordinateAsText(qor::IString& out, double value, qor::ECoordinateFormatType type) const
{
    return AngleText(out, value, 180.0, type, false, 0, 0);
}

int CStringFormatter::FormatPhoneNumber(qor::IString& out, const qor::IString& number, bool keepCountryCode) const
{
    const char16_t* s = number.GetData();
    const int n = number.GetLength();
    int i = number.FindString(u'+', 0);
    if (i < 0) {
        if (&out != &number)
            out.Assign(number);
        return 1;
    }
    pz::StringW digits;
    if (keepCountryCode)
        digits += u'+';
    auto countryDigit = [&](char16_t c) {
        if (keepCountryCode && IsAsciiDigit(c))
            digits += c;
    };
    ++i;
    // Country code: "(..)" and what follows up to the dash, or everything up to the dash.
    if (i < n && s[i] == u'(') {
        for (++i; i < n && s[i] != u')'; ++i)
            countryDigit(s[i]);
        if (i < n)
            ++i;
    }
    for (; i < n && s[i] != u'-'; ++i)
        countryDigit(s[i]);
    bool complete = i >= n;
    // Trunk prefix: "(..)", or a leading 0. Any other first digit is part of the number.
    for (++i; !complete && i < n; ++i) {
        if (s[i] == u'(') {
            const int close = number.FindString(u')', i);
            if (close < 0)
                complete = true;
            else
                i = close + 1;
            break;
        }
        if (IsAsciiDigit(s[i])) {
            if (s[i] == u'0')
                ++i;
            break;
        }
    }
    for (; !complete && i < n; ++i)
        if (IsAsciiDigit(s[i]))
            digits += s[i];
    out.Assign(digits.GetPtr(), static_cast<int>(digits.GetLength()));
    return 1;
}

int CStringFormatter::EncodeUrl(const qor::IString& text, qor::IString& out) const
{
    pz::StringA encoded;
    if (!pz::StringA::UrlEncode(ToUtf8(text), encoded))
        return -15;
    out.Assign(encoded.GetPtr(), static_cast<int>(encoded.GetLength()));
    return 0;
}

int CStringFormatter::DecodeUrl(const qor::IString& text, qor::IString& out) const
{
    const pz::StringA utf8 = ToUtf8(text);
    pz::StringA decoded;
    if (!EscapesWellFormed(utf8) || !pz::StringA::UrlDecode(utf8, decoded))
        return -15;
    out.Assign(decoded.GetPtr(), static_cast<int>(decoded.GetLength()));
    return 0;
}

} // namespace qorImpl
