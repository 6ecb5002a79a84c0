// The single-link draw record: one link's record read by its offset, the routing block then the
// road attribute block, its names read last; and the Huffman-coded index text.
#include <DBReader/ChunkedRead.h>
#include <DBReader/DBStorage.h>
#include <DBReader/Huffman.h>

#include "LinkDrawParse.h"

namespace DBReader {

// The ranks interleave the two runs of kinds: 0, 8, 1, 9, 2, 10, 3, 11, 4, 12 get 0 to 9 in that
// order, and 5 to 7 get 255. A type of 13 or more gives -1, below every rank.
int TLinkAllData::GetDrawTypeImportance(unsigned char drawType)
{
    // Road kinds 0..4 and their 8..12 twins are neighbours; 5..7 are drawn last.
    static const uint8 kImportance[13] = {0, 2, 4, 6, 8, 255, 255, 255, 1, 3, 5, 7, 9};
    return drawType < 13 ? kImportance[drawType] : -1;
}

namespace {

// The tile of a single-link read; null when it is not available.
const TTileData* LinkTile(CDBReader& reader, uint32 tileId, TTileData& local, const TReaderCustomization& customization)
{
    bool found = false;
    // The caller keeps local in its own frame for as long as it uses the returned pointer, because
    // GetTile is handed it as storage.
    const TTileData* tile = customization.tileAccess ? customization.tileAccess->GetTile(tileId, found, customization.slot)
                                                     : reader.GetTile(tileId, local, found, customization);
    return tile && found ? tile : nullptr;
}

// The records area of a tile that has one, and an offset inside it.
bool RecordReadable(const TTileData& tile, uint32 offset, bool& corrupted)
{
    const uint32 size = tile.m_SectionSize[eTileSectionLinks];
    // Two failures are told apart here: a tile without a usable records area sets corrupted, while
    // an offset past the area only returns false. With a section of 1000 bytes and records at 200,
    // offsets 0 to 799 pass. The corrupted test must come first, or the subtraction below could
    // wrap.
    corrupted = !tile.HasSection(eTileSectionLinks) || tile.m_RecordsOffset >= size;
    return !corrupted && offset < size - tile.m_RecordsOffset;
}

// Clears what an earlier link may have left in a reused record, so it has to run before the
// parsers fill it.
void ResetDraw(TLinkAllData& data, uint32 tileId, uint32 offset)
{
    data.m_vecNames.clear();
    data.m_strAdminName.Empty();
    data.m_uiOffset = offset;
    // 0xFFFFFFFF stands for no name: ReadDrawNames returns at once if the parse has left it in
    // place.
    data.m_uiNameOffset = data.m_uiCountryRef = 0xFFFFFFFF;
    data.m_uiTileID = tileId;
    data.m_ucSignsCount = data.m_ucLanesCount = 0;
    data.m_uiMasterBit13 = data.m_uiMasterBit12 = 0;
    data.m_uiComposedAttr = data.m_uiComposedAttrEx = 0;
    for (uint16& id : data.m_arrLanePatterns)
        id = 0;
    data.m_ucSpeed0 = data.m_ucSpeed1 = 0xFF;
    data.m_unCountryId = 255;
}

TLinkCommons DrawCommons(uint32 offset, uint16 readMask, bool noBuffer)
{
    TLinkCommons commons;
    commons.unRecordOffset = offset;
    commons.unReadMask = readMask;
    commons.bNoBuffer = noBuffer ? 1 : 0;
    // The tile id of the strings stays unset until a caller finds through NeedsStringTile that the
    // mask asks for it.
    commons.unStringTileId = 0xFFFFFFFF;
    return commons;
}

// The names text (with its spoken form after the terminator with 0x0004) into the names.
void ReadDrawNames(CDBReader& reader, TLinkAllData& data, const TLinkCommons& commons,
                   const TReaderCustomization& customization, bool chunked)
{
    const uint16 mask = commons.unReadMask;
    // Names take 0x1000 and at least one of 0x0001 and 0x0004. Mask 0x1001 reads the text alone,
    // 0x1004 the text with its spoken form, and 0x1000 by itself reads nothing.
    if (data.m_uiNameOffset == 0xFFFFFFFF || !(mask & 0x1000) || !(mask & 0x0005))
        return;
    const uint32 tile = commons.unStringTileId;
    const char16_t* text = nullptr;
    // 0x0004 is tested ahead of chunked, so a chunked caller that wants the spoken form also goes
    // through ReadStringAndPhoneme.
    if (mask & 0x0004)
        text = reader.ReadStringAndPhoneme(data.m_uiNameOffset, tile, data.m_unCountryId, customization, eMapDataStrings);
    else if (chunked)
        text = reader.ReadString_ChunkRead(data.m_uiNameOffset, tile, customization, 0, eMapDataStrings);
    else
        text = reader.ReadString(data.m_uiNameOffset, tile, false, customization, 0, eMapDataStrings);
    if (!text || !*text)
        return;
    const char16_t* phonetic = u"";
    if (mask & 0x0004) {
        phonetic = text;
        while (*phonetic)
            ++phonetic;
        // Steps over the terminator to the second string: for "AB", zero, "xy", zero, the pointer
        // ends on x.
        ++phonetic;
    }
    CDBReader::ProcessLinkName(text, phonetic, data.m_vecNames);
}

// 0x1000 has to stay in this set, since ReadDrawNames passes the string tile id on whenever that
// bit lets it read.
bool NeedsStringTile(uint16 mask)
{
    return (mask & (0x0020 | 0x0800 | 0x1000)) != 0;
}

} // namespace

// Returns the record's length in bytes, 0 when the tile is not available and -1 on any other
// failure. A non-null records must point to the start of the tile's records area, as offset is
// counted from there and the area's size is taken as its length. With null the record is read into
// a scratch buffer.
int CDBReader::ReadLinkDraw(unsigned int tileId, unsigned int offset, unsigned char* records, TLinkAllData* data,
                            unsigned short readMask, TLinkAddressPoints* addressPoints,
                            const TReaderCustomization& customization, unsigned char condSpeedsGroup)
{
    TTileData local;
    const TTileData* tile = LinkTile(*this, tileId, local, customization);
    if (!tile) {
        SetTileFound(false);
        return 0;
    }
    SetTileFound(true);
    bool corrupted = false;
    const bool readable = RecordReadable(*tile, offset, corrupted);
    if (corrupted || !data || !m_pMapBaseValues) {
        ReportCorruptedTileData(tileId);
        return -1;
    }
    // A bad offset fails without a corruption report, as it says nothing against the tile itself.
    if (!readable)
        return -1;
    // From here on a failure leaves data reset or partly filled, so a caller must not use it after
    // -1.
    ResetDraw(*data, tileId, offset);
    TLinkCommons commons = DrawCommons(offset, readMask, records == nullptr);

    const uint32 area = tile->m_SectionSize[eTileSectionLinks] - tile->m_RecordsOffset;
    TBufferPtr scratch(this);
    uint8* record = records;
    uint32 pos = offset, bytes = area;
    if (!records) {
        // LINK_MAX_POINTS serves as a byte count here, both for the buffer and for the read.
        const uint32 want = m_pMapBaseValues->LINK_MAX_POINTS;
        if (!scratch.Allocate(want ? want : 1))
            return -1;
        const uint32 at = tile->m_RecordsOffset + offset;
        const int32 read = ReadMapData(tileId, at, scratch.Get(), want, eMapDataLinks, customization, nullptr);
        if (read < 1) {
            QOR_LINK_LOG("<%s><%s> ReadLinkDraw: failed to read record from offset %i, tile %u", "DBReader", PZ_FUNC_NAME,
                         int(at), tileId);
            ReportCorruptedTileData(tileId);
            return -1;
        }
        record = scratch.Get();
        // The scratch buffer begins at the record itself, so the position restarts at 0 and the
        // limit below counts from the record. With an area of 5000, offset 4900 and 512 bytes
        // read, only 100 belong to the records.
        pos = 0;
        // The bytes read may run on into what follows the link records.
        bytes = uint32(read) < area - offset ? uint32(read) : area - offset;
    }
    if (NeedsStringTile(readMask))
        commons.unStringTileId = GetStringTileId(*tile);
    // With a decoder the position counts bits, so offset 10 becomes bit 80; the limit stays in
    // bytes.
    if (m_pLinksDecoder)
        pos *= 8;
    const uint32 start = pos;
    // The order matters: the attribute block starts where the routing block left pos, and both
    // share commons. The comma expression sets the address points between the two calls and yields
    // true to keep the chain going.
    const bool parsed = ParseLinkRut(record, pos, nullptr, commons, *tile, condSpeedsGroup, bytes) &&
                        (commons.pAddressPoints = addressPoints, true) &&
                        ParseLinkRoa(record, pos, data, commons, *tile, customization, condSpeedsGroup, bytes);
    if (!parsed) {
        ReportCorruptedTileData(tileId);
        return -1;
    }
    data->m_ucDrawType = commons.nbLinkDrawType;
    ReadDrawNames(*this, *data, commons, customization, false);
    // ParseLinkRoa leaves the length from the record base: bytes in bit form, a byte position.
    const uint32 first = m_pLinksDecoder ? start / 8 : start;
    // For offset 10 in bit form start is 80 and first is 10, so a final pos of 34 gives a length
    // of 24 bytes.
    return int(pos - first);
}

// The counterpart of ReadLinkDraw that pulls its bits through a refill callback. It works in bit
// form only, and it neither sets the tile-found flag nor reports corruption: each failure is a
// plain false.
bool CDBReader::ReadLinkDraw_ChunkRead(unsigned int tileId, unsigned int offset, TLinkAllData* data,
                                       unsigned short readMask, const TReaderCustomization& customization,
                                       unsigned char condSpeedsGroup)
{
    if (!m_pLinksDecoder || !m_pMapBaseValues || !data)
        return false;
    TTileData local;
    const TTileData* tile = LinkTile(*this, tileId, local, customization);
    bool corrupted = false;
    if (!tile || !RecordReadable(*tile, offset, corrupted))
        return false;
    ResetDraw(*data, tileId, offset);
    TLinkCommons commons = DrawCommons(offset, readMask, true);
    if (NeedsStringTile(readMask))
        commons.unStringTileId = GetStringTileId(*tile);
    TChunkedRead read;
    if (!read.Open(*this, tileId, tile->m_RecordsOffset + offset, eMapDataLinks, customization))
        return false;
    // Both parsers take the same accumulator, refill and bit counter, so the second goes on at the
    // bit where the first stopped.
    if (!ParseLinkRut(read.m_Accumulator, read.m_Refill, read.m_BitCounter, nullptr, commons, *tile, condSpeedsGroup) ||
        !ParseLinkRoa(read.m_Accumulator, read.m_Refill, read.m_BitCounter, data, commons, *tile, customization,
                      condSpeedsGroup))
        return false;
    data->m_ucDrawType = commons.nbLinkDrawType;
    ReadDrawNames(*this, *data, commons, customization, true);
    return true;
}

bool CDBReader::ParseLinkPolyline(unsigned char*& cursor, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                                  unsigned int& bitPos, uint32 recordBytes)
{
    if (!cursor)
        return false;
    if (m_pLinksDecoder) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, cursor, bitPos, recordBytes);
        return linkrec::ReadPolyline(*this, in, data, commons, tile);
    }
    linkrec::CByteRecordIn in(cursor, recordBytes);
    if (!linkrec::ReadPolyline(*this, in, data, commons, tile))
        return false;
    // In byte form the cursor moves only after a successful read, so a failed one leaves it at the
    // start of the block.
    cursor += in.Consumed();
    return true;
}

bool CDBReader::ParseLinkPolyline(uint64& accumulator, pz::procedure<bool>& refill, TLinkAllData* data,
                                  TLinkCommons& commons, const TTileData& tile, unsigned int& bitCounter)
{
    // There is no byte form of the chunked read, so without a decoder it is refused.
    if (!m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, bitCounter);
    return linkrec::ReadPolyline(*this, in, data, commons, tile);
}

bool CDBReader::ParseLinkPoints(TLinkAllData* data, TLinkCommons& commons)
{
    if (!data)
        return false;
    // The caller's commons are not trusted: the range must lie within the points carried.
    const int32 count = data->m_nNumPoints;
    // With 8 points carried, a count of 5 from first point 4 would end at 9 and is refused. The
    // first point counts only under bMasterLookup.
    if (count < 0 || uint32(count) > commons.unNumPoints ||
        (commons.bMasterLookup && uint32(commons.unFirstPoint) + uint32(count) > commons.unNumPoints))
        return false;
    linkrec::CutPoints(*data, commons);
    return true;
}

bool CDBReader::ParseLinkLanes(unsigned char*& cursor, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                               unsigned int& bitPos, uint32 recordBytes)
{
    if (!cursor)
        return false;
    if (m_pLinksDecoder) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, cursor, bitPos, recordBytes);
        return linkrec::ReadLanes(in, data, commons, tile);
    }
    linkrec::CByteRecordIn in(cursor, recordBytes);
    if (!linkrec::ReadLanes(in, data, commons, tile))
        return false;
    // As with the polyline, the caller's cursor then stands on the first byte after the lanes.
    cursor += in.Consumed();
    return true;
}

bool CDBReader::ParseLinkLanes(uint64& accumulator, pz::procedure<bool>& refill, TLinkAllData* data, TLinkCommons& commons,
                               const TTileData& tile, unsigned int& bitCounter)
{
    if (!m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, bitCounter);
    return linkrec::ReadLanes(in, data, commons, tile);
}

bool CDBReader::ParseLinkSigns(unsigned char*& cursor, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                               const TReaderCustomization& customization, unsigned int& bitPos, uint32 recordBytes)
{
    if (!cursor)
        return false;
    // The decoder's presence alone picks the form, so bitPos is used only in bit form and the
    // cursor is advanced here only in byte form.
    if (m_pLinksDecoder) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, cursor, bitPos, recordBytes);
        return linkrec::ReadSigns(*this, in, data, commons, tile, customization);
    }
    linkrec::CByteRecordIn in(cursor, recordBytes);
    if (!linkrec::ReadSigns(*this, in, data, commons, tile, customization))
        return false;
    cursor += in.Consumed();
    return true;
}

bool CDBReader::ParseLinkSigns(uint64& accumulator, pz::procedure<bool>& refill, TLinkAllData* data, TLinkCommons& commons,
                               const TTileData& tile, const TReaderCustomization& customization, unsigned int& bitCounter)
{
    if (!m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, bitCounter);
    return linkrec::ReadSigns(*this, in, data, commons, tile, customization);
}

namespace {

// The bits of the index text, least significant first, up to the source's end.
class CIndexTextBits {
public:
    // The length is widened before it is multiplied, as 0x20000000 bytes times 8 would wrap to 0
    // in 32 bits.
    CIndexTextBits(const uint8* src, uint32 bytes) : m_pSrc(src), m_uiBits(uint64(bytes) * 8) {}
    bool ReadBit(unsigned char& bit)
    {
        if (m_uiPos >= m_uiBits)
            return false;
        // Position 10 is bit 2 of byte 1.
        bit = (m_pSrc[m_uiPos >> 3] >> (m_uiPos & 7)) & 1;
        ++m_uiPos;
        return true;
    }
    // A byte begun counts as used: 16 bits give 2 bytes, 17 give 3.
    int BytesUsed() const { return int((m_uiPos + 7) / 8); }
    uint64 Pos() const { return m_uiPos; }

private:
    const uint8* m_pSrc;
    uint64 m_uiBits;
    uint64 m_uiPos = 0;
};

// Decodes symbols of two characters each, low byte first, handing each character to put until a
// zero; put answers false when it has no room. -1 when the text or the room ends first.
template <class TPut> int DecodeIndexText(const CHuffman* table, const uint8* src, uint32 srcBytes, TPut put)
{
    if (!table || !src)
        return -1;
    CIndexTextBits bits(src, srcBytes);
    for (;;) {
        uint16 symbol = 0;
        const uint64 before = bits.Pos();
        if (!table->Decode(bits, symbol))
            return -1;
        // A table whose root is a leaf yields symbols without reading a bit: the text would never end.
        if (bits.Pos() == before)
            return -1;
        // Symbol 0x4241 gives 'A' then 'B', while 0x0041 gives 'A' and ends the text. A zero low
        // byte ends it without a look at the high byte.
        for (const uint8 c : {uint8(symbol & 0xFF), uint8(symbol >> 8)}) {
            if (c == 0)
                return bits.BytesUsed();
            if (!put(char(c)))
                return -1;
        }
    }
}

} // namespace

// Returns the source bytes used, not the characters written, or -1. A capacity of 4 holds three
// characters and the terminator.
int CDBReader::ParseIHT(const unsigned char* src, uint32 srcBytes, unsigned char* dst, uint32 dstCapacity)
{
    if (!dst || dstCapacity == 0)
        return -1;
    uint32 n = 0;
    const int used = DecodeIndexText(m_pLocationHuffman, src, srcBytes, [&](char c) {
        // One place stays for the terminator.
        if (n + 1 >= dstCapacity)
            return false;
        dst[n++] = uint8(c);
        return true;
    });
    // n never passes dstCapacity - 1, so this write stays inside dst. It also runs after a failed
    // decode, which leaves the characters so far as a terminated string.
    dst[n] = 0;
    return used;
}

int CDBReader::ParseIHT(const unsigned char* src, uint32 srcBytes, pz::StringA& out)
{
    out.Empty();
    // No room limit is needed here: each symbol takes at least one bit and adds at most two
    // characters, so the source's length bounds the text. After -1, out keeps what was decoded
    // before the failure.
    return DecodeIndexText(m_pLocationHuffman, src, srcBytes, [&](char c) {
        out += c;
        return true;
    });
}

} // namespace DBReader
