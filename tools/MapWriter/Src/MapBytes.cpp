/*
 * Collects bytes for the writers, with fixed-width numbers stored lowest byte first. Each call
 * appends and returns the same object, so calls can be chained in the order of the format.
 */
#include <MapWriter/MapBytes.h>

namespace mapwriter {

namespace {

void Little(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

CMapBytes& CMapBytes::U8(uint32_t v)
{
    Little(m_Bytes, v, 1);
    return *this;
}

CMapBytes& CMapBytes::U16(uint32_t v)
{
    Little(m_Bytes, v, 2);
    return *this;
}

CMapBytes& CMapBytes::U32(uint32_t v)
{
    Little(m_Bytes, v, 4);
    return *this;
}

CMapBytes& CMapBytes::U64(uint64_t v)
{
    Little(m_Bytes, v, 8);
    return *this;
}

CMapBytes& CMapBytes::VarUInt(uint64_t v)
{
    // The loop body runs before the test, so that 0 still takes one byte; 300 gives 0xAC, 0x02.
    do {
        uint8_t group = uint8_t(v & 0x7F);
        v >>= 7;
        if (v)
            group |= 0x80;
        m_Bytes.push_back(group);
    } while (v);
    return *this;
}

CMapBytes& CMapBytes::Raw(const std::vector<uint8_t>& bytes)
{
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CMapBytes& CMapBytes::Raw(const std::string& bytes)
{
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

} // namespace mapwriter
