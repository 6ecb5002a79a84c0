#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64Forms.h>
#include <Platform/Strings/DString.h>

namespace pz {
namespace base64 {

bool Encode(StringA& out, const BinMem& mem)
{
    const long size = mem.GetSize();
    // The text of more than 4 GiB would not fit a string anyway; refuse before the count wraps.
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
        out.Empty();
        return false;
    }
    return Encode(out, mem.GetBuffer(), static_cast<uint32>(size));
}

bool Decode(StringA& out, const StringA& text) { return Decode(out, text.GetString(), text.GetLength()); }

bool Decode(BinMem& mem, const StringA& text) { return Decode(mem, text.GetString(), text.GetLength()); }

} // namespace base64
} // namespace pz
