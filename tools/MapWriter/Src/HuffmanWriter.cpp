/*
 * Writes a code tree as 16-bit numbers: the inner node count, the leaf count, then the values.
 */
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/MapBytes.h>

namespace mapwriter {

std::vector<uint8_t> EncodeHuffman(uint16_t inner, uint16_t leaves, const std::vector<uint16_t>& values)
{
    CMapBytes out;
    out.U16(inner).U16(leaves);
    for (uint16_t v : values)
        out.U16(v);
    return out.Bytes();
}

} // namespace mapwriter
