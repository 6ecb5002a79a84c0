#include <Platform/Serialization/StructEncoder.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Strings/DString.h>

namespace pz {

StructEncoder::StructEncoder(shared_ptr<Stream> out) : m_out(out), m_stream(nullptr), m_mem(1024)
{
    m_stream.m_out = m_out ? m_out.get() : static_cast<Stream*>(&m_mem);
}

StructEncoder::~StructEncoder()
{
    m_stream.rollback();
}

bool StructEncoder::begin()
{
    return m_stream.write(static_cast<unsigned char>(0x03));
}

bool StructEncoder::end()
{
    const bool ok = m_stream.write(static_cast<unsigned char>(0x04));
    return m_stream.rollback() && ok;
}

template <> bool StructEncoder::encode<int>(uint32 field, const int& value)
{
    return _CBEncodeKey(m_stream, field, eVarInt) && _CBEncodeInt<uint32>(m_stream, ZigZagEncode<int32>(value));
}

template <> bool StructEncoder::encode<unsigned int>(uint32 field, const unsigned int& value)
{
    return _CBEncodeKey(m_stream, field, eVarInt) && _CBEncodeInt<uint32>(m_stream, value);
}

template <> bool StructEncoder::encode<long>(uint32 field, const long& value)
{
    return _CBEncodeKey(m_stream, field, eVarInt) && _CBEncodeInt<uint64>(m_stream, ZigZagEncode<int64>(value));
}

template <> bool StructEncoder::encode<unsigned long>(uint32 field, const unsigned long& value)
{
    return _CBEncodeKey(m_stream, field, eVarInt) && _CBEncodeInt<uint64>(m_stream, value);
}

template <> bool StructEncoder::encode<const wchar*>(uint32 field, const wchar* const& value)
{
    if (!_CBEncodeKey(m_stream, field, eLengthDelimited))
        return false;
    StringA utf8;
    if (value && *value && (!utf8.SetString(value) || utf8.IsEmpty()))
        return false;
    const uint32 length = utf8.GetLength();
    return _CBEncodeInt<uint32>(m_stream, length) &&
           m_stream.write(reinterpret_cast<const unsigned char*>(utf8.GetString()), length);
}

template <> bool StructEncoder::encode<BinMem>(uint32 field, const BinMem& value)
{
    const unsigned long size = static_cast<unsigned long>(value.GetSize());
    if (size == 0)
        return true;
    return _CBEncodeKey(m_stream, field, eLengthDelimited) && _CBEncodeInt<uint64>(m_stream, size) &&
           m_stream.write(value.GetBuffer(), size);
}

} // namespace pz
