#pragma once
// A patched frame-of-reference block code over one bit stream (bits of each byte least significant
// first, fields least significant bit first). Values come in blocks of a fixed count; a block
//
//   b - 1 (width bits) | B - 1 (width bits) | [B != b: n (index bits), n x (index, high part in
//   B - b bits)] | the values, b bits each, OR'ed with the high part of their index << b
//
// is prepared only when a value is asked for and the previous block is used up, so plain fields
// read in between (GetNumber) interleave with block headers in read order. Var-byte numbers chain
// values: each gives its low maxBits - 1 bits, bit maxBits - 1 set when another follows.
//
// Format-2 area sections use 8 values of 16 bits; the location index and fuzzy search read their
// own streams with their own parameters. A decoder lives on its caller's stack and owns nothing:
// the stream and the exception slots (block size x 8 bytes) are the caller's and must outlive it.
// Every read fails at the end of the stream that SetBufferToDecode was given.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace DBReader {

class CAreasDecoder_PFor : public pzAlloc {
public:
    CAreasDecoder_PFor() = default;
    virtual ~CAreasDecoder_PFor() = default;

    // True for maxBits 1..64 and a block size above 0 (reads wider than 32 bits fail, so the
    // practical widths are 1 to 32).
    bool Init(uint8 maxBits, uint32 blockSize);
    // Starts the stream of dataBytes bytes at bit 0 of data and prepares the first block. False
    // for a null pointer, fewer than block size x 8 exception bytes, a decoder without Init, or a
    // first block that cannot be prepared.
    bool SetBufferToDecode(const uint8* data, uint8* exceptionSlots, uint32 exceptionBytes, uint32 dataBytes);
    // Reads a block header and its exceptions; false at an exception index outside the block or
    // at the end of the stream (the position in the block is then left as it was).
    bool PrepareNextBlock();
    // The next n (1..32) plain bits, outside the block structure.
    bool GetNumber(uint8 n, uint32& out);
    // The next block value, preparing the next block when the current one is used up; all ones
    // when that fails or the value is not there.
    uint64 DecodeNumber();
    bool DecodeNumber(uint64& out);
    // The next var-byte number; all ones when a value in it fails or it would take more values
    // than its 64 bits hold.
    uint64 DecodeVarByteNumber();
    bool DecodeVarByteNumber(uint64& out);
    // The block's values at once, for streams without plain fields between values: the values of
    // the current block not read yet, or, when it is used up, all of the next block's. out takes
    // up to block size values; returns their count, the same values DecodeNumber would give one
    // by one. A block that the stream cuts gives the values it holds, and the call after that
    // fails (0) where DecodeNumber would; 0 also when the next block cannot be prepared.
    uint32 DecodeBlock(uint64* out);
    // A var-byte number chained over values that next(v) gives (false when one fails): the loop
    // of DecodeVarByteNumber for callers that buffer the values of DecodeBlock.
    template <class N> static bool ChainVarByte(uint8 maxBits, N next, uint64& out);
    // Two var-byte numbers by sign-magnitude added to prev (32-bit wrap-around); false, out
    // untouched, when one fails.
    bool DecodeDeltaPoint(pz::Vec2<int>& out, const pz::Vec2<int>& prev);
    // One var-byte number by sign-magnitude added to base; false, out untouched, when it fails.
    bool DecodePoint_Axis(int32& out, int32 base);
    // The bit length of v (1 for 0).
    static uint32 GetBitrate(uint64 v);
    // Bytes consumed so far: the bit position rounded up.
    uint32 GetParsedBytes() const { return uint32((uint64(m_uiBitPos) + 7) >> 3); }
    uint32 GetBitPos() const { return m_uiBitPos; }
    uint32 GetBitLimit() const { return m_uiBitLimit; }
    // The current block's low width: the bits each of its values takes.
    uint8 GetLowWidth() const { return m_uiLowWidth; }

private:
    uint64 Slot(uint32 index) const;
    void SetSlot(uint32 index, uint64 value);
    // How many of wanted values of width (1..32) bits the rest of the stream holds.
    uint32 ValuesThere(uint32 wanted, uint32 width) const;
    // count values of width bits each from the bit position into out; the position moves past.
    void ReadValues(uint64* out, uint32 count, uint32 width);

    uint32 m_uiBlockSize = 0;
    uint8 m_uiMaxBits = 0;
    uint8 m_uiIndexBits = 0;
    uint8 m_uiWidthBits = 0;
    const uint8* m_pData = nullptr;
    uint32 m_uiBitPos = 0;
    uint8 m_uiLowWidth = 0;
    uint8 m_uiFullWidth = 0;
    uint32 m_uiPosInBlock = 0;
    // block size x 8 bytes of the caller's, one slot per value: its high part already shifted
    // into place. Bytes, not words: the caller's buffer need not be aligned.
    uint8* m_pExceptions = nullptr;
    // The stream's length in bits.
    uint32 m_uiBitLimit = 0;
};

template <class N> bool CAreasDecoder_PFor::ChainVarByte(uint8 maxBits, N next, uint64& out)
{
    if (maxBits == 0)
        return false;
    const uint32 payload = uint32(maxBits) - 1;
    const uint64 mask = (uint64(1) << payload) - 1;
    uint64 result = 0;
    // No number takes more values than its 64 bits hold, so a stream of flagged values (or of
    // failed blocks, which read as all ones) cannot keep a caller here for ever. A value of one
    // bit carries nothing but its flag: one value is all such a number may take.
    for (uint32 shift = 0; shift < 64; shift += payload) {
        uint64 v = 0;
        if (!next(v))
            return false;
        result |= (v & mask) << shift;
        if (((v >> payload) & 1) == 0) {
            out = result;
            return true;
        }
        if (payload == 0)
            break;
    }
    return false;
}

} // namespace DBReader
