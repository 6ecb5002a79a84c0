// Base64 text from outside (tokens, received data) through the buffer decoder and the string
// and stream forms; whatever decodes encodes back to text that decodes to the same bytes.
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Strings/Base64Forms.h>
#include <Platform/Strings/DString.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* chars = reinterpret_cast<const char*>(data);
    const uint32 len = static_cast<uint32>(size);

    std::vector<uint8> out(base64_decode_size(len) + 1);
    const int n = base64_decode(out.data(), static_cast<uint32>(out.size()), chars, len);
    // Too little room is refused, never overrun.
    if (len >= 4) {
        std::vector<uint8> small(base64_decode_size(len) / 2);
        base64_decode(small.data(), static_cast<uint32>(small.size()), chars, len);
    }

    StringA decoded;
    const bool ok = base64::Decode(decoded, chars, len);
    BinMem mem;
    const bool memOk = base64::Decode(mem, chars, len);
    if (ok != (n >= 0) || memOk != ok)
        std::abort();
    if (ok) {
        // A string's text ends at its first zero byte; the stream keeps every byte.
        const size_t text = static_cast<size_t>(std::find(out.begin(), out.begin() + n, 0) - out.begin());
        if (decoded.GetLength() != text || mem.GetSize() != n ||
            std::memcmp(decoded.GetString(), out.data(), text) != 0 ||
            (n > 0 && std::memcmp(mem.GetBuffer(), out.data(), static_cast<size_t>(n)) != 0))
            std::abort();
        StringA text2;
        if (!base64::Encode(text2, out.data(), static_cast<uint32>(n)))
            std::abort();
        std::vector<uint8> round(base64_decode_size(text2.GetLength()) + 1);
        if (base64_decode(round.data(), static_cast<uint32>(round.size()), text2.GetString(), text2.GetLength()) != n ||
            (n > 0 && std::memcmp(round.data(), out.data(), static_cast<size_t>(n)) != 0))
            std::abort();
    }
    // The terminated forms stop at the first zero byte.
    StringA terminated(chars, len);
    StringA viaString;
    base64::Decode(viaString, terminated);
    BinMem viaMem;
    base64::Decode(viaMem, terminated);
    return 0;
}
