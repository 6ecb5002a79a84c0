#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Strings/DString.h>

namespace pz {

template <> bool _CBEncodeVal<StringA>(_CBStream& stream, const StringA& value)
{
    const uint32 length = value.GetLength();
    if (!_CBEncodeInt(stream, length))
        return false;
    return stream.write(reinterpret_cast<const unsigned char*>(value.GetPtr()), length);
}

} // namespace pz
