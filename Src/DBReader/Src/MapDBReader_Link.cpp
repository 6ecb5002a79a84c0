// The detailed links of a tile for drawing: one forward pass over the section, keeping what a
// drawn link needs and skipping the routing fields by their size rules.
//
//   section: z-level block (varints) | record | record | ...
//   record:  routing block (header .. representative point) [terrain profile]
//            master: value [value] P [own count] points [name] country [speeds]
//            slave:  master distance, start, count (points copied from the master)
//            [lane pattern ids] [lanes] [signs] [address points]
#include <DBReader/DrawLink.h>
#include <DBReader/LinksProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "LinkPoints.h"
#include "LinkRecordSources.h"
#include "LinkRouteParse.h"
#include "ProviderFinished.h"
#include "ReaderLog.h"

#include <Platform/IO/Log.h>

#include <cstring>

namespace DBReader {

// Turns the links section of a tile into draw links in one forward pass. LoadTileDetailedLinks
// reads the z-level block, then takes one link per record from the provider and has
// ReadDetailedLink fill it. That method picks bit or byte input, and the same templates parse
// either form. Records carry no length, so each one starts where the parse of the one before
// ended, and a failing record ends the pass. The current master and the last country pass from
// record to record, so a slave can be read only after its master.
void ILinksProvider::Finished(TDrawLink*) {}

namespace {

using linkrec::CBitRecordIn;
using linkrec::CByteRecordIn;

using linkrec::kNoValue;

using linkrec::TBitPoints;
using linkrec::TBytePoints;

// Decodes T points into link's array (layout by the reversed flag), or skips them for a null link.
template <class TPoints>
bool ReadStreetPoints(TDrawLink* link, TPoints& src, const pz::Envelope<int>& tileEnvelope, uint32 total,
                      const TReaderCustomization& customization)
{
    pz::Vec2<int>* array = nullptr;
    uint32 own = total;
    bool reversed = false;
    if (link) {
        own = link->m_uiNumPoints;
        reversed = (link->m_uiFlags & eDrawLinkReversedPoints) != 0;
        // The link's own count and its reversed flag must be set before this call, since they
        // decide the layout. The array holds all points of the record, the shared tail included.
        if (own > total || total == 0)
            return false;
        array = customization.allocator
                    ? static_cast<pz::Vec2<int>*>(customization.allocator->Alloc(uint32(total * sizeof(pz::Vec2<int>))))
                    : nullptr;
        if (!array) {
            link->m_pPoints = nullptr;
            LogReaderError("ProcessStreetPoints", "ProcessStreetPoints: Memory allocation failed!");
            return false;
        }
        // Zeroed first, so that a walk that stops early leaves zeros instead of raw memory in an
        // array the link already points to.
        std::memset(static_cast<void*>(array), 0, total * sizeof(pz::Vec2<int>));
        // Reversed points fill the array from its end, so that the own points read forward in
        // reversed order. With total 5 and own 3, record points 0, 1, 2 land at 4, 3, 2, the tail
        // lands at 1, 0, and m_pPoints is array + 2. It is then not the start of the allocation.
        link->m_pPoints = reversed ? array + (total - own) : array;
    }
    const bool walked = linkrec::WalkPoints(src, tileEnvelope, total, [&](uint32 r, int x, int y) {
        if (array) {
            pz::Vec2<int>& p = array[reversed ? total - 1 - r : r];
            p.x = x;
            p.y = y;
        }
    });
    if (!walked)
        return false;
    // The envelope covers the own points and leaves out the tail kept for the slaves.
    if (link)
        link->m_rcEnvelope = pz::Envelope<int>(link->m_pPoints, own);
    return true;
}

// A record of at least this many points cannot be in the bytes left: checked before the array
// is taken.
bool PointsFit(uint32 total, uint64 bitsLeft, bool bits)
{
    // The least a record can take: 10 points need 18 bits in the bit form and 20 bytes in the byte
    // form. The total must not be 0, as total - 1 would wrap.
    return bits ? uint64(total - 1) * 2 <= bitsLeft : uint64(total) * 2 * 8 <= bitsLeft;
}

// What the templates share while parsing one record. The reference members write through to the
// caller's variables and so last into the next record; lastCountryId is a copy, which the loop
// over the records renews itself.
struct TLinkState {
    CDBReader& reader;
    const CMapBaseValues& values;
    const pz::Envelope<int>& tileEnvelope;
    TDrawLink* link;
    uint32 stringTileId;
    uint16 lastCountryId;
    uint32& lastCountryRef;
    TDrawLink*& master;
    pz::Vec2<int>*& pool;
    const TReaderCustomization& customization;
    uint32 recordBytes;
    const char* prettyFunction; // the public reader called, named by the log lines
};

// The master's points of record index r (own points first, then the shared tail).
const pz::Vec2<int>& MasterPoint(const TDrawLink& m, uint32 r)
{
    // Undoes the layout made by ReadStreetPoints: with total 5 and own 3 in a reversed master, r =
    // 0 gives array[4] and r = 3 gives array[1]. The index r must be below the total.
    const uint32 total = m.m_uiNumAllPoints, own = m.m_uiNumPoints;
    if (m.m_uiFlags & eDrawLinkReversedPoints)
        return (m.m_pPoints - (total - own))[total - 1 - r];
    return m.m_pPoints[r];
}

bool ReadShapePoints(TLinkState& s, CBitRecordIn& in, uint32 total)
{
    TBitPoints points{*s.reader.GetLinksDecoder(), in.Record(), in.Pos(), in.ByteLimit() * 8};
    if (!PointsFit(total, uint64(in.ByteLimit()) * 8 - in.Pos(), true))
        return false;
    return ReadStreetPoints<TBitPoints>(s.link, points, s.tileEnvelope, total, s.customization);
}

bool ReadShapePoints(TLinkState& s, CByteRecordIn& in, uint32 total)
{
    if (!PointsFit(total, uint64(s.recordBytes - in.Consumed()) * 8, false))
        return false;
    TBytePoints points{in};
    return ReadStreetPoints<TBytePoints>(s.link, points, s.tileEnvelope, total, s.customization);
}

// Speed values of a master, with its country field's bit 0.
template <class In> bool SkipLinkSpeeds(TLinkState& s, In& in)
{
    // The values are read to move past them and are not kept. The extended form is a mask with one
    // small value per set bit, so mask 5 is followed by two values; byte records have no such form
    // and fail.
    if (s.values.CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo)) {
        if (!In::kBits)
            return false;
        uint32 mask = 0;
        if (!in.Wide(mask))
            return false;
        for (uint32 bit = 0; bit < 32; ++bit) {
            uint8 v = 0;
            if (((mask >> bit) & 1) && !in.Small(v))
                return false;
        }
        return true;
    }
    uint32 v = 0;
    if (In::kBits)
        return in.Wide(v) && in.Wide(v);
    return in.Wide(v);
}

template <class In> bool SkipCondSpeeds(TLinkState& s, In& in)
{
    if (!s.values.CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo))
        return true;
    // With if constexpr the group reader is not instantiated for byte input, which fails here once
    // the capability is set.
    if constexpr (!In::kBits) {
        return false;
    } else {
        TLinkConditionalSpeeds unused[1];
        uint8 count = 0;
        return linkrec::ReadCondSpeedGroups(in, s.values.LINK_SPEED_COUNT, 0xFF, unused, count,
                                            [](In& i, TLinkConditionalSpeeds& e) { return linkrec::ReadCondSpeed(i, e); });
    }
}

// Reads the fields in their stored order, as each one's position depends on those before it. The
// link becomes the current master at the very end, so a record that fails halfway is not taken as
// one.
template <class In> bool ReadMaster(TLinkState& s, In& in, const TLinkCommons& commons)
{
    TDrawLink& link = *s.link;
    link.m_uiFlags |= eDrawLinkMaster;
    link.m_ucSlavesCount = 0;
    uint32 value = 0;
    if (!in.Wide(value))
        return false;
    // Tested before the optional second value below overwrites it.
    if (value & 0x8000)
        link.m_uiFlags |= eDrawLinkBridge;
    if ((commons.nbAttrByte & 8) && !in.Wide(value))
        return false;
    const uint16 w1 = commons.unAttrWord1, w2 = commons.unAttrWord2;
    // The two low bits of the first attribute word go into the flags unchanged, so flag bits 0 and
    // 1 must keep the same meaning as in that word.
    link.m_uiFlags |= (w1 & 3) | ((w1 & 0x2000) ? eDrawLinkTunnel : 0u);
    link.m_uiFlags |= ((w2 & 1) ? eDrawLinkRoundabout : 0u) | ((w2 & 2) ? eDrawLinkUnderConstruction : 0u);
    uint32 p = 0;
    if (!in.Wide(p))
        return false;
    // Counts are stored less two, and bit 0 of p tells whether an own count follows. With p = 7
    // there are 5 points in all; a stored 1 then makes 3 of them own and leaves 2 for slaves. With
    // p = 6 all 5 are own.
    const uint64 total = uint64(p >> 1) + 2;
    uint64 own = total;
    if (p & 1) {
        uint32 stored = 0;
        if (!in.Wide(stored))
            return false;
        // Added in 64 bits: a stored 0xFFFFFFFF would wrap to 1 in 32 bits and pass the check
        // below.
        own = uint64(stored) + 2;
    } else if (commons.bReversed) {
        QOR_LINK_LOG("<%s><%s> Strange link %u:%u. Points are inverted and no slave links exist", "DBReader",
                     "ReadDetailedLink", link.m_uiOffset, link.m_uiTileID);
        return false;
    }
    // Own points beyond the points carried would be written past the array.
    if (total > 0xFFFF || own > total)
        return false;
    // The casts lose nothing, as the check above holds both counts to 16 bits. They are set before
    // the points are read because ReadStreetPoints takes the own count from the link.
    link.m_uiNumAllPoints = uint16(total);
    link.m_uiNumPoints = uint16(own);
    if (!ReadShapePoints(s, in, uint32(total))) {
        QOR_LINK_LOG("<%s><%s> Points reading for link %u:%u failed!", "DBReader", "ReadDetailedLink", link.m_uiOffset,
                     link.m_uiTileID);
        return false;
    }
    const bool named = (commons.nbAttrByte & 0x20) != 0;
    if (named) {
        uint32 n = 0;
        if (!in.Value(n))
            return false;
        // Bit 0 marks a road code and the rest is the text offset: n = 41 gives offset 20 with the
        // flag set. Offsets are held to 24 bits.
        if ((n >> 1) > 0xFFFFFF) {
            QOR_LINK_LOG("<%s><%s> LoadDetailedLevelStreets - string offset(%i) > 0x00FFFFFF !", "DBReader",
                         "ReadDetailedLink", int(n >> 1));
            return false;
        }
        link.m_uiNameOffset = n >> 1;
        if (n & 1)
            link.m_uiFlags |= eDrawLinkRoadCode;
    }
    uint32 c = 0;
    if (!in.Wide(c))
        return false;
    // Bit 0 of the field tells whether speeds follow and is no part of the reference. Setting it
    // makes 40 and 41 the same reference 41, so the comparison below sees no change of country;
    // the speed test further down uses the raw value.
    link.m_uiCountryRef = c | 1;
    uint16 countryId = s.lastCountryId;
    // The lookup is made when a named link changes the country. An unnamed link takes the id of
    // the record before it and leaves lastCountryRef alone, so that the id and the reference
    // carried on still belong together. Before any lookup the id is 0xFFFF, stored as 255.
    if (named && link.m_uiCountryRef != s.lastCountryRef) {
        countryId = s.reader.ReadCountryId(link.m_uiCountryRef, s.stringTileId, s.customization);
        s.lastCountryRef = link.m_uiCountryRef;
    }
    link.m_ucCountryId = uint8(countryId);
    if ((c & 1) && !SkipLinkSpeeds(s, in))
        return false;
    if (!SkipCondSpeeds(s, in))
        return false;
    // Slaves read through this pointer, so the provider must keep the link and its points in place
    // until the next master replaces it.
    s.master = &link;
    // The start of the shared tail in memory: with total 5 and own 3 it is array + 0 for reversed
    // points and array + 3 otherwise.
    s.pool = (link.m_uiFlags & eDrawLinkReversedPoints) ? link.m_pPoints - (total - own) : link.m_pPoints + own;
    return true;
}

template <class In> bool ReadSlave(TLinkState& s, In& in, const TLinkCommons& commons)
{
    TDrawLink& link = *s.link;
    uint32 distance = 0;
    // The distance does not select the master; it is read to move on and for the log line. The
    // slave belongs to the master read last.
    if (!in.Value(distance))
        return false;
    if (!s.master) {
        QOR_LINK_LOG("<%s><%s> Invalid slave road record: Pos = %d - could not find master", "DBReader",
                     "ReadDetailedLink", int(distance));
        return false;
    }
    uint64 start = 0, count = 0;
    if (!linkrec::ReadSlaveRange(in, start, count))
        return false;
    const TDrawLink& m = *s.master;
    // The slave's points must lie within the master's, and a master that shares points must
    // carry more than its own.
    if (m.m_uiNumPoints >= m.m_uiNumAllPoints || start + count > m.m_uiNumAllPoints)
        return false;
    link.m_uiNumPoints = uint16(count);
    pz::Vec2<int>* points = s.customization.allocator ? static_cast<pz::Vec2<int>*>(s.customization.allocator->Alloc(
                                                            uint32(count * sizeof(pz::Vec2<int>))))
                                                      : nullptr;
    link.m_pPoints = points;
    if (!points) {
        LogReaderError("ReadDetailedLink", "Memory allocation failed!");
        return false;
    }
    // Counted once the slave has its array, so a record refused earlier does not add to the
    // master's count.
    ++s.master->m_ucSlavesCount;
    const bool reversed = commons.bReversed != 0;
    for (uint32 j = 0; j < count; ++j) {
        // When the range starts among the master's own points, the first point copied is the last
        // own one, where the shared tail joins. With own 3, start 2 and count 3 the indices are 2,
        // 3, 4; with start 1 they are 2, 2, 3.
        const uint32 r = j == 0 && start < m.m_uiNumPoints ? m.m_uiNumPoints - 1u : uint32(start + j);
        // Reversal here turns the whole copy round, so m_pPoints stays the start of the slave's
        // allocation, unlike in a reversed master with a tail.
        points[reversed ? count - 1 - j : j] = MasterPoint(m, r);
    }
    // A slave record has no name or country of its own, so these come from the master.
    link.m_uiNameOffset = m.m_uiNameOffset;
    link.m_uiCountryRef = m.m_uiCountryRef;
    link.m_ucCountryId = m.m_ucCountryId;
    const uint16 w1 = commons.unAttrWord1;
    link.m_uiFlags |= (w1 & 3) | ((w1 & 0x2000) ? eDrawLinkTunnel : 0u);
    link.m_rcEnvelope = pz::Envelope<int>(points, uint32(count));
    return true;
}

// Lane pattern ids, lanes and signs, then the address points.
template <class In> bool ReadTail(TLinkState& s, In& in, const TLinkCommons& commons)
{
    const uint8 attr = commons.nbAttrByte;
    uint32 v = 0;
    // A pair is left out only for a one-way direction: code 3 carries both, as the single-link
    // reader reads them.
    uint16 ids[4];
    if ((attr & 1) && !linkrec::ReadLanePatternIds(in, commons.unAttrWord1 & 3u, ids))
        return false;
    if (attr & 2) {
        uint8 lanes = 0;
        if (!in.Small(lanes))
            return false;
        s.link->m_ucLanesCount = lanes;
        // Each lane is two values, read to get past them; the link keeps just the number of lanes.
        for (uint32 i = 0; i < lanes; ++i)
            if (!in.Value(v) || !in.Wide(v))
                return false;
    }
    if (attr & 0x40) {
        uint8 signs = 0;
        if (!in.Small(signs))
            return false;
        for (uint32 i = 0; i < signs; ++i) {
            uint32 text = 0;
            // Bit 0 of the text value tells whether an extra value stands between it and the last
            // one.
            if (!in.Wide(text) || ((text & 1) && !in.Wide(v)) || !in.Value(v))
                return false;
        }
    }
    if (attr & 0x10) {
        if constexpr (!In::kBits) {
            return false;
        } else {
            // The position is in bits from the start of this record. It is taken before the skip,
            // which must still run because the next record begins after the address points.
            s.link->m_uiAddrPointsPos = in.Pos();
            return s.reader.SkipLinkAddressPoints(in.Record(), in.Pos(), in.ByteLimit());
        }
    }
    return true;
}

// Runs the routing block, then the master or slave part, then the tail. The null output passed to
// ReadRoute means that the routing block yields the commons, from which the later parts learn
// which optional fields exist.
template <class In> bool ReadRecord(TLinkState& s, In& in)
{
    TTileData tile = TTileData();
    tile.m_uiID = s.link->m_uiTileID;
    tile.m_Envelope = s.tileEnvelope;
    TLinkCommons commons;
    commons.unRecordOffset = s.link->m_uiOffset;
    commons.bNoBuffer = 1;
    if (!linkrec::ReadRoute(s.reader, in, nullptr, commons, tile, 0, s.prettyFunction))
        return false;
    // Marks a link without address points; the section loop tests for this value before it shifts
    // the position.
    s.link->m_uiAddrPointsPos = kNoValue;
    s.link->m_ucType = commons.nbLinkDrawType;
    // Set before ReadMaster, whose point layout depends on it. Flags are added and not cleared in
    // this parse, so the link must arrive with m_uiFlags empty.
    if (commons.bReversed)
        s.link->m_uiFlags |= eDrawLinkReversed | eDrawLinkReversedPoints;
    if (commons.unAttrWord1 & 0x1000)
        s.link->m_uiFlags |= eDrawLinkTollway;
    const bool ok = commons.bMaster ? ReadMaster(s, in, commons) : ReadSlave(s, in, commons);
    return ok && ReadTail(s, in, commons);
}

} // namespace

// Reads the record at cursor into link and moves cursor past it on success; on failure cursor
// stays, though link may be partly filled.
bool CDBReader::ReadDetailedLink(unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope, TDrawLink* link,
                                 unsigned int stringTileId, unsigned short lastCountryId, unsigned int& lastCountryRef,
                                 TDrawLink*& master, pz::Vec2<int>*& pool, const TReaderCustomization& customization,
                                 uint32 recordBytes)
{
    if (!link || !m_pMapBaseValues)
        return false;
    // Aggregate initialisation: the values must stay in the order in which TLinkState declares its
    // members.
    TLinkState s{*this,          *m_pMapBaseValues, tileEnvelope, link,          stringTileId,
                 lastCountryId,  lastCountryRef,    master,       pool,          customization,
                 recordBytes,    __PRETTY_FUNCTION__};
    if (m_pLinksDecoder) {
        uint32 pos = 0;
        CBitRecordIn in(*m_pLinksDecoder, cursor, pos, recordBytes);
        if (!ReadRecord(s, in))
            return false;
        // Records start on whole bytes, so a record of 43 bits moves the cursor by 6.
        cursor += (pos + 7) / 8;
        return true;
    }
    CByteRecordIn in(cursor, recordBytes);
    if (!ReadRecord(s, in))
        return false;
    cursor += in.Consumed();
    return true;
}

// Reads count points in the byte form, own and shared together. A null link skips them; otherwise
// its own count and flags must be set beforehand.
bool CDBReader::ProcessStreetPoints(TDrawLink* link, unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope,
                                    unsigned int count, unsigned char*, const TReaderCustomization& customization,
                                    uint32 recordBytes)
{
    CByteRecordIn in(cursor, recordBytes);
    if (count == 0 || !PointsFit(count, uint64(recordBytes) * 8, false))
        return false;
    TBytePoints points{in};
    if (!ReadStreetPoints<TBytePoints>(link, points, tileEnvelope, count, customization))
        return false;
    cursor += in.Consumed();
    return true;
}

bool CDBReader::ProcessStreetPoints(TDrawLink* link, unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope,
                                    unsigned int count, unsigned char*, const TReaderCustomization& customization,
                                    unsigned int& bitPos, uint32 recordBytes)
{
    const uint64 bits = uint64(recordBytes) * 8;
    // The test of bitPos comes before the subtraction, which would wrap for a position past the
    // end.
    if (!m_pLinksDecoder || count == 0 || bitPos > bits || !PointsFit(count, bits - bitPos, true))
        return false;
    // The limit is a 32-bit bit count, so it is capped at the largest multiple of 8 that fits.
    TBitPoints points{*m_pLinksDecoder, cursor, bitPos, bits > 0xFFFFFFF8u ? 0xFFFFFFF8u : uint32(bits)};
    return ReadStreetPoints<TBitPoints>(link, points, tileEnvelope, count, customization);
}

// The provider is called in a fixed order: ResetZ, AddZLevel per level, Resize with the sum, then
// GetNextLink per record. A false result may come after links were already handed out.
bool CDBReader::LoadTileDetailedLinks(const TTileData& tile, const unsigned char* section,
                                      const TReaderCustomization& customization, ILinksProvider& provider)
{
    provider.ResetZ();
    const uint32 length = tile.m_SectionSize[eTileSectionLinks];
    if (!section && length != 0)
        return false;
    CByteRecordIn header(section, length);
    uint64 total = 0;
    uint8 running = 0;
    for (bool more = true; more;) {
        uint32 v = 0;
        if (!header.VarInt(v)) {
            ReportCorruptedTileData(tile.m_uiID);
            return false;
        }
        // Bit 0 says that another level follows, bit 1 restarts the levels at 0, and the rest is
        // the link count. The values 23, 13, 8 give level 0 with 5 links, level 1 with 3 and level
        // 2 with 2, 10 in all.
        more = (v & 1) != 0;
        uint8 z = running;
        if (v & 2) {
            z = 0;
            running = 1;
        } else {
            ++running;
        }
        provider.AddZLevel(z, v >> 2);
        total += v >> 2;
    }
    const uint32 headerBytes = header.Consumed();
    // Every record takes at least a byte: a larger count is no count of this section.
    if (total > length - headerBytes || headerBytes != tile.m_RecordsOffset) {
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    if (!provider.Resize(uint32(total)))
        return false;

    const uint32 stringTile = GetStringTileId(tile);
    const bool finished = linkrec::OverridesFinished(provider);
    unsigned char* const records = const_cast<unsigned char*>(section) + headerBytes;
    unsigned char* cursor = records;
    const unsigned char* const end = section + length;
    TDrawLink* master = nullptr;
    pz::Vec2<int>* pool = nullptr;
    uint32 lastCountryRef = kNoValue;
    uint16 lastCountryId = 0xFFFF;
    for (uint64 i = 0; i < total; ++i) {
        TDrawLink* link = provider.GetNextLink();
        if (!link)
            return false;
        // Counted from the first record, not from the start of the section.
        link->m_uiOffset = uint32(cursor - records);
        link->m_uiTileID = tile.m_uiID;
        link->m_uiNumPoints = 0;
        // The limit passed is all that is left of the section, as the record's own size is not
        // known before it is parsed.
        if (!ReadDetailedLink(cursor, tile.m_Envelope, link, stringTile, lastCountryId, lastCountryRef, master, pool,
                              customization, uint32(end - cursor))) {
            ReportCorruptedTileData(tile.m_uiID);
            return false;
        }
        // Makes the position count from the section's start instead of the records' start, still
        // without the link's m_uiOffset: bit 130 with records at byte 10 becomes 210.
        if (link->m_uiAddrPointsPos != kNoValue)
            link->m_uiAddrPointsPos += 8 * tile.m_RecordsOffset;
        lastCountryId = link->m_ucCountryId;
        // A master is reported before its slaves are read, so its slave count is still 0 at this
        // call.
        if (finished)
            provider.Finished(link);
    }
    // The records must fill the section exactly; bytes left over mean that the parse and the data
    // disagree.
    if (cursor != end) {
        QOR_LINK_LOG("<%s><%s> Error parsing detailed links for tile : %d", "DBReader", PZ_FUNC_NAME, int(tile.m_uiID));
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    return true;
}

} // namespace DBReader
