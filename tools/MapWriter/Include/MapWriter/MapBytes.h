#pragma once
// A growing byte string with the little-endian and base-128 appends of the map file formats.
#include <cstdint>
#include <string>
#include <vector>

namespace mapwriter {

class CMapBytes {
public:
    CMapBytes() = default;
    explicit CMapBytes(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    CMapBytes& U8(uint32_t v);
    CMapBytes& U16(uint32_t v);
    CMapBytes& U32(uint32_t v);
    CMapBytes& U64(uint64_t v);
    CMapBytes& I32(int32_t v) { return U32(uint32_t(v)); }
    // Unsigned base-128: 7 bits a byte, least significant first, bit 7 on all but the last.
    CMapBytes& VarUInt(uint64_t v);
    CMapBytes& Raw(const std::vector<uint8_t>& bytes);
    CMapBytes& Raw(const std::string& bytes);

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
};

} // namespace mapwriter
