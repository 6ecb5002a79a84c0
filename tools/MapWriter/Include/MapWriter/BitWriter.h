#pragma once
// Bit-coded link data: a bit string written least significant bit of each byte first, fields
// least significant bit first, and the codes of bit-coded link records over it.
#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

// The code parameters of a map's links decoder section.
struct TLinkCodeParams {
    uint16_t p = 2;    // base width of class codes
    uint16_t c = 3;    // class count
    uint8_t len0 = 8;  // width of a selector-width field with selector 0
    uint8_t len1 = 16; // ... with selector 1
};

class CBitWriter {
public:
    // A raw field of n bits (0..32).
    CBitWriter& Bits(uint32_t value, uint32_t n);
    CBitWriter& Bit(bool one) { return Bits(one ? 1 : 0, 1); }
    // Selector bit, then len0 or len1 bits; a value wider than its field clears Ok().
    CBitWriter& VarBits(uint32_t value, bool selector, const TLinkCodeParams& params);
    // Prefix of j ones and a zero, then the p + j bit suffix, in the smallest class that holds
    // the value; a value beyond the last class clears Ok().
    CBitWriter& ClassCode(uint32_t value, const TLinkCodeParams& params);
    // 8-bit groups, bit 0 the continuation flag, 7 payload bits each, least significant first.
    CBitWriter& ByteGroups(uint32_t value);
    // Pads with zero bits to the next byte.
    CBitWriter& Align();
    // Marks a value that could not be written at all.
    void Fail() { m_bOk = false; }

    uint32_t BitCount() const { return m_uiBits; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    // False once a value could not be written as asked.
    bool Ok() const { return m_bOk; }

private:
    CBitWriter& ClassCodeIn(uint32_t prefixOnes, uint32_t suffix, uint32_t suffixWidth);

    std::vector<uint8_t> m_Bytes;
    uint32_t m_uiBits = 0;
    bool m_bOk = true;
};

// The unsigned code of a signed value: 2v for v >= 0, 2|v| + 1 for v < 0.
uint32_t SignInBit0(int32_t v);

// A point sequence: the first point as two selector-width fields, then per point the mapped
// class-code deltas of x and y from the prediction (the point before, and from the third point on
// the line through the two before). A first coordinate takes the wide field when selectorX or
// selectorY asks for it or when the narrow one cannot hold it; one that neither holds (a negative
// one included) clears Ok().
void WritePoints(CBitWriter& out, const std::vector<std::pair<int32_t, int32_t>>& points, bool selectorX, bool selectorY,
                 const TLinkCodeParams& params);

} // namespace mapwriter
