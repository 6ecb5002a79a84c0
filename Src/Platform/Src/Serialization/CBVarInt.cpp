#include <Platform/Serialization/CBVarInt.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/DString.h>

namespace pz {

template <> bool _CBEncodeVal<StringA>(_CBStream& stream, const StringA& value)
{
    const uint32 length = value.GetLength();
    if (!_CBEncodeInt(stream, length))
        return false;
    return stream.write(reinterpret_cast<const unsigned char*>(value.GetPtr()), length);
}

template <> bool _CBEncodeVal<Stream>(_CBStream& stream, const Stream& value)
{
    const long size = value.GetSize();
    if (size < 0 || !_CBEncodeInt(stream, static_cast<unsigned long>(size)))
        return false;
    // A memory stream's content is one block: copied without moving the caller's position.
    if (value.GetType() == Stream::eMemStream) {
        if (const BinMem* mem = dynamic_cast<const BinMem*>(&value))
            return stream.write(mem->GetBuffer(), static_cast<unsigned long>(size));
    }
    // Reading moves the source; the blob is still the same bytes.
    return stream.write(const_cast<Stream&>(value), static_cast<unsigned long>(size));
}

} // namespace pz
