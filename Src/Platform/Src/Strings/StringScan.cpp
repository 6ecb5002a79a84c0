/*
 * A small scanf for 8-bit and UTF-16 text, written as templates over the character type, plus a
 * UTF-16 date formatter built on strftime. Scan walks format and input side by side: blanks and
 * plain characters are matched there, and conversions go to Handle, which reads a field, stores it
 * through the next argument and moves both positions on. The first mismatch or failed field ends
 * the scan, and the result is the number of values stored, without suppressed ones.
 */
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/StringFormat.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/System.h>
#include <cstring>
#include <ctime>

namespace pz {
namespace _scan {

// A width has at most four digits; one number's text at most 99 characters.
constexpr int KWIDTH_DIGIT = 4;
constexpr int KMAX_DIGIT_NO = 99;

template <class Ch> bool IsBlank(Ch c) { return c == ' ' || c == '\t' || c == '\n'; }
template <class Ch> bool IsDigit(Ch c) { return c >= '0' && c <= '9'; }
template <class Ch> bool IsHex(Ch c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
template <class Ch> bool IsConversion(Ch c)
{
    switch (c) {
    case 'c': case 'C': case 's': case 'S': case 'd': case 'i': case 'o': case 'u': case 'x':
    case 'e': case 'E': case 'f': case 'g': case 'G': case 'p':
        return true;
    default:
        return false;
    }
}

// digits must have room for KWIDTH_DIGIT + 1 units. Digits past the fourth are skipped, so "12345"
// gives "1234", and format ends at the first unit that is no digit.
template <class Ch> bool ReadWidth(const Ch*& format, Ch* digits)
{
    int nCount = 0;
    bool any = false;
    while (IsDigit(*format)) {
        if (nCount < KWIDTH_DIGIT)
            digits[nCount++] = *format;
        else if (nCount == KWIDTH_DIGIT) {
            System::Assert(false, "nCount < KWIDTH_DIGIT", "pz::readWidth", __FILE__, __LINE__);
            ++nCount;
        }
        any = true;
        ++format;
    }
    digits[nCount > KWIDTH_DIGIT ? KWIDTH_DIGIT : nCount] = 0;
    return any;
}

template <class Ch> int WidthValue(const Ch* digits)
{
    int w = 0;
    for (; *digits; ++digits)
        w = w * 10 + (*digits - '0');
    return w;
}

// Per family: the fixed text that holds one number and the conversions it reads.
template <class Ch> struct Family;
template <> struct Family<char> {
    using Text = TextA<KMAX_DIGIT_NO + 1>;
    static float Float(const Text& t) { return static_cast<float>(AtoF(t.GetString())); }
};
template <> struct Family<char16_t> {
    using Text = TextW<KMAX_DIGIT_NO + 1>;
    static float Float(const Text& t) { return static_cast<float>(t.ToFloat()); }
};

// The length of the run a number conversion accepts at in, bounded by the width and by 99.
template <class Ch> int NumberRun(const Ch* in, Ch conv, int limit)
{
    int n = 0;
    bool dot = false;
    while (n < limit && in[n]) {
        const Ch c = in[n];
        // Hex takes neither a sign nor a "0x" prefix: "0x1F" stops after the '0'.
        if (conv == 'x') {
            if (!IsHex(c))
                break;
        } else if ((c == '+' || c == '-') && n == 0) {
        } else if (IsDigit(c)) {
        } else if (c == '.' && !dot && (conv == 'e' || conv == 'E' || conv == 'f' || conv == 'g' || conv == 'G')) {
            dot = true;
        } else
            break;
        ++n;
    }
    return n;
}

template <class Ch>
bool Handle(const Ch*& input, const Ch*& format, va_list* args, int& nCount, int nWidth, bool bSuppress)
{
    // format stands one unit before the conversion: on the '%' at first, on the last width digit
    // in a recursive call. For "%5d" it moves to the '5', ReadWidth takes it to the 'd', and the
    // step back leaves format[1] at 'd' again, now with nWidth 5.
    const Ch c = format[1];
    if (c == '*') {
        format += 2;
        Ch digits[KWIDTH_DIGIT + 1];
        ReadWidth(format, digits);
        // The '%' is gone: step back one so that the conversion sits right after the position.
        --format;
        return Handle(input, format, args, nCount, -1, true);
    }
    if (IsDigit(c)) {
        ++format;
        Ch digits[KWIDTH_DIGIT + 1];
        ReadWidth(format, digits);
        --format;
        const int w = WidthValue(digits);
        return Handle(input, format, args, nCount, w > 0 ? w : -1, bSuppress);
    }
    if (!IsConversion(c)) {
        System::Assert(false, "false", "pz::handleFormatSpecification", __FILE__, __LINE__);
        return false;
    }
    // The conversion counts as consumed from here on, even if the field then fails.
    format += 2;
    if (!input)
        return false;
    const int limit = nWidth > 0 ? nWidth : 0x7FFFFFFF;
    switch (c) {
    case 'p':
        // Stores the current input position itself and consumes nothing; the pointer is valid only
        // as long as the input text.
        if (!bSuppress) {
            *va_arg(*args, const Ch**) = input;
            ++nCount;
        }
        return true;
    case 'c':
    case 'C':
        if (!*input)
            return false;
        if (!bSuppress) {
            *va_arg(*args, Ch*) = *input;
            ++nCount;
        }
        ++input;
        return true;
    case 's':
    case 'S': {
        int n = 0;
        while (n < limit && input[n] && !IsBlank(input[n]))
            ++n;
        if (n == 0)
            return false;
        if (!bSuppress) {
            // The destination needs room for the field and a terminator, so "%15s" takes 16 units;
            // without a width only the input bounds the field. Leading blanks are not skipped
            // here: they need a blank in the format.
            Ch* dst = va_arg(*args, Ch*);
            std::memcpy(dst, input, static_cast<size_t>(n) * sizeof(Ch));
            dst[n] = 0;
            ++nCount;
        }
        input += n;
        return true;
    }
    default:
        break;
    }
    // One more than KMAX_DIGIT_NO is allowed so that a run that is too long can be told from one
    // of exactly 99; it is then cut to what Text holds, and the rest stays in the input.
    int n = NumberRun(input, c, limit < KMAX_DIGIT_NO + 1 ? limit : KMAX_DIGIT_NO + 1);
    if (n > KMAX_DIGIT_NO) {
        System::Assert(false, "nDigitsNo < KMAX_DIGIT_NO", "pz::handleFormatSpecification", __FILE__, __LINE__);
        n = KMAX_DIGIT_NO;
    }
    // A sign alone is no number.
    int digits = 0;
    for (int i = 0; i < n; ++i)
        digits += IsHex(input[i]) ? 1 : 0;
    // A lone "-" or "." ends here with input unmoved and nothing stored.
    if (digits == 0)
        return false;
    if (!bSuppress) {
        // The run is copied because the input goes on behind it. The target is an int32 or a
        // float, never a double, even for 'e', 'f' and 'g'.
        typename Family<Ch>::Text text;
        text.SetString(input, static_cast<uint32>(n));
        if (c == 'x')
            *va_arg(*args, int32*) = text.ToHex();
        else if (c == 'd' || c == 'i' || c == 'o' || c == 'u')
            *va_arg(*args, int32*) = text.ToInt();
        else
            *va_arg(*args, float*) = Family<Ch>::Float(text);
        ++nCount;
    }
    input += n;
    return true;
}

template <class Ch> int Scan(const Ch* input, const Ch* format, va_list* args)
{
    int nCount = 0;
    if (!input || !format)
        return 0;
    // Running out of input ends the scan too, so conversions left in the format store nothing and
    // their targets keep their values.
    while (*format && *input) {
        // A blank in the format matches a run of blanks of any length, also an empty one.
        if (IsBlank(*format)) {
            while (IsBlank(*input))
                ++input;
            ++format;
            continue;
        }
        if (*format == '%') {
            // Look past '*' and the width at the conversion; the terminator stops the look.
            const Ch* look = format + 1;
            if (*look == '*')
                ++look;
            while (IsDigit(*look))
                ++look;
            // A '%' before anything else falls through and is compared as a plain character, so
            // the conversion assertion in Handle is not reached from here.
            if (IsConversion(*look)) {
                if (!Handle(input, format, args, nCount, -1, false))
                    return nCount;
                continue;
            }
        }
        if (*format != *input)
            return nCount;
        ++format;
        ++input;
    }
    return nCount;
}

} // namespace _scan

int casscanf(const char* input, const char* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    const int n = _scan::Scan(input, format, &ap);
    va_end(ap);
    return n;
}

int asscanf(const char* input, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = casscanf(input, format, args);
    va_end(args);
    return n;
}

int cwsscanf(const char16_t* input, const char16_t* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    const int n = _scan::Scan(input, format, &ap);
    va_end(ap);
    return n;
}

bool ahandleFormatSpecification(const char*& input, const char*& format, va_list* args, int& nCount, int nWidth,
                                bool bSuppress)
{
    return _scan::Handle(input, format, args, nCount, nWidth, bSuppress);
}

bool whandleFormatSpecification(const char16_t*& input, const char16_t*& format, va_list* args, int& nCount,
                                int nWidth, bool bSuppress)
{
    return _scan::Handle(input, format, args, nCount, nWidth, bSuppress);
}

bool areadWidth(const char*& format, char* digits)
{
    return _scan::ReadWidth(format, digits);
}

bool wreadWidth(const char16_t*& format, char16_t* digits)
{
    return _scan::ReadWidth(format, digits);
}

unsigned long wcsftime(char16_t* dst, unsigned long size, const char16_t* format, const tm* time)
{
    if (!dst || size == 0)
        return 0;
    *dst = 0;
    if (!format || !time)
        return 0;
    char fmt[256];
    const int flen = utf16_to_utf8(format, static_cast<int>(pz::wcslen(format)), fmt, sizeof fmt - 1, false);
    fmt[flen > 0 ? (flen < 255 ? flen : 255) : 0] = 0;
    char text[1024];
    // A UTF-8 character takes up to 4 bytes, so size 10 gives strftime 40, capped at the buffer.
    const size_t room = 4 * size < sizeof text ? 4 * size : sizeof text;
    const size_t len = std::strftime(text, room, fmt, time);
    // strftime returns 0 if the text does not fit and leaves the buffer undefined; ending it at
    // len turns that into an empty string.
    text[len < sizeof text ? len : sizeof text - 1] = 0;
    // One unit per character: a character beyond U+FFFF is cut to its low 16 bits.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    unsigned long n = 0;
    while (*s && n + 1 < size) {
        uint32 c = *s++;
        const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) {
            c &= 0x3Fu >> more;
            for (int i = 0; i < more && (*s & 0xC0) == 0x80; ++i)
                c = (c << 6) | (*s++ & 0x3F);
        }
        dst[n++] = static_cast<char16_t>(c);
    }
    dst[n] = 0;
    return 0;
}

} // namespace pz
