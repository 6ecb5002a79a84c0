// House numbers of a request against a street's address points and ranges: the match state, the
// point reader and the form 1 and form 2 tests with their levels, and the interpolated estimate.
#include <Search/SAddressInterpolation.h>
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/FixedSizeIso.h>
#include <DBTools/HelperFunctions.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>

#include "HouseNumberText.h"
#include "LocationBytes.h"

#include <algorithm>
#include <new>

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that logs.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

// Country codes packed into integers, so that a country test is one compare with the iso argument.
const int32 isoSvk = int32(TFixedSizeIso<3>("SVK").GetPacked());
const int32 isoCze = int32(TFixedSizeIso<3>("CZE").GetPacked());

namespace {

using MatchPoint = DBReader::TLinkAddressPoints::TPoint;
using MatchRange = DBReader::TLinkAddressPoints::TRange;
using MatchToken = CSKeywordTokens::Token;

// Goes into the controller's m_error together with a false return, which is how a caller tells a
// cancelled search from a failed read.
constexpr int32 kMatchCancelled = 11;
// Bit of the options of CheckLinkAddress that sends the link to the house array test before the
// map's capability is looked at.
constexpr uint8 kOptionHouseList = 0x20;

} // namespace

// Owns the point and range arrays, whose sizes are fixed here from the map's base values.
// ReadAddressPoint stores no more points than the capacity set here, so a failed allocation costs
// matches but does not end in a write through null.
TAddressMatchInfo::TAddressMatchInfo(DBReader::CDBReader* reader)
{
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!values)
        return;
    // The counts come from the map: an array that cannot be had leaves its capacity 0.
    m_addressData.m_pPoints = new (std::nothrow) DBReader::TLinkAddressPoints::TPoint[values->ADDR_MATCH_A];
    m_addressData.m_uiPointsCapacity = m_addressData.m_pPoints ? values->ADDR_MATCH_A : 0;
    m_addressData.m_pRanges = new (std::nothrow) DBReader::TLinkAddressPoints::TRange[values->ADDR_MATCH_B];
    m_addressData.m_uiRangesCapacity = m_addressData.m_pRanges ? values->ADDR_MATCH_B : 0;
}

// Deleting a null array does nothing, so a failed allocation needs no test here.
TAddressMatchInfo::~TAddressMatchInfo()
{
    delete[] m_addressData.m_pPoints;
    delete[] m_addressData.m_pRanges;
}

// False means that the list was full and nothing was stored; callers then stop looking. The match
// level is not touched, so a caller sets it itself, and the range end fields of the slot keep what
// they held.
bool TAddressMatchInfo::Append(uint32 side, const pz::StringW& text, const pz::Vec2<int>& position, uint64 mask,
                               uint8 source)
{
    if (m_matchCount >= kMaxMatches)
        return false;
    TAddressMatch& m = m_matches[m_matchCount++];
    m.m_side = side;
    m.m_text = text;
    m.m_position = position;
    m.m_tokenMask = mask;
    m.m_source = source;
    return true;
}

// Empties the text and side of every slot, not just of the counted ones, since form 1 writes slot
// 0 without counting it. The match level stays as it is and is the caller's to set.
void TAddressMatchInfo::ClearMatches()
{
    m_matchCount = 0;
    for (TAddressMatch& m : m_matches) {
        m.m_text.Empty();
        m.m_side = 0;
    }
}

namespace {

// The keyword tokenizer's marks: a hyphen becomes 8, every other separator 7.
void MarkSeparators(pz::StringW& name)
{
    static const char16_t kSeparators[] = u" <>.:;{}[]()+-/\\&,\r\n";
    char16_t* c = name.GetPtr();
    for (uint32 i = 0, n = name.GetLength(); c && i < n; ++i) {
        // The hyphen is also in kSeparators, so it has to be tested first to become 8 and not 7.
        if (c[i] == u'-')
            c[i] = 8;
        else if (pz::wcschr(kSeparators, c[i]))
            c[i] = 7;
    }
}

// A token counts at the start of the name or right after a mark; a find inside a word looks on.
bool StartsAWord(const pz::StringW& name, const pz::StringW& token)
{
    if (token.IsEmpty())
        return true;
    const char16_t* c = name.GetString();
    // For the token "main" in "romain", mark, "main", the find at 2 follows an "o" and is passed
    // over, and the one at 7 follows the mark and counts. Only the start of the word is tested, so
    // "main" also matches "mainstreet".
    for (int32 at = name.Find(token.GetString(), 0); at >= 0; at = name.Find(token.GetString(), uint32(at) + 1))
        if (at == 0 || c[at - 1] == 7 || c[at - 1] == 8)
            return true;
    return false;
}

// A float holds 24 significant bits, so a coordinate beyond 16777216 may be rounded: 16777217
// comes back as 16777216.
pz::Vec2<int> ThroughFloat(const pz::Vec2<int>& p)
{
    return pz::Vec2<int>(int(float(p.x)), int(float(p.y)));
}

} // namespace

// Each token flagged as address line must start a word of the crossing's name; one that does not
// refuses the crossing. Without a token list, or with no flagged token, every crossing passes.
bool CSSearchMaps::CrossingHasAddressLine(const pz::StringW& crossingName)
{
    CSKeywordTokens* tokens = m_pController->m_pTokens;
    if (!tokens)
        return true;
    bool prepared = false;
    pz::StringW name;
    for (const MatchToken& t : tokens->m_auxTokens) {
        if (!t.m_bAddressLine)
            continue;
        // The name is copied and normalized at the first flagged token only, so a request without
        // an address line pays nothing for it. Name and token go through the same Normalize call,
        // or they would not compare.
        if (!prepared) {
            name = crossingName;
            name.Normalize(false);
            MarkSeparators(name);
            prepared = true;
        }
        pz::StringW text(t.m_text);
        text.Normalize(false);
        if (!StartsAWord(name, text))
            return false;
    }
    return true;
}

// Walks the street breadth first from one link: connected links of the same name join the queue,
// and links of another name are offered as cross streets. The link argument doubles as the read
// buffer, so on return it may hold another link than the one passed in. A false from the name
// filter or a missing reader leaves m_error unchanged, while a failed route read or a cancel sets
// it.
bool CSSearchMaps::CheckLinkCrossings(DBReader::TLinkAllData& link, uint32 offset, uint32 tile,
                                      const pz::StringW& streetName)
{
    CSSearchResults* results = m_pController->m_pSearchResults;
    if (results && !results->MatchStreetNameFilter(streetName.GetString()))
        return false;
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader || !results)
        return false;
    // The id holds the tile in the upper 32 bits and the offset in the lower 32. The end points
    // are kept by value because the link they come from is overwritten by the next read.
    struct Entry {
        uint64 id;
        pz::Vec2<int> first, last;
    };
    const auto ends = [](const DBReader::TLinkAllData& l, pz::Vec2<int>& first, pz::Vec2<int>& last) {
        // A link without points gives (0, 0) for both ends instead of reading through a null or
        // empty array.
        const bool has = l.m_pPoints && l.m_nNumPoints > 0;
        first = has ? l.m_pPoints[0] : pz::Vec2<int>(0, 0);
        last = has ? l.m_pPoints[l.m_nNumPoints - 1] : first;
    };
    pz::vector<Entry> queue; // consumed from head: each link enters once, so it stays bounded
    Entry start{(uint64(tile) << 32) | offset, {}, {}};
    ends(link, start.first, start.last);
    queue.push_back(start);
    TLocationData scratch;
    scratch.m_kind = 255;
    DBReader::TLinkRoutingDataEx routing(reader);
    for (size_t head = 0; head < queue.size(); ++head) {
        // Copied, not referenced: the push_back below can move the queue's storage while this
        // entry is still in use.
        const Entry entry = queue[head];
        const uint32 entryTile = uint32(entry.id >> 32), entryOffset = uint32(entry.id);
        if (!reader->ReadLinkRoute(entryTile, entryOffset, nullptr, &routing, 0, tools->GetCustomization(), 0)) {
            m_pController->m_error = CSSearchEngine::kErrorMissing;
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Route record at index %i and tile %i could not be read !",
                       "Search", PZ_FUNC_NAME, int(entryOffset), int(entryTile));
            return false;
        }
        const uint32 startCount = routing.nbConnStartCount;
        // The counts come from the record, so their sum is capped before it bounds the index into
        // arrConnections.
        const uint32 count = std::min<uint32>(startCount + routing.nbConnEndCount, DBReader::kLinkMaxConnections);
        for (uint32 i = 0; i < count; ++i) {
            const DBReader::TLinkConnectedLinks c = routing.arrConnections[i];
            // Links are registered before they are read, so one met from several sides is handled
            // once and a street that closes on itself does not keep the walk going.
            if (!results->InsertCrossLink(c.unOffset, c.unTileId))
                continue; // already examined
            if (!ReadCrossedLink(link, c.unOffset, c.unTileId, scratch))
                return false;
            // A link without a name neither continues the street nor counts as a crossing.
            if (scratch.m_Name.IsEmpty())
                continue;
            // The same name, compared exactly, means the street goes on here, so the link is
            // queued for its own connections and not reported.
            if (pz::wcscmp(scratch.m_Name.GetString(), streetName.GetString()) == 0) {
                Entry next{(uint64(c.unTileId) << 32) | c.unOffset, {}, {}};
                ends(link, next.first, next.last);
                queue.push_back(next);
                continue;
            }
            if (!CrossingHasAddressLine(scratch.m_Name))
                continue;
            // Connections at the link's start come first in the array, then those at its end. With
            // a startCount of 2, entries 0 and 1 lie at the first point and entry 2 at the last.
            scratch.m_Pos = ThroughFloat(i < startCount ? entry.first : entry.last);
            // A refusal by the results ends the walk as a success, with the crossings gathered so
            // far.
            if (!results->AddCrossStreet(link.m_uiCountryRef, link.m_uiTileID, scratch))
                return true;
        }
        // Tested once per link of the street, after its connections have been handled.
        if (m_pController->IsCancelled()) {
            m_pController->m_error = kMatchCancelled;
            return false;
        }
    }
    return true;
}

// Reads a connected link into the shared buffer and its name into data. Whatever link held before
// is lost, so a caller must have copied the points it still needs.
bool CSSearchMaps::ReadCrossedLink(DBReader::TLinkAllData& link, uint32 offset, uint32 tile, TLocationData& data)
{
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader || reader->ReadLinkDraw(tile, offset, nullptr, &link, 35, nullptr, tools->GetCustomization(), 0) < 1) {
        m_pController->m_error = CSSearchEngine::kErrorMissing;
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Route record at index %i and tile %i could not be read !", "Search",
                   PZ_FUNC_NAME, int(offset), int(tile));
        return false;
    }
    const uint32 nameTile = reader->GetResourceTileId(tile, locbytes::kTileStrings);
    // Emptied first, because data is reused from link to link: a link without a name must come out
    // empty and not with its predecessor's name.
    data.m_Name.Empty();
    if (link.m_uiNameOffset != 0xFFFFFFFFu) {
        // Slot 0 carries the same "no name" value that is tested above, and the link's own name
        // goes into slot 1.
        uint32 offsets[2] = {0xFFFFFFFFu, link.m_uiNameOffset};
        uint32 tiles[2] = {0xFFFFFFFFu, nameTile};
        if (!FillLocationNames(data, offsets, tiles, 1, 1, 0, true))
            return false;
    }
    // The results take the crossing's names from this tile.
    link.m_uiTileID = nameTile;
    return true;
}

// Decodes one point record and adds it to the match state's array. False means that there is no
// reader or the record could not be decoded; a point dropped for lack of room is still a success,
// so the remaining records can be read.
bool CSSearchMaps::ReadAddressPoint(TAddressMatchInfo* matchInfo, const uint8* record, const uint8* end,
                                    const pz::Envelope<int>& tileEnvelope, uint32 stringTile, int32 language)
{
    DBReader::CDBReader* db = m_pController->m_pTools ? m_pController->m_pTools->GetReader() : nullptr;
    DBReader::TNode node;
    const uint8* cursor = record;
    if (!db || !db->ReadNode(cursor, tileEnvelope, false, node, end))
        return false;
    // An overlong record is only logged; the point is still taken.
    if (node.m_uiType != 1 && cursor - record > int32(DBReader::kNODE_DATA_RECORD_MAX_LEN))
        SEARCH_LOG(pz::Log::eError, "( pBufPos - pBuffer ) <= (int32) kNODE_DATA_RECORD_MAX_LEN");
    DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    if (a.m_uiPointsCount >= a.m_uiPointsCapacity)
        return true; // a full array drops the point
    // The house-number field is the point node's name field: bit 0 a string offset, else the number.
    const uint32 v = node.m_uiOffsetCount ? uint32(node.m_Offsets[0]) : 0;
    MatchPoint& p = a.m_pPoints[a.m_uiPointsCount++];
    p.m_pt = node.m_Pos;
    p.m_strReserved.Empty();
    // A field of 25 is odd and gives string offset 12, while 24 is even and gives the house number
    // 12. A node without a name field has v 0 and so becomes number 0.
    if (v & 1) {
        const DBReader::TReaderCustomization& custom = m_pController->m_pTools->GetCustomization();
        const char16_t* text = db->ReadString_ChunkRead(v >> 1, stringTile, custom, uint32(language), locbytes::kTileStrings);
        p.m_strNumber.SetString(text ? text : u"");
        // For language 0 a second reading of the string is kept in m_strReserved, but only when it
        // differs. TestAddressPoints falls back to it when the first text does not match, so an
        // equal copy would just repeat the same tests.
        if (language == 0) {
            const char16_t* other = db->ReadString_ChunkRead(v >> 1, stringTile, custom, 2, locbytes::kTileStrings);
            p.m_strReserved.SetString(other ? other : u"");
            if (pz::wcscmp(p.m_strReserved.GetString(), p.m_strNumber.GetString()) == 0)
                p.m_strReserved.Empty();
        }
        p.m_uiNumber = 0;
    } else {
        p.m_uiNumber = v >> 1;
        // The number is also written as text, so that the text tests work on these points as on
        // the ones with a string.
        p.m_strNumber.Format_(u"%u", p.m_uiNumber);
    }
    p.m_uiReserved = uint32(node.m_nAdminRef); // the point's area, for the names of a street without links
    return true;
}

// Picks the test for one link: the house list option comes first, then form 2 on maps with the
// developments capability, else form 1. The addressKey serves form 2 as the least number of tokens
// a text must cover; form 1 uses neither it nor iso.
bool CSSearchMaps::CheckLinkAddress(TAddressMatchInfo* matchInfo, uint8 options, int iso, uint8 addressKey,
                                    TLocationData& data)
{
    if (m_pController->IsCancelled()) {
        m_pController->m_error = kMatchCancelled;
        return false;
    }
    if (options & kOptionHouseList)
        return CheckLinkHouseArray(matchInfo, iso, data);
    if (HasMapCapability(DBReader::EMC_SearchDevelopments))
        return CheckLinkHouseNumber_2(matchInfo, iso, addressKey);
    return CheckLinkHouseNumber_1(matchInfo);
}

// Runs from strict to loose: exact and hyphenated texts give levels 6 and 5, a number inside a
// requested interval 4, an address range 3 or 2. Each point test runs twice, first on all tokens
// and then numeric only.
bool CSSearchMaps::CheckLinkHouseNumber_2(TAddressMatchInfo* matchInfo, const int32& iso, const uint8& minTokens)
{
    // The country tests add their matches; their answers decide nothing here.
    CheckLinkHouseNumber_TestCountrySpecificAddressPoints(matchInfo, false, iso);
    CheckLinkHouseNumber_TestCountrySpecificAddressPoints(matchInfo, true, iso);
    if (!CheckLinkHouseNumber_TestAddressPoints(matchInfo, false, minTokens) ||
        !CheckLinkHouseNumber_TestAddressPoints(matchInfo, true, minTokens))
        return false;
    // The looser tests run only while nothing has matched. The level must therefore be 0 when a
    // link's test begins, or they would be skipped.
    if (matchInfo->m_matchLevel == 0)
        CheckLinkHouseNumber_TestHyphenedAddressPoints(matchInfo);
    if (matchInfo->m_matchLevel == 0)
        CheckLinkHouseNumber_TestAddressRanges(matchInfo);
    return true;
}

// For the two countries, a number such as "12/5" is tested half by half, and only the points with
// the most matching halves are kept. If 12 and 5 both match, "12/5" scores 2 and pushes out
// "7/12", which scores 1 when its 7 does not match.
bool CSSearchMaps::CheckLinkHouseNumber_TestCountrySpecificAddressPoints(TAddressMatchInfo* matchInfo,
                                                                         bool numericOnly, const int32& iso)
{
    if (iso != isoSvk && iso != isoCze)
        return false;
    CSSearchResults* results = m_pController->m_pSearchResults;
    const DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    pz::vector<std::pair<uint32, uint64>> candidates;
    uint32 best = 0;
    for (uint32 i = 0; i < a.m_uiPointsCount; ++i) {
        std::u16string left, right;
        if (!hntext::SplitAtSlash(a.m_pPoints[i].m_strNumber.GetString(), left, right))
            continue;
        uint32 hits = 0;
        uint64 mask = 0, m = 0;
        if (results->TestHNToken(left.c_str(), numericOnly, m, false))
            hits = 1, mask = m;
        if (results->TestHNToken(right.c_str(), numericOnly, m, false))
            ++hits, mask |= m;
        if (hits == 0 || hits < best)
            continue;
        // A better score makes all earlier candidates worthless; equal scores collect side by
        // side.
        if (hits > best) {
            best = hits;
            candidates.clear();
        }
        candidates.push_back({i, mask});
    }
    if (candidates.empty())
        return false;
    matchInfo->m_matchLevel = 6;
    for (const std::pair<uint32, uint64>& c : candidates) {
        const MatchPoint& p = a.m_pPoints[c.first];
        if (!matchInfo->Append(0, p.m_strNumber, p.m_pt, c.second, 0))
            break;
    }
    return true;
}

// Judges a single text and records nothing in a match state. The right half is tried only if the
// left one fails, and MatchHN works on the local copies, so text stays as it was.
bool CSSearchMaps::CheckLinkHouseNumber_TestCountrySpecificAddressPoint(pz::StringW& text, const int32& iso,
                                                                        bool& matched)
{
    matched = false;
    std::u16string left, right;
    if ((iso != isoSvk && iso != isoCze) || !hntext::SplitAtSlash(text.GetString(), left, right))
        return false;
    bool exact = false;
    CSKeywordTokens* tokens = m_pController->m_pTokens;
    matched = tokens && (tokens->MatchHN(&left[0], true, exact) || tokens->MatchHN(&right[0], true, exact));
    return matched;
}

// Every piece of text matches a house-number token and together they cover minTokens tokens.
static bool ExactHNMatch(CSSearchResults& results, const char16_t* text, bool numericOnly, uint8 minTokens,
                         uint64& mask)
{
    mask = 0;
    // Guards against a text that yields no piece at all, which must not count as a match.
    bool any = false;
    const bool all = hntext::ForEachPiece(text, hntext::kPieceSeparators, [&](const char16_t* piece) {
        uint64 m = 0;
        any = true;
        if (!results.TestHNToken(piece, numericOnly, m, false))
            return false;
        mask |= m;
        return true;
    });
    // The masks are joined, so two pieces that hit the same token count once. Pieces on bits 0 and
    // 3 give mask 9, two tokens: enough for a minTokens of 2 but not for 3.
    return any && all && CHelperFunctions::CountBits(mask) >= minTokens;
}

// A hyphenated text ("10-14", "3 - 5") matched by its blank-separated pieces, several pieces only
// when together they are the generated token of the covered ones.
static bool HyphenedHNMatch(CSSearchResults& results, const char16_t* text, bool numericOnly, uint8 minTokens,
                            uint64& mask)
{
    mask = 0;
    if (!text || !*text || !pz::wcschr(text, u'-'))
        return false;
    // "10-14" stays one piece and needs only its own token match. "3 - 5" splits into three, each
    // of which must match before the whole text is compared with the generated token.
    const std::vector<std::u16string> pieces = hntext::Split(text, u" ");
    for (std::u16string piece : pieces) {
        hntext::NormalizeTrim(piece);
        uint64 m = 0;
        if (!results.TestHNToken(piece.c_str(), numericOnly, m, false))
            return false;
        mask |= m;
    }
    if (mask == 0 || CHelperFunctions::CountBits(mask) < minTokens)
        return false;
    return pieces.size() <= 1 || results.CompareWithGeneratedHNToken(text, mask);
}

bool CSSearchMaps::CheckLinkHouseNumber_TestAddressPoints(TAddressMatchInfo* matchInfo, bool numericOnly,
                                                          const uint8& minTokens)
{
    CSSearchResults& results = *m_pController->m_pSearchResults;
    const DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    for (uint32 i = 0; i < a.m_uiPointsCount; ++i) {
        const MatchPoint& p = a.m_pPoints[i];
        // In the numeric pass a point whose own text is not a plain number is left out, whatever
        // its second text says.
        if (numericOnly && !hntext::IsNumber(p.m_strNumber.GetString()))
            continue;
        uint64 mask = 0;
        bool exact = true;
        // Follows the text that is being tested, so that the match is stored with the wording that
        // matched.
        const pz::StringW* text = &p.m_strNumber;
        if (!ExactHNMatch(results, text->GetString(), numericOnly, minTokens, mask)) {
            exact = false;
            if (!HyphenedHNMatch(results, text->GetString(), numericOnly, minTokens, mask)) {
                text = &p.m_strReserved;
                if (text->IsEmpty())
                    continue;
                exact = ExactHNMatch(results, text->GetString(), numericOnly, minTokens, mask);
                if (!exact && !HyphenedHNMatch(results, text->GetString(), numericOnly, minTokens, mask))
                    continue;
            }
        }
        matchInfo->m_matchLevel = exact ? 6 : 5;
        if (!matchInfo->Append(0, *text, p.m_pt, mask, 0))
            break;
    }
    return true;
}

// Takes two neighbouring hyphen number tokens as a half-open interval: for 10 and 14 the points 10
// to 13 match. The stored mask joins both tokens, since the match uses up the pair.
bool CSSearchMaps::CheckLinkHouseNumber_TestHyphenedAddressPoints(TAddressMatchInfo* matchInfo)
{
    if (matchInfo->m_matchLevel != 0 || !m_pController->m_pTokens)
        return false;
    const pz::deque<MatchToken>& tokens = m_pController->m_pTokens->m_tokens;
    const DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    for (size_t i = 1; i < tokens.size(); ++i) {
        const MatchToken& prev = tokens[i - 1];
        const MatchToken& t = tokens[i];
        if (!(t.m_kind & CSKeywordTokens::kKindHyphenNumber) || !(prev.m_kind & CSKeywordTokens::kKindHyphenNumber))
            continue;
        const int64 lower = prev.m_value, upper = t.m_value;
        for (uint32 k = 0; k < a.m_uiPointsCount; ++k) {
            const int64 number = int32(a.m_pPoints[k].GetNumber());
            if (number < lower || number >= upper)
                continue;
            matchInfo->m_matchLevel = 4;
            if (!matchInfo->Append(0, a.m_pPoints[k].m_strNumber, a.m_pPoints[k].m_pt, prev.m_mask | t.m_mask, 0))
                return true;
        }
    }
    return true;
}

// Places each requested number on the address ranges that contain it. Only the best quality
// survives: results of 2, 3 and 2 store the first, replace it by the second and skip the third.
bool CSSearchMaps::CheckLinkHouseNumber_TestAddressRanges(TAddressMatchInfo* matchInfo)
{
    if (matchInfo->m_matchLevel != 0 || !m_pController->m_pTokens)
        return false;
    const pz::deque<MatchToken>& tokens = m_pController->m_pTokens->m_tokens;
    DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    for (const MatchToken& t : tokens) {
        if (!(t.m_kind & CSKeywordTokens::kKindNumber))
            continue;
        for (uint32 r = 0; r < a.m_uiRangesCount; ++r) {
            MatchRange& range = a.m_pRanges[r];
            DBReader::ePRLocStreetSide side = DBReader::ePRLocStreetSide0;
            bool mismatch = false;
            double fraction = 0;
            if (!range.GetPtFromNumber(t.m_value, side, mismatch, fraction))
                continue;
            const int32 quality = mismatch ? 2 : 3;
            if (quality < matchInfo->m_matchLevel)
                continue;
            // Clearing comes before the test for a full list, so a better range finds room even
            // when weaker ones have filled it.
            if (quality > matchInfo->m_matchLevel) {
                matchInfo->ClearMatches();
                matchInfo->m_matchLevel = quality;
            }
            if (matchInfo->m_matchCount >= TAddressMatchInfo::kMaxMatches)
                return true;
            SetRangeMatch(matchInfo->m_matches[matchInfo->m_matchCount++], range, side, fraction, t.m_text, t.m_mask);
        }
    }
    return true;
}

// Fills a slot from a range. The text is the request's own token, and source 1 sets the match
// apart from a stored point, which has 0. The fraction counts from 0 to 1, and
// GetCoordinateFromPolyline also moves the point beside the street when a side is given.
void CSSearchMaps::SetRangeMatch(TAddressMatch& m, MatchRange& range, DBReader::ePRLocStreetSide side, double fraction,
                                 const pz::StringW& text, uint64 mask)
{
    int segment = 0;
    m.m_side = side;
    m.m_text = text;
    m.m_position = GetCoordinateFromPolyline(range.m_vecPoints, fraction, segment, side);
    if (!range.m_vecPoints.empty()) {
        m.m_rangeStart = range.m_vecPoints.front();
        m.m_rangeEnd = range.m_vecPoints.back();
    }
    m.m_tokenMask = mask;
    m.m_source = 1;
}

// Collects every point whose text matches, at level 6. Until one does, a single number or range
// candidate is held in slot 0 without being counted, so the first text match is appended over it.
bool CSSearchMaps::CheckLinkHouseNumber_1(TAddressMatchInfo* matchInfo)
{
    if (!m_pController->m_pTokens)
        return true;
    const pz::deque<MatchToken>& tokens = m_pController->m_pTokens->m_tokens;
    DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    std::u16string hyphenText;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const MatchToken& t = tokens[i];
        if (!(t.m_kind & CSKeywordTokens::kKindNumber))
            continue;
        // Both 0 make an empty interval, so without a hyphen pair only the equal number can match
        // below.
        uint32 first = 0, second = 0;
        if (i > 0 && (t.m_kind & CSKeywordTokens::kKindHyphenNumber) &&
            (tokens[i - 1].m_kind & CSKeywordTokens::kKindHyphenNumber)) {
            hntext::Interval(tokens[i - 1].m_value, t.m_value, first, second);
            hyphenText = hntext::Join(tokens[i - 1].m_text.GetString(), t.m_text.GetString());
        }
        for (uint32 k = 0; k < a.m_uiPointsCount; ++k) {
            const MatchPoint& p = a.m_pPoints[k];
            const char16_t* text = p.m_strNumber.GetString();
            bool matched = false;
            // A point may list several numbers: "12, 14" matches the token 12 as well as 14. Parts
            // are trimmed and letter case is ignored.
            for (const std::u16string& part : hntext::Split(text, u",;"))
                matched = matched || pz::wcscmp_nocase_simple(hntext::Trimmed(part).c_str(), t.m_text.GetString()) == 0;
            if (!matched && !hyphenText.empty() && pz::wcscmp_nocase_simple(hyphenText.c_str(), text) == 0) {
                matched = true;
                // Emptied after its match, so a hyphen pair gives one point at most through its
                // joined text.
                hyphenText.clear();
            }
            if (matched) {
                matchInfo->m_matchLevel = 6;
                if (!matchInfo->Append(0, p.m_strNumber, p.m_pt, 0, 0))
                    return true;
            }
            const uint32 number = p.GetNumber();
            // Skipped once a text has matched, since it would lower the level from 6 to 4.
            if (matchInfo->m_matchLevel != 6 && (number == t.m_value || (first <= number && number < second))) {
                matchInfo->m_matchLevel = 4;
                TAddressMatch& m = matchInfo->m_matches[0];
                m.m_side = 0;
                m.m_text = p.m_strNumber;
                m.m_position = p.m_pt;
            }
        }
        // Ranges are a last resort: a point found for this or an earlier token rules them out.
        if (matchInfo->m_matchLevel >= 4)
            continue;
        for (uint32 r = 0; r < a.m_uiRangesCount; ++r) {
            DBReader::ePRLocStreetSide side = DBReader::ePRLocStreetSide0;
            bool mismatch = false;
            double fraction = 0;
            if (!a.m_pRanges[r].GetPtFromNumber(t.m_value, side, mismatch, fraction))
                continue;
            const int32 quality = mismatch ? 2 : 3;
            // Only a strictly better range replaces the candidate, so the first of equal quality
            // stays, where form 2 collects them all.
            if (quality <= matchInfo->m_matchLevel)
                continue;
            matchInfo->m_matchLevel = quality;
            SetRangeMatch(matchInfo->m_matches[0], a.m_pRanges[r], side, fraction, t.m_text, t.m_mask);
        }
    }
    return true;
}

// Estimates a position for the numeric tokens that extraMask selects. Returns false only when
// cancelled; a number that cannot be placed is passed over.
bool CSSearchMaps::InterpolateAddressPoint(TAddressMatchInfo* matchInfo, TLocationData& data, uint32 extraMask)
{
    if (!m_pController->m_pTokens)
        return true;
    // Estimates need the request's consent; without search info the interpolation is held to exact
    // results.
    const bool exactOnly = m_pController->m_pSearchInfo == nullptr || !m_pController->Input().m_estimateHouseNumbers;
    for (const MatchToken& t : m_pController->m_pTokens->m_tokens) {
        if (!t.m_bNumeric || !(t.m_mask & extraMask))
            continue;
        if (m_pController->IsCancelled()) {
            m_pController->m_error = kMatchCancelled;
            return false;
        }
        const uint32 number = hntext::LeadingNumber(t.m_text.GetString());
        if (number == 0)
            continue;
        CSAddressInterpolation interpolation(m_pController);
        if (!interpolation.InterpolateHouseNumber(&matchInfo->m_addressData, data, number, exactOnly))
            continue;
        // Raised from 0 only, so an estimate never lowers the level of a real match.
        if (matchInfo->m_matchLevel == 0)
            matchInfo->m_matchLevel = 1;
        pz::StringW text;
        uint64 mask = 0;
        // At the centre level the position does not stand for the number, so the text stays empty
        // and the mask 0, and no token counts as matched.
        if (interpolation.m_level != CSAddressInterpolation::kLevelCentre) {
            text.Format_(u"%u", number);
            mask = t.m_mask;
        }
        // Level 0 stays 0 and the others move up by one, so level 1 becomes source 2. This keeps 1
        // free for the matches that SetRangeMatch makes.
        const uint8 source = interpolation.m_level == 0 ? 0 : uint8(interpolation.m_level + 1);
        if (!matchInfo->Append(0, text, interpolation.m_point, mask, source))
            return true;
    }
    return true;
}
