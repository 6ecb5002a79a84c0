#pragma once
// The single-link draw record's parsers as templates over the record source
// (LinkRecordSources.h): the road attribute block after the routing block, with its polyline,
// point cut, lanes and signs, so that the pointer, chunked and byte forms read each field alike.
// Internal to the reader's link decoders.
//
//   master: S [S2] P [Q] points [name] country [speeds] [conditional speeds]
//   slave:  M  F K (bit form) | V [first] (byte form)     -> the master's block, found M back
//   tail:   [lane pattern ids] [lanes] [signs] [address points]
#include <DBReader/LinkAddressPoints.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkCommons.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/TileData.h>

#include "LinkPoints.h"
#include "LinkRouteParse.h"

#include <type_traits>

namespace DBReader {

namespace linkrec {

// The administrative area's name is kept to this many units.
constexpr uint32 kAdminNameCapacity = 32;

// Sign and lane targets: 0x3FFFFFFF none; bit 0 clear an offset in this tile; bit 0 set the
// offset above bit 9 in the tile moved by the column (bits 1-4) and row (bits 5-8) codes.
inline void DecodeTarget(uint32 ref, uint32 tileId, int32& offset, uint32& targetTile)
{
    targetTile = tileId;
    if (ref == 0x3FFFFFFF) {
        offset = -1;
    } else if (!(ref & 1)) {
        offset = int32(ref >> 1);
    } else {
        AdjustTileGridID(2, uint8((ref >> 1) & 0xF), uint8((ref >> 5) & 0xF), targetTile);
        offset = int32(ref >> 9);
    }
}

// The draw state of one parse: the reader, the tile and the caller's options.
struct TDrawParse {
    CDBReader& reader;
    const CMapBaseValues& values;
    const TTileData& tile;
    const TReaderCustomization& customization;
    uint8 groupIndex;
    const char* prettyFunction; // the public parser called, named by the log lines
};

inline bool PolylineFrom(TBitPoints& src, TLinkAllData* data, const TTileData& tile, uint32 count)
{
    pz::Vec2<int>* points = data ? data->m_pPoints : nullptr;
    return WalkPoints(src, tile.m_Envelope, count, [points](uint32 r, int x, int y) {
        if (points)
            points[r] = pz::Vec2<int>(x, y);
    });
}

// The points the record carries (unNumPoints) in record order into the point array, or walked.
template <class In> bool ReadPolyline(const CDBReader& reader, In& in, TLinkAllData* data, const TLinkCommons& commons,
                                      const TTileData& tile)
{
    pz::Vec2<int>* points = data ? data->m_pPoints : nullptr;
    const auto put = [points](uint32 r, int x, int y) {
        if (points)
            points[r] = pz::Vec2<int>(x, y);
    };
    if constexpr (std::is_same<In, CBitRecordIn>::value) {
        TBitPoints src{*reader.GetLinksDecoder(), in.Record(), in.Pos(), in.ByteLimit() * 8};
        return WalkPoints(src, tile.m_Envelope, commons.unNumPoints, put);
    } else if constexpr (std::is_same<In, CBitChunkIn>::value) {
        TChunkPoints src{*reader.GetLinksDecoder(), in.Accumulator(), in.Refill(), in.Counter()};
        return WalkPoints(src, tile.m_Envelope, commons.unNumPoints, put);
    } else {
        TBytePoints src{in};
        return WalkPoints(src, tile.m_Envelope, commons.unNumPoints, put);
    }
}

// A slave's range moved to the front (master read for a slave), then reversed when asked. The
// range was checked against the points carried.
inline void CutPoints(TLinkAllData& data, const TLinkCommons& commons)
{
    pz::Vec2<int>* p = data.m_pPoints;
    const uint32 n = data.m_nNumPoints > 0 ? uint32(data.m_nNumPoints) : 0;
    if (!p)
        return;
    if (commons.bMasterLookup)
        for (uint32 i = 0; i < n; ++i)
            p[i] = p[commons.unFirstPoint + i];
    if (commons.bReversed)
        for (uint32 i = 0, j = n; i + 1 < j; ++i, --j)
            std::swap(p[i], p[j - 1]);
}

template <class In> bool ReadLanes(In& in, TLinkAllData* data, const TLinkCommons& commons, const TTileData& tile)
{
    uint8 count = 0;
    if (!in.Small(count))
        return false;
    const bool store = data && (commons.unReadMask & 0x0010);
    if (data)
        data->m_ucLanesCount = 0;
    for (uint32 i = 0; i < count; ++i) {
        uint32 ref = 0, value = 0;
        if (!in.Value(ref) || !in.Wide(value))
            return false;
        // Lanes past the array are read and skipped.
        if (!store || data->m_ucLanesCount >= kLinkMaxLanes)
            continue;
        TLinkLane& lane = data->m_arrLanes[data->m_ucLanesCount++];
        DecodeTarget(ref, tile.m_uiID, lane.m_nTargetOffset, lane.m_uiTargetTileID);
        lane.m_unValue = uint16(value >> 1);
        lane.m_ucFlag = uint8(value & 1);
    }
    return true;
}

// A sign's text (and its spoken form after the text's terminator with 0x0004).
inline void ReadSignText(CDBReader& reader, TLinkSign& sign, uint32 offset, const TLinkCommons& commons,
                         const TLinkAllData& data, const TReaderCustomization& customization, bool chunked)
{
    sign.m_strText.Empty();
    sign.m_strPhoneme.Empty();
    const char16_t* text = nullptr;
    if (commons.unReadMask & 0x0004)
        text = reader.ReadStringAndPhoneme(offset, commons.unStringTileId, data.m_unCountryId, customization, eMapDataStrings);
    else if (chunked)
        text = reader.ReadString_ChunkRead(offset, commons.unStringTileId, customization, 0, eMapDataStrings);
    else
        text = reader.ReadString(offset, commons.unStringTileId, false, customization, 0, eMapDataStrings);
    if (!text || !*text)
        return;
    sign.m_strText = text;
    if (commons.unReadMask & 0x0004) {
        const char16_t* phoneme = text;
        while (*phoneme)
            ++phoneme;
        sign.m_strPhoneme = phoneme + 1;
    }
}

template <class In>
bool ReadSigns(CDBReader& reader, In& in, TLinkAllData* data, const TLinkCommons& commons, const TTileData& tile,
               const TReaderCustomization& customization)
{
    uint8 count = 0;
    if (!in.Small(count))
        return false;
    // The count never passes the array, so no caller indexes past it.
    if (data)
        data->m_ucSignsCount = count < kLinkMaxSigns ? count : uint8(kLinkMaxSigns);
    const bool store = data && (commons.unReadMask & 0x0008);
    for (uint32 i = 0; i < count; ++i) {
        uint32 text = 0, value = 0, ref = 0;
        if (!in.Wide(text) || ((text & 1) && !in.Wide(value)) || !in.Value(ref))
            return false;
        if (!store || i >= kLinkMaxSigns)
            continue;
        TLinkSign& sign = data->m_arrSigns[i];
        sign.m_unValue = uint16(value);
        DecodeTarget(ref, tile.m_uiID, sign.m_nTargetOffset, sign.m_uiTargetTileID);
        if (commons.unReadMask & 0x1000)
            ReadSignText(reader, sign, text >> 1, commons, *data, customization, std::is_same<In, CBitChunkIn>::value);
    }
    return true;
}

// The master's road attribute block, up to and with its points.
template <class In> bool ReadRoadMaster(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons)
{
    const uint8 attr = commons.nbAttrByte;
    uint32 s = 0, s2 = 0;
    if (!in.Wide(s) || ((attr & 8) && !in.Wide(s2)))
        return false;
    if (commons.unReadMask & 0x0400) {
        data.m_uiMasterBit6 = (s >> 6) & 1;
        data.m_uiMasterBit13 = (s >> 13) & 1;
        data.m_uiMasterBit12 = (s >> 12) & 1;
        CDBReader::ComposeAttr(commons.unAttrWord1, commons.unAttrWord2, uint16(s), uint16(s2), &data.m_uiComposedAttr,
                               &data.m_uiComposedAttrEx);
        const uint8 t = commons.nbLinkDrawType;
        if (t == 15 || t == 21 || t == 23 || t == 24)
            data.m_uiComposedAttrEx |= 0x1000000;
        if (t == 0 || t == 8)
            data.m_uiComposedAttrEx |= 0x4000;
        if (t == 25)
            data.m_uiComposedAttrEx |= 0x2000;
    }
    uint32 points = 0;
    if (!in.Wide(points))
        return false;
    const uint64 total = uint64(points >> 1) + 2;
    // A record of more points than a link can have would be written past the point array.
    if (total > p.values.LINK_MAX_SHAPE_POINTS || total > 0xFFFF) {
        QOR_LINK_LOG("<%s><%s> Road points(%u) are exceeding LINK_MAX_SHAPE_POINTS(%u) at offset %d, tile %u", "DBReader",
                     EntryName(p.prettyFunction), uint32(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total),
                     p.values.LINK_MAX_SHAPE_POINTS, int(commons.unRecordOffset), p.tile.m_uiID);
        return false;
    }
    commons.unNumPoints = uint16(total);
    if (points & 1) {
        uint32 own = 0;
        if (!in.Wide(own))
            return false;
        if (!commons.bMasterLookup) {
            if (uint64(own) + 2 >= total) {
                QOR_LINK_LOG("<%s><%s> Road points are exceeding the polyline capability at offset %d, tile %u", "DBReader",
                             EntryName(p.prettyFunction), int(commons.unRecordOffset), p.tile.m_uiID);
                return false;
            }
            data.m_nNumPoints = int32(own + 2);
        }
    } else {
        if (commons.bMasterLookup) {
            QOR_LINK_LOG("<%s><%s> Lookup of master link pointed to an orphan master record at offset %d, tile %u",
                         "DBReader", EntryName(p.prettyFunction), int(commons.unRecordOffset), p.tile.m_uiID);
            return false;
        }
        data.m_nNumPoints = int32(total);
        if (commons.bReversed)
            return false;
    }
    // The slave's range must lie within the points its master carries.
    if (commons.bMasterLookup && uint32(commons.unFirstPoint) + uint32(data.m_nNumPoints) > total)
        return false;
    return ReadPolyline(p.reader, in, &data, commons, p.tile);
}

// The master's name, country and speeds, then the point cut.
template <class In> bool ReadRoadMasterRest(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons)
{
    data.m_uiNameOffset = 0xFFFFFFFF;
    if (commons.nbAttrByte & 0x20) {
        uint32 n = 0;
        if (!in.Value(n))
            return false;
        data.m_uiNameOffset = n >> 1;
    }
    uint32 c = 0;
    if (!in.Wide(c))
        return false;
    data.m_uiCountryRef = c | 1;
    data.m_ucSpeed0 = data.m_ucSpeed1 = 0xFF;
    const bool groups = p.values.CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo);
    if (groups && !In::kBits) {
        LogNoBitDecoder(EntryName(p.prettyFunction));
        return false;
    }
    if (c & 1) {
        if (groups) {
            if (!ReadSpeedGroups(in, p.values.LINK_SPEED_COUNT, data.m_ucSpeed0, data.m_ucSpeed1, p.groupIndex))
                return false;
        } else if constexpr (In::kBits) {
            if (!in.Small(data.m_ucSpeed0) || !in.Small(data.m_ucSpeed1))
                return false;
        } else {
            uint32 l = 0;
            if (!in.Wide(l))
                return false;
            data.m_ucSpeed0 = uint8(l & 0x1F);
            data.m_ucSpeed1 = uint8(l >> 5);
        }
    }
    data.m_ucCondSpeedsCount = 0;
    if constexpr (In::kBits) {
        if (groups &&
            !ReadCondSpeedGroups(in, p.values.LINK_SPEED_COUNT, p.groupIndex, data.m_arrCondSpeeds, data.m_ucCondSpeedsCount,
                                 [](In& i, TLinkConditionalSpeeds& e) { return ReadCondSpeed(i, e); }))
            return false;
    }
    CutPoints(data, commons);
    return true;
}

template <class In> bool ReadRoadTail(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons);
template <class In> bool ReadRoad(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons);

// Decodes the master record of a slave from its own source: the routing block, then the
// attribute block as a master lookup with the slave's point range.
template <class In> bool ReadMasterFor(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& slave, uint32 offset)
{
    TLinkCommons master;
    master.unRecordOffset = offset;
    master.unReadMask = 0x0463;
    master.unStringTileId = 0xFFFFFFFF;
    master.bMasterLookup = 1;
    if (!ReadRoute(p.reader, in, nullptr, master, p.tile, p.groupIndex, p.prettyFunction))
        return false;
    master.unAttrWord1 = slave.unAttrWord1;
    master.unFirstPoint = slave.unFirstPoint;
    master.bReversed = slave.bReversed;
    // Only a master stops there: a slave found by the lookup fails in ReadRoad.
    return ReadRoad(p, in, data, master);
}

// The master record of a slave: its source as the slave's source form finds it.
bool LocateMaster(TDrawParse& p, CBitRecordIn& in, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset,
                  uint8* records, uint32 recordsBytes);
bool LocateMaster(TDrawParse& p, CByteRecordIn& in, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset,
                  uint8* records, uint32 recordsBytes);
bool LocateMaster(TDrawParse& p, CBitChunkIn& in, TLinkAllData& data, TLinkCommons& commons, uint32 masterOffset,
                  uint8* records, uint32 recordsBytes);

template <class In> bool ReadRoadSlave(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons, uint8* records,
                                       uint32 recordsBytes)
{
    if (commons.bMasterLookup) {
        QOR_LINK_LOG("<%s><%s> Lookup of master link pointed to a slave record at offset %d, tile %u", "DBReader",
                     EntryName(p.prettyFunction), int(commons.unRecordOffset), p.tile.m_uiID);
        return false;
    }
    uint32 distance = 0;
    if (!in.Value(distance))
        return false;
    uint64 first = 0, count = 0;
    if (!ReadSlaveRange(in, first, count))
        return false;
    if (first + count > p.values.LINK_MAX_SHAPE_POINTS || first + count > 0xFFFF)
        return false;
    commons.unFirstPoint = uint16(first);
    data.m_nNumPoints = int32(count);
    if (distance > commons.unRecordOffset) {
        QOR_LINK_LOG("<%s><%s> Corrupt master link position %d for offset %d, tile %u", "DBReader",
                     EntryName(p.prettyFunction), int(distance), int(commons.unRecordOffset), p.tile.m_uiID);
        return false;
    }
    return LocateMaster(p, in, data, commons, commons.unRecordOffset - distance, records, recordsBytes);
}

template <class In>
bool ReadRoadAll(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons, uint8* records, uint32 recordsBytes)
{
    if (commons.bMaster) {
        if (!ReadRoadMaster(p, in, data, commons) || !ReadRoadMasterRest(p, in, data, commons))
            return false;
    } else if (!ReadRoadSlave(p, in, data, commons, records, recordsBytes)) {
        return false;
    }
    if (commons.bMasterLookup)
        return true;
    return ReadRoadTail(p, in, data, commons);
}

template <class In> bool ReadRoad(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons)
{
    return ReadRoadAll(p, in, data, commons, nullptr, 0);
}

template <class In> bool ReadRoadTail(TDrawParse& p, In& in, TLinkAllData& data, TLinkCommons& commons)
{
    const uint8 attr = commons.nbAttrByte;
    const uint16 mask = commons.unReadMask;
    for (uint16& id : data.m_arrLanePatterns)
        id = 0;
    if ((attr & 1) && !ReadLanePatternIds(in, commons.unAttrWord1 & 3u, data.m_arrLanePatterns))
        return false;
    if (mask & 0x0020) {
        if ((mask & 0x1000) && data.m_uiCountryRef == 0xFFFFFFFFu) {
            // A link outside every administrative area has the reference 0xFFFFFFFF, whose record
            // would lie past any file: no area (no name, no country), not an unreadable record.
            data.m_strAdminName.Empty();
            data.m_unCountryId = 255;
        } else if (mask & 0x1000) {
            // Every level and the country as one readable text: "[" name ";" ... "]", empty names
            // skipped, so the fields never run together.
            uint16 flags = 0x01DF;
            if (!p.reader.LoadAdminArea(commons.unStringTileId, data.m_uiCountryRef, data.m_strAdminName, data.m_unCountryId,
                                        flags, nullptr, nullptr, p.customization))
                return false;
            if (data.m_strAdminName.GetLength() > kAdminNameCapacity)
                data.m_strAdminName.Truncate(kAdminNameCapacity);
        } else {
            data.m_unCountryId = p.reader.ReadCountryId(data.m_uiCountryRef, commons.unStringTileId, p.customization);
        }
    } else if (mask & 0x0005) {
        data.m_unCountryId = p.reader.ReadCountryId(data.m_uiCountryRef, commons.unStringTileId, p.customization);
    }
    data.m_ucLanesCount = 0;
    if ((attr & 2) && !ReadLanes(in, &data, commons, p.tile))
        return false;
    data.m_ucSignsCount = 0;
    if ((attr & 0x40) && !ReadSigns(p.reader, in, &data, commons, p.tile, p.customization))
        return false;
    data.m_uiHasAddrPoints = attr & 0x10;
    TLinkAddressPoints* out = commons.pAddressPoints;
    if (data.m_uiHasAddrPoints) {
        if constexpr (std::is_same<In, CBitRecordIn>::value) {
            const bool keep = (mask & 0x0800) && out && data.m_pPoints;
            const pz::Vec2<int> origin = data.m_pPoints ? data.m_pPoints[0] : pz::Vec2<int>(0, 0);
            if (!p.reader.ReadLinkAddressPoints(in.Record(), in.Pos(), commons.unStringTileId, origin, keep ? out : nullptr,
                                                p.customization, in.ByteLimit()))
                return false;
        } else if constexpr (std::is_same<In, CByteRecordIn>::value) {
            // Address points are bit coded only.
            return false;
        } else {
            // Chunked reads never keep the points: the block is walked so that a broken one fails
            // as it does in the other forms. n points of three codes, m ranges of eight.
            uint32 count = 0, v = 0;
            if (!in.Wide(count))
                return false;
            for (uint64 i = 0; i < uint64(count) * 3; ++i)
                if (!in.Wide(v))
                    return false;
            if (!in.Wide(count))
                return false;
            for (uint64 i = 0; i < uint64(count) * 8; ++i)
                if (!in.Wide(v))
                    return false;
        }
    } else if ((mask & 0x0800) && out) {
        out->m_uiPointsCount = 0;
        out->m_uiRangesCount = 0;
    }
    return true;
}

} // namespace linkrec

} // namespace DBReader
