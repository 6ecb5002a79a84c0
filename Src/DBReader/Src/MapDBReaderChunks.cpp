// Chunked reading: the refill that loads a chunked read's next 8 bytes.
#include <DBReader/ChunkedRead.h>
#include <DBReader/MapDBReader.h>

#include <Platform/IO/Log.h>

namespace DBReader {

// Refills a bit reader's 64-bit accumulator from map data, eight bytes at a time.
// TChunkedRead::Open or MakeMapByteRefill binds a refill to an offset and an accumulator; running
// it goes through call to ReadMapByte, which overwrites the accumulator and moves the offset on.
// Both are shared through pointers, so they must outlive the refill.
bool TMapByteRefill::call()
{
    return m_pReader->ReadMapByte(m_nTileId, *m_pOffset, *m_pAccumulator, m_Type, *m_pCustomization);
}

bool CDBReader::ReadMapByte(uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                            const TReaderCustomization& customization)
{
    // The accumulator's bytes in memory are the chunk's, in file order: a little-endian word.
    const int32 read = ReadMapData(tileId, offset, reinterpret_cast<uint8*>(&accumulator), 8, type, customization, nullptr);
    if (read > 0) {
        // Any positive count moves the offset by the full 8, so a refill at 16 is followed by one
        // at 24; a failed read leaves it unmoved.
        offset += 8;
        return true;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Fail reading byte from (%d) in tile (%u)!", "DBReader", PZ_FUNC_NAME, int(offset), tileId);
    return false;
}

pz::procedure<bool> CDBReader::MakeMapByteRefill(uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                                                 const TReaderCustomization& customization)
{
    return pz::procedure<bool>(pz::shared_ptr<pz::_procedure_base<bool>>(
        pz::make_shared<TMapByteRefill>(*this, tileId, offset, accumulator, type, customization)));
}

bool TChunkedRead::Open(CDBReader& reader, uint32 tileId, TOffset start, TMapDataTypes type,
                        const TReaderCustomization& customization)
{
    m_Offset = start;
    m_Accumulator = 0;
    m_BitCounter = 0;
    // The refill keeps the addresses of this object's offset and accumulator, so an opened read
    // must stay where it is in memory.
    m_RefillTarget = TMapByteRefill(reader, tileId, m_Offset, m_Accumulator, type, customization);
    using TBase = pz::shared_ptr<pz::_procedure_base<bool>>;
    m_Refill = pz::procedure<bool>(TBase(&m_RefillBlock, &m_RefillTarget, TBase::eMakeShared));
    return true;
}

} // namespace DBReader
