/*
 * Packs numbers into blocks whose values share one bit width, with the few larger ones patched
 * from the block's header. The calls only queue items; Bytes lays them out, since a header depends
 * on values that come after it. Plain fields stand between the values in call order but belong to
 * no block. The constructor and the calls clear m_bOk on a number that does not fit, yet still
 * queue it.
 */
#include <MapWriter/BitWriter.h>
#include <MapWriter/PForWriter.h>

#include <algorithm>
#include <cstddef>

namespace mapwriter {

namespace {

// Every value stores its low bits; those longer than low keep the rest, up to full bits, in the
// header.
struct TBlockWidths {
    uint32_t low, full;
};

// The widths that make the block shortest.
TBlockWidths ChooseWidths(const std::vector<uint64_t>& values, uint32_t indexBits)
{
    uint32_t full = 1;
    for (uint64_t v : values)
        full = std::max(full, CPForWriter::BitLength(v));
    TBlockWidths best = {full, full};
    uint64_t bestCost = uint64_t(values.size()) * full;
    for (uint32_t low = full - 1; low >= 1; --low) {
        uint64_t exceptions = 0;
        for (uint64_t v : values)
            exceptions += CPForWriter::BitLength(v) > low ? 1 : 0;
        // The number of exceptions has to fit its field of indexBits bits.
        if (exceptions >= (uint64_t(1) << indexBits))
            continue;
        // With eight values, indexBits 3, seven values of 2 bits and one of 10, low = 2 costs 16 +
        // 3 + 1 * (3 + 8) = 30 bits against 80 without exceptions.
        const uint64_t cost = uint64_t(values.size()) * low + indexBits + exceptions * (indexBits + full - low);
        if (cost < bestCost) {
            bestCost = cost;
            best = {low, full};
        }
    }
    return best;
}

} // namespace

// Zero counts as one bit, so no width is 0 and a width can be stored less one.
uint32_t CPForWriter::BitLength(uint64_t v)
{
    uint32_t n = 1;
    while (v >>= 1)
        ++n;
    return n;
}

CPForWriter::CPForWriter(uint8_t maxBits, uint32_t blockSize) : m_uiMaxBits(maxBits), m_uiBlockSize(blockSize)
{
    if (maxBits < 1 || maxBits > 32 || blockSize == 0)
        m_bOk = false;
}

CPForWriter& CPForWriter::Value(uint64_t v)
{
    if (BitLength(v) > m_uiMaxBits)
        m_bOk = false;
    m_Items.push_back({true, v, 0});
    return *this;
}

// Splits v into groups of maxBits - 1 bits, lowest first, the top bit saying that more follow. At
// 8 bits, 300 becomes 172 (44 + 128) and then 2. Zero still writes one group.
CPForWriter& CPForWriter::VarByte(uint64_t v)
{
    const uint32_t payload = m_uiMaxBits - 1u;
    if (payload == 0) {
        m_bOk = m_bOk && v == 0;
        return Value(0);
    }
    const uint64_t mask = (uint64_t(1) << payload) - 1;
    do {
        const uint64_t group = v & mask;
        v = payload >= 64 ? 0 : v >> payload;
        Value(group | (v != 0 ? uint64_t(1) << payload : 0));
    } while (v != 0);
    return *this;
}

// The sign goes into the low bit below the magnitude: 3 becomes 6 and -3 becomes 7.
CPForWriter& CPForWriter::SignedVarByte(int64_t v)
{
    const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    return VarByte(magnitude * 2 + (v < 0 ? 1 : 0));
}

CPForWriter& CPForWriter::Plain(uint32_t v, uint32_t n)
{
    if (n > 32 || (n < 32 && (uint64_t(v) >> n) != 0))
        m_bOk = false;
    m_Items.push_back({false, v, n});
    return *this;
}

std::vector<uint8_t> CPForWriter::Bytes() const
{
    const uint32_t indexBits = BitLength(m_uiBlockSize - 1);
    const uint32_t widthBits = BitLength(uint64_t(m_uiMaxBits) - 1);
    CBitWriter out;
    // The header of the block whose first value is item first or later; its low width.
    auto header = [&](std::size_t first) {
        // Looks ahead past plain fields for up to a block of values; the last block may be
        // shorter.
        std::vector<uint64_t> block;
        for (std::size_t j = first; j < m_Items.size() && block.size() < m_uiBlockSize; ++j)
            if (m_Items[j].value)
                block.push_back(m_Items[j].v);
        const TBlockWidths w = ChooseWidths(block, indexBits);
        out.Bits(w.low - 1, widthBits).Bits(w.full - 1, widthBits);
        // Equal widths tell the reader that no exception count follows.
        if (w.full != w.low) {
            uint32_t count = 0;
            for (uint64_t v : block)
                count += BitLength(v) > w.low ? 1 : 0;
            out.Bits(count, indexBits);
            // With low = 2, the value 701 puts 175 here and leaves 1 for its place in the block.
            for (std::size_t k = 0; k < block.size(); ++k)
                if (BitLength(block[k]) > w.low)
                    out.Bits(uint32_t(k), indexBits).Bits(uint32_t(block[k] >> w.low), w.full - w.low);
        }
        return w.low;
    };
    // The reader takes the first header at bit 0, ahead of any plain field.
    uint32_t inBlock = 0;
    uint32_t low = m_Items.empty() ? 0 : header(0);
    for (std::size_t i = 0; i < m_Items.size(); ++i) {
        const TItem& item = m_Items[i];
        if (!item.value) {
            out.Bits(uint32_t(item.v), item.n);
            continue;
        }
        // The next header waits for a value that needs it, so plain fields after a full block come
        // before that header, and none trails the last block.
        if (inBlock == m_uiBlockSize) {
            low = header(i);
            inBlock = 0;
        }
        out.Bits(uint32_t(item.v & ((uint64_t(1) << low) - 1)), low);
        ++inBlock;
    }
    return out.Bytes();
}

} // namespace mapwriter
