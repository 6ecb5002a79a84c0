/*
 * Packs values into bytes from the lowest bit up and offers the codes the map sections are built
 * from. The wider codes all end in Bits, which appends to the byte vector and advances the bit
 * count. Failure is sticky: a value that does not fit clears m_bOk and writing continues, so
 * callers check once at the end.
 */
#include <MapWriter/BitWriter.h>

#include <cstddef>

namespace mapwriter {

// Three bits of 5 followed by two bits of 1 give the byte 0x0D. A value too wide for n fails the
// writer, yet its low bits are still written.
CBitWriter& CBitWriter::Bits(uint32_t value, uint32_t n)
{
    if (n > 32 || (n < 32 && (uint64_t(value) >> n) != 0))
        m_bOk = false;
    for (uint32_t i = 0; i < n && i < 32; ++i, ++m_uiBits) {
        if (m_uiBits % 8 == 0)
            m_Bytes.push_back(0);
        if ((value >> i) & 1)
            m_Bytes.back() = uint8_t(m_Bytes.back() | (1u << (m_uiBits % 8)));
    }
    return *this;
}

CBitWriter& CBitWriter::VarBits(uint32_t value, bool selector, const TLinkCodeParams& params)
{
    Bit(selector);
    return Bits(value, selector ? params.len1 : params.len0);
}

// The ones count the class and the zero ends the prefix, so a reader knows the suffix width before
// reading it.
CBitWriter& CBitWriter::ClassCodeIn(uint32_t prefixOnes, uint32_t suffix, uint32_t suffixWidth)
{
    for (uint32_t i = 0; i < prefixOnes; ++i)
        Bit(true);
    Bit(false);
    return Bits(suffix, suffixWidth);
}

CBitWriter& CBitWriter::ClassCode(uint32_t value, const TLinkCodeParams& params)
{
    // Class j starts at (2^j - 1) * 2^p and holds 2^(p + j) values.
    uint64_t first = 0;
    // With p = 2 and c = 3 the classes cover 0 to 3, 4 to 11 and 12 to 27. The value 6 lies in
    // class 1 and is written as a one, a zero and then 2 in three bits.
    for (uint32_t j = 0; j < params.c; ++j) {
        const uint64_t size = uint64_t(1) << (params.p + j);
        if (value < first + size)
            return ClassCodeIn(j, uint32_t(value - first), params.p + j);
        first += size;
    }
    // Past the last class no bits are written.
    m_bOk = false;
    return *this;
}

CBitWriter& CBitWriter::ByteGroups(uint32_t value)
{
    // The continuation flag is bit 0 here, not bit 7: 300 gives 89 and then 4. The loop runs at
    // least once, so 0 still takes a byte.
    do {
        const uint32_t payload = value & 0x7F;
        value >>= 7;
        Bits(payload << 1 | (value != 0 ? 1 : 0), 8);
    } while (value != 0);
    return *this;
}

CBitWriter& CBitWriter::Align()
{
    while (m_uiBits % 8 != 0)
        Bit(false);
    return *this;
}

uint32_t SignInBit0(int32_t v)
{
    // The magnitude is doubled and the sign added: 3 becomes 6 and -3 becomes 7.
    return v >= 0 ? uint32_t(v) * 2 : (uint32_t(0) - uint32_t(v)) * 2 + 1;
}

namespace {

// A coordinate the narrow field cannot hold goes into the wide one; a negative one fits neither.
void FirstCoordinate(CBitWriter& out, int64_t v, bool wide, const TLinkCodeParams& params)
{
    if (v < 0) {
        out.Fail();
        return;
    }
    // The width is tested first because a shift by 64 or more would be undefined.
    const bool narrowHolds = params.len0 >= 32 || (uint64_t(v) >> params.len0) == 0;
    out.VarBits(uint32_t(v), wide || !narrowHolds, params);
}

} // namespace

void WritePoints(CBitWriter& out, const std::vector<std::pair<int32_t, int32_t>>& points, bool selectorX, bool selectorY,
                 const TLinkCodeParams& params)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int64_t x = points[i].first, y = points[i].second;
        if (i == 0) {
            FirstCoordinate(out, x, selectorX, params);
            FirstCoordinate(out, y, selectorY, params);
            continue;
        }
        int64_t px = points[i - 1].first, py = points[i - 1].second;
        // From the third point on, the prediction continues the last step in a straight line. For
        // x values 10, 14, 19 it is 2 * 14 - 10 = 18, so the residual 1 is coded as 2.
        if (i >= 2) {
            px = 2 * px - points[i - 2].first;
            py = 2 * py - points[i - 2].second;
        }
        out.ClassCode(SignInBit0(int32_t(x - px)), params).ClassCode(SignInBit0(int32_t(y - py)), params);
    }
}

} // namespace mapwriter
