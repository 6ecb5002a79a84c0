// Chunked reading: the refill that loads a chunked read's next 8 bytes.
#include <DBReader/ChunkedRead.h>
#include <DBReader/MapDBReader.h>

#include <Platform/IO/Log.h>

namespace DBReader {

namespace {

// The refill: ReadMapByte bound to the reader through a member binder, with the tile, the type
// and references to the caller's offset, accumulator and customization (a procedure's own
// arguments are copied per call, which would lose the offset's advance).
class TMapByteRefill : public pz::_procedure_base<bool> {
public:
    using TBinder = pz::_binder<CDBReader, bool, uint32, TOffset&, uint64&, TMapDataTypes, const TReaderCustomization&>;

    TMapByteRefill(CDBReader& reader, uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                   const TReaderCustomization& customization)
        : m_Binder(&reader, &CDBReader::ReadMapByte), m_nTileId(tileId), m_pOffset(&offset), m_pAccumulator(&accumulator),
          m_Type(type), m_pCustomization(&customization)
    {
    }
    bool call() override { return m_Binder(m_nTileId, *m_pOffset, *m_pAccumulator, m_Type, *m_pCustomization); }
    const void* obj_ref() const override { return m_Binder.obj_ref(); }

private:
    TBinder m_Binder;
    uint32 m_nTileId;
    TOffset* m_pOffset;
    uint64* m_pAccumulator;
    TMapDataTypes m_Type;
    const TReaderCustomization* m_pCustomization;
};

} // namespace

bool CDBReader::ReadMapByte(uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                            const TReaderCustomization& customization)
{
    // The accumulator's bytes in memory are the chunk's, in file order: a little-endian word.
    const int32 read = ReadMapData(tileId, offset, reinterpret_cast<uint8*>(&accumulator), 8, type, customization, nullptr);
    if (read > 0) {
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
    m_Refill = reader.MakeMapByteRefill(tileId, m_Offset, m_Accumulator, type, customization);
    return static_cast<bool>(m_Refill);
}

} // namespace DBReader
