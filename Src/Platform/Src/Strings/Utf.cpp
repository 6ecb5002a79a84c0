#include <Platform/Strings/Utf.h>
#include <Platform/Strings/StrOps.h>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pz {

namespace {

const uint32 kUtfReplacement = 0xFFFD;

bool UtfIsHigh(uint32 u) { return u >= 0xD800 && u <= 0xDBFF; }
bool UtfIsLow(uint32 u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Widens the leading ASCII bytes of src (n bytes) sixteen at a time while they and a terminator
// fit size units of dst (size 0: nothing is written); the number of bytes taken, each one unit.
// Many texts are ASCII throughout; one that is not pays for one look at its first bytes.
// Texts converted down in place (the bytes lying further up in the units' own buffer, as the
// field decoder keeps them) take the byte-by-byte road: a block's units would overwrite bytes
// not yet read.
int WidenAsciiPrefix(const char* src, int n, char16_t* dst, int size)
{
    int i = 0;
#ifdef __SSE2__
    if (size > 0) {
        const std::uintptr_t s0 = reinterpret_cast<std::uintptr_t>(src), s1 = s0 + static_cast<std::uintptr_t>(n);
        const std::uintptr_t d0 = reinterpret_cast<std::uintptr_t>(dst);
        const std::uintptr_t d1 = d0 + static_cast<std::uintptr_t>(size) * sizeof(char16_t);
        if (d0 < s1 && s0 < d1)
            return 0;
    }
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n && (size == 0 || i + 16 < size)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(v) != 0)
            break;
        if (size > 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(v, zero));
        }
        i += 16;
    }
    // A text of sixteen bytes or more that is ASCII to its end: its last sixteen, overlapping
    // what is done, finish it.
    if (i < n && i + 16 > n && n >= 16 && (size == 0 || n < size)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
        if (_mm_movemask_epi8(v) == 0) {
            if (size > 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 8), _mm_unpackhi_epi8(v, zero));
            }
            i = n;
        }
    }
#else
    (void)src;
    (void)n;
    (void)dst;
    (void)size;
#endif
    return i;
}

// Encodes one code point (at most 0x10FFFF) into seq; returns its length in bytes.
int Utf8Encode(uint32 c, char* seq)
{
    if (c < 0x80) {
        seq[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        seq[0] = static_cast<char>(0xC0 | (c >> 6));
        seq[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        seq[0] = static_cast<char>(0xE0 | (c >> 12));
        seq[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        seq[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    seq[0] = static_cast<char>(0xF0 | (c >> 18));
    seq[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    seq[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    seq[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

int utf16_to_utf8(const char16_t* src, int n, char* dst, int size, bool terminate)
{
    if (!dst || size < 0)
        size = 0;
    if (n <= 0 || !src) {
        // Only a destination with room gets the empty text: size 0 promises nothing is written.
        if (size > 0)
            dst[0] = 0;
        return 0;
    }
    int out = 0;
    for (int i = 0; i < n && src[i]; ++i) {
        uint32 c = src[i];
        if (UtfIsHigh(c) && i + 1 < n && UtfIsLow(src[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32>(src[i + 1]) - 0xDC00);
            ++i;
        }
        char seq[4];
        const int len = Utf8Encode(c, seq);
        if (size > 0) {
            if (out + len + 1 > size) {
                dst[0] = 0;
                return 0;
            }
            std::memcpy(dst + out, seq, len);
        }
        out += len;
    }
    if (size > 0 && terminate)
        dst[out] = 0;
    return out;
}

int utf8_to_utf16(const char* src, int n, char16_t* dst, int size, bool terminate)
{
    if (!dst || size < 0)
        size = 0;
    if (n <= 0 || !src) {
        if (size > 0)
            dst[0] = 0;
        return 0;
    }
    // The ASCII head: as many units as bytes, and no sequence open after it.
    int out = WidenAsciiPrefix(src, n, dst, size);
    uint32 pending = 0;
    int expected = 0;     // continuation bytes still awaited
    bool invalid = false; // the open sequence cannot be a code point (five bytes or more)
    bool overflow = false;
    auto putUnit = [&](uint32 c) {
        if (c > 0x10FFFF)
            c = kUtfReplacement;
        const int units = c > 0xFFFF ? 2 : 1;
        if (size > 0) {
            if (out + units + 1 > size) {
                overflow = true;
                return;
            }
            if (units == 2) {
                dst[out] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                dst[out + 1] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            } else {
                dst[out] = static_cast<char16_t>(c);
            }
        }
        out += units;
    };
    for (int i = out; i < n && !overflow; ++i) {
        const uint32 b = static_cast<unsigned char>(src[i]);
        if (b < 0x80) {
            expected = 0; // an open sequence is abandoned
            putUnit(b);
        } else if ((b & 0xC0) == 0x80) {
            if (expected == 0)
                continue; // nothing pending: a stray continuation byte is dropped
            pending = (pending << 6) | (b & 0x3F);
            if (--expected == 0)
                putUnit(invalid ? kUtfReplacement : pending);
        } else {
            // A lead byte: a sequence still open is cut short and dropped, so a broken character
            // cannot swallow the valid one that follows it.
            int ones = 0;
            while (ones < 8 && (b & (0x80u >> ones)))
                ++ones;
            pending = ones < 8 ? (b & (0x7Fu >> ones)) : 0;
            expected = ones - 1;
            invalid = ones > 4;
        }
    }
    if (overflow) {
        dst[0] = 0;
        return 0;
    }
    if (size > 0 && terminate)
        dst[out] = 0;
    return out;
}

int utf16_to_utf32(const char16_t* src, int n, unsigned int* dst, int size)
{
    if (n < 0 || size < 0)
        return -1;
    int out = 0;
    int i = 0;
    while (i < n && out < size) {
        uint32 c = src[i++];
        if (UtfIsHigh(c) && i < n && UtfIsLow(src[i]))
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32>(src[i++]) - 0xDC00);
        dst[out++] = c;
    }
    return out;
}

int utf32_to_utf16(const unsigned int* src, int n, char16_t* dst, int size)
{
    if (!dst || size <= 0)
        return 0; // no room even for the empty text
    int out = 0;
    for (int i = 0; i < n; ++i) {
        uint32 c = src[i];
        if (c > 0x10FFFF)
            c = kUtfReplacement; // no surrogate pair can carry it
        if (c <= 0xFFFF) {
            if (out + 1 > size)
                break;
            dst[out++] = static_cast<char16_t>(c);
        } else {
            if (out + 2 > size)
                break;
            dst[out++] = static_cast<char16_t>(0xD7C0 + (c >> 10));
            dst[out++] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    }
    if (out < size)
        dst[out] = 0;
    return out;
}

int utf32len(const unsigned int* text)
{
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace pz

namespace pz {

double wtof(const char16_t* text)
{
    if (!text)
        return AtoF(nullptr);
    // A number's text is short; a longer text is read from its first units, which is all a
    // decimal parser looks at (64 units take at most 192 bytes).
    char buf[256];
    if (utf16_to_utf8(text, 0x7FFFFFFF, buf, sizeof(buf), true) == 0 && text[0])
        utf16_to_utf8(text, 64, buf, sizeof(buf), true);
    return AtoF(buf);
}

double WtoF(const char16_t* text) { return wtof(text); }

} // namespace pz
