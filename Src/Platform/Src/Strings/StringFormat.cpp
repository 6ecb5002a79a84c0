/*
 * A printf-style engine writes UTF-16 text into a bounded buffer, and an estimator walks the same
 * format to predict how much room it needs. Both read flags, width, precision and size through
 * ParseSpec, so '*' arguments are taken in the same order. Format then writes through Out, which
 * stops once the buffer is full, while Estimate adds up bounds. The entry points work on a copy of
 * the caller's argument list, so one list can serve an estimate and then the formatting. The
 * estimator also serves 8-bit formats, which the C library prints.
 */
#include <Platform/Strings/StringFormat.h>
#include <Platform/Strings/StrOps.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace pz {
namespace _fmt {

// Writes into the caller's buffer; the unit that fills the last slot cuts the output there.
struct Out {
    char16_t* dst;
    unsigned long size;
    unsigned long n;
    bool cut;
    void Put(char16_t c)
    {
        if (cut)
            return;
        // The slot is written before the check, so size must be at least 1, and n stays below size
        // until cut is set. With size 4, "abc" leaves n at 3 and cut false; a fourth unit fills
        // dst[3] and sets cut, and Format later replaces that unit with the terminator.
        dst[n++] = c;
        if (n >= size)
            cut = true;
    }
    void Fill(char16_t c, long count)
    {
        for (long i = 0; i < count && !cut; ++i)
            Put(c);
    }
    void Ascii(const char* s, size_t len)
    {
        for (size_t i = 0; i < len && !cut; ++i)
            Put(static_cast<unsigned char>(s[i]));
    }
};

enum Size { kSize8, kSize16, kSize32, kSize64 };

struct Spec {
    long width = 0;
    long precision = 0;
    bool precisionGiven = false;
    bool zero = false;
    bool left = false;
    bool alt = false;
    char sign = 0;
    Size size = kSize32;
};

// Digits of v in base (8, 10 or 16), most significant first; returns their count.
int Digits(uint64 v, unsigned base, const char* table, char* out)
{
    // The longest result is 22 digits, 2^64 - 1 in base 8, so 24 slots are enough here and in the
    // callers' buffers. No terminator is written; the callers go by the count.
    char rev[24];
    int n = 0;
    do {
        rev[n++] = table[v % base];
        v /= base;
    } while (v);
    for (int i = 0; i < n; ++i)
        out[i] = rev[n - 1 - i];
    return n;
}

// Sign and digits in a field of the conversion's width: zero padding goes between sign and digits,
// left alignment puts the spaces after.
void PutField(Out& o, const Spec& s, char sign, const char* digits, int d)
{
    const long used = d + (sign ? 1 : 0);
    // With width 6 and the zero flag, -42 has used 3 and pad 3 and becomes "-00042"; without the
    // flag the three spaces come before the sign. Left alignment wins over zero, since both
    // leading fills test it.
    const long pad = s.width > used ? s.width - used : 0;
    if (!s.left && !s.zero)
        o.Fill(u' ', pad);
    if (sign)
        o.Put(static_cast<char16_t>(sign));
    if (!s.left && s.zero)
        o.Fill(u'0', pad);
    o.Ascii(digits, static_cast<size_t>(d));
    if (s.left)
        o.Fill(u' ', pad);
}

// Decimal form built by hand, so the point is '.' in any locale. Of the parsed fields only the
// precision plays a part. Zero is handled first, which also catches -0.0: it prints without a
// sign, and without a fraction unless a precision above 0 is given.
void PutFixed(Out& o, const Spec& s, double v)
{
    if (v == 0) {
        o.Put(u'0');
        if (s.precision > 0) {
            o.Put(u'.');
            o.Fill(u'0', s.precision);
        }
        return;
    }
    if (std::isnan(v)) {
        o.Ascii("nan", 3);
        return;
    }
    if (v < 0) {
        o.Put(u'-');
        v = -v;
    }
    if (std::isinf(v)) {
        o.Ascii("inf", 3);
        return;
    }
    // Without a precision a nonzero value gets two decimals: 3.14159 prints as "3.14".
    const long prec = s.precision > 0 ? s.precision : 2;
    // From 2^63 on a double has no fraction: its integer digits come from the C library
    // (at most 309 of them), the decimals are all zero.
    if (v >= 9223372036854775808.0) {
        char big[320];
        const int n = std::snprintf(big, sizeof big, "%.0f", v);
        o.Ascii(big, n > 0 ? static_cast<size_t>(n) : 0);
        o.Put(u'.');
        o.Fill(u'0', prec);
        return;
    }
    // The branch above leaves only v below 2^63, so the cast fits and the carry below cannot wrap.
    uint64 whole = static_cast<uint64>(v);
    double frac = v - static_cast<double>(whole);
    const double scale = std::pow(10.0, static_cast<double>(prec));
    // Rounds the fraction half up at the last decimal. For 1.999 with two decimals r is (99.9 +
    // 0.5) / 100 = 1.004, so the carry makes whole 2 and r 0.004, printed as "2.00"; this is why
    // the whole part is written only afterwards. A precision beyond 308 makes scale infinite, and
    // the fraction is then used unrounded because the formula would give NaN.
    double r = std::isinf(scale) ? frac : (frac * scale + 0.5) / scale;
    if (r >= 1) {
        ++whole;
        r -= 1;
    }
    char digits[24];
    o.Ascii(digits, static_cast<size_t>(Digits(whole, 10, "0123456789", digits)));
    o.Put(u'.');
    for (long i = 0; i < prec && !o.cut; ++i) {
        r *= 10;
        int digit = static_cast<int>(r);
        if (digit > 9)
            digit = 9;
        o.Put(static_cast<char16_t>(u'0' + digit));
        r -= digit;
    }
}

// Exponent and general forms as the C library prints them, with '.' as the point; the width is
// applied here so that the text buffer only needs to hold the number itself.
void PutExponent(Out& o, const Spec& s, char conv, double v)
{
    char fmt[16];
    int f = 0;
    fmt[f++] = '%';
    if (s.sign)
        fmt[f++] = s.sign;
    if (s.alt)
        fmt[f++] = '#';
    // Beyond this many digits a double has nothing left to show; the buffer is sized for it.
    const long prec = s.precision > 480 ? 480 : s.precision;
    if (s.precisionGiven)
        f += std::snprintf(fmt + f, sizeof fmt - f, ".%ld", prec);
    fmt[f++] = conv;
    fmt[f] = 0;
    // Created once, on first use, and kept for the life of the process. uselocale switches only
    // the calling thread, so the previous locale must be put back right after the print. If
    // newlocale fails, the number is printed in whatever locale is current.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
    char text[512];
    int n = std::snprintf(text, sizeof text, fmt, v);
    if (cLocale)
        uselocale(previous);
    if (n < 0)
        n = 0;
    if (n >= static_cast<int>(sizeof text))
        n = sizeof text - 1;
    const bool finite = std::isfinite(v);
    const long pad = s.width > n ? s.width - n : 0;
    // The sign is split off so that zeros go after it: -1.5 under "%010.1e" gives "-1.5e+00", 8
    // characters, and is padded to "-001.5e+00". Infinity and NaN take spaces even with the zero
    // flag.
    const int signLen = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
    if (s.left) {
        o.Ascii(text, static_cast<size_t>(n));
        o.Fill(u' ', pad);
    } else if (s.zero && finite) {
        o.Ascii(text, static_cast<size_t>(signLen));
        o.Fill(u'0', pad);
        o.Ascii(text + signLen, static_cast<size_t>(n - signLen));
    } else {
        o.Fill(u' ', pad);
        o.Ascii(text, static_cast<size_t>(n));
    }
}

// UTF-8 decoded to UTF-16 units as the text is written; malformed bytes pass as themselves.
void PutUtf8(Out& o, const char* p)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
    while (*s && !o.cut) {
        uint32 c = *s++;
        // The lead byte tells how many continuation bytes follow, and 0x3F >> more keeps its
        // payload bits: E2 82 AC has more = 2, starts with 2 and builds up to 0x20AC.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) {
            uint32 cp = c & (0x3F >> more);
            int i = 0;
            // The terminator is no continuation byte, so a sequence cut short at the end of the
            // text stops the loop there. s advances only for a complete sequence; otherwise the
            // lead byte goes out alone and the next bytes are decoded afresh.
            for (; i < more && (s[i] & 0xC0) == 0x80; ++i)
                cp = (cp << 6) | (s[i] & 0x3F);
            if (i == more) {
                s += more;
                c = cp;
            }
        }
        if (c >= 0x10000) {
            // Values above 16 bits need a surrogate pair: 0x1F600 becomes 0xF600, whose upper bits
            // give 0xD83D and lower ten bits 0xDE00.
            c -= 0x10000;
            o.Put(static_cast<char16_t>(0xD800 + (c >> 10)));
            o.Put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            o.Put(static_cast<char16_t>(c));
        }
    }
}

template <class Ch> bool IsDigitUnit(Ch c) { return c >= '0' && c <= '9'; }

// Flags, width, precision and size prefix after a '%'. Returns false when the format ends inside
// them; p is then left at the terminator. On return *p is the conversion character, or the unit
// after a dropped "%I".
template <class Ch> bool ParseSpec(const Ch*& p, Spec& s, va_list* args, bool& dropped)
{
    dropped = false;
    bool starWidth = false;
    for (;; ++p) {
        const Ch c = *p;
        if (c == '-')
            s.left = true;
        else if (c == '#')
            s.alt = true;
        else if (c == '+' || c == ' ')
            s.sign = static_cast<char>(c);
        else if (c == '0')
            s.zero = true;
        else if (c == '*') {
            // '*' is taken inside the flag loop, so flags may also follow it. It must be read
            // before a '*' precision and the value, because the arguments come in that order.
            s.width = va_arg(*args, int);
            starWidth = true;
        } else
            break;
    }
    if (!starWidth)
        while (IsDigitUnit(*p)) {
            // Further digits are skipped once the width reaches 100000000, which keeps it at most
            // 999999999 and within 32 bits.
            if (s.width < 100000000)
                s.width = s.width * 10 + (*p - '0');
            ++p;
        }
    // A negative '*' width is a left-aligned one, as in C.
    if (s.width < 0) {
        s.left = true;
        s.width = s.width == INT32_MIN ? INT32_MAX : -s.width;
    }
    if (*p == '.') {
        ++p;
        s.precisionGiven = true;
        if (*p == '*') {
            ++p;
            s.precision = va_arg(*args, int);
            if (s.precision < 0) {
                s.precision = 0;
                s.precisionGiven = false;
            }
        } else
            while (IsDigitUnit(*p)) {
                if (s.precision < 100000000)
                    s.precision = s.precision * 10 + (*p - '0');
                ++p;
            }
    }
    for (;;) {
        const Ch c = *p;
        if (c == 'h') {
            ++p;
            if (*p == 'h') {
                ++p;
                s.size = kSize8;
            } else
                s.size = kSize16;
        } else if (c == 'l') {
            ++p;
            if (*p == 'l')
                ++p;
            // A single 'l' means 64 bits too, so "%ld" reads a long long on every platform.
            s.size = kSize64;
        } else if (c == 'F' || c == 'L' || c == 'N') {
            ++p;
        } else if (c == 'I') {
            if (p[1] == '6' && p[2] == '4') {
                p += 3;
                s.size = kSize64;
            } else if (p[1] == '3' && p[2] == '2') {
                p += 3;
                s.size = kSize32;
            } else {
                // 'I' without 64 or 32 ends the conversion with no value read, and the caller goes
                // on with the next unit as plain format text: "%Id" prints "d".
                ++p;
                dropped = true;
                return true;
            }
        } else
            break;
    }
    return *p != 0;
}

// Arguments narrower than int arrive promoted to int, so they are read as int and then narrowed:
// 200 under "%hhd" becomes -56. Reading the size the caller passed also keeps later arguments in
// step.
int64 SignedArg(va_list* args, Size size)
{
    switch (size) {
    case kSize8:
        return static_cast<signed char>(va_arg(*args, int));
    case kSize16:
        return static_cast<short>(va_arg(*args, int));
    case kSize64:
        return va_arg(*args, long long);
    default:
        return va_arg(*args, int);
    }
}

uint64 UnsignedArg(va_list* args, Size size)
{
    switch (size) {
    case kSize8:
        return static_cast<unsigned char>(va_arg(*args, unsigned));
    case kSize16:
        return static_cast<unsigned short>(va_arg(*args, unsigned));
    case kSize64:
        return va_arg(*args, unsigned long long);
    default:
        return va_arg(*args, unsigned);
    }
}

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";

// Expects size of at least 1 and a format that is not null; vswprintf checks both. Returns the
// units written without the terminator, or size itself when the buffer filled up, so a result
// equal to size means a cut text.
unsigned long Format(char16_t* dst, unsigned long size, const char16_t* format, va_list* args)
{
    Out o{dst, size, 0, false};
    const char16_t* p = format;
    while (*p && !o.cut) {
        if (*p != u'%') {
            o.Put(*p++);
            continue;
        }
        ++p;
        Spec s;
        bool dropped = false;
        if (!ParseSpec(p, s, args, dropped))
            break;
        if (dropped)
            continue;
        const char16_t conv = *p++;
        char digits[24];
        switch (conv) {
        case u'%':
            o.Put(u'%');
            break;
        case u'd':
        case u'i': {
            const int64 v = SignedArg(args, s.size);
            // Negating as unsigned keeps the lowest value valid: -2^63 gives 2^63, which int64
            // cannot hold.
            const uint64 mag = v < 0 ? 0 - static_cast<uint64>(v) : static_cast<uint64>(v);
            const int d = Digits(mag, 10, kLowerDigits, digits);
            PutField(o, s, v < 0 ? '-' : s.sign, digits, d);
            break;
        }
        case u'u':
        case u'o': {
            const uint64 v = UnsignedArg(args, s.size);
            const int d = Digits(v, conv == u'o' ? 8 : 10, kLowerDigits, digits);
            PutField(o, s, 0, digits, d);
            break;
        }
        case u'x':
        case u'X': {
            uint64 v = s.size == kSize64 ? va_arg(*args, unsigned long long) : va_arg(*args, unsigned);
            if (s.size == kSize8)
                v &= 0xFF;
            else if (s.size == kSize16)
                v &= 0xFFFF;
            const int d = Digits(v, 16, conv == u'x' ? kLowerDigits : kUpperDigits, digits);
            PutField(o, s, 0, digits, d);
            break;
        }
        case u'p': {
            const uint64 v = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
            const int d = Digits(v, 16, kUpperDigits, digits);
            // Only zero padding or left alignment use the width: a bare width is ignored.
            Spec ps = s;
            if (v == 0 || (!ps.zero && !ps.left))
                ps.width = 0;
            PutField(o, ps, 0, digits, d);
            break;
        }
        case u'c':
        case u'C':
            o.Put(static_cast<char16_t>(va_arg(*args, int)));
            break;
        case u's': {
            const char16_t* t = va_arg(*args, const char16_t*);
            if (!t)
                o.Ascii("(null)", 6);
            else
                while (*t && !o.cut)
                    o.Put(*t++);
            break;
        }
        case u'S': {
            const char* t = va_arg(*args, const char*);
            PutUtf8(o, t ? t : "(null)");
            break;
        }
        case u'f':
            PutFixed(o, s, va_arg(*args, double));
            break;
        case u'e':
        case u'g':
        case u'G':
            PutExponent(o, s, static_cast<char>(conv), va_arg(*args, double));
            break;
        // Takes the pointer off the list to keep later arguments in step, but stores nothing
        // through it.
        case u'n':
            (void)va_arg(*args, void*);
            break;
        default:
            break;
        }
    }
    if (o.cut) {
        dst[size - 1] = 0;
        return size;
    }
    dst[o.n] = 0;
    return o.n;
}

// ---- Size estimate ----

template <class Ch> uint32 CountUnits(const Ch* t)
{
    uint32 n = 0;
    while (t[n])
        ++n;
    return n;
}

inline uint64 Max(uint64 a, uint64 b) { return a > b ? a : b; }

// bWide: the format is UTF-16, so 's' is UTF-16 text and 'S' 8-bit; the reverse for 8-bit formats.
template <class Ch> uint32 Estimate(const Ch* p, va_list* args, bool bWide)
{
    // Summed in 64 bits so that several huge widths cannot wrap before the cap at the end. The
    // result does not count the terminator.
    uint64 total = 0;
    while (*p) {
        if (*p != '%') {
            ++total;
            ++p;
            continue;
        }
        ++p;
        Spec s;
        bool dropped = false;
        if (!ParseSpec(p, s, args, dropped))
            break;
        if (dropped)
            continue;
        const Ch conv = *p++;
        const uint64 w = static_cast<uint64>(s.width);
        const uint64 prec = static_cast<uint64>(s.precision);
        if (s.alt)
            total += 2;
        switch (conv) {
        case '%':
            ++total;
            break;
        case 's':
        case 'S': {
            uint64 len = 6;
            if ((conv == 's') == bWide) {
                const char16_t* t = va_arg(*args, const char16_t*);
                if (t)
                    len = CountUnits(t);
            } else {
                // For 'S' in the UTF-16 engine the byte count is enough: no UTF-8 sequence decodes
                // to more units than it has bytes.
                const char* t = va_arg(*args, const char*);
                if (t)
                    len = std::strlen(t);
            }
            // The precision only shortens the output, so the whole length is kept as the bound.
            total += Max(Max(len, 1), w);
            break;
        }
        case 'c':
        case 'C':
            (void)va_arg(*args, int);
            total += Max(2, w);
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (s.size == kSize64)
                (void)va_arg(*args, long long);
            else
                (void)va_arg(*args, int);
            // 32 covers a sign and the 22 octal digits of a 64-bit value.
            total += Max(w + prec + 1, 32);
            break;
        case 'p':
            (void)va_arg(*args, void*);
            total += Max(w + prec, 32);
            break;
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // 'E', 'a' and 'A' print nothing in the UTF-16 engine but do in the C library's.
            (void)va_arg(*args, double);
            if (bWide && (conv == 'E' || conv == 'a' || conv == 'A'))
                break;
            // Sign, leading digit, point and "e+308" beyond the precision's digits.
            total += Max(w + prec + 16, 128);
            break;
        case 'f':
            (void)va_arg(*args, double);
            // The largest double has 309 integer digits; with sign, point and the C library's six
            // default decimals that makes 317.
            total += Max(w, prec + 318);
            break;
        case 'n':
            (void)va_arg(*args, void*);
            break;
        default:
            break;
        }
    }
    return total > 0xFFFFFE ? 0xFFFFFE : static_cast<uint32>(total);
}

} // namespace _fmt

unsigned long vswprintf(char16_t* dst, unsigned long size, const char16_t* format, va_list args)
{
    if (!dst || size == 0)
        return 0;
    if (!format) {
        *dst = 0;
        return 0;
    }
    va_list ap;
    // Format needs a va_list*, but a va_list parameter may have decayed to a pointer, which makes
    // &args another type; the copy is a real va_list. It also leaves args unread for the caller.
    va_copy(ap, args);
    const unsigned long n = _fmt::Format(dst, size, format, &ap);
    va_end(ap);
    return n;
}

unsigned long swprintf(char16_t* dst, unsigned long size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const unsigned long n = pz::vswprintf(dst, size, format, args);
    va_end(args);
    return n;
}

uint32 EstimateFormatSizeW(const char16_t* format, va_list args)
{
    if (!format)
        return 0;
    va_list ap;
    va_copy(ap, args);
    const uint32 n = _fmt::Estimate(format, &ap, true);
    va_end(ap);
    return n;
}

uint32 EstimateFormatSizeA(const char* format, va_list args)
{
    if (!format)
        return 0;
    va_list ap;
    va_copy(ap, args);
    const uint32 n = _fmt::Estimate(format, &ap, false);
    va_end(ap);
    return n;
}

} // namespace pz
