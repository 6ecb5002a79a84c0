#include <DBReader/AreasDecoderPFor.h>

#include "BitSources.h"

#include <algorithm>
#include <cstring>

namespace DBReader {

namespace {

constexpr uint64 kFailed = ~uint64(0);

// Sign-magnitude over 64 bits: v >> 1, negative when bit 0 is set.
inline int64 SignMagnitude(uint64 v)
{
    const int64 half = int64(v >> 1);
    return (v & 1) != 0 ? -half : half;
}

} // namespace

uint32 CAreasDecoder_PFor::GetBitrate(uint64 v)
{
    return v == 0 ? 1 : uint32(64 - __builtin_clzll(v));
}

bool CAreasDecoder_PFor::Init(uint8 maxBits, uint32 blockSize)
{
    if (maxBits < 1 || maxBits > 64 || blockSize == 0)
        return false;
    m_uiMaxBits = maxBits;
    m_uiBlockSize = blockSize;
    m_uiIndexBits = uint8(GetBitrate(blockSize - 1));
    m_uiWidthBits = uint8(GetBitrate(uint64(maxBits) - 1));
    return true;
}

uint64 CAreasDecoder_PFor::Slot(uint32 index) const
{
    uint64 v = 0;
    std::memcpy(&v, m_pExceptions + size_t(index) * 8, 8);
    return v;
}

void CAreasDecoder_PFor::SetSlot(uint32 index, uint64 value)
{
    std::memcpy(m_pExceptions + size_t(index) * 8, &value, 8);
}

bool CAreasDecoder_PFor::SetBufferToDecode(const uint8* data, uint8* exceptionSlots, uint32 exceptionBytes,
                                           uint32 dataBytes)
{
    if (!data || !exceptionSlots || m_uiBlockSize == 0 || exceptionBytes < uint64(m_uiBlockSize) * 8)
        return false;
    m_pData = data;
    m_pExceptions = exceptionSlots;
    m_uiBitPos = 0;
    // Positions are 32-bit bit counts: a longer stream is read as far as they reach.
    m_uiBitLimit = dataBytes >= (1u << 29) ? 0xFFFFFFF8u : dataBytes * 8;
    // No block yet: a failed first header leaves the decoder asking for one.
    m_uiPosInBlock = m_uiBlockSize;
    return PrepareNextBlock();
}

bool CAreasDecoder_PFor::PrepareNextBlock()
{
    if (!m_pData)
        return false;
    bits::CRecordBits source(m_pData, m_uiBitPos, m_uiBitLimit);
    uint32 low = 0, full = 0;
    if (!source.Take(m_uiWidthBits, low) || !source.Take(m_uiWidthBits, full))
        return false;
    m_uiLowWidth = uint8(low + 1);
    m_uiFullWidth = uint8(full + 1);
    std::memset(m_pExceptions, 0, size_t(m_uiBlockSize) * 8);
    if (m_uiFullWidth != m_uiLowWidth) {
        uint32 count = 0;
        if (!source.Take(m_uiIndexBits, count))
            return false;
        // A full width below the low one makes a high part wider than any read: it fails there.
        const uint32 highBits = uint32(uint8(m_uiFullWidth - m_uiLowWidth));
        for (uint32 i = 0; i < count; ++i) {
            uint32 index = 0, high = 0;
            if (!source.Take(m_uiIndexBits, index) || index >= m_uiBlockSize || !source.Take(highBits, high))
                return false;
            // A later exception for the same index replaces the earlier one.
            SetSlot(index, uint64(high) << m_uiLowWidth);
        }
    }
    m_uiPosInBlock = 0;
    return true;
}

bool CAreasDecoder_PFor::GetNumber(uint8 n, uint32& out)
{
    if (!m_pData || n < 1)
        return false;
    bits::CRecordBits source(m_pData, m_uiBitPos, m_uiBitLimit);
    return source.Take(n, out);
}

bool CAreasDecoder_PFor::DecodeNumber(uint64& out)
{
    if (!m_pData)
        return false;
    if (m_uiPosInBlock >= m_uiBlockSize && !PrepareNextBlock())
        return false;
    bits::CRecordBits source(m_pData, m_uiBitPos, m_uiBitLimit);
    uint32 bitsOfValue = 0;
    if (!source.Take(m_uiLowWidth, bitsOfValue))
        return false;
    out = uint64(bitsOfValue) | Slot(m_uiPosInBlock);
    ++m_uiPosInBlock;
    return true;
}

uint64 CAreasDecoder_PFor::DecodeNumber()
{
    uint64 v = 0;
    return DecodeNumber(v) ? v : kFailed;
}

bool CAreasDecoder_PFor::DecodeVarByteNumber(uint64& out)
{
    return ChainVarByte(m_uiMaxBits, [this](uint64& v) { return DecodeNumber(v); }, out);
}

uint32 CAreasDecoder_PFor::ValuesThere(uint32 wanted, uint32 width) const
{
    // The division only for a block that the stream cuts.
    const uint32 left = m_uiBitLimit - m_uiBitPos;
    return left >= wanted * width ? wanted : left / width;
}

void CAreasDecoder_PFor::ReadValues(uint64* out, uint32 count, uint32 width)
{
    const uint32 bytes = m_uiBitLimit >> 3;
    const uint64 mask = (uint64(1) << width) - 1;
    uint32 pos = m_uiBitPos;
    for (uint32 i = 0; i < count; ++i, pos += width) {
        const uint32 at = pos >> 3;
        // Eight bytes from the value's first one hold it (widths up to 32 and a shift below 8);
        // near the stream's end only the bytes that are there are read.
        if (at + 8 <= bytes) {
            uint64 window = 0;
            std::memcpy(&window, m_pData + at, 8);
            out[i] = (window >> (pos & 7)) & mask;
        } else {
            out[i] = bits::CRecordBits::Field(m_pData, pos, width);
        }
    }
    m_uiBitPos = pos;
}

uint32 CAreasDecoder_PFor::DecodeBlock(uint64* out)
{
    if (!m_pData)
        return 0;
    // The rest of a block that DecodeNumber or SetBufferToDecode began: its exceptions are in the
    // slots.
    if (m_uiPosInBlock < m_uiBlockSize) {
        const uint32 width = m_uiLowWidth;
        if (width == 0 || width > 32)
            return 0;
        const uint32 count = ValuesThere(m_uiBlockSize - m_uiPosInBlock, width);
        ReadValues(out, count, width);
        for (uint32 i = 0; i < count; ++i)
            out[i] |= Slot(m_uiPosInBlock + i);
        m_uiPosInBlock += count;
        return count;
    }
    // Blocks longer than the exception list below are prepared as DecodeNumber prepares them.
    constexpr uint32 kMaxListed = 128;
    if (m_uiBlockSize > kMaxListed / 2) {
        if (!PrepareNextBlock())
            return 0;
        return DecodeBlock(out);
    }
    // A whole block: its header read as PrepareNextBlock reads it, its exceptions listed and
    // applied to the values afterwards, so that the slots need no clearing.
    bits::CRecordBits source(m_pData, m_uiBitPos, m_uiBitLimit);
    uint32 low = 0, full = 0;
    if (uint64(m_uiBitPos >> 3) + 8 <= (m_uiBitLimit >> 3)) {
        // Both width fields (6 bits each at most) from one eight-byte window.
        uint64 window = 0;
        std::memcpy(&window, m_pData + (m_uiBitPos >> 3), 8);
        window >>= m_uiBitPos & 7;
        const uint64 mask = (uint64(1) << m_uiWidthBits) - 1;
        low = uint32(window & mask);
        full = uint32((window >> m_uiWidthBits) & mask);
        m_uiBitPos += 2u * m_uiWidthBits;
    } else if (!source.Take(m_uiWidthBits, low) || !source.Take(m_uiWidthBits, full)) {
        return 0;
    }
    m_uiLowWidth = uint8(low + 1);
    m_uiFullWidth = uint8(full + 1);
    uint8 indexes[kMaxListed];
    uint64 highs[kMaxListed];
    uint32 listed = 0;
    if (m_uiFullWidth != m_uiLowWidth) {
        uint32 count = 0;
        if (!source.Take(m_uiIndexBits, count))
            return 0;
        const uint32 highBits = uint32(uint8(m_uiFullWidth - m_uiLowWidth));
        // The count takes index bits, at most bit length (block size - 1): below twice the size.
        for (uint32 i = 0; i < count; ++i) {
            uint32 index = 0, high = 0;
            if (!source.Take(m_uiIndexBits, index) || index >= m_uiBlockSize || !source.Take(highBits, high))
                return 0;
            indexes[listed] = uint8(index);
            highs[listed++] = uint64(high) << m_uiLowWidth;
        }
    }
    const uint32 width = m_uiLowWidth;
    if (width > 32) {
        // No value of this block can be read; the one-value road fails at its first as well.
        m_uiPosInBlock = 0;
        return 0;
    }
    const uint32 count = ValuesThere(m_uiBlockSize, width);
    ReadValues(out, count, width);
    // A later exception for the same index replaces the earlier one.
    const uint64 lowMask = (uint64(1) << width) - 1;
    for (uint32 i = 0; i < listed; ++i)
        if (indexes[i] < count)
            out[indexes[i]] = (out[indexes[i]] & lowMask) | highs[i];
    m_uiPosInBlock = count;
    return count;
}

uint64 CAreasDecoder_PFor::DecodeVarByteNumber()
{
    uint64 v = 0;
    return DecodeVarByteNumber(v) ? v : kFailed;
}

bool CAreasDecoder_PFor::DecodeDeltaPoint(pz::Vec2<int>& out, const pz::Vec2<int>& prev)
{
    uint64 dx = 0, dy = 0;
    if (!DecodeVarByteNumber(dx) || !DecodeVarByteNumber(dy))
        return false;
    out.x = int(int32(uint32(prev.x) + uint32(SignMagnitude(dx))));
    out.y = int(int32(uint32(prev.y) + uint32(SignMagnitude(dy))));
    return true;
}

bool CAreasDecoder_PFor::DecodePoint_Axis(int32& out, int32 base)
{
    uint64 d = 0;
    if (!DecodeVarByteNumber(d))
        return false;
    out = int32(uint32(base) + uint32(SignMagnitude(d)));
    return true;
}

} // namespace DBReader
