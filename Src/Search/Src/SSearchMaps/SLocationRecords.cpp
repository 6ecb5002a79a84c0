// Location records of the current map: the record of a candidate read into result records, in
// full with names, for the geometry ids only, or for the position only.
//
//   header byte: bit 0 set = node record, kind = header >> 1; clear = street record
//   node body:   A (node offset) | B (tile) | kind 15: S (location string) and nothing else
//                | with capability 4: dx | dy | extra id (64) [| with 7: area ref R]
//                [| place id: option 0x10, kind <= 8 or 18]
//   street prefix (extra info): N | skipped | x | y [| with 7: R | T] | links
//
// Every field is decoded within the bytes its read returned.
#include <Search/SAddressMatch.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include "LocationBytes.h"

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/RecordReadScope.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cinttypes>
#include <utility>

// Turns the location record of a search candidate into TLocationData. The outer reads take a
// record scope, read the header byte and branch on its low bit to a node or a street decoder. A
// node goes through ReadNodeHead, which leaves its position in TNodeBody, then ReadNodeCompact
// from that position, then a second read of the node's own tile data. Streets leave their house
// number matches in the shared m_pAddressMatch, from which ReadLocation and ReadLocations build
// names. Names are put together in the shared m_workName, so a result must be copied out before
// the next one is built.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace {

using locbytes::kLocationData;
using locbytes::kLocationStrings;
using locbytes::kNodeData;
using locbytes::kStreetKind;
using locbytes::kTileStrings;
constexpr uint8 kNamedArea = 15;
// Written to m_kind once a kind 15 record has been read, so tests against kNamedArea have to come
// before that assignment.
constexpr uint8 kNamedAreaRead = 100;
// Reported when location bytes cannot be read or decoded; a failing read of the node's tile data
// reports kErrorMissing instead.
constexpr int32 kErrorRecord = 1;

pz::Vec2<int> Centre(const pz::Envelope<int>& e)
{
    // The sum is taken in 64 bits because two large edges overflow an int: 2000000000 and
    // 2100000000 add up to 4100000000, and the half, 2050000000, fits again.
    return pz::Vec2<int>(int((int64(e.left) + e.right) / 2), int((int64(e.top) + e.bottom) / 2));
}

void SetName(TLocationData& data, const pz::StringW& name)
{
    data.m_Name = name;
    if (data.m_Name.GetLength() > CSSearchMaps::kMaxName)
        data.m_Name.Truncate(CSSearchMaps::kMaxName);
}

// The reads of one record under one hold of the reader's locks, each tile's header looked up once.
DBReader::CRecordReadScope RecordScope(const CDBTools* tools)
{
    // Static, so that a reference to it stays valid when there are no tools to supply a
    // customization.
    static const DBReader::TReaderCustomization kNoCustomization = {};
    // The caller has to keep the returned scope in a local for the whole read; a temporary would
    // end before the first record is touched.
    return DBReader::CRecordReadScope(tools ? tools->GetReader() : nullptr,
                                      tools ? tools->GetCustomization() : kNoCustomization);
}

uint32 CountBits(uint64 v)
{
    uint32 n = 0;
    // Each round clears the lowest set bit, so the loop runs once per set bit: 1011 goes to 1010,
    // 1000 and 0, which counts 3.
    for (; v; v &= v - 1)
        ++n;
    return n;
}

} // namespace

// Answers false when the tools, the reader or the base values are absent. The decoders use the
// answer to decide which optional fields stand in the record, so a wrong answer shifts every field
// behind them.
bool CSSearchMaps::HasMapCapability(uint32 capability) const
{
    const DBReader::CDBReader* reader = m_pController->m_pTools ? m_pController->m_pTools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    return values && values->CheckExtendedMapCapability(DBReader::TExtendedMapCapabilities(capability));
}

// Packs the selected map file's region base above the low 9 bits of the country id: base 3 and
// country 20 give 3 * 512 + 20 = 1556. With no file selected the base is 0.
uint32 CSSearchMaps::RegionKey() const
{
    const uint32 base = m_selected < 0 ? 0 : m_mapFiles[uint32(m_selected)].m_regionBase;
    return (base << 9) | (uint32(m_pController->m_countryId) & 0x1FF);
}

// Map number of the current location tile, or 0 when no location header is present.
uint32 CSSearchMaps::LocationTile() const
{
    const DBReader::TLocationHead* head = GetLocTile();
    return head ? locindex::MapNumber(*head) : 0;
}

// Bounds of a tile; without a reader or base values the envelope stays as its constructor leaves
// it.
pz::Envelope<int> CSSearchMaps::TileEnvelope(uint32 tile) const
{
    pz::Envelope<int> e;
    const DBReader::CDBReader* reader = m_pController->m_pTools ? m_pController->m_pTools->GetReader() : nullptr;
    if (reader && reader->MapBaseValues())
        reader->MapBaseValues()->GetTileEnvelope(tile, e);
    return e;
}

// Size of the buffer for one node record: the record maximum plus the extra info the current map
// allows. DecodeNode gets the same figure as its bound, so buffer and bound must both come from
// here.
uint32 CSSearchMaps::NodeDataBytes() const
{
    const DBReader::CDBReader* reader = m_pController->m_pTools ? m_pController->m_pTools->GetReader() : nullptr;
    const uint32 extra = reader && reader->MapBaseValues() ? reader->MapBaseValues()->MAP_MAX_EXTRA_INFO_BUFF : 0;
    return DBReader::kNODE_DATA_RECORD_MAX_LEN + extra;
}

// Reads location bytes of the current location tile. Without tools or a location header it answers
// -1, which callers handle like a failed read, so they reach their decoding with both present.
int32 CSSearchMaps::ReadLsd(uint64 offset, uint8* buffer, uint32 size)
{
    CDBTools* tools = m_pController->m_pTools;
    const DBReader::TLocationHead* head = GetLocTile();
    if (!tools || !head)
        return -1;
    // The offset's low 32 bits address the record, as the hash table stores them.
    return tools->LocIndexReader()->ReadMapData(locindex::MapNumber(*head), DBReader::TOffset(uint32(offset)), buffer,
                                                size, kLocationData, tools->GetCustomization(), nullptr);
}

// Reads tile data through the reader directly and turns a negative count into 0, so callers have a
// single failure value to test.
uint32 CSSearchMaps::ReadNodeData(uint32 tile, uint32 offset, uint8* buffer, uint32 size)
{
    // The toolbox's read answers 0 for any count; the decoder needs the count as its bound.
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader)
        return 0;
    const int32 read = reader->ReadMapData(tile, DBReader::TOffset(offset), buffer, size, kNodeData,
                                           tools->GetCustomization(), nullptr);
    return read > 0 ? uint32(read) : 0;
}

// Keeps one match object for all streets: created at the first, reset for each later one. Matches
// of the previous street are therefore gone once the next street is read, and have to be used
// before that.
bool CSSearchMaps::PrepareAddressMatch()
{
    if (m_pAddressMatch) {
        m_pAddressMatch->Reset();
        return true;
    }
    CDBTools* tools = m_pController->m_pTools;
    m_pAddressMatch = new TAddressMatchInfo(tools ? tools->GetReader() : nullptr);
    return m_pAddressMatch != nullptr;
}

// Fetches the single header byte that selects the decoder. Both -1 and 0 count as failure, since
// neither delivers a byte; the failure is logged and stored in m_error.
bool CSSearchMaps::ReadHeader(const Candidate& cand, uint8& header)
{
    const int32 read = ReadLsd(cand.m_recordId, &header, 1);
    if (read != -1 && read != 0)
        return true;
    SEARCH_LOG(pz::Log::eError, "<%s><%s> ReadLocationData: ReadMapData failed to read LSD record(%" PRIu64 ")",
               "Search", PZ_FUNC_NAME, uint64(cand.m_recordId));
    m_pController->m_error = kErrorRecord;
    return false;
}

bool CSSearchMaps::ReadStreet(const Candidate& cand, TLocationData& data, uint8 header, uint8 options,
                              bool& hasHouseNumbers, bool& linksRead)
{
    data.m_kind = kStreetKind;
    if (!PrepareAddressMatch())
        return false;
    // Base score of the street; ReadLocations adds the matched house number tokens to it.
    data.m_tokenScore = cand.m_hitCount;
    hasHouseNumbers = linksRead = false;
    // The body starts one byte behind the record id, after the header byte already read.
    return ReadLocationStreet(cand.m_recordId + 1, data, m_pAddressMatch, header, options, cand, hasHouseNumbers,
                              linksRead);
}

// Marks a street with the place of the current search: the place kind sits above the low four
// bits, which hold 4, so place kind 2 gives 2 * 16 + 4 = 36.
void CSSearchMaps::SetStreetPlace(TLocationData& data) const
{
    data.m_subcategory = uint16(m_pController->m_placeKind * 16 + 4);
    data.m_placeId = m_pController->m_placeId;
    data.m_regionKey = RegionKey();
}

// Leaves the name in m_workName: number 12 and street High Street give "<12> High Street", a null
// number gives the street alone. The street must not be m_workName itself, as that is emptied
// first.
void CSSearchMaps::HouseNumberName(const char16_t* number, const pz::StringW& street)
{
    m_workName.Empty();
    if (number) {
        m_workName = u"<";
        m_workName += number;
        m_workName += u"> ";
    }
    m_workName += street.GetString();
}

// Reads one candidate into one result. For a street with matches the first match replaces the
// street's position and name; ReadLocations is the variant that can deliver several.
bool CSSearchMaps::ReadLocation(const Candidate& cand, TLocationData& data, bool skipNodes, uint8 options)
{
    // Held to the end of the method, so the header, body, node data and strings are read under the
    // same hold.
    const DBReader::CRecordReadScope scope = RecordScope(m_pController->m_pTools);
    // Cleared before any return, so a result object used before does not keep the house number
    // marks of an earlier record.
    data.m_detailLevel = 0;
    data.m_hnSource = 0;
    uint8 header = 0;
    if (!ReadHeader(cand, header))
        return false;
    if (header & 1) {
        data.m_kind = uint8(header >> 1);
        return ReadLocationNode(cand.m_recordId + 1, data, cand, skipNodes, options);
    }
    bool hasHouseNumbers = false, linksRead = false;
    if (!ReadStreet(cand, data, header, options, hasHouseNumbers, linksRead))
        return false;
    // A nonzero street result ends the read as a success with an empty name; callers have to check
    // the name as well as the return value.
    if (data.m_streetResult != 0) {
        data.m_Name.Empty();
        return data.m_streetResult;
    }
    if (options & kOptionPlace) {
        SetStreetPlace(data);
        data.m_objectType = hasHouseNumbers ? 1 : 0;
    }
    if (m_pAddressMatch->m_matchLevel != 0) {
        const TAddressMatch& match = m_pAddressMatch->m_matches[0];
        HouseNumberName(match.m_text.GetString(), data.m_Name);
        data.m_Name = m_workName;
        // Stored one higher than the match's source, because 0 already stands for a result without
        // a house number.
        data.m_hnSource = uint8(match.m_source + 1);
        data.m_Pos = match.m_position;
        data.m_detailLevel = 1;
        data.m_streetSide = DBReader::ePRLocStreetSide(match.m_side);
        data.m_addressLinkRef = 0;
        return true;
    }
    m_pAddressMatch->Reset();
    return true;
}

// Appends the results of one candidate to the list: at most one for a node, and for a street the
// street itself, its best house numbers, or both. True does not mean that something was appended.
bool CSSearchMaps::ReadLocations(const Candidate& cand, pz::vector<TLocationData>& out, uint8 options)
{
    const DBReader::CRecordReadScope scope = RecordScope(m_pController->m_pTools);
    uint8 header = 0;
    if (!ReadHeader(cand, header))
        return false;
    TLocationData local;
    if (header & 1) {
        local.m_kind = uint8(header >> 1);
        local.m_tokenScore = 0;
        const bool result = ReadLocationNode(cand.m_recordId + 1, local, cand, false, options);
        // A node without a name is dropped without an error. One with incomplete names is kept
        // only if the candidate was not a partial hit.
        if (result && !local.m_Name.IsEmpty() && (!local.m_namesIncomplete || !cand.m_partialHit))
            out.push_back(local);
        return result;
    }
    bool hasHouseNumbers = false, linksRead = false;
    if (!ReadStreet(cand, local, header, options, hasHouseNumbers, linksRead))
        return false;
    // Nonzero converts to true here: the record was handled, and nothing is appended.
    if (local.m_streetResult != 0)
        return local.m_streetResult;
    local.m_objectType = local.m_streetCategory;
    if (options & kOptionPlace)
        SetStreetPlace(local);
    const TAddressMatchInfo& match = *m_pAddressMatch;
    // Without a house number match the plain street is the result, but only when its links were
    // read and it has a name.
    if (match.m_matchLevel == 0) {
        if (linksRead && !local.m_Name.IsEmpty())
            out.push_back(local);
        return true;
    }
    // The count is clamped to the array's capacity, so the loops below stay inside m_matches.
    const uint32 filled = match.m_matchCount < TAddressMatchInfo::kMaxMatches ? match.m_matchCount
                                                                               : TAddressMatchInfo::kMaxMatches;
    // Levels 5 and 6 consider every stored match, other levels just the first. With no stored
    // match nothing is considered and the loops do not run.
    const uint32 considered = match.m_matchLevel == 5 || match.m_matchLevel == 6 ? filled : (filled ? 1u : 0u);
    // Highest number of matched tokens among the considered entries. Masks 0110, 0001 and 0011
    // count 2, 1 and 2, so best is 2 and the first and third entries become results.
    uint32 best = 0;
    for (uint32 i = 0; i < considered; ++i) {
        const uint32 n = CountBits(match.m_matches[i].m_tokenMask);
        best = n > best ? n : best;
    }
    pz::StringW streetName;
    bool streetFirst = false;
    // If one of the numbers also occurs in the street's name, the street goes in once, ahead of
    // its houses. This needs contour ids, and the search stops at the first such number.
    if (!local.m_contourIds.empty())
        for (uint32 i = 0; i < considered && !streetFirst; ++i)
            streetFirst = IsHouseNumberPresentInStreetName(local, streetName, match.m_matches[i].m_text.GetString());
    if (streetFirst)
        out.push_back(local);
    for (uint32 i = 0; i < considered; ++i) {
        const TAddressMatch& entry = match.m_matches[i];
        const uint32 count = CountBits(entry.m_tokenMask);
        // Entries tied for the best count all pass. If no entry matched a token, best is 0 and
        // each considered entry passes, named by the street alone.
        if (count != best)
            continue;
        // A copy per house, so that local keeps the street's own name, score and position for the
        // next entry.
        TLocationData house(local);
        house.m_tokenScore = uint8(local.m_tokenScore + count);
        // Without matched tokens the number is no part of the name.
        HouseNumberName(count != 0 ? entry.m_text.GetString() : nullptr, local.m_Name);
        house.m_Name = m_workName;
        house.m_hnSource = uint8(entry.m_source + 1);
        house.m_importance = 1;
        house.m_Pos = entry.m_position;
        house.m_detailLevel = 1;
        house.m_streetSide = DBReader::ePRLocStreetSide(entry.m_side);
        house.m_objectType = 2;
        house.m_addressLinkRef = 0;
        out.push_back(house);
    }
    return true;
}

// Reads the node body and decodes A and B, the fields shared by all kinds. It must run before the
// other node steps: it sets the position they continue from and the tile envelope, and clears area
// and name states left in data.
bool CSSearchMaps::ReadNodeHead(uint64 offset, TLocationData& data, TNodeBody& body)
{
    const int32 read = ReadLsd(offset, body.m_bytes, kNodeRecordBody);
    body.m_size = read > 0 ? uint32(read) : 0;
    locbytes::Cursor at(body.m_bytes, body.m_bytes + body.m_size);
    if (read <= 0 || !at.Var(body.m_a) || !at.Var(body.m_b)) {
        m_pController->m_error = kErrorRecord;
        return false;
    }
    // Position behind B, where the kind-dependent fields start.
    body.m_pos = uint32(at.At() - body.m_bytes);
    body.m_envelope = TileEnvelope(body.m_b);
    data.m_areaRef = data.m_areaTile = 0;
    data.m_namesIncomplete = 0;
    data.m_streetResult = 0;
    return true;
}

// Decodes the optional fields behind A and B. Their presence is not marked in the record but
// follows from map capabilities, options and kind, so the conditions must match the stored layout
// in this order.
bool CSSearchMaps::ReadNodeCompact(TLocationData& data, TNodeBody& body, uint8 options)
{
    locbytes::Cursor at(body.m_bytes + body.m_pos, body.m_bytes + body.m_size);
    bool ok = true;
    if (HasMapCapability(DBReader::EMC_SearchDevelopments)) {
        // Decoded only to move past them; the position of a full read comes from the node data.
        uint32 dx = 0, dy = 0;
        ok = at.Var(dx) && at.Var(dy) && at.Var64(data.m_extraId);
        if (ok && HasMapCapability(DBReader::EMC_AlternativeAdminData)) {
            // Stored here as the plain reference R; ReadNode turns it into 2R - 1 when it names
            // the node.
            ok = at.Var(data.m_areaRef);
            data.m_areaTile = body.m_b;
        }
    }
    if (ok && (options & kOptionPlace) && (data.m_kind <= 8 || data.m_kind == 18)) {
        ok = at.Var(data.m_placeId);
        // Kinds up to 7 get 2, while 8 and 18 get 3. ReadNode later replaces the value with the
        // node's attribute unless the search kind is 2 and the node's kind is at most 8.
        data.m_subcategory = data.m_kind > 7 ? 3 : 2;
        data.m_regionKey = RegionKey();
    }
    if (!ok)
        m_pController->m_error = kErrorRecord;
    return ok;
}

// Reads the node record at offset A of tile B and returns the bytes obtained. A return of 0 covers
// both lack of memory, which leaves m_error alone, and a failed read, which sets it.
uint32 CSSearchMaps::ReadNodeData(const TNodeBody& body, pz::vector<uint8>& nodeData)
{
    nodeData.resize(NodeDataBytes());
    if (nodeData.size() != NodeDataBytes())
        return 0; // no memory: no error of the map's
    const uint32 got = ReadNodeData(body.m_b, body.m_a, nodeData.data(), uint32(nodeData.size()));
    if (got == 0)
        m_pController->m_error = CSSearchEngine::kErrorMissing;
    return got;
}

// Reads a node in full. A kind 15 record is complete with its string and tile bounds; other kinds
// need the second record in the tile data. The offset is that of the body, behind the header byte.
bool CSSearchMaps::ReadLocationNode(uint64 offset, TLocationData& data, const Candidate& cand, bool skipNodes,
                                    uint8 options)
{
    TNodeBody body;
    if (!ReadNodeHead(offset, data, body))
        return false;
    // Not null here: ReadNodeHead has just read through the same tools and fails without them.
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader* reader = tools->GetReader();
    // Handled ahead of skipNodes, so named areas are still delivered when other nodes are skipped.
    if (data.m_kind == kNamedArea) {
        locbytes::Cursor at(body.m_bytes + body.m_pos, body.m_bytes + body.m_size);
        uint32 s = 0;
        if (!at.Var(s)) {
            m_pController->m_error = kErrorRecord;
            return false;
        }
        m_workName = tools->LocIndexReader()->ReadString(s, LocationTile(), false, tools->GetCustomization(), 0,
                                                         kLocationStrings);
        // The filter is given a normalized copy; the text shown to the user stays as stored.
        pz::StringW filtered(m_workName);
        filtered.Normalize(false);
        CSSearchResults* results = m_pController->m_pSearchResults;
        // A name the filter rejects is no error: the result is true with an empty name, which
        // ReadLocations then leaves out.
        if (results && !results->CheckPostFilterMatch(filtered, false)) {
            data.m_Name.Empty();
            return true;
        }
        const char* iso = reader->GetCountryISOTextByZoneId(uint32(m_pController->m_countryId));
        // Appends the country's ISO text behind four empty fields, so a name Foo with ISO text ABC
        // becomes Foo[;;;;ABC]. A country without such text leaves the last field empty.
        m_workName += u"[;;;;";
        m_workName += iso ? iso : "";
        m_workName += u"]";
        SetName(data, m_workName);
        data.m_objectType = 0;
        data.m_kind = kNamedAreaRead;
        data.m_detailLevel = 0;
        data.m_distance = 0;
        // The record holds no position of its own, so the middle of its tile stands in.
        data.m_Pos = Centre(body.m_envelope);
        if (options & kOptionPlace) {
            data.m_subcategory = 1;
            data.m_placeId = body.m_a;
            data.m_regionKey = RegionKey();
        }
        return true;
    }
    // Success with an emptied result: the caller asked not to have ordinary nodes read.
    if (skipNodes) {
        data.Reset();
        return true;
    }
    pz::vector<uint8> nodeData;
    uint32 got = 0;
    // The order matters: the compact fields come first and, if they fail, the tile data is not
    // read at all.
    if (!ReadNodeCompact(data, body, options) || (got = ReadNodeData(body, nodeData)) == 0)
        return false;
    // Null makes ReadNode use the admin reference of the node itself. That happens when the
    // candidate's mask is contained or the record names no area.
    uint32* areaRef = cand.m_maskContained || data.m_areaRef == 0 ? nullptr : &data.m_areaRef;
    const uint8* cursor = nodeData.data();
    bool polyline = false;
    if (!ReadNode(cursor, nodeData.data() + got, data, cand, body.m_envelope,
                  reader->GetResourceTileId(body.m_b, kTileStrings), areaRef, options, polyline))
        return false;
    // The contour is identified by offset A in the high 32 bits and tile B in the low 32: A = 5
    // and B = 7 give 0x0000000500000007.
    if (polyline)
        data.m_contourIds.push_back(uint64(body.m_a) << 32 | body.m_b);
    return true;
}

namespace {

// Decodes node data within [cursor, end); a node longer than the bytes read fails (error 12) and
// reports the bound it broke when the read was cut there.
bool DecodeNode(DBReader::CDBReader& reader, const uint8*& cursor, const uint8* end, uint32 bound,
                const pz::Envelope<int>& envelope, DBReader::TNode& node, int32& error)
{
    // Kept because ReadNode takes the cursor by reference, while the check below measures from the
    // start of the record.
    const uint8* start = cursor;
    if (reader.ReadNode(cursor, envelope, false, node, end))
        return true;
    if (uint32(end - start) >= bound)
        pz::System::Assert(false,
                           "( pBufPos - pBuffer ) <= ( int32 ) ( kNODE_DATA_RECORD_MAX_LEN + "
                           "m_pController->Reader()->MapBaseValues()->MAP_MAX_EXTRA_INFO_BUFF )",
                           PZ_FUNC_NAME, __FILE__, __LINE__);
    error = CSSearchEngine::kErrorMissing;
    return false;
}

// Position, attributes, importance, wiki text, names by key, extent and contour of a node.
void FillNodeFields(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom,
                    const DBReader::TNode& node, uint32 stringTile, TLocationData& data, bool& polyline)
{
    data.m_Pos = node.m_Pos;
    data.m_objectType = node.m_uiModifier;
    data.m_attribute1 = node.m_uiPoiValue;
    data.m_attribute2 = node.m_uiChainID;
    // An importance of 0 is raised to 1.
    data.m_importance = uint8(node.m_uiImportance ? node.m_uiImportance : 1);
    // The same record read with the same arguments gives the same text: a name by key at the
    // offset of the text read just before it (the wiki text's or the previous key's) takes that
    // text. Only a text that was read is taken, so that a failing read still fails (and logs)
    // each time.
    const pz::StringW* last = nullptr;
    uint32 lastOffset = 0;
    if (node.m_nWikiOffset != -1) {
        data.m_encyclopaediaText = reader.ReadString(uint32(node.m_nWikiOffset), stringTile, false, custom, 0, kTileStrings);
        if (!data.m_encyclopaediaText.IsEmpty()) {
            last = &data.m_encyclopaediaText;
            lastOffset = uint32(node.m_nWikiOffset);
        }
    }
    data.m_attributeCount = node.m_uiExtraInfoCount;
    // Needed for correctness, not just speed: last may point into this list, and a reallocation
    // while appending would leave it dangling.
    data.m_attributes.reserve(data.m_attributes.size() + node.m_ExtraInfo.size());
    for (const pz::pair<uint32, uint32>& name : node.m_ExtraInfo) {
        pz::pair<uint32, pz::StringW> entry;
        entry.first = name.first;
        const bool same = last && lastOffset == name.second;
        if (same)
            entry.second = *last;
        else
            entry.second = reader.ReadString(name.second, stringTile, false, custom, 0, kTileStrings);
        data.m_attributes.push_back(std::move(entry));
        // Reserved above: the list does not move while it grows here.
        if (!same) {
            // An empty text is not remembered, so a following name at the same offset is read
            // again.
            last = data.m_attributes.back().second.IsEmpty() ? nullptr : &data.m_attributes.back().second;
            lastOffset = name.second;
        }
    }
    data.m_extentWidth = uint32(node.m_Pos2.x - node.m_Pos.x);
    data.m_extentHeight = uint32(node.m_Pos2.y - node.m_Pos.y);
    polyline = node.m_uiContourParts != 0;
}

} // namespace

// Decodes the node, fills its fields and then builds its names. The names depend on the kind and
// on m_subcategory as set here, so the steps are not freely interchangeable.
bool CSSearchMaps::ReadNode(const uint8*& cursor, const uint8* end, TLocationData& data, const Candidate& cand,
                            const pz::Envelope<int>& tileEnvelope, uint32 stringTile, uint32* areaRef, uint8 options,
                            bool& polyline)
{
    (void)options;
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader& reader = *tools->GetReader();
    const DBReader::TReaderCustomization& custom = tools->GetCustomization();
    DBReader::TNode node;
    if (!DecodeNode(reader, cursor, end, NodeDataBytes(), tileEnvelope, node, m_pController->m_error))
        return false;
    FillNodeFields(reader, custom, node, stringTile, data, polyline);
    const uint8 h = node.m_uiOffsetCount;
    if (h > 0) {
        // The first name record read once: the map language and the second stored one for the
        // name's passes below, the second and third for the record; the fourth stands in for a
        // missing third.
        const uint32 first = uint32(node.m_Offsets[0]);
        // Slot 0 is left out on purpose: only the node's own first name is wanted here, not its
        // area.
        const uint32 offsets[2] = {kNone, first};
        const uint32 tiles[2] = {stringTile, stringTile};
        ReadFirstName(offsets, tiles, 3);
        data.m_secondName = m_firstName.m_texts[1];
        data.m_thirdName = m_firstName.m_texts[2];
        if (data.m_thirdName.IsEmpty())
            data.m_thirdName = reader.ReadString(first, stringTile, false, custom, 4, kTileStrings);
    }
    if (!(m_pController->m_searchKind == 2 && data.m_kind <= 8))
        data.m_subcategory = node.m_uiAttribute;
    // Slot 0 the area (2R - 1 marks an area record), 1..h the node's name references.
    uint32 offsets[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32 tiles[4] = {stringTile, stringTile, stringTile, stringTile};
    // The area comes from the compact record if the caller passed one: R = 5 becomes 9, and the
    // odd value tells an area record apart. Otherwise the node's stored reference is used
    // unchanged.
    offsets[0] = areaRef ? 2 * *areaRef - 1 : uint32(node.m_nAdminRef);
    // At most three name references fit behind the area slot; unused slots keep 0xFFFFFFFF.
    for (uint32 i = 0; i < h && i < 3; ++i)
        offsets[i + 1] = uint32(node.m_Offsets[i]);
    const bool named = FillLocationNames_LangMatch(data, offsets, tiles, uint8(h < 3 ? h : 3), 1, cand, true);
    // The texts belong to this record only.
    m_firstName.m_count = 0;
    if (!named)
        return false;
    // The area field is cut out in the work buffer, which leaves m_Name whole.
    m_workName = data.m_Name;
    if (locbytes::FirstAreaField(m_workName))
        data.m_localAdmin = m_workName;
    // The suffix is added after the local area was taken from the name, so m_localAdmin is derived
    // from the name without it.
    if (data.m_kind == 11 || data.m_kind == 12)
        AppendCategorySuffix(data);
    return true;
}

// Reads position, attributes and contour ids without building the location's name or matching
// house numbers, so m_pAddressMatch is not touched.
bool CSSearchMaps::ReadLocation_ExtraInfo(const Candidate& cand, TLocationData& data)
{
    const DBReader::CRecordReadScope scope = RecordScope(m_pController->m_pTools);
    data.m_detailLevel = 0;
    data.m_tokenScore = 0;
    data.m_hnSource = 0;
    uint8 header = 0;
    const int32 read = ReadLsd(cand.m_recordId, &header, 1);
    if (read == -1 || read == 0) {
        SEARCH_LOG(pz::Log::eError,
                   "<%s><%s> ReadLocation_ExtraInfo: ReadMapData failed to read LSD record(%" PRIu64 ")", "Search",
                   PZ_FUNC_NAME, uint64(cand.m_recordId));
        m_pController->m_error = kErrorRecord;
        return false;
    }
    if (header & 1) {
        data.m_tokenScore = 0;
        data.m_kind = uint8(header >> 1);
        return ReadLocationNode_ExtraInfo(cand.m_recordId + 1, data, cand);
    }
    data.m_kind = kStreetKind;
    data.m_tokenScore = cand.m_hitCount;
    return ReadLocationStreet_ExtraInfo(cand.m_recordId + 1, data, header, cand);
}

// Same steps as ReadLocationNode without the name: a kind 15 record gets its position from the
// tile bounds, and its string is not even decoded.
bool CSSearchMaps::ReadLocationNode_ExtraInfo(uint64 offset, TLocationData& data, const Candidate& cand)
{
    TNodeBody body;
    if (!ReadNodeHead(offset, data, body))
        return false;
    if (data.m_kind == kNamedArea) {
        data.m_kind = kNamedAreaRead;
        data.m_objectType = 0;
        data.m_distance = 0;
        data.m_Pos = Centre(body.m_envelope);
        return true;
    }
    pz::vector<uint8> nodeData;
    uint32 got = 0;
    // Options of 0 leave the place id undecoded. It is the last compact field, so nothing behind
    // it is missed.
    if (!ReadNodeCompact(data, body, 0) || (got = ReadNodeData(body, nodeData)) == 0)
        return false;
    const uint8* cursor = nodeData.data();
    bool polyline = false;
    CDBTools* tools = m_pController->m_pTools;
    if (!ReadNode_ExtraInfo(cursor, nodeData.data() + got, data, cand, body.m_envelope,
                            tools->GetReader()->GetResourceTileId(body.m_b, kTileStrings), polyline))
        return false;
    if (polyline)
        data.m_contourIds.push_back(uint64(body.m_a) << 32 | body.m_b);
    return true;
}

bool CSSearchMaps::ReadNode_ExtraInfo(const uint8*& cursor, const uint8* end, TLocationData& data, const Candidate& cand,
                                      const pz::Envelope<int>& tileEnvelope, uint32 stringTile, bool& polyline)
{
    (void)cand;
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader& reader = *tools->GetReader();
    const uint8* own = cursor; // the caller's cursor stays
    DBReader::TNode node;
    if (!DecodeNode(reader, own, end, NodeDataBytes(), tileEnvelope, node, m_pController->m_error))
        return false;
    FillNodeFields(reader, tools->GetCustomization(), node, stringTile, data, polyline);
    return true;
}

// Decodes the street prefix in one small read, then the list of links in a second one sized from
// the count. Each link becomes a contour id with the link offset in the high half and the tile in
// the low half.
bool CSSearchMaps::ReadLocationStreet_ExtraInfo(uint64 offset, TLocationData& data, uint8 header, const Candidate& cand)
{
    (void)cand;
    uint8 prefix[kStreetExtraPrefix];
    const int32 read = ReadLsd(offset, prefix, kStreetExtraPrefix);
    locbytes::Cursor at(prefix, prefix + (read > 0 ? read : 0));
    uint32 count = 0, skipped = 0;
    int32 x = 0, y = 0;
    if (read <= 0 || !at.Var(count) || !at.Var(skipped) || !at.Zigzag(x) || !at.Zigzag(y)) {
        m_pController->m_error = kErrorRecord;
        return false;
    }
    data.m_streetResult = 0;
    data.m_areaRef = data.m_areaTile = 0;
    data.m_Pos = pz::Vec2<int>(x, y);
    if (HasMapCapability(DBReader::EMC_AlternativeAdminData)) {
        uint32 r = 0, t = 0;
        if (!at.Var(r) || !at.Var(t)) {
            m_pController->m_error = kErrorRecord;
            return false;
        }
        // R = 0 means no area and leaves both fields 0. Unlike the node path, the value stored is
        // already 2R - 1, and the tile is already the one holding the strings.
        if (r != 0) {
            data.m_areaRef = 2 * r - 1;
            data.m_areaTile = m_pController->m_pTools->GetReader()->GetResourceTileId(t, kTileStrings);
        }
    }
    data.m_contourIds.clear();
    if (count > 0) {
        const bool byteOffsets = header & 0x04, byteTiles = header & 0x08;
        // Most bytes a later link can take: a field is 1 byte when its header bit is set,
        // otherwise a varint of up to 5. That gives 2, 6 or 10 bytes per link.
        const uint64 each = 2 + (byteOffsets ? 0 : 4) + (byteTiles ? 0 : 4);
        // The list begins right behind the last prefix field decoded, wherever the variable
        // lengths have put it.
        const uint64 listAt = offset + uint64(at.At() - prefix);
        // Every link takes two bytes at least: a count that cannot fit the location data behind
        // the prefix comes from damaged bytes and would size a read of gigabytes.
        const DBReader::TLocationHead* head = GetLocTile();
        const uint64 records = head ? locindex::RecordsSize(*head) : 0;
        if (listAt >= records || 2 * uint64(count) > records - listAt || listAt > 0xFFFFFFFFu) {
            m_pController->m_error = kErrorRecord;
            return false;
        }
        // Upper bound for the list; the first link is always two varints, hence the 10. Three
        // links with byte offsets and varint tiles give 2 * 6 + 10 = 22 bytes. The real list may
        // be shorter, so the read is cut at the end of the records.
        uint64 listBytes = uint64(count - 1) * each + 10;
        if (listBytes > records - listAt)
            listBytes = records - listAt;
        if (listBytes > 0xFFFFFFFFu)
            listBytes = 0xFFFFFFFFu; // one read's most; a list cut short fails as it decodes
        pz::vector<uint8> list;
        list.resize(size_t(listBytes));
        // Lack of memory fails the read without setting m_error, as the map is not at fault; the
        // capacity check below does the same.
        if (list.size() != listBytes)
            return false;
        const int32 got = ReadLsd(listAt, list.data(), uint32(listBytes));
        if (got <= 0) {
            m_pController->m_error = kErrorRecord;
            return false;
        }
        data.m_contourIds.reserve(count);
        if (data.m_contourIds.capacity() < count)
            return false;
        locbytes::Cursor links(list.data(), list.data() + got);
        uint32 linkOffset = 0, tile = 0;
        for (uint32 i = 0; i < count; ++i) {
            bool ok = true;
            // The first link is absolute, with its offset stored above one low bit that is
            // dropped; later links are differences from the one before. A stored 200 and tile 50
            // give 100 and 50, and differences of 6 and -2 then give 106 and 48.
            if (i == 0) {
                ok = links.Var(linkOffset) && links.Var(tile);
                linkOffset >>= 1;
            } else {
                uint32 dOffset = 0;
                int32 dTile = 0;
                if (byteOffsets) {
                    uint8 v = 0;
                    ok = links.Byte(v);
                    dOffset = v;
                } else {
                    ok = links.Var(dOffset);
                }
                if (ok && byteTiles) {
                    uint8 v = 0;
                    ok = links.Byte(v);
                    // The byte is signed, as tiles may go down as well as up: 0xFE is -2.
                    dTile = int32(int8_t(v));
                } else if (ok) {
                    ok = links.Zigzag(dTile);
                }
                linkOffset += dOffset;
                // The unsigned addition wraps, so a negative difference lowers the tile number.
                tile += uint32(dTile);
            }
            if (!ok) {
                m_pController->m_error = kErrorRecord;
                return false;
            }
            data.m_contourIds.push_back(uint64(linkOffset) << 32 | tile);
        }
    }
    data.m_importance = 1;
    bool result = true;
    // The category is taken as it stands in data; nothing in this method decodes it. A street with
    // a category gets its link count as importance, or 1 if it has no links.
    if (data.m_streetCategory != 0) {
        data.m_importance = uint8(data.m_contourIds.empty() ? 1 : data.m_contourIds.size());
        result = data.m_streetCategory != 0;
    }
    data.m_objectType = data.m_streetCategory;
    data.m_tokenScore = 0;
    return result;
}

// Reads header and position fields in a single read, for callers that want just the place on the
// map. The offset is that of the header byte, and the buffer must hold kDistanceRecord bytes.
bool CSSearchMaps::ReadLocationCoordinate(uint64 offset, TLocationData& data, uint8* buffer)
{
    const DBReader::CRecordReadScope scope = RecordScope(m_pController->m_pTools);
    if (!buffer)
        return false;
    const int32 read = ReadLsd(offset, buffer, kDistanceRecord);
    if (read == -1 || read == 0) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> ReadMapData failed to read LSD record(%i)", "Search", PZ_FUNC_NAME,
                   int(offset));
        m_pController->m_error = kErrorRecord;
        return false;
    }
    const uint8* cursor = buffer + 1;
    // Ends at the bytes actually read, not at the buffer's size, so a short record fails to decode
    // rather than using old buffer contents.
    const uint8* end = buffer + read;
    if (buffer[0] & 1) {
        data.m_kind = uint8(buffer[0] >> 1);
        return ReadLocationNode_DistanceSearch(cursor, end, data);
    }
    data.m_kind = kStreetKind;
    return ReadLocationStreet_DistanceSearch(cursor, end, data, buffer[0]);
}

// Finds a node's position by the cheapest way available: tile centre for kind 15, stored offsets
// where the map has them, otherwise the node record itself. The caller's cursor moves only past
// fields that were decoded.
bool CSSearchMaps::ReadLocationNode_DistanceSearch(const uint8*& cursor, const uint8* end, TLocationData& data)
{
    locbytes::Cursor at(cursor, end);
    uint32 a = 0, b = 0;
    if (!at.Var(a) || !at.Var(b)) {
        m_pController->m_error = kErrorRecord;
        return false;
    }
    const pz::Envelope<int> envelope = TileEnvelope(b);
    // Final for kind 15; for other kinds a provisional value that the stored offsets or the node
    // record replace.
    data.m_Pos = Centre(envelope);
    cursor = at.At();
    if (data.m_kind == kNamedArea)
        return true;
    if (HasMapCapability(DBReader::EMC_SearchDevelopments)) {
        uint32 dx = 0, dy = 0;
        if (!at.Var(dx) || !at.Var(dy)) {
            m_pController->m_error = kErrorRecord;
            return false;
        }
        cursor = at.At();
        // From the greater-y edge, wrapping as the stored unsigned offsets do.
        data.m_Pos = pz::Vec2<int>(int(uint32(envelope.left) + dx), int(uint32(envelope.bottom) + dy));
        return true;
    }
    uint8 nodeData[DBReader::kNODE_DATA_RECORD_MAX_LEN];
    const uint32 got = ReadNodeData(b, a, nodeData, sizeof(nodeData));
    DBReader::TNode node;
    const uint8* p = nodeData;
    if (got == 0 || !m_pController->m_pTools->GetReader()->ReadNode(p, envelope, false, node, nodeData + got)) {
        m_pController->m_error = CSSearchEngine::kErrorMissing;
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read node record(%i)", "Search", PZ_FUNC_NAME, int(a));
        return false;
    }
    data.m_Pos = node.m_Pos;
    return true;
}

// Steps over the leading fields to reach the street's stored position. The count and the skipped
// value are decoded for their length alone.
bool CSSearchMaps::ReadLocationStreet_DistanceSearch(const uint8*& cursor, const uint8* end, TLocationData& data,
                                                     uint8 header)
{
    locbytes::Cursor at(cursor, end);
    uint32 count = 0, skipped = 0;
    bool ok = true;
    // The leading count has three forms: a varint on maps with the capability, one byte if header
    // bit 1 is set, or nothing at all. Choosing the wrong one would misread the coordinates behind
    // it.
    if (HasMapCapability(DBReader::EMC_SearchDevelopments)) {
        ok = at.Var(count);
    } else if (header & 0x02) {
        uint8 byte = 0;
        ok = at.Byte(byte);
    }
    int32 x = 0, y = 0;
    if (!ok || !at.Var(skipped) || !at.Zigzag(x) || !at.Zigzag(y)) {
        m_pController->m_error = kErrorRecord;
        return false;
    }
    cursor = at.At();
    data.m_Pos = pz::Vec2<int>(x, y);
    return true;
}
