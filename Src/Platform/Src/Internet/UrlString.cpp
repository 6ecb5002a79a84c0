#include <Platform/Internet/UrlEncoding.h>
#include <Platform/Internet/UrlString.h>
#include <Platform/Strings/DString.h>
#include <cstring>

namespace pz {
namespace url_string_detail {

bool Kept(uint8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The characters the encoding of len bytes takes; in 64 bits, since it may pass 4 GiB.
uint64 EncodedSize(const char* text, uint32 len)
{
    uint64 n = 0;
    for (uint32 i = 0; i < len; ++i)
        n += Kept(static_cast<uint8>(text[i])) ? 1 : 3;
    return n;
}

} // namespace url_string_detail

namespace url {

bool Encode(StringA& out, const char* text, uint32 len)
{
    using namespace url_string_detail;
    if (!text)
        return true;
    if (len == 0)
        len = static_cast<uint32>(std::strlen(text));
    if (len == 0)
        return true;
    const uint32 start = out.GetLength();
    const uint64 need = EncodedSize(text, len);
    // One growth for the whole text when the heap gives it.
    if (start + need <= StringABase::kCapacityMask - 1 && out.SetLength(static_cast<uint32>(start + need))) {
        uint32 written = EncodeURL(out.GetPtr() + start, static_cast<uint32>(need), text, len);
        out.SetLength(start + written);
        return written == need;
    }
    // Else piece by piece, so that everything that fits stays appended.
    for (uint32 i = 0; i < len; ++i) {
        char piece[3];
        uint32 n = EncodeURL(piece, sizeof piece, text + i, 1);
        if (!out.Append(piece, static_cast<int32>(n)))
            return false;
    }
    return true;
}

bool Decode(StringA& out, const char* text, uint32 len)
{
    if (!text)
        return true;
    if (len == 0)
        len = static_cast<uint32>(std::strlen(text));
    if (len == 0)
        return true;
    const uint32 start = out.GetLength();
    // The decoding is never longer than its input.
    if (static_cast<uint64>(start) + len > StringABase::kCapacityMask - 1 || !out.SetLength(start + len))
        return false;
    uint32 written = DecodeURL(out.GetPtr() + start, len, text, len);
    out.SetLength(start + written);
    return true;
}

} // namespace url
} // namespace pz
