// Formatting with the decimal separator of a language. The C library writes the separator of the
// process locale, the UTF-16 engine always '.'; the conversions to rewrite are bracketed with a
// marker in the format, so that after formatting each number is found again without parsing the
// output (a text argument may hold any '.' or ',').
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>
#include <cstdarg>
#include <cstring>

namespace pz {

namespace string_format_local {

template <class Ch> struct Family;
template <> struct Family<char> {
    using Heap = StringA;
    static constexpr char kMarker = 0x01;
    static uint32 Len(const char* p) { return static_cast<uint32>(std::strlen(p)); }
};
template <> struct Family<wchar> {
    using Heap = StringW;
    static constexpr wchar kMarker = control_char[0];
    static uint32 Len(const wchar* p) { return static_cast<uint32>(pz::wcslen(p)); }
};

constexpr uint32 Pack(const char* code)
{
    return static_cast<uint32>(static_cast<unsigned char>(code[0])) |
           static_cast<uint32>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<uint32>(static_cast<unsigned char>(code[2])) << 16;
}

char DecimalSeparator(const TLanguageCode& lang)
{
    static constexpr uint32 kCommaLanguages[] = {Pack("swe"), Pack("fra"), Pack("spa"), Pack("ita"), Pack("nld"),
                                                 Pack("por"), Pack("ell"), Pack("pol"), Pack("tur"), Pack("deu")};
    const uint32 code = static_cast<uint32>(lang.m_Language);
    for (uint32 comma : kCommaLanguages)
        if (code == comma)
            return ',';
    return '.';
}

// For the '%' at f[i]: the index past the 'f' of a "%f" or "%.<precision>f" (precision digits or
// '*', an 'l' or 'L' size allowed), or 0 for a conversion that keeps its separator. A precision
// with another conversion ("%.3s") gets no marker: pairing it with some later 'f' would bracket
// text that is not a number.
template <class Ch> uint32 MarkedEnd(const Ch* f, uint32 i)
{
    if (f[i + 1] == 'f')
        return i + 2;
    if (f[i + 1] != '.')
        return 0;
    uint32 k = i + 2;
    while ((f[k] >= '0' && f[k] <= '9') || f[k] == '*')
        ++k;
    while (f[k] == 'l' || f[k] == 'L')
        ++k;
    return f[k] == 'f' ? k + 1 : 0;
}

// One pass over the format; with out given, writes the marked copy. Returns the number of marked
// conversions. "%%" is a literal and never starts a conversion.
template <class Ch> uint32 Mark(const Ch* f, Ch* out)
{
    const Ch kMarker = Family<Ch>::kMarker;
    uint32 marked = 0;
    uint32 o = 0;
    for (uint32 i = 0; f[i];) {
        if (f[i] != '%') {
            if (out)
                out[o] = f[i];
            ++o;
            ++i;
            continue;
        }
        if (f[i + 1] == '%') {
            if (out) {
                out[o] = '%';
                out[o + 1] = '%';
            }
            o += 2;
            i += 2;
            continue;
        }
        const uint32 end = MarkedEnd(f, i);
        if (!end) {
            if (out)
                out[o] = f[i];
            ++o;
            ++i;
            continue;
        }
        ++marked;
        if (out) {
            out[o++] = kMarker;
            for (; i < end; ++i)
                out[o++] = f[i];
            out[o++] = kMarker;
        } else {
            o += end - i + 2;
            i = end;
        }
    }
    return marked;
}

// Removes the markers and rewrites the first '.' or ',' between each pair (a pair without one,
// "%.0f" or "inf", stays as it is). False when a pair is open at the end: the output was cut.
template <class Ch> bool ApplySeparator(Ch* text, Ch sep)
{
    // An empty heap string sits on the shared empty buffer, which is never written.
    if (!*text)
        return true;
    const Ch kMarker = Family<Ch>::kMarker;
    Ch* w = text;
    bool inside = false;
    bool done = false;
    for (const Ch* r = text; *r; ++r) {
        Ch c = *r;
        if (c == kMarker) {
            inside = !inside;
            done = false;
            continue;
        }
        if (inside && !done && (c == '.' || c == ',')) {
            c = sep;
            done = true;
        }
        *w++ = c;
    }
    *w = 0;
    return !inside;
}

template <class Ch, class Base> bool Format(Base& s, char sep, const Ch* f, va_list args)
{
    const uint32 marked = f ? Mark<Ch>(f, nullptr) : 0;
    if (marked == 0)
        return s.FormatEx(f, args);
    typename Family<Ch>::Heap copy;
    if (!copy.SetLength(Family<Ch>::Len(f) + 2 * marked)) {
        s.Empty();
        return false;
    }
    Mark<Ch>(f, copy.GetPtr());
    const bool ok = s.FormatEx(copy.GetString(), args);
    // The UTF-16 engine only fails on an empty output or a refused heap block, where the content
    // holds no markers of this call.
    if (sizeof(Ch) == 2 && !ok)
        return false;
    if (!ApplySeparator<Ch>(s.GetPtr(), static_cast<Ch>(sep))) {
        if (sizeof(Ch) == 1)
            PZ_ASSERT(false);
        return false;
    }
    return ok;
}

} // namespace string_format_local

bool StringABase::FormatL_(const TLanguageCode& lang, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const bool ok = string_format_local::Format<char>(*this, string_format_local::DecimalSeparator(lang), pszFormat, args);
    va_end(args);
    return ok;
}

bool StringABase::FormatLI_(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const bool ok = string_format_local::Format<char>(*this, '.', pszFormat, args);
    va_end(args);
    return ok;
}

bool StringWBase::FormatL_(const TLanguageCode& lang, const wchar* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const bool ok = string_format_local::Format<wchar>(*this, string_format_local::DecimalSeparator(lang), pszFormat, args);
    va_end(args);
    return ok;
}

bool StringWBase::FormatLI_(const wchar* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const bool ok = string_format_local::Format<wchar>(*this, '.', pszFormat, args);
    va_end(args);
    return ok;
}

} // namespace pz
