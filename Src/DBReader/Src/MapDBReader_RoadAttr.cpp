// The road attribute block of a link record: a master's own geometry and attributes, or a
// slave's point range resolved through the master record earlier in the tile, then the tail.
#include <DBReader/ChunkedRead.h>

#include <Platform/Utils/System.h>

#include "LinkDrawParse.h"

namespace DBReader {

namespace linkrec {

namespace {

// The master's bytes without the caller's buffer: at most LINK_MAX_POINTS of the tile's links
// data, read from the records area.
template <class TParse>
bool ReadMasterBytes(TDrawParse& p, const TLinkCommons& commons, uint32 masterOffset, TBufferPtr& scratch, uint32& bytes,
                     TParse parse)
{
    // The allocation is kept at one byte or more even if the map's limit is zero.
    const uint32 want = p.values.LINK_MAX_POINTS;
    if (!scratch.Allocate(want ? want : 1))
        return false;
    // Master offsets count from the start of the records area, not of the links data: with records
    // at 64, a master at 200 is read from 264.
    const uint32 at = p.tile.m_RecordsOffset + masterOffset;
    const int32 read = p.reader.ReadMapData(p.tile.m_uiID, at, scratch.Get(), want, eMapDataLinks, p.customization, nullptr);
    if (read < 1) {
        QOR_LINK_LOG("<%s><%s> Failed to read master record from position (%i) by route record %d, tile %u", "DBReader",
                     EntryName(p.prettyFunction), int(at), int(commons.unRecordOffset), p.tile.m_uiID);
        return false;
    }
    // The parse is bounded by what was read, not by what was asked for, since a master near the
    // end of the data gives a shorter read.
    bytes = uint32(read);
    return parse(scratch.Get(), bytes);
}

} // namespace

// A master in memory: in the caller's buffer, else read from the tile; make(base, bytes) gives
// the source over it.
template <class TMake>
bool LocateInMemory(TDrawParse& p, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset, uint8* records,
                    uint32 recordsBytes, TMake make)
{
    // Starts at position 0 because base already points at the master's first byte. pos is declared
    // ahead of the source, as the bit source is built over it and must not outlive it.
    const auto parse = [&](uint8* base, uint32 bytes) {
        uint32 pos = 0;
        auto master = make(base, bytes, pos);
        return ReadMasterFor(p, master, data, commons, masterOffset);
    };
    // The offset test comes before the subtraction, which would otherwise wrap: with 1000 bytes of
    // records, a master at 300 gets the remaining 700, and one at 1000 is refused.
    if (!commons.bNoBuffer)
        return records && masterOffset < recordsBytes && parse(records + masterOffset, recordsBytes - masterOffset);
    // Declared here so that the bytes stay in place for the whole parse, which runs inside
    // ReadMasterBytes.
    TBufferPtr scratch(&p.reader);
    uint32 bytes = 0;
    return ReadMasterBytes(p, commons, masterOffset, scratch, bytes, parse);
}

// The unnamed source parameter only selects the overload, so that the master is read with the same
// kind of source as the slave that refers to it.
bool LocateMaster(TDrawParse& p, CBitRecordIn&, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset,
                  uint8* records, uint32 recordsBytes)
{
    const CLinksDecoder& decoder = *p.reader.GetLinksDecoder();
    return LocateInMemory(p, data, commons, masterOffset, records, recordsBytes,
                          [&](uint8* base, uint32 bytes, uint32& pos) { return CBitRecordIn(decoder, base, pos, bytes); });
}

// Byte records need neither the links decoder nor a bit position.
bool LocateMaster(TDrawParse& p, CByteRecordIn&, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset,
                  uint8* records, uint32 recordsBytes)
{
    return LocateInMemory(p, data, commons, masterOffset, records, recordsBytes,
                          [](uint8* base, uint32 bytes, uint32&) { return CByteRecordIn(base, bytes); });
}

// A chunked record has no buffer to look back into, so the master is opened as a second chunked
// read with its own accumulator and bit counter, leaving those of the slave's record untouched.
bool LocateMaster(TDrawParse& p, CBitChunkIn&, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset, uint8*,
                  uint32)
{
    // Owns the accumulator, refill and counter that the source works on, so it has to stay in
    // scope until the master is read.
    TChunkedRead read;
    if (!read.Open(p.reader, p.tile.m_uiID, p.tile.m_RecordsOffset + masterOffset, eMapDataLinks, p.customization))
        return false;
    CBitChunkIn master(*p.reader.GetLinksDecoder(), read.m_Accumulator, read.m_Refill, read.m_BitCounter);
    return ReadMasterFor(p, master, data, commons, masterOffset);
}

} // namespace linkrec

namespace {

// Takes the caller's signature, so that the log names the overload that was entered and not this
// helper.
bool CheckData(const TLinkAllData* data, const char* prettyFunction)
{
    if (data)
        return true;
    QOR_LINK_LOG("<%s><%s> CDBReader::ParseLinkRoa - pLinkData is NULL", "DBReader", linkrec::EntryName(prettyFunction));
    pz::System::Assert(false, "pLinkData_IS_NULL", PZ_FUNC_NAME, __FILE__, __LINE__);
    return false;
}

} // namespace

// On entry pos counts bits when there is a links decoder and bytes otherwise; on success it is
// left in bytes in both cases.
bool CDBReader::ParseLinkRoa(uint8*& record, uint32& pos, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                             const TReaderCustomization& customization, uint8 groupIndex, uint32 recordBytes)
{
    if (!CheckData(data, __PRETTY_FUNCTION__) || !m_pMapBaseValues || !record)
        return false;
    linkrec::TDrawParse p{*this, *m_pMapBaseValues, tile, customization, groupIndex, __PRETTY_FUNCTION__};
    if (m_pLinksDecoder) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, record, pos, recordBytes);
        if (!linkrec::ReadRoadAll(p, in, *data, commons, record, recordBytes))
            return false;
        // Rounds the bit position up to whole bytes: 16 bits give 2, 17 bits give 3.
        pos = (pos + 7) / 8;
        return true;
    }
    // Keeps the remaining size below from wrapping. A position exactly at the end passes and gives
    // an empty source.
    if (pos > recordBytes)
        return false;
    // The source starts at pos, while ReadRoadAll still gets the unshifted record pointer and the
    // full size as the records buffer.
    linkrec::CByteRecordIn in(record + pos, recordBytes - pos);
    if (!linkrec::ReadRoadAll(p, in, *data, commons, record, recordBytes))
        return false;
    // Consumed counts from where the source began, hence the addition, unlike the bit branch,
    // which replaces pos.
    pos += in.Consumed();
    return true;
}

// Chunked reading exists only for bit-coded links, so a missing links decoder is a failure here
// and not a switch to byte records.
bool CDBReader::ParseLinkRoa(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkAllData* data,
                             TLinkCommons& commons, const TTileData& tile, const TReaderCustomization& customization,
                             uint8 groupIndex)
{
    if (!CheckData(data, __PRETTY_FUNCTION__) || !m_pMapBaseValues || !m_pLinksDecoder)
        return false;
    linkrec::TDrawParse p{*this, *m_pMapBaseValues, tile, customization, groupIndex, __PRETTY_FUNCTION__};
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    // No records buffer is passed; the chunked LocateMaster ignores those two arguments and reads
    // from the tile.
    if (!linkrec::ReadRoadAll(p, in, *data, commons, nullptr, 0))
        return false;
    pos = (pos + 7) / 8;
    return true;
}

} // namespace DBReader
