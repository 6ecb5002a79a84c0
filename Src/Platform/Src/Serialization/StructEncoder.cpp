#include <Platform/Serialization/StructEncoder.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Strings/DString.h>
#include <cstring>

namespace pz {

bool _CBValue<const char*>::Put(_CBStream& s, const char* v)
{
    PZ_ASSERT(v != nullptr);
    if (!v)
        return false;
    const uint32 length = static_cast<uint32>(std::strlen(v));
    return _CBEncodeInt(s, length) && s.write(reinterpret_cast<const unsigned char*>(v), length);
}

bool _CBValue<const wchar*>::Put(_CBStream& s, const wchar* v)
{
    if (!v || !*v)
        return s.write(static_cast<unsigned char>(0));
    // The cursor's scratch keeps its capacity, so a warm encoder converts without allocating.
    // A non-empty text that comes out empty did not convert.
    if (!s.m_text.SetString(v) || s.m_text.IsEmpty())
        return false;
    return _CBEncodeVal<StringA>(s, s.m_text);
}

bool _CBValue<BinFile>::IsLeftOut(const BinFile& v)
{
    return v.GetSize() == 0;
}

bool _CBValue<BinFile>::Put(_CBStream& s, const BinFile& v)
{
    return _CBEncodeVal<Stream>(s, v);
}

StructEncoder::StructEncoder(shared_ptr<Stream> out)
    : m_parent(nullptr), m_field(0), m_out(out), m_stream(nullptr), m_array(BinMem::kDefaultGranularity),
      m_mem(BinMem::kDefaultGranularity)
{
    m_stream.m_out = m_out ? m_out.get() : static_cast<Stream*>(&m_mem);
}

StructEncoder::~StructEncoder()
{
    m_stream.rollback();
}

bool StructEncoder::beginChild()
{
    // A child collects its fields in its own memory, never in a stream it was given; a reused
    // child starts empty, and the memory keeps its capacity.
    const bool ok = m_stream.rollback();
    m_stream.m_out = &m_mem;
    return m_mem.SetSize(0) && ok;
}

bool StructEncoder::endChild()
{
    // A nested record that produced no bytes is left out, key included.
    return m_stream.rollback() && m_parent->encode<BinMem>(m_field, m_mem);
}

} // namespace pz
