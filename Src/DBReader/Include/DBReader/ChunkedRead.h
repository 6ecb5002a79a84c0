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

// The refill: ReadMapByte over the tile, the type and references to the caller's offset,
// accumulator and customization (a procedure's own arguments are copied per call, which would
// lose the offset's advance). Its identity is the reader.
class TMapByteRefill : public pz::_procedure_base<bool> {
public:
    TMapByteRefill() = default;
    TMapByteRefill(CDBReader& reader, uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                   const TReaderCustomization& customization)
        : m_pReader(&reader), m_nTileId(tileId), m_pOffset(&offset), m_pAccumulator(&accumulator), m_Type(type),
          m_pCustomization(&customization)
    {
    }
    bool call() override;
    const void* obj_ref() const override { return m_pReader; }

private:
    CDBReader* m_pReader = nullptr;
    uint32 m_nTileId = 0;
    TOffset* m_pOffset = nullptr;
    uint64* m_pAccumulator = nullptr;
    TMapDataTypes m_Type = TMapDataTypes();
    const TReaderCustomization* m_pCustomization = nullptr;
};

// A control block kept inside its holder, so that a procedure can refer to a target beside it
// without a heap block: the count it holds itself keeps the owners from ever bringing it to 0,
// so it neither destroys nor frees anything.
class TPinnedRefCount : public pz::ref_count {
public:
    TPinnedRefCount()
    {
        inc_strong();
        inc_weak();
    }
    void del_obj() override {}
};

// What the entry point of a chunked read keeps: the next chunk's offset, the last chunk, the bits
// consumed and the refill over them. The refill and its target live here (no heap block per read)
// and refer to the members, so the object stays where it was opened and the refill, or a copy of
// it, is not used once the object is gone.
struct TChunkedRead {
    TOffset m_Offset = 0;
    uint64 m_Accumulator = 0;
    uint32 m_BitCounter = 0;

private:
    // Before m_Refill, which therefore lets go of them before they end.
    TPinnedRefCount m_RefillBlock;
    TMapByteRefill m_RefillTarget;

public:
    pz::procedure<bool> m_Refill;

    TChunkedRead() = default;
    TChunkedRead(const TChunkedRead&) = delete;
    TChunkedRead& operator=(const TChunkedRead&) = delete;

    // Starts at the record's first byte (no alignment needed). customization must outlive the
    // read. Always true: the refill needs no allocation.
    bool Open(CDBReader& reader, uint32 tileId, TOffset start, TMapDataTypes type, const TReaderCustomization& customization);
};

} // namespace DBReader
