#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64.h>
#include <cstring>

namespace pz {
namespace base64_detail {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value.
struct TPairTable {
    char chars[4096][2];
    constexpr TPairTable() : chars()
    {
        for (int v = 0; v < 4096; ++v) {
            chars[v][0] = kAlphabet[v >> 6];
            chars[v][1] = kAlphabet[v & 63];
        }
    }
};
constexpr TPairTable kPairs;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool InAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The length left once trailing white space and then up to two '=' are cut off.
uint32 StripPadding(const char* text, uint32 len)
{
    while (len && IsSpace(text[len - 1]))
        --len;
    for (int pad = 0; pad < 2 && len && text[len - 1] == '='; ++pad)
        --len;
    return len;
}

// True when every character of text[0, len) is in the alphabet or white space.
bool Valid(const char* text, uint32 len)
{
    for (uint32 i = 0; i < len; ++i)
        if (!InAlphabet(text[i]) && !IsSpace(text[i]))
            return false;
    return true;
}

// Decodes significant characters (no white space, no padding); returns the bytes written.
uint32 DecodeClean(uint8* out, const char* text, uint32 len)
{
    uint8* p = out;
    uint32 i = 0;
    for (; i + 4 <= len; i += 4) {
        uint32 s0 = revchar(text[i]), s1 = revchar(text[i + 1]), s2 = revchar(text[i + 2]),
               s3 = revchar(text[i + 3]);
        *p++ = static_cast<uint8>((s0 << 2) | (s1 >> 4));
        *p++ = static_cast<uint8>(((s1 & 15) << 4) | (s2 >> 2));
        *p++ = static_cast<uint8>(((s2 & 3) << 6) | s3);
    }
    uint32 left = len - i;
    if (left >= 2) {
        uint32 s0 = revchar(text[i]), s1 = revchar(text[i + 1]);
        *p++ = static_cast<uint8>((s0 << 2) | (s1 >> 4));
        if (left == 3) {
            uint32 s2 = revchar(text[i + 2]);
            *p++ = static_cast<uint8>(((s1 & 15) << 4) | (s2 >> 2));
        }
    }
    return static_cast<uint32>(p - out);
}

// Feeds the significant characters of a valid text in slices of whole groups, so that white space
// never splits a group; sink(chars, n) gets each slice.
template <class Sink> bool ForEachSlice(const char* text, uint32 len, Sink sink)
{
    char slice[1024]; // a multiple of 4: every slice but the last ends on a group boundary
    uint32 n = 0;
    for (uint32 i = 0; i < len; ++i) {
        if (IsSpace(text[i]))
            continue;
        slice[n++] = text[i];
        if (n == sizeof slice) {
            if (!sink(slice, n))
                return false;
            n = 0;
        }
    }
    return n == 0 || sink(slice, n);
}

} // namespace base64_detail

uint32 base64_encode_size(uint32 n) { return n / 3 * 4 + 4; }

int base64_encode(char* out, uint32 outLen, const uint8* data, uint32 n)
{
    using base64_detail::kAlphabet;
    if (!out || outLen == 0)
        return -1;
    out[0] = 0;
    // In 64 bits: the 32-bit size wraps for n near 4 GiB and would pass a tiny buffer.
    if (static_cast<uint64>(outLen) < static_cast<uint64>(n) / 3 * 4 + 4)
        return -1;
    char* p = out;
    uint32 i = 0;
    // A group of three bytes is two 12-bit halves, each one lookup of two characters.
    for (; i + 3 <= n; i += 3, p += 4) {
        const uint32 v = uint32(data[i]) << 16 | uint32(data[i + 1]) << 8 | data[i + 2];
        std::memcpy(p, base64_detail::kPairs.chars[v >> 12], 2);
        std::memcpy(p + 2, base64_detail::kPairs.chars[v & 0xFFF], 2);
    }
    if (n - i == 1) {
        uint32 b0 = data[i];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[(b0 & 3) << 4];
        *p++ = '=';
        *p++ = '=';
    } else if (n - i == 2) {
        uint32 b0 = data[i], b1 = data[i + 1];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *p++ = kAlphabet[(b1 & 15) << 2];
        *p++ = '=';
    }
    return static_cast<int>(p - out);
}

uint32 base64_decode_size(uint32 len) { return len / 4 * 3 + 3; }

int base64_decode(uint8* out, uint32 outLen, const char* text, uint32 len)
{
    using namespace base64_detail;
    uint32 body = text ? StripPadding(text, len) : 0;
    if (!out || outLen < base64_decode_size(body))
        return -1;
    if (!Valid(text, body))
        return -1;
    uint8* p = out;
    // The slices share out: each whole-group slice writes exactly 3 bytes per 4 characters.
    ForEachSlice(text, body, [&p](const char* chars, uint32 n) {
        p += DecodeClean(p, chars, n);
        return true;
    });
    return static_cast<int>(p - out);
}

int revchar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return c;
}

namespace base64 {

bool Encode(StringA& out, const uint8* data, uint32 n)
{
    if (!out.SetLength(base64_encode_size(n))) {
        out.Empty();
        return false;
    }
    int written = base64_encode(out.GetPtr(), out.GetCapacity(), data, n);
    return out.SetLength(written < 0 ? 0 : static_cast<uint32>(written)) && written >= 0;
}

bool Decode(StringA& out, const char* text, uint32 len)
{
    if (!text)
        len = 0;
    else if (len == 0xFFFFFFFFu)
        len = static_cast<uint32>(std::strlen(text));
    if (!out.SetLength(base64_decode_size(len))) {
        out.Empty();
        return false;
    }
    int got = base64_decode(reinterpret_cast<uint8*>(out.GetPtr()), out.GetCapacity(), text, len);
    out.SetLength(got < 0 ? 0 : static_cast<uint32>(got));
    return got >= 0;
}

bool Decode(BinMem& mem, const char* text, uint32 len)
{
    using namespace base64_detail;
    if (!text)
        return false;
    if (len == 0xFFFFFFFFu)
        len = static_cast<uint32>(std::strlen(text));
    uint32 body = StripPadding(text, len);
    if (!Valid(text, body))
        return false;
    return ForEachSlice(text, body, [&mem](const char* chars, uint32 n) {
        uint8 bytes[1024 / 4 * 3];
        uint32 got = DecodeClean(bytes, chars, n);
        return got == 0 || static_cast<unsigned long>(mem.Write(bytes, got)) == got;
    });
}

} // namespace base64
} // namespace pz
