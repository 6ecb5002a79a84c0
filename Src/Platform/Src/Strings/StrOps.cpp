#include <locale.h>
#include <Platform/Strings/StrOps.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace pz {
// Named, not anonymous: the library is built in unity batches, where helpers of several files meet.
namespace StrOpsImpl {

inline int Sign(long d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

inline unsigned Fold(unsigned c) { return c < kWcTableSize ? _wcTable[c] : c; }

// One comparison loop for all families. The terminators are tested on the raw units, never on
// their mapped forms: the table maps controls, NUL among them, to the space, so a folded test
// would run past the shorter text ("a," against "a").
template <class Ch, class Map> int Compare(const Ch* a, const Ch* b, unsigned long n, Map map)
{
    for (; n; --n, ++a, ++b) {
        if (!*a || !*b)
            return *a ? 1 : (*b ? -1 : 0);
        const long ca = map(*a);
        const long cb = map(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

constexpr unsigned long kNoBound = ~0ul;

auto WideSame = [](char16_t c) { return static_cast<unsigned>(c); };
auto WideLower = [](char16_t c) { return static_cast<unsigned>(towlower(c)); };
auto WideSimple = [](char16_t c) { return Fold(c); };
auto WideLowerSimple = [](char16_t c) {
    return static_cast<unsigned>(towlower(static_cast<char16_t>(Fold(c))));
};
// Bytes order as signed values, so 0x80..0xFF sort below ASCII. The byte goes to tolower
// unsigned and comes back signed: glibc answers the same for c and c - 256, and GCC assumes that
// tolower of a signed char stays in the signed char range, dropping a later sign extension.
auto NarrowLower = [](char c) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower > 127 ? lower - 256 : lower;
};
auto NarrowSimple = [](char c) { return Fold(static_cast<unsigned char>(c)); };

} // namespace StrOpsImpl

// ---- Basic wide-string functions ----

unsigned long wcslen(const char16_t* s)
{
    const char16_t* p = s;
    while (*p)
        ++p;
    return static_cast<unsigned long>(p - s);
}

char16_t* wcscpy(char16_t* dst, const char16_t* src)
{
    char16_t* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

char16_t* wcsncpy(char16_t* dst, const char16_t* src, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        dst[i] = src[i];
        if (!src[i])
            break;
    }
    return dst;
}

char16_t* wcscat(char16_t* dst, const char16_t* src)
{
    wcscpy(dst + wcslen(dst), src);
    return dst;
}

char16_t* wcschr(const char16_t* s, char16_t c)
{
    for (;; ++s) {
        if (*s == c)
            return const_cast<char16_t*>(s);
        if (!*s)
            return nullptr;
    }
}

char16_t* wcsrchr(const char16_t* s, char16_t c)
{
    const char16_t* last = nullptr;
    for (;; ++s) {
        if (*s == c)
            last = s;
        if (!*s)
            return const_cast<char16_t*>(last);
    }
}

char16_t* wcsstr(const char16_t* s, const char16_t* sub)
{
    if (!*s)
        return nullptr;
    if (!*sub)
        return const_cast<char16_t*>(s);
    for (; *s; ++s) {
        if (*s != *sub)
            continue;
        const char16_t* a = s;
        const char16_t* b = sub;
        while (*b && *a == *b)
            ++a, ++b;
        if (!*b)
            return const_cast<char16_t*>(s);
        if (!*a)
            return nullptr; // the rest of s is shorter than sub
    }
    return nullptr;
}

char16_t* wcspbrk(const char16_t* s, const char16_t* set)
{
    for (; *s; ++s)
        for (const char16_t* p = set; *p; ++p)
            if (*p == *s)
                return const_cast<char16_t*>(s);
    return nullptr;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    return StrOpsImpl::Compare(a, b, StrOpsImpl::kNoBound, StrOpsImpl::WideSame);
}

int wcsncmp(const char16_t* a, const char16_t* b, unsigned long n)
{
    return StrOpsImpl::Compare(a, b, n, StrOpsImpl::WideSame);
}

int wcscoll(const char16_t* a, const char16_t* b)
{
    const unsigned long la = wcslen(a);
    const unsigned long lb = wcslen(b);
    const unsigned long total = sizeof(wchar_t) * (la + 1 + lb + 1);
    if (total > 0xFFFFFFFFul || !Platform::AllocThreadWorkingBuff(static_cast<unsigned>(total)))
        return -1;
    auto_thread_buff_ptr<wchar_t> wa(sizeof(wchar_t) * (la + 1));
    auto_thread_buff_ptr<wchar_t> wb(sizeof(wchar_t) * (lb + 1));
    if (!wa.get() || !wb.get())
        return -1;
    // Surrogates are widened one by one, as the other primitives treat them.
    for (unsigned long i = 0; i <= la; ++i)
        wa[i] = static_cast<wchar_t>(a[i]);
    for (unsigned long i = 0; i <= lb; ++i)
        wb[i] = static_cast<wchar_t>(b[i]);
    return StrOpsImpl::Sign(std::wcscoll(wa.get(), wb.get()));
}

char16_t* wcstokx(char16_t* s, const char16_t* delims, char16_t** save)
{
    if (!s)
        s = *save;
    auto isDelim = [delims](char16_t c) {
        for (const char16_t* d = delims; *d; ++d)
            if (*d == c)
                return true;
        return false;
    };
    while (*s && isDelim(*s))
        ++s;
    if (!*s) {
        *save = s;
        return nullptr;
    }
    char16_t* token = s;
    while (*s && !isDelim(*s))
        ++s;
    if (*s) {
        *s = 0;
        *save = s + 1;
    } else {
        *save = s;
    }
    return token;
}

char16_t* _cwcsdup(const char16_t* s)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data)
        return nullptr;
    const unsigned long bytes = (wcslen(s) + 1) * sizeof(char16_t);
    char16_t* copy = static_cast<char16_t*>(data->m_pMemMgr->Malloc(bytes));
    if (copy)
        std::memcpy(copy, s, bytes);
    return copy;
}

// ---- Comparison families ----

int strcmp_nocase(const char* a, const char* b)
{
    return StrOpsImpl::Compare(a, b, StrOpsImpl::kNoBound, StrOpsImpl::NarrowLower);
}

int strncmp_nocase(const char* a, const char* b, unsigned long n)
{
    return StrOpsImpl::Compare(a, b, n, StrOpsImpl::NarrowLower);
}

int strcmp_simple(const char* a, const char* b)
{
    return StrOpsImpl::Compare(a, b, StrOpsImpl::kNoBound, StrOpsImpl::NarrowSimple);
}

int strncmp_simple(const char* a, const char* b, unsigned long n)
{
    return StrOpsImpl::Compare(a, b, n, StrOpsImpl::NarrowSimple);
}

int wcscmp_nocase(const char16_t* a, const char16_t* b)
{
    return StrOpsImpl::Compare(a, b, StrOpsImpl::kNoBound, StrOpsImpl::WideLower);
}

int wcsncmp_nocase(const char16_t* a, const char16_t* b, unsigned long n)
{
    return StrOpsImpl::Compare(a, b, n, StrOpsImpl::WideLower);
}

int wcscmp_simple(const char16_t* a, const char16_t* b)
{
    return StrOpsImpl::Compare(a, b, StrOpsImpl::kNoBound, StrOpsImpl::WideSimple);
}

int wcsncmp_simple(const char16_t* a, const char16_t* b, unsigned long n)
{
    return StrOpsImpl::Compare(a, b, n, StrOpsImpl::WideSimple);
}

int wcscmp_nocase_simple(const char16_t* a, const char16_t* b)
{
    return StrOpsImpl::Compare(a, b, StrOpsImpl::kNoBound, StrOpsImpl::WideLowerSimple);
}

int wcsncmp_nocase_simple(const char16_t* a, const char16_t* b, unsigned long n)
{
    return StrOpsImpl::Compare(a, b, n, StrOpsImpl::WideLowerSimple);
}

// ---- Single characters ----

char16_t normalize(char16_t c)
{
    if (c >= kWcTableSize)
        return c;
    const uint16 folded = _wcTable[c];
    return folded == 0x20 ? c : static_cast<char16_t>(folded);
}

// ---- Number conversion ----

double AtoF(const char* text)
{
    if (!text)
        return 0;
    // The C locale's strtod: '.' is the decimal point whatever the process locale says, and the
    // whole number is read at once (sign, fraction and exponent in one rounding), so that texts
    // such as " -1.5", "1.5e3" or "12.5 km" read as the number they start with.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

char* FtoA(double value, char* dst)
{
    // DBL_MAX in fixed notation: 309 digits, sign, point, six decimals and terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    // "%f" writes the locale's decimal separator and no grouping, so the only ',' is the point.
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = '.';
    // A separator of several bytes (some locales use U+066B) becomes one '.'.
    const char* point = std::localeconv()->decimal_point;
    const size_t pointLen = point ? std::strlen(point) : 0;
    if (pointLen > 1)
        if (char* at = std::strstr(text, point)) {
            *at = '.';
            std::memmove(at + 1, at + pointLen, std::strlen(at + pointLen) + 1);
        }
    std::memcpy(dst, text, std::strlen(text) + 1);
    return dst;
}

} // namespace pz
