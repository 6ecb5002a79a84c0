#pragma once
// The routing record's parsers as templates over the record source (LinkRecordSources.h), so
// that the pointer, chunked and byte forms share one reading of each field. Internal to the
// reader's link decoders.
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/TileData.h>
#include <DBReader/UnifiedTiles.h>

#include "LinkRecordSources.h"

#include <Platform/IO/Log.h>

namespace DBReader {

namespace linkrec {

#define QOR_LINK_LOG(...) pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader").LogA(__VA_ARGS__)

// The parsers below are handed the public entry's __PRETTY_FUNCTION__ and shorten it only when
// they log: shortening costs a copy on every call, and its per-thread result is overwritten by
// the next name shortened on the thread.
inline const char* EntryName(const char* prettyFunction)
{
    return pz::ConvertFuncName(prettyFunction, prettyFunction);
}

inline void LogNoBitDecoder(const char* function)
{
    QOR_LINK_LOG("<%s><%s> Routing roads encoded without bit encoder. Update maps!", "DBReader", function);
}

// Time units of conditional speeds: hours, quarter hours, five minutes, minutes.
inline uint32 UnitFactor(uint32 unit)
{
    return unit == 0 ? 60 : unit == 1 ? 15 : unit == 2 ? 5 : 1;
}

// One conditional-speed entry, bit form.
template <class In> bool ReadCondSpeed(In& in, TLinkConditionalSpeeds& e)
{
    uint32 qualifier = 0, unit = 0;
    uint16 start = 0, duration = 0;
    if (!in.Small(e.nbSpeed) || !in.Raw(qualifier, 2) || !in.Small(e.nbDayMask) || !in.Raw(unit, 2) ||
        !in.Small16(start) || !in.Small16(duration))
        return false;
    const uint32 f = UnitFactor(unit);
    e.nbQualifier = uint8(qualifier);
    e.unTimeStart = uint16(start * f);
    e.unTimeEnd = uint16(start * f + duration * f);
    return true;
}

// One conditional-speed entry, unified byte coding: the end is stored, not a duration.
inline bool ReadCondSpeedUf(CByteRecordIn& in, TLinkConditionalSpeeds& e)
{
    uint8 b = 0;
    uint32 start = 0, end = 0;
    if (!in.Byte(e.nbSpeed) || !in.Byte(e.nbDayMask) || !in.Byte(b) || !in.VarInt(start) || !in.VarInt(end))
        return false;
    const uint32 f = UnitFactor(b >> 2);
    e.nbQualifier = uint8(b & 3);
    e.unTimeStart = uint16(start * f);
    e.unTimeEnd = uint16(end * f);
    return true;
}

// The G conditional-speed groups: group groupIndex into (entries, count), the others dropped. A
// group of more than the array holds refuses the record, unless unbounded (a walk that keeps none).
template <class In, class TEntry>
bool ReadCondSpeedGroups(In& in, uint32 groups, uint8 groupIndex, TLinkConditionalSpeeds* entries, uint8& count, TEntry entry,
                         bool bounded = true)
{
    for (uint32 g = 0; g < groups; ++g) {
        uint8 k = 0;
        if (!in.Small(k) || (bounded && k > kLinkMaxCondSpeeds))
            return false;
        const bool keep = g == groupIndex;
        if (keep)
            count = 0;
        for (uint32 i = 0; i < k; ++i) {
            TLinkConditionalSpeeds dropped;
            if (!entry(in, keep ? entries[i] : dropped))
                return false;
            if (keep)
                count = uint8(i + 1);
        }
    }
    return true;
}

// The speed-group block: the presence mask, then per group a forward and a reverse speed when
// their bits are set; the pair of groupIndex is stored.
template <class In> bool ReadSpeedGroups(In& in, uint32 groups, uint8& speed, uint8& speedReverse, uint8 groupIndex)
{
    uint32 mask = 0;
    if (!in.Wide(mask))
        return false;
    uint8 first = 255;
    for (uint32 g = 0; g < groups; ++g) {
        const uint32 fwdBit = g < 16 ? (mask >> (2 * g)) & 1 : 0, revBit = g < 16 ? (mask >> (2 * g + 1)) & 1 : 0;
        uint8 fwd = g == 0 ? 255 : first, rev = 0;
        if (fwdBit && !in.Small(fwd))
            return false;
        if (fwdBit && fwd == 0)
            fwd = 255;
        if (revBit && !in.Small(rev))
            return false;
        if (!revBit)
            rev = fwd;
        else if (rev == 0)
            rev = 255;
        if (g == 0)
            first = fwd;
        if (g == groupIndex) {
            speed = fwd;
            speedReverse = rev;
        }
    }
    return true;
}

// The lane pattern ids of a record: per side (digitising direction, then against it) unless the
// direction code (w1 & 3) leaves that side out, a pattern id and, when it is not 0, its figure
// pattern id; ids: pattern, pattern against, figure, figure against (0 when absent).
template <class In> bool ReadLanePatternIds(In& in, uint32 direction, uint16 (&ids)[4])
{
    for (uint16& id : ids)
        id = 0;
    for (uint32 side = 0; side < 2; ++side) {
        if (direction == (side == 0 ? 2u : 1u))
            continue;
        uint32 id = 0, figure = 0;
        if (!in.Wide(id) || (id != 0 && !in.Wide(figure)))
            return false;
        ids[side] = uint16(id);
        ids[side + 2] = uint16(figure);
    }
    return true;
}

// A slave record's range of its master's points: the first index and the count. Bit form two
// codes (first - 1, count - 2); byte form one number V, bit 0 clear: count - 2 in bits 1-7 and
// first - 1 above; bit 0 set: count - 2 above bit 0, then first - 1 as a number of its own.
template <class In> bool ReadSlaveRange(In& in, uint64& first, uint64& count)
{
    uint32 a = 0, b = 0;
    if constexpr (In::kBits) {
        if (!in.Wide(a) || !in.Wide(b))
            return false;
        first = uint64(a) + 1;
        count = uint64(b) + 2;
        return true;
    }
    if (!in.Wide(a))
        return false;
    if (!(a & 1)) {
        count = ((a >> 1) & 0x7F) + 2;
        first = (a >> 8) + 1;
        return true;
    }
    if (!in.Wide(b))
        return false;
    count = uint64(a >> 1) + 2;
    first = uint64(b) + 1;
    return true;
}

// Turns a one-step tile code (bit 0 forwards, else bit 1 back) of the connection and CDM
// references into the neighbour's grid id.
inline uint32 StepTile(uint32 tileId, uint32 dx, uint32 dy)
{
    AdjustTileGridID(1, uint8(dx & 3), uint8(dy & 3), tileId);
    return tileId;
}

// The n date-time entries of a CDM record (n checked by the caller, or unbounded: all read into the
// first entry): a presence byte, then the fields it announces; absent ones are 0xFFFF / 0xFF.
template <class In> bool ReadDateTimes(In& in, TLinkCdmRecord& rec, uint32 n, bool bounded = true)
{
    for (uint32 i = 0; i < n; ++i) {
        TLinkCdmDateTime& dt = rec.arrDateTime[bounded ? i : 0];
        uint8 p = 0;
        if (!in.Small(p))
            return false;
        uint16* fields[6] = {&dt.unTimeEnd, &dt.unTimeStart, &dt.unRangeStart, &dt.unRangeEnd, &dt.unRange2Start, &dt.unRange2End};
        for (uint32 f = 0; f < 6; ++f) {
            *fields[f] = 0xFFFF;
            if ((p & (0x80u >> f)) && !in.Small16(*fields[f]))
                return false;
        }
        dt.nbDayMask = dt.nbKind = 0xFF;
        if (((p & 2) && !in.Small(dt.nbDayMask)) || ((p & 1) && !in.Small(dt.nbKind)))
            return false;
        if (bounded)
            rec.nbDateTimeCount = uint8(i + 1);
    }
    return true;
}

// The header byte(s) of a routing record: the connection code (8 for a long header), the counts
// of both groups, the attribute selector m and the link kind.
template <class In> bool ReadRouteHeader(In& in, uint8& code, uint32& a, uint32& b, uint8& selector, uint8& kind)
{
    uint8 h0 = 0, h1 = 0;
    code = 8;
    if (!in.Plain(h0))
        return false;
    if ((h0 & 1) == 0) {
        code = (h0 >> 1) & 7;
        uint8 first = 0, second = 0;
        CDBReader::GetConLinks(code, first, second);
        a = first;
        b = second;
        selector = (h0 >> 4) & 3;
        kind = h0 >> 6;
        return true;
    }
    if (!in.Plain(h1))
        return false;
    const uint32 w = uint32(h1) << 8 | h0;
    b = (w >> 1) & 15;
    a = (w >> 6) & 15;
    selector = (w >> 12) & 3;
    kind = uint8(w >> 14);
    uint8 ext = 0;
    if (a == 15 && !(in.Plain(ext) && (a += ext, true)))
        return false;
    if (b == 15 && !(in.Plain(ext) && (b += ext, true)))
        return false;
    return true;
}

// One CDM record; logOffset names the link in the log line, prettyFunction the public parser
// called. Unbounded: a walk that keeps nothing takes any number of date-time entries.
template <class In>
bool ReadCdm(In& in, TLinkCdmRecord& rec, uint32 logOffset, const char* prettyFunction, bool bounded = true)
{
    if (!in.Small16(rec.unFlags) || !in.Value(rec.unRef1))
        return false;
    rec.unRef2 = 0xFFFFFFFF;
    if ((rec.unFlags & 0x240) && !in.Value(rec.unRef2))
        return false;
    rec.nbDateTimeCount = 0;
    if (!(rec.unFlags & 0x100))
        return true;
    uint8 n = 0;
    if (!in.Small(n))
        return false;
    if (bounded && n > kLinkMaxCdmDateTimes) {
        QOR_LINK_LOG("<%s><%s> Number CDM datetime records is exceeding the maximum limit at offset %d", "DBReader",
                     EntryName(prettyFunction), int(logOffset));
        return false;
    }
    return ReadDateTimes(in, rec, n, bounded);
}

// The link references of a decoded CDM record, against the link's tile and cross-tile flags.
inline void ResolveCdm(TLinkCdmRecord& rec, uint32 tileId, uint8 crossTileFlags)
{
    rec.unRef1Tile = tileId;
    rec.unRef2Tile = tileId;
    if (!(rec.unFlags & 0x0E01)) {
        const uint32 v = rec.unRef1;
        if (v == 0) {
            rec.unRef1 = 0xFFFFFFFF;
        } else if (crossTileFlags & 3) {
            rec.unRef1Tile = StepTile(tileId, v & 3, (v >> 2) & 3);
            rec.unRef1 = (v >> 4) == 0 ? 0xFFFFFFFF : (v >> 4) - 1;
        } else {
            rec.unRef1 = v - 1;
        }
    }
    if (rec.unFlags & 0x40) {
        const uint32 w = rec.unRef2;
        if (w == 0) {
            rec.unRef2 = 0xFFFFFFFF;
        } else if (w & 1) {
            AdjustTileGridID(2, uint8((w >> 1) & 0xF), uint8((w >> 5) & 0xF), rec.unRef2Tile);
            rec.unRef2 = (w >> 9) - 1;
        } else {
            rec.unRef2 = (w >> 1) - 1;
        }
    }
}

// The cost section. keep: the caller stores the record (the representative points are computed
// only then, and only when the read mask asks for them); without keep nothing is stored, so the
// array limits do not apply and walkA, walkB give the connection counts. prettyFunction: the
// public parser called.
template <class In>
bool ReadCost(CDBReader& reader, In& in, TLinkRoutingData& out, const TLinkCommons& commons, const TTileData* tile,
              const TUFHeaderRec* unified, uint8 groupIndex, bool keep, const char* prettyFunction, uint32 walkA = 0,
              uint32 walkB = 0)
{
    const CMapBaseValues& values = *reader.MapBaseValues();
    const uint16 w1 = commons.unAttrWord1;
    if (values.CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo)) {
        if (!In::kBits && !unified) {
            LogNoBitDecoder(EntryName(prettyFunction));
            return false;
        }
        if (!ReadSpeedGroups(in, values.LINK_SPEED_COUNT, out.nbSpeed, out.nbSpeedReverse, groupIndex))
            return false;
        if constexpr (In::kBits) {
            if (!ReadCondSpeedGroups(in, values.LINK_SPEED_COUNT, keep ? groupIndex : uint8(0xFF), out.arrCondSpeeds,
                                     out.nbCondSpeedCount, [](In& i, TLinkConditionalSpeeds& e) { return ReadCondSpeed(i, e); },
                                     keep))
                return false;
        } else {
            if (!ReadCondSpeedGroups(in, values.LINK_SPEED_COUNT, keep ? groupIndex : uint8(0xFF), out.arrCondSpeeds,
                                     out.nbCondSpeedCount, [](In& i, TLinkConditionalSpeeds& e) { return ReadCondSpeedUf(i, e); },
                                     keep))
                return false;
        }
    } else {
        if (!in.Small(out.nbSpeed))
            return false;
        out.nbSpeedReverse = out.nbSpeed;
        if ((w1 & 0x8000) && !in.Small(out.nbSpeedReverse))
            return false;
    }

    const uint32 a = keep ? out.nbConnStartCount : walkA, b = keep ? out.nbConnEndCount : walkB;
    const uint32 direction = w1 & 3;
    const uint32 least = unified ? 1 : 2;
    const bool costsA = a >= least && direction != 1, costsB = b >= least && direction != 2;
    for (uint32 i = 0; i < a + b && (!keep || i < kLinkMaxConnections); ++i) {
        const bool present = i < a ? costsA : costsB;
        uint8 cost = 0;
        if (present && !in.Cost(cost))
            return false;
        if (keep && (present || i == 0 || i == a))
            out.arrConnections[i].nbTurnCost = uint8(2 * cost);
    }
    in.EndCosts();

    const bool points = keep && (commons.unReadMask & 0x100) != 0;
    if (!unified) {
        uint8 qx = 0, qy = 0;
        if (!in.Plain(qx) || !in.Plain(qy))
            return false;
        if (points) {
            // Per call: a factor shared between threads could be met beside another tile's width.
            const pz::Envelope<int>& e = tile->m_Envelope;
            const double f = (double(e.right) - double(e.left)) / 255.0;
            out.ptStart.x = e.left + int(qx * f);
            out.ptStart.y = e.top + int(qy * f);
            out.ptEnd = out.ptStart;
        }
        return true;
    }
    if constexpr (!In::kBits) {
        uint16 xy[4];
        for (uint16& v : xy)
            if (!in.U16(v))
                return false;
        if (points) {
            pz::Envelope<int> e;
            static_cast<const qttools::CQTDef&>(values).GetTileEnvelope(unified->m_TileId, e);
            const double f = (double(e.right) - double(e.left) + 1000.0) / 65535.0;
            out.ptStart.x = e.left + int(xy[0] * f);
            out.ptStart.y = e.top + int(xy[1] * f);
            out.ptEnd.x = e.left + int(xy[2] * f);
            out.ptEnd.y = e.top + int(xy[3] * f);
        }
        return true;
    }
    return false;
}

template <class In> bool ReadTerrain(CDBReader& reader, In& in, TLinkRoutingData* out, bool noBuffer)
{
    if constexpr (std::is_same<In, CBitRecordIn>::value)
        return reader.ReadTerrainProfile(out, in.Record(), in.Pos(), noBuffer, in.ByteLimit());
    else if constexpr (std::is_same<In, CBitChunkIn>::value)
        return reader.ReadTerrainProfile(in.Accumulator(), in.Refill(), out, in.Counter(), noBuffer);
    else
        return false;
}

// The whole routing record of a detailed link; out null walks it into a scratch record. The log
// lines name prettyFunction, the public parser called.
template <class In>
bool ReadRoute(CDBReader& reader, In& in, TLinkRoutingData* out, TLinkCommons& commons, const TTileData& tile, uint8 groupIndex,
               const char* prettyFunction)
{
    const CMapBaseValues& values = *reader.MapBaseValues();
    TLinkRoutingData scratch;
    const bool keep = out != nullptr;
    TLinkRoutingData& d = keep ? *out : scratch;

    uint8 code = 8, selector = 0, kind = 0;
    uint32 a = 0, b = 0;
    if (!ReadRouteHeader(in, code, a, b, selector, kind))
        return false;
    // The connections of both groups share one array; a walk that keeps nothing has no such limit.
    if (keep && a + b > kLinkMaxConnections) {
        QOR_LINK_LOG("<%s><%s> Route connections are exceeding the maximum limit at offset %d, tile %u", "DBReader",
                     EntryName(prettyFunction), int(commons.unRecordOffset), tile.m_uiID);
        return false;
    }
    d.nbConnStartCount = uint8(a);
    d.nbConnEndCount = uint8(b);

    uint8 attr = 0, cls = 0;
    uint16 w1 = 0, w2 = 0;
    if (!in.Small(attr))
        return false;
    if (selector != 0)
        w1 = values.HEADER_TRIPLES[code][selector - 1];
    else if (!in.Word(w1))
        return false;
    if ((attr & 4) && !in.Word(w2))
        return false;
    if (!in.Small(cls))
        return false;
    commons.nbAttrByte = attr;
    commons.bReversed = attr >> 7;
    commons.unAttrWord1 = w1;
    commons.unAttrWord2 = w2;
    commons.nbLinkDrawType = cls & 31;
    commons.nbRoadClass = cls >> 5;
    commons.bMaster = (kind >> 1) & 1;

    d.unUFLinkRef = 0xFFFFFFFF;
    if (w1 & 0x800) {
        uint32 ref = 0;
        if (!in.Ref24(ref))
            return false;
        d.unUFLinkRef = ref << 2 | ((values.UF_ID_SELECTOR - 1u) & 3u);
    }
    uint8 cross = 0;
    if (!in.LengthFlags(d.unLength, cross))
        return false;
    commons.nbCrossTileFlags = cross;
    if (keep) {
        uint32 attributes = 0;
        CDBReader::ComposeAttr(w1, w2, 0, 0, nullptr, &attributes);
        const uint8 drawType = cls & 31;
        if (drawType == 25)
            attributes |= 1u << 13;
        if (drawType == 0 || drawType == 8)
            attributes |= 1u << 14;
        if (drawType == 15 || drawType == 21 || drawType == 23 || drawType == 24)
            attributes |= 1u << 24;
        d.unAttributes = attributes;
        d.nbLinkDrawType = drawType;
        d.nbDirection = uint8(w1 & 3);
        d.nbRoadClass = cls >> 5;
    }

    if (!keep) {
        for (uint32 i = 0; i < a + b; ++i) {
            uint32 v = 0;
            if (!in.Value(v))
                return false;
        }
    } else {
        // The neighbour tile of each step code, worked out once per record: a group's
        // connections mostly lead into the same tile.
        uint32 stepped[16];
        uint32 have = 0;
        uint32 running = 0;
        const auto put = [&](uint32 i, uint32 value) {
            const uint32 group = i < a ? 0 : 1;
            const bool crossTile = (cross >> group) & 1;
            const uint32 full = (i == 0 || i == a) ? value : running + value;
            running = crossTile ? 0 : full;
            TLinkConnectedLinks& c = d.arrConnections[i];
            c.nbRoadClass = d.nbRoadClass;
            uint32 v = full;
            if (kind & 1) {
                c.nbRoadClass = uint8(v & 7);
                v >>= 3;
            }
            c.unTileId = tile.m_uiID;
            if (crossTile) {
                const uint32 step = v & 15;
                if (!(have >> step & 1)) {
                    stepped[step] = StepTile(tile.m_uiID, step & 3, step >> 2);
                    have |= 1u << step;
                }
                c.unTileId = stepped[step];
                v >>= 4;
            }
            c.unOffset = v;
            c.nbTurnCost = 0;
        };
        if constexpr (In::kValuesAtOnce) {
            // Read at once (a + b is within the array here), then resolved; a value that fails
            // ends the record after those before it are stored.
            uint32 values[kLinkMaxConnections];
            const uint32 read = in.Values(values, a + b);
            for (uint32 i = 0; i < read; ++i)
                put(i, values[i]);
            if (read != a + b)
                return false;
        } else {
            // Bit forms decode a value at a time anyway: resolving each as it comes saves the pass.
            for (uint32 i = 0; i < a + b; ++i) {
                uint32 v = 0;
                if (!in.Value(v))
                    return false;
                put(i, v);
            }
        }
    }

    d.nCdmCount = 0;
    if (w1 & 4) {
        uint8 n = 0;
        if (!in.Small(n))
            return false;
        if (keep && n > kLinkMaxCdm) {
            QOR_LINK_LOG("<%s><%s> Number CDM is exceeding the maximum limit at offset %d, tile %u", "DBReader",
                         EntryName(prettyFunction), int(commons.unRecordOffset), tile.m_uiID);
            return false;
        }
        for (uint32 i = 0; i < n; ++i) {
            TLinkCdmRecord& rec = d.arrCdm[keep ? i : 0];
            if (!ReadCdm(in, rec, commons.unRecordOffset, prettyFunction, keep))
                return false;
            if (keep) {
                ResolveCdm(rec, tile.m_uiID, cross);
                d.nCdmCount = int16(i + 1);
            }
        }
    }

    if (!ReadCost(reader, in, d, commons, &tile, nullptr, groupIndex, keep, prettyFunction, a, b))
        return false;
    if (values.CheckExtendedMapCapability(EMC_ElvInfoAndRutFlags))
        return ReadTerrain(reader, in, out, commons.bNoBuffer != 0);
    if (keep)
        d.unTerrainValue1 = d.unSurfaceType = d.unTerrainValue4 = 255;
    return true;
}

} // namespace linkrec

} // namespace DBReader
