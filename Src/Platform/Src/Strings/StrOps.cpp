#include <locale.h>
#include <Platform/Strings/StrOps.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Eight units at a time with SSE2. An aligned 16-byte read never leaves the page of its first
// byte, and an unaligned one is only made when it ends in the same page, so the units read past
// a terminator are never a fault; the sanitizers would still report them, so they get the unit
// loops.
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer) && !__has_feature(memory_sanitizer)
#define PZ_WIDE_SSE2 1
#endif
#else
#define PZ_WIDE_SSE2 1
#endif
#endif

#ifdef PZ_WIDE_SSE2
// The first unit at or after s that is 0 or c (kEndOnly: c is 0, one comparison a block), found
// from the bits, two per unit, of aligned blocks. Texts at an odd address take the unit loop.
template <bool kEndOnly> const char16_t* WideFindUnitOrEnd(const char16_t* s, char16_t c)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(s);
    if (addr & 1) {
        while (*s && *s != c)
            ++s;
        return s;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i unit = _mm_set1_epi16(static_cast<short>(c));
    const char* block = reinterpret_cast<const char*>(addr & ~static_cast<uintptr_t>(15));
    auto match = [&](__m128i v) {
        return kEndOnly ? _mm_cmpeq_epi16(v, zero) : _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, unit));
    };
    auto hits = [&](const char* b) {
        return static_cast<unsigned>(_mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(b)))));
    };
    // Units before s share the first block: their bits are shifted out.
    unsigned mask = hits(block) >> (addr & 15);
    if (mask)
        return s + __builtin_ctz(mask) / 2;
    // Single blocks up to a 64-byte boundary, then four at a time (never past that line's page).
    for (block += 16; reinterpret_cast<uintptr_t>(block) & 63; block += 16)
        if ((mask = hits(block)) != 0)
            return reinterpret_cast<const char16_t*>(block + __builtin_ctz(mask));
    for (;; block += 64) {
        const __m128i* v = reinterpret_cast<const __m128i*>(block);
        const __m128i v0 = _mm_load_si128(v), v1 = _mm_load_si128(v + 1);
        const __m128i v2 = _mm_load_si128(v + 2), v3 = _mm_load_si128(v + 3);
        const __m128i any = _mm_or_si128(_mm_or_si128(match(v0), match(v1)), _mm_or_si128(match(v2), match(v3)));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        for (const char* b = block;; b += 16)
            if ((mask = hits(b)) != 0)
                return reinterpret_cast<const char16_t*>(b + __builtin_ctz(mask));
    }
}
#endif

// The first index where the texts differ or a ends; a proper prefix orders first.
inline int WideCompareUnits(const char16_t* a, const char16_t* b)
{
#ifdef PZ_WIDE_SSE2
    if (((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & 1) == 0) {
        const __m128i zero = _mm_setzero_si128();
        for (;;) {
            // Blocks that end inside both pages, compared without further checks.
            const uintptr_t ra = 4096 - (reinterpret_cast<uintptr_t>(a) & 4095);
            const uintptr_t rb = 4096 - (reinterpret_cast<uintptr_t>(b) & 4095);
            // Lanes where the texts agree and a goes on: all of them, a mask of 0xFFFF, go on.
            auto agree = [&](const char16_t* pa, const char16_t* pb) {
                const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
                const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
                return _mm_andnot_si128(_mm_cmpeq_epi16(va, zero), _mm_cmpeq_epi16(va, vb));
            };
            auto decide = [&](const char16_t* pa, const char16_t* pb, __m128i keep) {
                const unsigned i = __builtin_ctz(~static_cast<unsigned>(_mm_movemask_epi8(keep))) / 2;
                return pa[i] == pb[i] ? 0 : (pa[i] < pb[i] ? -1 : 1);
            };
            uintptr_t blocks = (ra < rb ? ra : rb) / 16;
            for (; blocks >= 2; blocks -= 2, a += 16, b += 16) {
                const __m128i k0 = agree(a, b), k1 = agree(a + 8, b + 8);
                if (_mm_movemask_epi8(_mm_and_si128(k0, k1)) == 0xFFFF)
                    continue;
                return _mm_movemask_epi8(k0) != 0xFFFF ? decide(a, b, k0) : decide(a + 8, b + 8, k1);
            }
            if (blocks) {
                const __m128i k0 = agree(a, b);
                if (_mm_movemask_epi8(k0) != 0xFFFF)
                    return decide(a, b, k0);
                a += 8;
                b += 8;
            }
            // Across a page end one unit at a time.
            for (int k = 0; k < 8; ++k, ++a, ++b)
                if (*a != *b || !*a)
                    return *a == *b ? 0 : (*a < *b ? -1 : 1);
        }
    }
#endif
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

} // namespace StrOpsImpl

// ---- Basic wide-string functions ----

unsigned long wcslen(const char16_t* s)
{
#ifdef PZ_WIDE_SSE2
    return static_cast<unsigned long>(StrOpsImpl::WideFindUnitOrEnd<true>(s, 0) - s);
#else
    const char16_t* p = s;
    while (*p)
        ++p;
    return static_cast<unsigned long>(p - s);
#endif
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
#ifdef PZ_WIDE_SSE2
    s = StrOpsImpl::WideFindUnitOrEnd<false>(s, c);
    return *s == c ? const_cast<char16_t*>(s) : nullptr;
#else
    for (;; ++s) {
        if (*s == c)
            return const_cast<char16_t*>(s);
        if (!*s)
            return nullptr;
    }
#endif
}

char16_t* wcschrnul(const char16_t* s, char16_t c)
{
#ifdef PZ_WIDE_SSE2
    return const_cast<char16_t*>(StrOpsImpl::WideFindUnitOrEnd<false>(s, c));
#else
    while (*s && *s != c)
        ++s;
    return const_cast<char16_t*>(s);
#endif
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
    for (;; ++s) {
        // Straight to the next unit that can start a match.
#ifdef PZ_WIDE_SSE2
        s = StrOpsImpl::WideFindUnitOrEnd<false>(s, *sub);
#else
        while (*s && *s != *sub)
            ++s;
#endif
        if (!*s)
            return nullptr;
        const char16_t* a = s;
        const char16_t* b = sub;
        while (*b && *a == *b)
            ++a, ++b;
        if (!*b)
            return const_cast<char16_t*>(s);
        if (!*a)
            return nullptr; // the rest of s is shorter than sub
    }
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
    return StrOpsImpl::WideCompareUnits(a, b);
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
    // The shortest way for finite values: exactly rounded like "%f", and free of the locale.
    if (std::isfinite(value)) {
        const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
        if (r.ec == std::errc()) {
            *r.ptr = 0;
            std::memcpy(dst, text, static_cast<size_t>(r.ptr - text) + 1);
            return dst;
        }
    }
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
