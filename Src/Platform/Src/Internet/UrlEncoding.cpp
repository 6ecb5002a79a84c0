#include <Platform/Internet/UrlEncoding.h>
#include <Platform/Utils/System.h>
#include <algorithm>
#include <cstring>

namespace pz {
namespace url_detail {

const char* const kUrlEncodingSrc = "Src/Platform/Src/Internet/UrlEncoding";

constexpr bool IsAlnum(uint8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The characters UrlEncode keeps: letters, digits and these. Looked up in a table made from
// them at compile time, as every request URL passes through here character by character.
constexpr const char kUrlSafePunctuation[] = "!#$&'()*,-./:;=?@[]_~";

struct TUrlSafeTable {
    bool safe[256] = {};
    constexpr TUrlSafeTable()
    {
        for (int c = 0; c < 256; ++c)
            safe[c] = IsAlnum(static_cast<uint8>(c));
        for (const char* p = kUrlSafePunctuation; *p; ++p)
            safe[static_cast<uint8>(*p)] = true;
    }
};
constexpr TUrlSafeTable kUrlSafe;

bool IsUrlSafe(uint8 c) { return kUrlSafe.safe[c]; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void WriteEscape(char* out, uint8 b, const char* digits)
{
    out[0] = '%';
    out[1] = digits[b >> 4];
    out[2] = digits[b & 15];
}

// Reads the two characters after a '%' the way "%x" scans them: leading blanks, an optional
// sign, then hexadecimal digits. False when no digit is found.
bool ScanHexPair(const char* p, uint8& value)
{
    const char* end = p + 2;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    uint32 v = 0;
    bool any = false;
    for (int d; p < end && (d = HexDigit(*p)) >= 0; ++p, any = true)
        v = v * 16 + static_cast<uint32>(d);
    if (negative)
        v = 0u - v;
    value = static_cast<uint8>(v);
    return any;
}

} // namespace url_detail

uint32 EncodeURL(char* out, uint32 outLen, const char* text, uint32 len)
{
    using namespace url_detail;
    uint32 w = 0;
    for (uint32 i = 0; i < len; ++i) {
        uint8 c = static_cast<uint8>(text[i]);
        if (IsAlnum(c)) {
            if (w + 1 > outLen)
                break;
            out[w++] = static_cast<char>(c);
        } else {
            if (outLen - w < 3)
                break;
            WriteEscape(out + w, c, "0123456789abcdef");
            w += 3;
        }
    }
    return w;
}

uint32 DecodeURL(char* out, uint32 outLen, const char* text, uint32 len)
{
    uint32 w = 0;
    for (uint32 i = 0; i < len && w < outLen; ++i) {
        if (text[i] != '%') {
            out[w++] = text[i];
            continue;
        }
        if (len - i < 3) // the escape is cut off by the end of the input
            break;
        uint8 b;
        if (url_detail::ScanHexPair(text + i + 1, b)) {
            out[w++] = static_cast<char>(b);
            i += 2;
        } else {
            out[w++] = '%';
        }
    }
    return w;
}

int UrlEncode(char* out, const char* text, int& outLen, int len)
{
    using namespace url_detail;
    if (!out || !text || outLen <= 0 || len <= 0) {
        outLen = 0;
        return 0;
    }
    // The room in a local: a write through out may alias outLen, which would be read again for
    // every character. Runs of kept characters, most of a request URL, are copied at once.
    const int room = outLen;
    int w = 0, i = 0;
    while (i < len) {
        const int runEnd = i + std::min(len - i, room - w);
        int run = i;
        while (run < runEnd && IsUrlSafe(static_cast<uint8>(text[run])))
            ++run;
        std::memcpy(out + w, text + i, static_cast<size_t>(run - i));
        w += run - i;
        i = run;
        // The end, a kept character without room, or one to escape.
        if (i == len || IsUrlSafe(static_cast<uint8>(text[i])) || room - w < 3)
            break;
        WriteEscape(out + w, static_cast<uint8>(text[i]), "0123456789ABCDEF");
        w += 3;
        ++i;
    }
    outLen = w;
    return i;
}

int UrlDecode(char* out, const char* text, int& outLen, int len)
{
    using namespace url_detail;
    if (!out || !text || outLen <= 0 || len <= 0) {
        outLen = 0;
        return 0;
    }
    int w = 0, i = 0;
    while (i < len && w < outLen) {
        char c = text[i];
        if (c == '+') {
            out[w++] = ' ';
            ++i;
        } else if (c == '%') {
            int hi = len - i >= 3 ? HexDigit(text[i + 1]) : -1;
            int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
            if (lo < 0) {
                System::Assert(false, "false", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                               kUrlEncodingSrc, __LINE__);
                break;
            }
            out[w++] = static_cast<char>(hi * 16 + lo);
            i += 3;
        } else {
            out[w++] = c;
            ++i;
        }
    }
    outLen = w;
    return i;
}

} // namespace pz
