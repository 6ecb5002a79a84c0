// Street records of the current map's location data, in the map's form.
//
//   form 1 (one buffer):  [count low byte: header 0x02] | further name | zz x | zz y
//                         | first link: offset << 1 | house numbers, tile | steps ...
//   form 2 (chunks):      N | further name | zz x | zz y [| S | T: capability 7]
//                         | N = 0: street name | N >= 1: first link (offset << 1), tile, steps
//                         | P | first point: offset, tile | zz steps ...
//                         | R | ranges: U [| kinds | intervals (A, zz B, unused) | V | zz points
//                                         [| Z: P = 0 and N = 0]]
//   steps: offset (byte with header 0x04, else varint), tile (signed byte with 0x08, else zz)
//
// Form 2 reads each group of fields in a chunk as large as the fields can be; counts come from
// downloaded maps, so a count whose smallest encoding cannot fit the location data left fails
// the record before anything is reserved or read, and every chunk is decoded within the bytes
// its read returned.
#include <Search/SAddressMatch.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include "LocationBytes.h"

#include <DBReader/DrawNode.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>

// Decodes a street record into its position, link ids, names and house-number data, and matches
// the address against the query when the options ask for it. ReadLocationStreet picks the form by
// map capability: form 1 is read whole and walked link by link, form 2 goes through StreetChunks
// group by group and leaves points and ranges to ReadStreetAddress. Both forms decode links into
// the one shared m_pLinkData, so LinkData has to succeed before DecodeStreetLink, and names,
// crossings and addresses must be taken from a link before the next is decoded. Records that
// cannot be read or decoded leave their reason in the controller's m_error.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace streetrec {

constexpr int32 kStreetRecordError = 1;
constexpr DBReader::TMapDataTypes kRangeAreas = DBReader::TMapDataTypes(11);
// Adds 0x21 to the link mask and has the names filled from the first link or, in a form 2 record
// without links, from the first address point or range.
constexpr uint8 kOptionNames = 0x02;
constexpr uint8 kOptionMatch = 0x04;
// Compared with the whole options value, not tested as a bit, so it takes effect only when passed
// alone.
constexpr uint8 kOptionPositionOnly = 0x10;
// Keeps the address data like kOptionMatch: with neither of them, form 1 drops the caller's
// matchInfo.
constexpr uint8 kOptionList = 0x20;
// The address data alone, for the numeric-token check: no matching, no estimate.
constexpr uint8 kOptionAddressOnly = 0x80;
// Checks every link that is walked for crossings, and so makes form 2 decode the further links
// too.
constexpr uint8 kOptionCrossings = 0x40;
// Bytes a varint may take in a chunk size.
constexpr uint64 kVar = 5;
// Room for the seven varints a head can hold at five bytes each: N, further name, x, y, S, T and,
// when N is 0, the street name.
constexpr uint64 kHeadChunk = 35;
constexpr uint64 kRangeHeadChunk = 52;

using locbytes::ReadStep;

// Offset 5 in tile 7 becomes 0x500000007. The offset is widened before the shift, because shifting
// a 32-bit value by 32 is undefined.
uint64 LinkId(uint32 offset, uint32 tile) { return uint64(offset) << 32 | tile; }

} // namespace streetrec

using locbytes::kNone;
using locbytes::kTileStrings;
using streetrec::kHeadChunk;
using streetrec::kOptionCrossings;
using streetrec::kOptionAddressOnly;
using streetrec::kOptionList;
using streetrec::kOptionMatch;
using streetrec::kOptionNames;
using streetrec::kOptionPositionOnly;
using streetrec::kRangeAreas;
using streetrec::kRangeHeadChunk;
using streetrec::kStreetRecordError;
using streetrec::kVar;
using streetrec::LinkId;
using streetrec::ReadStep;



// The location data of a form 2 record read group by group: Read fetches a chunk at the current
// offset, Next moves the offset past the bytes the chunk's fields took.
class CSSearchMaps::StreetChunks {
public:
    // Reads nothing yet: the cursor stays empty until the first Read. The object keeps a reference
    // to maps, which has to outlive it.
    StreetChunks(CSSearchMaps& maps, uint64 offset, uint64 recordsSize)
        : m_maps(maps), m_offset(offset), m_size(recordsSize)
    {
    }
    // Bytes left in the location data after the current offset.
    uint64 Left() const { return m_offset < m_size ? m_size - m_offset : 0; }
    // A chunk of size bytes (fewer at the end of the location data); false (m_error 1) when
    // nothing can be read.
    bool Read(uint64 size)
    {
        // With 100 bytes of location data and the offset at 80, a request for 35 becomes one for
        // 20. The caller is not told; a field that needs the missing bytes fails at the cursor
        // instead.
        if (size > Left())
            size = Left();
        if (size == 0 || m_offset > 0xFFFFFFFFu)
            return Fail();
        // A buffer that did not reach the size wanted ends the read here, without setting m_error.
        m_bytes.resize(size_t(size));
        if (m_bytes.size() != size)
            return false;
        const int32 got = m_maps.ReadLsd(m_offset, m_bytes.data(), uint32(size));
        if (got == -1 || got == 0)
            return Fail();
        // The cursor ends at the bytes really read, not at the size asked for, since the reused
        // buffer may still hold bytes of an earlier chunk behind them.
        m_at = locbytes::Cursor(m_bytes.data(), m_bytes.data() + (got > 0 ? got : 0));
        return true;
    }
    // To be called once, after the last field of a chunk. If a 35-byte chunk gave 9 bytes of
    // fields, the next Read starts 9 bytes on and fetches the other 26 again as part of the next
    // group.
    void Next() { m_offset += uint64(m_at.At() - m_bytes.data()); }
    // A count of items whose smallest encoding takes minBytes each; false (m_error 1) when they
    // cannot fit the location data left.
    bool Fits(uint64 count, uint64 minBytes)
    {
        // The product is taken in 64 bits, so a huge 32-bit count cannot wrap to a small one. Left
        // counts from the current offset, so Next has to come first or bytes already decoded are
        // counted as free: a million points at 2 bytes each need 2,000,000 bytes after the count
        // itself.
        return count * minBytes <= Left() || Fail();
    }
    // Returns false in every case, so callers can record the error and leave in one statement.
    bool Fail()
    {
        m_maps.m_pController->m_error = kStreetRecordError;
        return false;
    }
    // Read assigns a new cursor to the same member, so a reference taken once stays usable across
    // chunks.
    locbytes::Cursor& At() { return m_at; }

private:
    CSSearchMaps& m_maps;
    uint64 m_offset;
    uint64 m_size;
    pz::vector<uint8> m_bytes;
    locbytes::Cursor m_at{nullptr, nullptr};
};

// Creates the link object on first use and attaches the reader as soon as there is one; a failed
// Set gives null and is tried again at the next call. Every caller gets the same object, so a new
// decode replaces the link they were looking at.
DBReader::TLinkAllDataEx* CSSearchMaps::LinkData()
{
    DBReader::CDBReader* reader = m_pController->m_pTools ? m_pController->m_pTools->GetReader() : nullptr;
    if (!m_pLinkData) {
        m_pLinkData = new DBReader::TLinkAllDataEx(static_cast<DBReader::CDBReader*>(nullptr));
        if (!m_pLinkData)
            return nullptr;
    }
    if (!m_pLinkData->m_pReader && reader && !m_pLinkData->Set(reader))
        return nullptr;
    return m_pLinkData;
}

// Only the unchunked read takes the address data of matchInfo; with chunked set, matchInfo is not
// used. Relies on m_pLinkData already being there, and reports any failure as kErrorMissing, also
// when there is no reader.
bool CSSearchMaps::DecodeStreetLink(uint32 tile, uint32 offset, uint16 mask, TAddressMatchInfo* matchInfo, bool chunked)
{
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    bool ok = false;
    if (reader && chunked)
        ok = reader->ReadLinkDraw_ChunkRead(tile, offset, m_pLinkData, mask, tools->GetCustomization(), 0);
    else if (reader)
        ok = reader->ReadLinkDraw(tile, offset, nullptr, m_pLinkData, mask,
                                  matchInfo ? &matchInfo->m_addressData : nullptr, tools->GetCustomization(), 0) >= 1;
    if (ok)
        return true;
    m_pController->m_error = CSSearchEngine::kErrorMissing;
    if (chunked)
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Route record at index %i and tile %i could not be read! ", "Search",
                   PZ_FUNC_NAME, int(offset), int(tile));
    else
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Route record at index %i and tile %i could not be read !", "Search",
                   PZ_FUNC_NAME, int(offset), int(tile));
    return false;
}

bool CSSearchMaps::FillStreetLinkNames(const DBReader::TLinkAllData& link, uint32 tile, uint32 extraName,
                                       uint32 areaRef, uint32 areaTile, uint8 options, TLocationData& data,
                                       const Candidate& cand)
{
    const uint32 stringTile = m_pController->m_pTools->GetReader()->GetResourceTileId(tile, kTileStrings);
    // The three slots are area, street name and further name, and tiles runs parallel to offsets.
    uint32 offsets[3] = {link.m_uiCountryRef, link.m_uiNameOffset, extraName};
    uint32 tiles[3] = {stringTile, link.m_uiNameOffset != kNone ? stringTile : 0, kNone};
    // A reference of 0 means that the caller has no area of its own to put in place of the link's;
    // areaTile is then ignored.
    if (areaRef != 0) {
        offsets[0] = areaRef;
        tiles[0] = areaTile;
    }
    uint8 h = extraName ? 2 : 1;
    // Crossings name the street alone.
    if (options & kOptionCrossings) {
        // Taking the area out is not enough: h goes back to 1 as well, so that a further name is
        // left out too.
        offsets[0] = kNone;
        h = 1;
    }
    return FillLocationNames_LangMatch(data, offsets, tiles, h, 1, cand, true);
}

// Both output flags are cleared before anything can fail. Form 1 needs its whole record in one
// buffer, which lives only for this call, so nothing may keep the cursor afterwards.
bool CSSearchMaps::ReadLocationStreet(uint64 offset, TLocationData& data, TAddressMatchInfo* matchInfo, uint8 header,
                                      uint8 options, const Candidate& cand, bool& hasHouseNumbers, bool& linksRead)
{
    hasHouseNumbers = false;
    linksRead = false;
    if (HasMapCapability(DBReader::EMC_SearchDevelopments))
        return ReadLocationStreet_2(offset, data, matchInfo, header, options, cand, hasHouseNumbers, linksRead);
    CDBTools* tools = m_pController->m_pTools;
    const DBReader::TLocationHead* head = GetLocTile();
    if (!tools || !head || !tools->GetReader()->MapBaseValues()) {
        m_pController->m_error = kStreetRecordError;
        return false;
    }
    // The longest record the map states, within the location data left.
    const uint64 records = locindex::RecordsSize(*head);
    uint64 size = tools->GetReader()->MapBaseValues()->SEARCH_VALUE_C;
    // With 1000 bytes of records and an offset of 990, a size of 64 is cut to 10. An offset at or
    // past the end gives 0, which skips the read and fails as an unreadable record.
    if (offset >= records)
        size = 0;
    else if (size > records - offset)
        size = records - offset;
    pz::vector<uint8> buffer;
    buffer.resize(size_t(size));
    if (buffer.size() != size)
        return false;
    const int32 read = size ? ReadLsd(offset, buffer.data(), uint32(size)) : 0;
    if (read == -1 || read == 0) {
        m_pController->m_error = kStreetRecordError;
        return false;
    }
    uint8* cursor = buffer.data();
    return ReadLocationStreet_1(cursor, buffer.data() + read, data, matchInfo, header, options, cand, hasHouseNumbers,
                                linksRead);
}

// Decodes the first link for names, crossings and address, then walks the others only as far as
// the options need. The cursor is moved on after each successful step, so on return it shows how
// far decoding got.
bool CSSearchMaps::ReadLocationStreet_1(uint8*& cursor, const uint8* end, TLocationData& data,
                                        TAddressMatchInfo* matchInfo, uint8 header, uint8 options,
                                        const Candidate& cand, bool& hasHouseNumbers, bool& linksRead)
{
    // When set, the walk past the first link serves only to learn whether some link has house
    // numbers.
    const bool engineFlag =
        m_pController->m_searchKind == 2 && m_pController->m_pSearchInfo && (m_pController->Input().m_detailLevels & 0x04);
    hasHouseNumbers = linksRead = false;
    data.m_streetResult = 0;
    data.m_areaRef = data.m_areaTile = 0;
    uint16 mask = (options & kOptionNames) ? 0x21 : 0;
    // From here on a non-null matchInfo alone says that addresses are to be matched; the options
    // are not asked again for that.
    if (options & (kOptionMatch | kOptionList))
        mask |= 0x800;
    else
        matchInfo = nullptr;
    DBReader::TLinkAllDataEx* link = LinkData();
    if (!link)
        return false;

    locbytes::Cursor at(cursor, end);
    uint32 count = 0, extraName = 0;
    int32 x = 0, y = 0;
    const bool ok = locbytes::ReadStreetHead(at, header, count, extraName, x, y);
    cursor = const_cast<uint8*>(at.At());
    if (!ok) {
        m_pController->m_error = kStreetRecordError;
        return false;
    }
    data.m_Pos = pz::Vec2<int>(x, y);
    if (count == 0 || options == kOptionPositionOnly)
        return true;

    linksRead = true;
    uint32 v = 0, tile = 0;
    if (!at.Var(v) || !at.Var(tile)) {
        m_pController->m_error = kStreetRecordError;
        return false;
    }
    cursor = const_cast<uint8*>(at.At());
    // The low bit is the record's own house-number flag, the rest the offset: 9 means offset 4
    // with house numbers.
    uint32 offset = v >> 1;
    if (v & 1)
        hasHouseNumbers = true;
    if (!DecodeStreetLink(tile, offset, mask, matchInfo, false))
        return false;
    data.m_contourIds.push_back(LinkId(offset, tile));
    if (link->m_uiHasAddrPoints)
        hasHouseNumbers = true;
    // The names come before the crossings check, which is given data.m_Name.
    if ((options & kOptionNames) && !FillStreetLinkNames(*link, tile, extraName, 0, 0, options, data, cand))
        return false;
    if ((options & kOptionCrossings) && !CheckLinkCrossings(*link, offset, tile, data.m_Name))
        return false;
    int iso = 0;
    // Only read: the name needs no copy.
    ExtractIsoFromAdmin(data.m_Name, iso);
    if (matchInfo) {
        if (link->m_uiHasAddrPoints) {
            if (!CheckLinkAddress(matchInfo, options, iso, cand.m_hnHitCount, data))
                return false;
            // Ten matches at level 6 are enough. The links after this one stay unread, so
            // m_contourIds then lists only the part of the street walked so far.
            if (matchInfo->m_matchLevel == 6 && matchInfo->m_matchCount > 9)
                return true;
        }
        if (count == 1)
            return true;
    } else if (count == 1 || (!(options & kOptionCrossings) && (!engineFlag || hasHouseNumbers))) {
        return true;
    }

    // Reached with an address to match, with crossings to check, or under engineFlag while no
    // house numbers are known. Each step changes offset and tile in place, so no link can be
    // skipped without reading its step.
    for (uint32 i = 1; i < count; ++i) {
        if (!ReadStep(at, header, offset, tile)) {
            m_pController->m_error = kStreetRecordError;
            return false;
        }
        cursor = const_cast<uint8*>(at.At());
        if (!DecodeStreetLink(tile, offset, mask, matchInfo, false))
            return false;
        data.m_contourIds.push_back(LinkId(offset, tile));
        // The first link with address points settles the question and ends the walk; the crossing
        // and address checks below are not made for further links in this mode.
        if (engineFlag) {
            if (link->m_uiHasAddrPoints) {
                hasHouseNumbers = true;
                return true;
            }
            continue;
        }
        if ((options & kOptionCrossings) && !CheckLinkCrossings(*link, offset, tile, data.m_Name))
            return false;
        if (matchInfo && link->m_uiHasAddrPoints) {
            if (!CheckLinkAddress(matchInfo, options, iso, cand.m_hnHitCount, data))
                return false;
            if (matchInfo->m_matchLevel == 6 && matchInfo->m_matchCount > 9)
                return true;
        }
    }
    return true;
}

// Reads the head, the links and then the address groups, each from where the group before it
// ended. Links give the names and ids, while the house numbers come from the record's own points
// and ranges, which are matched in one go at the end.
bool CSSearchMaps::ReadLocationStreet_2(uint64 offset, TLocationData& data, TAddressMatchInfo* matchInfo, uint8 header,
                                        uint8 options, const Candidate& cand, bool& hasHouseNumbers, bool& linksRead)
{
    const DBReader::TLocationHead* head = GetLocTile();
    CDBTools* tools = m_pController->m_pTools;
    if (!head || !tools) {
        m_pController->m_error = kStreetRecordError;
        return false;
    }
    DBReader::CDBReader& reader = *tools->GetReader();
    StreetChunks chunks(*this, offset, locindex::RecordsSize(*head));
    if (!chunks.Read(kHeadChunk))
        return false;
    // Done before matchInfo may be set to null below, so the caller never finds counts of an
    // earlier record in it.
    if (matchInfo) {
        matchInfo->m_addressData.m_uiPointsCount = 0;
        matchInfo->m_addressData.m_uiRangesCount = 0;
    }
    data.m_streetResult = 0;
    data.m_areaRef = data.m_areaTile = 0;
    hasHouseNumbers = linksRead = false;
    uint16 mask = (options & kOptionNames) ? 0x21 : 0;
    if (options & (kOptionMatch | kOptionList | kOptionAddressOnly))
        mask |= 0x800;
    else
        matchInfo = nullptr;
    DBReader::TLinkAllDataEx* link = LinkData();
    if (!link)
        return false;

    locbytes::Cursor& at = chunks.At();
    uint32 n = 0, extraName = 0;
    int32 x = 0, y = 0;
    if (!at.Var(n) || !at.Var(extraName) || !at.Zigzag(x) || !at.Zigzag(y))
        return chunks.Fail();
    data.m_Pos = pz::Vec2<int>(x, y);
    uint32 areaTile = 0;
    if (HasMapCapability(DBReader::EMC_AlternativeAdminData)) {
        uint32 s = 0;
        if (!at.Var(s) || !at.Var(areaTile))
            return chunks.Fail();
        if (s != 0) {
            // S is stored one too high so that 0 can mean no area: S = 3 gives reference 5. The
            // result is odd and therefore never 0, the value that later tests take as no area.
            data.m_areaRef = 2 * (s - 1) + 1;
            data.m_areaTile = reader.GetResourceTileId(areaTile, kTileStrings);
        }
    }
    // The link ids are cleared only after this return, so a position-only read leaves the caller's
    // list alone.
    if (options == kOptionPositionOnly)
        return true;
    data.m_contourIds.clear();

    uint32 streetName = 0;
    // Without links the record carries the street name itself; the names are filled later, from
    // the first address point or range.
    if (n == 0) {
        data.m_Name.Empty();
        data.m_linkCount = 1;
        if (!at.Var(streetName))
            return chunks.Fail();
        chunks.Next();
    } else {
        // Moves past the head first, so that Fits measures only the bytes that can hold links.
        chunks.Next();
        // The first link takes two bytes at least, every further one two.
        if (!chunks.Fits(n, 2))
            return false;
        // The largest size of one step: a one-byte field counts 1, a varint 5. With header 0x04
        // alone that is 2 + 0 + 4 = 6, so ten links ask for 9 * 6 + 10 = 64 bytes, the 10 being
        // the first link's two varints.
        const uint64 each = 2 + ((header & 0x04) ? 0 : 4) + ((header & 0x08) ? 0 : 4);
        if (!chunks.Read(uint64(n - 1) * each + 2 * kVar))
            return false;
        linksRead = true;
        data.m_contourIds.reserve(n);
        if (data.m_contourIds.capacity() < n)
            return false;
        uint32 v = 0, tile = 0;
        if (!at.Var(v) || !at.Var(tile))
            return chunks.Fail();
        uint32 linkOffset = v >> 1;
        // No matchInfo is passed, since form 2 takes its address data from the record and not from
        // the links.
        if (!DecodeStreetLink(tile, linkOffset, mask, nullptr, true))
            return false;
        data.m_contourIds.push_back(LinkId(linkOffset, tile));
        // The record's own area names the street unless the candidate ignores it.
        const bool ownArea = data.m_areaRef != 0 && !cand.m_maskContained;
        if ((options & kOptionNames) &&
            !FillStreetLinkNames(*link, tile, extraName, ownArea ? data.m_areaRef : 0, data.m_areaTile, options, data,
                                 cand))
            return false;
        if ((options & kOptionCrossings) && !CheckLinkCrossings(*link, linkOffset, tile, data.m_Name))
            return false;
        for (uint32 i = 1; i < n; ++i) {
            if (!ReadStep(at, header, linkOffset, tile))
                return chunks.Fail();
            // Without crossings the further links are only listed: decoding them is the cost
            // of a long street.
            if (options & kOptionCrossings) {
                if (!DecodeStreetLink(tile, linkOffset, mask, nullptr, true) ||
                    !CheckLinkCrossings(*link, linkOffset, tile, data.m_Name))
                    return false;
            }
            data.m_contourIds.push_back(LinkId(linkOffset, tile));
        }
        chunks.Next();
        data.m_linkCount = 1;
    }

    // When a link has already given the names and no address is wanted, all that is left to learn
    // is whether there are house numbers. A record without links is not skipped, as its first
    // point or range is still needed for the names.
    const bool skip = n >= 1 && !matchInfo;
    if (!ReadStreetAddress(chunks, data, matchInfo, n, extraName, streetName, areaTile, options, cand, skip,
                           hasHouseNumbers))
        return false;
    if (data.m_streetCategory != 0 && data.m_contourIds.size() > data.m_linkCount)
        data.m_linkCount = uint32(data.m_contourIds.size());
    // For the numeric-token check the raw points and ranges in m_addressData are the result.
    if (!matchInfo || (options & kOptionAddressOnly))
        return true;
    const DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    if (a.m_uiPointsCount || a.m_uiRangesCount) {
        pz::StringW name = data.m_Name;
        int iso = 0;
        ExtractIsoFromAdmin(name, iso);
        if (!m_pController->m_pSearchResults->RegisterInterpolationHNTokens(cand.m_missingTokenMask))
            return false;
        if (!CheckLinkAddress(matchInfo, options, iso, cand.m_hnHitCount, data))
            return false;
        // Level 6 alone is enough here, without the match count form 1 asks for, because all
        // addresses were checked in one call.
        if (matchInfo->m_matchLevel == 6)
            return true;
    }
    // Also reached when the record held no points or ranges at all. Interpolation is tried only at
    // level 0 or 5 and while the candidate still lacks tokens.
    if ((matchInfo->m_matchLevel == 0 || matchInfo->m_matchLevel == 5) && cand.m_missingTokenMask != 0)
        return InterpolateAddressPoint(matchInfo, data, cand.m_missingTokenMask);
    return true;
}

// Reads the points, then the ranges, filling matchInfo when there is one. Every group is decoded
// to its end even if its values are not wanted, because the next one can only be found from where
// it stops.
bool CSSearchMaps::ReadStreetAddress(StreetChunks& chunks, TLocationData& data, TAddressMatchInfo* matchInfo,
                                     uint32 links, uint32 extraName, uint32 streetName, uint32 areaTile, uint8 options,
                                     const Candidate& cand, bool skip, bool& hasHouseNumbers)
{
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader& reader = *tools->GetReader();
    locbytes::Cursor& at = chunks.At();

    // Address points: node records of their tiles.
    uint32 points = 0;
    if (!chunks.Read(kVar) || !at.Var(points))
        return chunks.Fail();
    chunks.Next();
    if (points >= 1) {
        // A point takes two varints, so 2 bytes at least and 10 at most: the smallest size tests
        // the count, the largest sets the chunk.
        if (!chunks.Fits(points, 2) || !chunks.Read(uint64(points) * 2 * kVar))
            return false;
        hasHouseNumbers = true;
        uint32 pointOffset = 0, tile = 0;
        if (!at.Var(pointOffset) || !at.Var(tile))
            return chunks.Fail();
        pz::vector<uint8> record;
        // matchInfo is always null when skip is set, so the loop over the further points uses
        // record only after it was sized here.
        if (!skip) {
            const uint32 whole = NodeDataBytes();
            record.resize(whole);
            if (record.size() != whole)
                return false;
            if (tools->ReadMapData(record.data(), pointOffset, whole, locbytes::kNodeData, tile) != 0) {
                m_pController->m_error = CSSearchEngine::kErrorMissing;
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Address point could not be read! ", "Search", PZ_FUNC_NAME);
                return false;
            }
            const pz::Envelope<int> envelope = TileEnvelope(tile);
            const uint32 stringTile = reader.GetResourceTileId(tile, kTileStrings);
            // Only the first point names the street, and only when no link did. This comes before
            // ReadAddressPoint, which is given data.m_language.
            if ((options & kOptionNames) && links == 0 &&
                !FillLocationNames_FromAddressPoint(record.data(), record.data() + record.size(), stringTile,
                                                    streetName, extraName, envelope, data, cand))
                return false;
            if (matchInfo && !ReadAddressPoint(matchInfo, record.data(), record.data() + record.size(), envelope,
                                               stringTile, data.m_language))
                return false;
        }
        for (uint32 i = 1; i < points; ++i) {
            int32 dOffset = 0, dTile = 0;
            if (!at.Zigzag(dOffset) || !at.Zigzag(dTile))
                return chunks.Fail();
            // Steps may be negative; unsigned addition wraps, so 100 with a step of -3 becomes 97.
            pointOffset += uint32(dOffset);
            tile += uint32(dTile);
            // Without matchInfo the node is not read, but its step had to be: Next below counts on
            // the cursor being past all points.
            if (!matchInfo)
                continue;
            if (tools->ReadMapData(record.data(), pointOffset, DBReader::kNODE_DATA_RECORD_MAX_LEN,
                                   locbytes::kNodeData, tile) != 0) {
                m_pController->m_error = CSSearchEngine::kErrorMissing;
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Address point could not be read! ", "Search", PZ_FUNC_NAME);
                return false;
            }
            if (!ReadAddressPoint(matchInfo, record.data(), record.data() + DBReader::kNODE_DATA_RECORD_MAX_LEN,
                                  TileEnvelope(tile), reader.GetResourceTileId(tile, kTileStrings), data.m_language))
                return false;
        }
        chunks.Next();
    }

    // Address ranges.
    uint32 ranges = 0;
    if (!chunks.Read(kVar) || !at.Var(ranges))
        return chunks.Fail();
    chunks.Next();
    // One byte is the smallest range, a lone U of 0.
    if (!chunks.Fits(ranges, 1))
        return false;
    if (skip && ranges >= 1)
        hasHouseNumbers = true;
    // Takes ranges that have no place in matchInfo, either because there is none or because its
    // array is full; they are still decoded to reach the next one.
    DBReader::TLinkAddressPoints::TRange scratch;
    for (uint32 j = 0; j < ranges; ++j) {
        DBReader::TLinkAddressPoints* a = matchInfo ? &matchInfo->m_addressData : nullptr;
        const bool kept = a && a->m_pRanges && a->m_uiRangesCount < a->m_uiRangesCapacity;
        DBReader::TLinkAddressPoints::TRange& range = kept ? a->m_pRanges[a->m_uiRangesCount] : scratch;
        if (!chunks.Read(kRangeHeadChunk))
            return false;
        uint32 u = 0;
        if (!at.Var(u))
            return chunks.Fail();
        // An empty range ends after U, so nothing more is read for it and it does not use up an
        // entry.
        if (u == 0) {
            chunks.Next();
            continue;
        }
        uint32 kinds = 0, pointCount = 0;
        if (!at.Var(kinds))
            return chunks.Fail();
        for (uint32 k = 0; k < 3; ++k) {
            // The entry may be left from an earlier record, so an interval whose bit is not set
            // has to be emptied too.
            range.m_Numbers[k] = DBReader::TLinkAddressPoints::TRange::TNumbers();
            if (!(uint16(kinds) & (1u << k)))
                continue;
            uint32 a0 = 0, unused = 0;
            int32 b = 0;
            if (!at.Var(a0) || !at.Zigzag(b) || !at.Var(unused))
                return chunks.Fail();
            // Both ends drop their lowest bit. A = 20 and B = -20 give 10 and (20 + 20) >> 1 = 20;
            // a positive B of 8 gives a falling interval from 10 to 6.
            range.m_Numbers[k].m_uiFirst = a0 >> 1;
            range.m_Numbers[k].m_uiLast = (a0 - uint32(b)) >> 1;
        }
        if (!at.Var(pointCount))
            return chunks.Fail();
        // Cut to 16 bits before it is used, so the check, the chunk and the loop all work with the
        // same count of at most 65535.
        pointCount = uint16(pointCount);
        chunks.Next();
        range.m_vecPoints.clear();
        range.m_uiNumPoints = 0;
        if (pointCount > 0) {
            if (!chunks.Fits(pointCount, 2) || !chunks.Read(uint64(pointCount) * 2 * kVar))
                return false;
            range.m_vecPoints.reserve(pointCount);
            if (range.m_vecPoints.capacity() < pointCount)
                return false;
            // The first point is a step from the record's position, each later one a step from the
            // point before. The sums are unsigned because signed overflow would be undefined.
            pz::Vec2<int> p = data.m_Pos;
            for (uint32 i = 0; i < pointCount; ++i) {
                int32 dx = 0, dy = 0;
                if (!at.Zigzag(dx) || !at.Zigzag(dy))
                    return chunks.Fail();
                p = pz::Vec2<int>(int(uint32(p.x) + uint32(dx)), int(uint32(p.y) + uint32(dy)));
                range.m_vecPoints.push_back(p);
            }
            range.m_uiNumPoints = pointCount;
            chunks.Next();
        }
        range.m_uiAreaRef = range.m_uiAreaTile = 0;
        // The area reference is stored only in records with neither points nor links. Reading it
        // under another condition would shift every range that follows.
        if (points == 0 && links == 0) {
            uint32 z = 0;
            if (!chunks.Read(kVar) || !at.Var(z))
                return chunks.Fail();
            chunks.Next();
            range.m_uiAreaRef = 2 * z + 1;
            range.m_uiAreaTile = reader.GetResourceTileId(u, kRangeAreas);
            if (j == 0 && (options & kOptionNames)) {
                // The record's own area takes the place of the range's unless the candidate
                // ignores it. The raw areaTile is needed for this, since data.m_areaTile was
                // resolved for kTileStrings and not for kRangeAreas.
                if (data.m_areaRef != 0 && !cand.m_maskContained) {
                    range.m_uiAreaRef = data.m_areaRef;
                    range.m_uiAreaTile = reader.GetResourceTileId(areaTile, kRangeAreas);
                }
                if (!FillLocationNames_FromAddressRange(range.m_uiAreaTile, range.m_uiAreaRef, streetName, extraName,
                                                        data, cand))
                    return false;
            }
        }
        // Counted only once complete, so a range that failed halfway is never seen by the
        // matching.
        if (kept)
            ++a->m_uiRangesCount;
    }
    return true;
}

// Decodes the node just for its area reference, which is looked up in the string tile of the
// point. The street name comes from the record and is therefore looked up in LocationTile instead.
bool CSSearchMaps::FillLocationNames_FromAddressPoint(uint8* nodeRecord, const uint8* end, uint32 stringTile,
                                                      uint32 streetNameOffset, uint32 extraName,
                                                      const pz::Envelope<int>& tileEnvelope, TLocationData& data,
                                                      const Candidate& cand)
{
    DBReader::TNode node;
    const uint8* cursor = nodeRecord;
    if (!m_pController->m_pTools->GetReader()->ReadNode(cursor, tileEnvelope, false, node, end))
        return false;
    uint32 offsets[3] = {uint32(node.m_nAdminRef), streetNameOffset, extraName};
    uint32 tiles[3] = {stringTile, LocationTile(), kNone};
    // The same precedence as for links and ranges: the record's own area goes before the one found
    // at the address.
    if (data.m_areaRef != 0 && !cand.m_maskContained) {
        offsets[0] = data.m_areaRef;
        tiles[0] = data.m_areaTile;
    }
    return FillLocationNames_LangMatch(data, offsets, tiles, extraName ? 2 : 1, 1, cand, false);
}

// The area arrives already chosen and resolved by the caller, so unlike the address-point variant
// this one does not look at data.m_areaRef.
bool CSSearchMaps::FillLocationNames_FromAddressRange(uint32 tile, uint32 areaOffset, uint32 streetNameOffset,
                                                      uint32 extraName, TLocationData& data, const Candidate& cand)
{
    uint32 offsets[3] = {areaOffset, streetNameOffset, extraName};
    uint32 tiles[3] = {tile, LocationTile(), kNone};
    return FillLocationNames_LangMatch(data, offsets, tiles, extraName ? 2 : 1, 1, cand, false);
}
