#pragma once
// Chunked reading: a decoder that wants one record of a tile without loading its section takes
// bits from a 64-bit accumulator that a refill loads 8 bytes at a time through ReadMapData. Every
// chunked decoder takes the same three things, (accumulator, refill, bitCounter), and the
// decoders of one record share them, each going on where the previous one stopped.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/TileData.h>

#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace DBReader {

class CDBReader;

// The next bit of a chunked read: a refill first whenever the counter stands at a multiple of 64
// (so the first bit of a fresh read always refills). False, with nothing consumed, when the
// refill fails.
inline bool ReadChunkedBit(uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter, bool& bit)
{
    if ((bitCounter & 63u) == 0 && !refill())
        return false;
    bit = (accumulator >> (bitCounter & 63u)) & 1u;
    ++bitCounter;
    return true;
}

// What the entry point of a chunked read keeps: the next chunk's offset, the last chunk, the bits
// consumed and the refill over them. The refill refers to the members, so the object stays where
// it was opened.
struct TChunkedRead {
    TOffset m_Offset = 0;
    uint64 m_Accumulator = 0;
    uint32 m_BitCounter = 0;
    pz::procedure<bool> m_Refill;

    TChunkedRead() = default;
    TChunkedRead(const TChunkedRead&) = delete;
    TChunkedRead& operator=(const TChunkedRead&) = delete;

    // Starts at the record's first byte (no alignment needed); false when the refill cannot be
    // made. customization must outlive the read.
    bool Open(CDBReader& reader, uint32 tileId, TOffset start, TMapDataTypes type, const TReaderCustomization& customization);
};

} // namespace DBReader
