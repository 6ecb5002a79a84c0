// Percent-encoded text from outside through the three decoders, into exact and short room.
#include <Platform/Internet/UrlEncoding.h>
#include <Platform/Internet/UrlString.h>
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const uint32 len = static_cast<uint32>(size);
    for (size_t room : {size, size / 3}) {
        std::vector<char> out(room + 1);
        if (DecodeURL(out.data(), static_cast<uint32>(room), text, len) > room)
            std::abort();
        int outLen = static_cast<int>(room);
        const int used = UrlDecode(out.data(), text, outLen, static_cast<int>(len));
        if (outLen < 0 || static_cast<size_t>(outLen) > room || used < 0 || static_cast<uint32>(used) > len)
            std::abort();
    }
    // A terminated copy: a length of 0 means "up to the terminator".
    const std::string terminated(text, size);
    StringA prefix("x");
    if (url::Decode(prefix, terminated.c_str(), len) && (prefix.GetLength() == 0 || prefix.GetString()[0] != 'x'))
        std::abort();
    return 0;
}
