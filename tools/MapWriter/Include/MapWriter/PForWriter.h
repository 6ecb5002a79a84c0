#pragma once
// Writes a patched frame-of-reference stream: block values, var-byte numbers over them and plain
// bit fields, in the order a reader asks for them. The first block header opens the stream (the
// reader takes it at bit 0, ahead of any plain field); each later one goes in front of the first
// value of its block, after whatever plain fields precede that value:
//
//   b - 1 | B - 1 (width bits each) | [B != b: n, n x (index, value >> b in B - b bits)] | values
//
// B is the widest value of the block, b the low width that makes the block shortest (exception
// counts that do not fit their field excluded; on a tie the wider b).
#include <cstdint>
#include <vector>

namespace mapwriter {

class CPForWriter {
public:
    explicit CPForWriter(uint8_t maxBits = 16, uint32_t blockSize = 8);

    // A block value; one wider than maxBits or 32 bits clears Ok().
    CPForWriter& Value(uint64_t v);
    // Low maxBits - 1 bits per value, least significant group first; bit maxBits - 1 flags more.
    CPForWriter& VarByte(uint64_t v);
    // Sign-magnitude: 2|v|, plus 1 when v is negative.
    CPForWriter& SignedVarByte(int64_t v);
    // n (0..32) plain bits.
    CPForWriter& Plain(uint32_t v, uint32_t n);

    std::vector<uint8_t> Bytes() const;
    bool Ok() const { return m_bOk; }

    // Bit lengths as the decoder derives them: 1 for 0.
    static uint32_t BitLength(uint64_t v);

private:
    struct TItem {
        bool value;
        uint64_t v;
        uint32_t n;
    };
    uint8_t m_uiMaxBits;
    uint32_t m_uiBlockSize;
    std::vector<TItem> m_Items;
    bool m_bOk = true;
};

} // namespace mapwriter
