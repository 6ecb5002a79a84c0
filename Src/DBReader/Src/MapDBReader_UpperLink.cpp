// The upper links of a tile above the detailed level: a generalised road network for overview
// zoom levels, one short record per link with its points stored in units of the tile's level.
//
//   section: n (varint) | record | record ...
//   record:  F [T] P [C] points [N]      (bit form: class codes, ends on a byte boundary;
//                                         byte form: bytes and varints)
//   F: 0 name, 1 tollway, 2 bridge, 3 under construction, 4 T present, 5 tunnel, 6 one-way
//      from-to, 7 one-way to-from;  T: draw type << 1 | C present;  P: points - 2
#include <DBReader/DrawLink.h>
#include <DBReader/LinksProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "LinkRecordSources.h"
#include "LinkRouteParse.h"
#include "ProviderFinished.h"
#include "ReaderLog.h"

#include <Platform/IO/Log.h>

#include <cstring>

namespace DBReader {

namespace {

using linkrec::CByteRecordIn;

using linkrec::kNoValue;

// Flag byte bits and the link flags they set.
constexpr uint8 kNamePresent = 0x01, kTypePresent = 0x10;
constexpr uint8 kCountryPresent = 0x01; // in the type byte
const struct {
    uint8 bit;
    uint32 flag;
} kFlagBits[] = {
    {0x02, eDrawLinkTollway},      {0x04, eDrawLinkBridge},        {0x08, eDrawLinkUnderConstruction},
    {0x20, eDrawLinkTunnel},       {0x40, eDrawLinkOneWayFromTo}, {0x80, eDrawLinkOneWayToFrom},
};

// Bit form fields over the links decoder, bounded by the record's bits.
struct TBitFields {
    const CLinksDecoder& decoder;
    uint8* record;
    uint32 pos;
    uint32 limit;
    bool Byte(uint8& v) { return decoder.DecodeValue(v, record, pos, limit); }
    bool Number(uint32& v) { return decoder.DecodeValue(v, record, pos, limit); }
    uint64 BitsLeft() const { return pos <= limit ? limit - pos : 0; }
    // Raw stored points, the second-order prediction of the link codes.
    bool Points(pz::Vec2<int>* points, uint32 count)
    {
        // Past the first point every point takes two codes of at least a bit each.
        if (uint64(count - 1) * 2 > BitsLeft())
            return false;
        uint16 n = uint16(count);
        return decoder.DecodePointsData(points, n, record, pos, limit);
    }
    uint32 Consumed() const { return (pos + 7) / 8; }
};

// Byte form fields: bytes and varints; deltas zigzag coded and added to the raw point before.
struct TByteFields {
    CByteRecordIn in;
    uint32 size;
    bool Byte(uint8& v) { return in.Byte(v); }
    bool Number(uint32& v) { return in.VarInt(v); }
    bool Points(pz::Vec2<int>* points, uint32 count)
    {
        // Every point takes two varints of at least a byte each.
        if (uint64(count) * 2 > size - in.Consumed())
            return false;
        uint32 x = 0, y = 0;
        for (uint32 i = 0; i < count; ++i) {
            uint32 a = 0, b = 0;
            if (!in.VarInt(a) || !in.VarInt(b))
                return false;
            if (i == 0) {
                x = a;
                y = b;
            } else {
                x += uint32(int32(a >> 1) ^ -int32(a & 1));
                y += uint32(int32(b >> 1) ^ -int32(b & 1));
            }
            points[i] = pz::Vec2<int>(int(int32(x)), int(int32(y)));
        }
        return true;
    }
    uint32 Consumed() const { return in.Consumed(); }
};

int Clamp(int64 v, int64 low, int64 high)
{
    if (v > high)
        v = high;
    if (v < low)
        v = low;
    return int(v);
}

template <class TFields>
bool ReadRecord(TFields& in, const CMapBaseValues& values, const pz::Envelope<int>& tileEnvelope, uint32 shift, bool master,
                TDrawLink& link, const TReaderCustomization& customization)
{
    uint8 f = 0, t = 0;
    if (!in.Byte(f))
        return false;
    for (const auto& b : kFlagBits)
        if (f & b.bit)
            link.m_uiFlags |= b.flag;
    if ((f & kTypePresent) && !in.Byte(t))
        return false;
    if (f & kTypePresent)
        link.m_ucType = uint8(t >> 1);
    uint32 p = 0;
    if (!in.Number(p))
        return false;
    const uint64 count = uint64(p) + 2;
    if (count > values.LINK_MAX_SHAPE_POINTS || count > 0xFFFF) {
        QOR_LINK_LOG("<%s><%s> CDBReader::ReadUpperLink : m_uiNumPoints(%u) > LINK_MAX_SHAPE_POINTS(%u)", "DBReader",
                     "ReadUpperLink", uint32(count > 0xFFFFFFFFu ? 0xFFFFFFFFu : count), values.LINK_MAX_SHAPE_POINTS);
        return false;
    }
    link.m_uiNumPoints = uint16(count);
    if (master) {
        // At the detailed level an upper link is a master that shares no tail.
        link.m_uiFlags |= eDrawLinkMaster;
        link.m_uiNumAllPoints = link.m_uiNumPoints;
        link.m_ucSlavesCount = 0;
    }
    uint32 c = 0;
    if ((f & kTypePresent) && (t & kCountryPresent)) {
        if (!in.Number(c))
            return false;
        link.m_ucCountryId = uint8(c);
    }
    pz::Vec2<int>* points = customization.allocator ? static_cast<pz::Vec2<int>*>(customization.allocator->Alloc(
                                                          uint32(count * sizeof(pz::Vec2<int>))))
                                                    : nullptr;
    link.m_pPoints = points;
    if (!points) {
        LogReaderError("ReadUpperLink", "Memory allocation failed!");
        return false;
    }
    std::memset(static_cast<void*>(points), 0, count * sizeof(pz::Vec2<int>));
    if (!in.Points(points, uint32(count)))
        return false;
    const int64 unit = int64(1) << shift;
    for (uint32 i = 0; i < count; ++i) {
        pz::Vec2<int>& pt = points[i];
        pt.x = Clamp(int64(tileEnvelope.left) + int64(pt.x) * unit, tileEnvelope.left, tileEnvelope.right);
        pt.y = Clamp(int64(tileEnvelope.bottom) - int64(pt.y) * unit, tileEnvelope.top, tileEnvelope.bottom);
    }
    link.m_rcEnvelope = pz::Envelope<int>(points, uint32(count));
    if (f & kNamePresent) {
        uint32 n = 0;
        if (!in.Number(n))
            return false;
        link.m_uiNameOffset = n >> 1;
        if (n & 1)
            link.m_uiFlags |= eDrawLinkRoadCode;
    } else {
        link.m_uiNameOffset = kNoValue;
    }
    return true;
}

} // namespace

bool CDBReader::ReadUpperLink(unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope, unsigned int shift,
                              bool master, TDrawLink* link, const TReaderCustomization& customization, uint32 recordBytes)
{
    if (!link || !cursor || !m_pMapBaseValues)
        return false;
    // Upper links carry neither a country record nor address points.
    link->m_uiCountryRef = kNoValue;
    link->m_uiAddrPointsPos = kNoValue;
    shift %= 32;
    if (m_pLinksDecoder) {
        TBitFields in{*m_pLinksDecoder, cursor, 0, recordBytes > 0x1FFFFFFFu ? 0xFFFFFFF8u : recordBytes * 8};
        if (!ReadRecord(in, *m_pMapBaseValues, tileEnvelope, shift, master, *link, customization))
            return false;
        cursor += in.Consumed();
        return true;
    }
    TByteFields in{CByteRecordIn(cursor, recordBytes), recordBytes};
    if (!ReadRecord(in, *m_pMapBaseValues, tileEnvelope, shift, master, *link, customization))
        return false;
    cursor += in.Consumed();
    return true;
}

bool CDBReader::LoadTileUpperLinks(const TTileData& tile, const unsigned char* section,
                                   const TReaderCustomization& customization, ILinksProvider& provider)
{
    provider.ResetZ();
    if (!m_pMapBaseValues)
        return false;
    const uint32 length = tile.m_SectionSize[eTileSectionUpperLinks];
    if (!section && length != 0)
        return false;
    CByteRecordIn header(section, length);
    uint32 n = 0;
    // Every record takes at least a byte: a larger count is no count of this section.
    if (!header.VarInt(n) || n > length - header.Consumed()) {
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    if (!provider.Resize(n))
        return false;
    const uint32 detailed = m_pMapBaseValues->MAP_DETAILED_LEVEL;
    if (tile.m_Level == detailed)
        provider.AddZLevel(0, n);
    const uint32 shift = (detailed - uint32(tile.m_Level)) % 32;
    const bool finished = linkrec::OverridesFinished(provider);
    unsigned char* const records = const_cast<unsigned char*>(section) + header.Consumed();
    unsigned char* cursor = records;
    const unsigned char* const end = section + length;
    uint8 lastType = 255, lastCountry = 0;
    for (uint32 i = 0; i < n; ++i) {
        TDrawLink* link = provider.GetNextLink();
        if (!link)
            return false;
        link->m_ucType = lastType;
        link->m_ucCountryId = lastCountry;
        link->m_uiOffset = uint32(cursor - records);
        link->m_uiTileID = tile.m_uiID;
        link->m_uiNumPoints = 0;
        if (!ReadUpperLink(cursor, tile.m_Envelope, shift, shift == 0, link, customization, uint32(end - cursor))) {
            ReportCorruptedTileData(tile.m_uiID);
            return false;
        }
        lastType = link->m_ucType;
        lastCountry = link->m_ucCountryId;
        if (finished)
            provider.Finished(link);
    }
    if (cursor != end) {
        QOR_LINK_LOG("<%s><%s> Error parsing upper links for tile : %d", "DBReader", "LoadTileUpperLinks", int(tile.m_uiID));
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    return true;
}

} // namespace DBReader
