// Unified-level link routing data: the unified routing record (always byte coded), decoded into
// the routing structure of detailed links with unified link offsets ((offset << 2) | selector),
// and the composed record that lists the detailed links a unified link stands for.
#include <DBReader/DBStorage.h>

#include "LinkRouteParse.h"

namespace DBReader {

namespace linkrec {

namespace {

// Packs an offset and the two selector bits into one value: offset 5 with selector 2 gives 5 * 4 +
// 2 = 22. The shift is done in 32 bits, so the top two bits of v do not survive.
inline uint32 UfOffset(uint32 v, uint32 selector)
{
    return v << 2 | (selector & 3);
}

// The connection values, the CDM values and the cost section of a unified record. prettyFunction:
// the public parser called.
bool ReadUfConnect(CDBReader& reader, CByteRecordIn& in, TLinkRoutingData& d, TLinkCommons& commons,
                   const TUFHeaderRec& header, uint8 groupIndex, const char* prettyFunction)
{
    // The counts, the CDM flags, the selector and the cross-tile flags must already be in d and
    // commons; ReadUfRoute fills them before it calls this. The first a entries of arrConnections
    // are the start group, the next b the end group.
    const uint32 sel = commons.nbUFSelector, tile = header.m_TileId, a = d.nbConnStartCount, b = d.nbConnEndCount;
    const uint8 cross = commons.nbCrossTileFlags;
    uint32 running = 0;
    for (uint32 i = 0; i < a + b; ++i) {
        uint32 v = 0;
        if (!in.VarInt(v))
            return false;
        // Bit 0 of the flags speaks for the start group, bit 1 for the end group.
        const bool crossTile = (cross >> (i < a ? 0 : 1)) & 1;
        // Within a tile the values are differences: 10, 4, 7 stand for 10, 14, 21. The sum starts
        // afresh at the first entry of each group. In a cross-tile group running stays 0, so each
        // value is taken whole.
        const uint32 full = (i == 0 || i == a) ? v : running + v;
        running = crossTile ? 0 : full;
        TLinkConnectedLinks& c = d.arrConnections[i];
        c.nbRoadClass = d.nbRoadClass;
        c.unTileId = tile;
        v = full;
        if (crossTile) {
            // The low four bits are two 2-bit tile steps and the rest is the offset: 0x56 calls
            // StepTile with 2 and 1 and leaves offset 5.
            c.unTileId = StepTile(tile, v & 3, (v >> 2) & 3);
            v >>= 4;
        }
        c.unOffset = UfOffset(v, sel);
        c.nbTurnCost = 0;
    }

    // The values follow in the order of the bodies, and each body's flags decide how many numbers
    // are read and how they are unpacked. A wrong flag test here would shift everything after it,
    // the cost section included.
    for (int32 i = 0; i < d.nCdmCount; ++i) {
        TLinkCdmRecord& rec = d.arrCdm[i];
        uint32 v = 0;
        if (!in.VarInt(v))
            return false;
        rec.unRef1Tile = rec.unRef2Tile = tile;
        // With one of these bits set the number is not shifted by one: it is stored as it stands
        // if 0x0200 or 0x0400 is set, else packed with the selector.
        if (rec.unFlags & 0x0E01) {
            rec.unRef1 = (rec.unFlags & 0x0600) ? v : UfOffset(v, sel);
        } else if (v == 0) {
            // In the remaining forms the offset is stored plus one, so that 0 can mean no
            // reference. For example 6 stands for offset 5, which selector 1 turns into 21.
            rec.unRef1 = 0xFFFFFFFF;
        } else if (cross & 3) {
            // If either group crosses tiles, the number also carries the two tile steps in its low
            // four bits. The plus-one rule then applies to what is above them, so a zero there
            // again means no reference.
            rec.unRef1Tile = StepTile(tile, v & 3, (v >> 2) & 3);
            rec.unRef1 = (v >> 4) == 0 ? 0xFFFFFFFF : UfOffset((v >> 4) - 1, sel);
        } else {
            rec.unRef1 = UfOffset(v - 1, sel);
        }
        // Stays at this value unless a second number is present and, for flag 0x40, is not 0.
        rec.unRef2 = 0xFFFFFFFF;
        if (rec.unFlags & 0x40) {
            uint32 w = 0;
            if (!in.VarInt(w))
                return false;
            // An odd number names another tile: two 4-bit grid values, then the offset plus one
            // from bit 9 up. 0x625 gives grid values 2 and 1 and offset 3 - 1 = 2. An even number
            // stays in this tile, with the offset plus one from bit 1 up.
            if (w != 0 && (w & 1)) {
                AdjustTileGridID(2, uint8((w >> 1) & 0xF), uint8((w >> 5) & 0xF), rec.unRef2Tile);
                rec.unRef2 = UfOffset((w >> 9) - 1, sel);
            } else if (w != 0) {
                rec.unRef2 = UfOffset((w >> 1) - 1, sel);
            }
        } else if (rec.unFlags & 0x200) {
            if (!in.VarInt(rec.unRef2))
                return false;
        }
    }

    if (!ReadCost(reader, in, d, commons, nullptr, &header, groupIndex, true, prettyFunction))
        return false;
    d.unTerrainValue1 = d.unSurfaceType = d.unTerrainValue4 = 255;
    return true;
}

// The whole unified record; the log lines name prettyFunction, the public parser called.
bool ReadUfRoute(CDBReader& reader, CByteRecordIn& in, TLinkRoutingData& d, TLinkCommons& commons,
                 const TUFHeaderRec& header, uint8 groupIndex, const char* prettyFunction)
{
    // Dereferenced without a test: ParseLinkUfRut refuses a null m_pMapBaseValues before it comes
    // here.
    const CMapBaseValues& values = *reader.MapBaseValues();
    const uint32 sel = commons.nbUFSelector;
    uint32 leading = 0;
    if (!in.VarInt(leading))
        return false;
    // The record stores its offset relative to the base number of the header.
    d.unRecordOffset = leading + header.m_BaseNumber;
    uint8 code = 8, m = 0, kind = 0;
    uint32 a = 0, b = 0;
    if (!ReadRouteHeader(in, code, a, b, m, kind))
        return false;
    // Both groups share one array: each count alone and their sum are bounded.
    if (a + b > kLinkMaxConnections) {
        QOR_LINK_LOG("<%s><%s> UF route connections are exceeding the maximum limit at offset %d, tile %u", "DBReader",
                     EntryName(prettyFunction), int(commons.unRecordOffset), header.m_TileId);
        return false;
    }
    d.nbConnStartCount = uint8(a);
    d.nbConnEndCount = uint8(b);
    d.nbUFHeaderBit1 = kind & 2;
    d.nbUFHeaderBit0 = kind & 1;
    d.nbRoadClass = uint8(~sel);

    // The first attribute word is either a common one, looked up in the row for code with m
    // counting from 1, or, when m is 0, written out in the record.
    uint16 w1 = 0;
    if (m != 0)
        w1 = values.HEADER_TRIPLES[code][m - 1];
    else if (!in.U16(w1))
        return false;
    uint32 attributes = w1 & 0x7FFF;
    // Both branches put the same two flags at bits 23 and 24. With the capability they come from
    // bits 7 and 8 of an extra number; without it they sit in the word at bits 8 and 10 and are
    // moved, so 0x0500 becomes 0x01800000. The extra number must be read whenever the capability
    // is set, or the later fields go out of step.
    if (values.CheckExtendedMapCapability(EMC_ElvInfoAndRutFlags)) {
        uint32 f = 0;
        if (!in.VarInt(f))
            return false;
        attributes |= ((f >> 7) & 1) << 23 | ((f >> 8) & 1) << 24;
    } else {
        if (w1 & 0x100)
            attributes = (attributes & ~0x100u) | 1u << 23;
        if (w1 & 0x400)
            attributes = (attributes & ~0x400u) | 1u << 24;
    }
    d.unAttributes = attributes;
    d.nbDirection = uint8(w1 & 3);
    commons.unAttrWord1 = w1;

    d.unUFLinkRef = 0xFFFFFFFF;
    // The reference is packed with the selector one below this record's. With selector 2, r = 0x53
    // gives nbUFRefLow 3 and unUFLinkRef 5 * 4 + 1 = 21.
    if (w1 & 0x800) {
        uint32 r = 0;
        if (!in.VarInt(r))
            return false;
        d.nbUFRefLow = uint8(r & 0xF);
        d.unUFLinkRef = (r >> 4) << 2 | ((sel - 1) & 3);
    }
    uint8 cross = 0;
    if (!in.LengthFlags(d.unLength, cross))
        return false;
    // Kept in commons because ReadUfConnect needs it to tell differences from cross-tile values.
    commons.nbCrossTileFlags = cross;

    // The bodies carry flags and date-times; their values follow the connections.
    d.nCdmCount = 0;
    if (w1 & 4) {
        uint8 n = 0;
        if (!in.Byte(n))
            return false;
        if (n > kLinkMaxCdm) {
            QOR_LINK_LOG("<%s><%s> Number CDM is exceeding the maximum limit at offset %d, tile %u", "DBReader",
                         EntryName(prettyFunction), int(commons.unRecordOffset), header.m_TileId);
            return false;
        }
        for (uint32 i = 0; i < n; ++i) {
            TLinkCdmRecord& rec = d.arrCdm[i];
            if (!in.U16(rec.unFlags))
                return false;
            rec.nbDateTimeCount = 0;
            if (rec.unFlags & 0x100) {
                uint8 k = 0;
                if (!in.Byte(k))
                    return false;
                if (k > kLinkMaxCdmDateTimes) {
                    QOR_LINK_LOG("<%s><%s> Number CDM datetime records is exceeding the maximum limit at offset %d, tile %u",
                                 "DBReader", EntryName(prettyFunction), int(commons.unRecordOffset), header.m_TileId);
                    return false;
                }
                if (!ReadDateTimes(in, rec, k))
                    return false;
            }
            // Raised only once a body is complete, so after a failure the count covers fully read
            // bodies and no half-read one.
            d.nCdmCount = int16(i + 1);
        }
    }
    return ReadUfConnect(reader, in, d, commons, header, groupIndex, prettyFunction);
}

} // namespace

} // namespace linkrec

// Returns the number of record bytes consumed, or -1 on any failure. The record is fetched from
// the header's record offset plus recordOffset.
int32 CDBReader::ReadUFRutData(uint8 selector, uint32 recordOffset, TLinkRoutingData* out, uint16, TUFHeaderRec& header,
                               const TReaderCustomization& customization, uint8 groupIndex)
{
    TBufferPtr scratch(this);
    if (!out || !m_pMapBaseValues)
        return -1;
    // Set ahead of the read, so that a caller who gets -1 from here on finds no link reference and
    // no CDM records.
    out->unUFLinkRef = 0xFFFFFFFF;
    out->nCdmCount = 0;
    out->nbRoadClass = uint8(~selector);
    TLinkCommons commons;
    commons.unRecordOffset = recordOffset;
    // The representative points are always decoded.
    commons.unReadMask = 0x380;
    commons.nbUFSelector = selector;
    commons.bNoBuffer = 1;

    // A record of a usual size is read onto the stack.
    const uint32 want = m_pMapBaseValues->UF_MAX_POINTS;
    uint8 onStack[1024];
    uint8* const buffer = scratch.Fitting(onStack, want);
    if (!buffer)
        return -1;
    // Both come from outside (the header from the file): a sum that wrapped would read another
    // place of the region file as this record. Past 32 bits it is logged as 0xFFFFFFFF.
    const uint64 sum = uint64(header.m_RecordOffset) + recordOffset;
    const uint32 at = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(sum);
    const int32 read = sum > 0xFFFFFFFFu ? 0
                                         : ReadMapData(header.m_TileId, at, buffer, want << 2 | (selector & 3u),
                                                       eMapDataLinks, customization, nullptr);
    if (read < 1) {
        QOR_LINK_LOG("<%s><%s> Failed to read UF route record from offset(%i)", "DBReader", PZ_FUNC_NAME, int(at));
        return -1;
    }
    // The buffer starts at the record itself, so pos starts at 0 and ends as its decoded length.
    // The parser is bounded by the bytes actually read, not by the bytes asked for.
    uint32 pos = 0;
    if (!ParseLinkUfRut(buffer, pos, out, commons, header, groupIndex, uint32(read))) {
        QOR_LINK_LOG("<%s><%s> Failed to parse UF route record from offset(%i), link id + graph(%u) tile(%u)", "DBReader",
                     PZ_FUNC_NAME, int(at), recordOffset << 2 | selector, header.m_TileId);
        return -1;
    }
    return int32(pos);
}

// Decodes the record at record + pos and moves pos past it; on failure pos keeps its value. The
// test pos > recordBytes keeps the remaining length below from wrapping to a huge number.
bool CDBReader::ParseLinkUfRut(uint8* record, uint32& pos, TLinkRoutingData* out, TLinkCommons& commons,
                               TUFHeaderRec& header, uint8 groupIndex, uint32 recordBytes)
{
    if (!m_pMapBaseValues || !record || !out || pos > recordBytes)
        return false;
    linkrec::CByteRecordIn in(record + pos, recordBytes - pos);
    if (!linkrec::ReadUfRoute(*this, in, *out, commons, header, groupIndex, __PRETTY_FUNCTION__))
        return false;
    pos += in.Consumed();
    return true;
}

// Entry point for a caller that has already decoded the leading part: out must hold the counts and
// CDM flags, commons the selector and cross-tile flags. The counts are checked again because they
// index fixed arrays, and a negative nCdmCount is refused before the cast to unsigned.
bool CDBReader::ParseLinkUfConnect(uint8*& cursor, TLinkRoutingData& out, TLinkCommons& commons, TUFHeaderRec& header,
                                   uint8 groupIndex, uint32 recordBytes)
{
    if (!m_pMapBaseValues || !cursor || out.nbConnStartCount + out.nbConnEndCount > kLinkMaxConnections ||
        out.nCdmCount < 0 || uint32(out.nCdmCount) > kLinkMaxCdm)
        return false;
    linkrec::CByteRecordIn in(cursor, recordBytes);
    if (!linkrec::ReadUfConnect(*this, in, out, commons, header, groupIndex, __PRETTY_FUNCTION__))
        return false;
    cursor += in.Consumed();
    return true;
}

// Returns the number of ids written, or 0xFFFFFFFF on failure; 0 is a valid result. linkIds needs
// room for UF_MAX_COMPOSED_SIZE entries, since the parser accepts a count up to that.
uint32 CDBReader::ReadUFComposedData(uint32 offset, uint32 tileId, uint32 selector, int64* linkIds,
                                     const TReaderCustomization& customization, uint32* consumed)
{
    constexpr uint32 kFailed = 0xFFFFFFFFu;
    if (!m_pMapBaseValues || !linkIds)
        return kFailed;
    TBufferPtr scratch(this);
    const uint32 n = m_pMapBaseValues->UF_MAX_COMPOSED_SIZE;
    // Computed in 64 bits so the product cannot wrap; the comparison with SIZE_MAX matters where
    // size_t has 32 bits.
    const uint64 room = uint64(n) * 8;
    if (room > SIZE_MAX || !scratch.Allocate(size_t(room)))
        return kFailed;
    // The size argument keeps the selector in its low two bits: a larger read is cut to what it
    // can carry.
    const uint32 want = room > 0x3FFFFFFFu ? 0x3FFFFFFFu : uint32(room);
    const int32 read =
        ReadMapData(tileId, offset, scratch.Get(), want << 2 | (selector & 3u), eMapDataUnified, customization, nullptr);
    if (read < 1) {
        QOR_LINK_LOG("<%s><%s> ReadUFComposedData: Record at offset %i could not be read !", "DBReader", PZ_FUNC_NAME,
                     int(offset));
        return kFailed;
    }
    return ParseUFComposedData(scratch.Get(), uint32(read), offset, tileId, linkIds, consumed);
}

uint32 CDBReader::ParseUFComposedData(const uint8* record, uint32 size, uint32 offset, uint32 tileId, int64* linkIds,
                                      uint32* consumed)
{
    constexpr uint32 kFailed = 0xFFFFFFFFu;
    if (!m_pMapBaseValues || !record || !linkIds)
        return kFailed;
    const uint32 n = m_pMapBaseValues->UF_MAX_COMPOSED_SIZE;
    // At most N x 8 bytes belong to the record.
    linkrec::CByteRecordIn in(record, uint64(size) > uint64(n) * 8 ? uint32(uint64(n) * 8) : size);
    uint32 count = 0;
    // The count is checked against n before the loop, because it decides how far linkIds is
    // written.
    if (!in.VarInt(count) || count > n) {
        QOR_LINK_LOG("<%s><%s> ReadUFComposedData: Record at offset %i failed to be processed !", "DBReader",
                     PZ_FUNC_NAME, int(offset));
        return kFailed;
    }
    for (uint32 i = 0; i < count; ++i) {
        uint8 dx = 0, dy = 0;
        uint32 o = 0;
        // An entry that would cross the bytes is refused.
        if (!in.Byte(dx) || !in.Byte(dy) || !in.VarInt(o)) {
            QOR_LINK_LOG("<%s><%s> ReadUFComposedData: Buffer overflow! Record offset(%i)", "DBReader", PZ_FUNC_NAME,
                         int(offset));
            return kFailed;
        }
        int64 id = int64(o);
        ComputeDetIdFromUnifId(m_pMapBaseValues, id, tileId, dx, dy);
        // Written as each entry is decoded: if a later entry fails, the earlier ids remain in the
        // array although the call reports failure.
        linkIds[i] = id;
    }
    // Optional, and set on success only, so a caller must not rely on it after 0xFFFFFFFF.
    if (consumed)
        *consumed = in.Consumed();
    return count;
}

} // namespace DBReader
