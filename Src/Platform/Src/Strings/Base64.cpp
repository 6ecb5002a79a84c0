#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64.h>
#include <cstring>

namespace pz {
namespace base64 {

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool Encode(StringA& out, const unsigned char* data, unsigned length)
{
    out.Empty();
    char quad[4];
    for (unsigned i = 0; i < length; i += 3) {
        uint32 v = static_cast<uint32>(data[i]) << 16;
        if (i + 1 < length)
            v |= static_cast<uint32>(data[i + 1]) << 8;
        if (i + 2 < length)
            v |= data[i + 2];
        quad[0] = kAlphabet[(v >> 18) & 63];
        quad[1] = kAlphabet[(v >> 12) & 63];
        quad[2] = i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
        quad[3] = i + 2 < length ? kAlphabet[v & 63] : '=';
        if (!out.Append(quad, 4))
            return false;
    }
    return true;
}

bool Decode(BinMem& out, const char* text, unsigned length)
{
    if (length == 0xFFFFFFFFu)
        length = static_cast<unsigned>(std::strlen(text));
    uint32 acc = 0;
    int bits = 0;
    for (unsigned i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '=')
            break;
        const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
        if (!at)
            return false;
        acc = (acc << 6) | static_cast<uint32>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            unsigned char b = static_cast<unsigned char>(acc >> bits);
            if (out.Write(&b, 1) != 1)
                return false;
        }
    }
    return true;
}

} // namespace base64
} // namespace pz
