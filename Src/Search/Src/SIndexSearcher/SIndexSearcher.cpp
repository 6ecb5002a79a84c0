/*
 * Finds the records of the selected map that match a query's tokens and leaves them as items in
 * the engine's result hash table. An estimate runs first and marks the hash slots worth keeping;
 * its hit count then sizes the result table, so the two steps cannot change places. Next the token
 * lists, then the place lists, are read through one shared buffer and set token bits in the items.
 * A last pass counts the tokens each item covers, drops items below the best count where that is
 * above one, and the rest is flushed as candidates.
 */
#include <Search/SIndexSearcher.h>

#include "EntryLists.h"
#include "EntryRegistration.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/TokenRange.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>

#undef SEARCH_LOG
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using Token = CSKeywordTokens::Token;
using Item = CSSearchHashTable::Item;
using sindex::RangeMarks;
using sindex::RangePlain;
using sindex::RangeType;
using sindex::RangeWeighted;
using sindex::Span;

namespace {

// A token of one of these kinds makes a full match in whatever list it is found; the list's type
// does not decide for it.
constexpr uint16 kSpecialKinds =
    CSKeywordTokens::kKindPoiCategory | CSKeywordTokens::kKindPoiSubcategory | CSKeywordTokens::kKindPlaceKey;

// Lowest and highest set bit of mask, (0, 0) for 0.
void BitEnds(uint32 mask, uint32& lo, uint32& hi)
{
    // The builtins below are undefined for 0, so the empty mask is answered here. For 20 (binary
    // 10100) they give lo 2 and hi 31 - 27 = 4.
    if (!mask) {
        lo = hi = 0;
        return;
    }
    lo = uint32(__builtin_ctz(mask));
    hi = 31u - uint32(__builtin_clz(mask));
}

inline uint64 Bit(uint32 b) { return uint64(1) << b; }

} // namespace

CSIndexSearcher::CSIndexSearcher(CSSearchEngine* engine) : m_pEngine(engine) {}

// Visits the tokens, then the merged tokens, each followed by its chain of auxiliary tokens. The
// bit filters the two lists only: the chain of a token that passes is visited whatever masks its
// members have, and a bit of 0 lets every token pass. The first false from f ends the walk and is
// returned.
template <class F> bool CSIndexSearcher::ForEachToken(F f, uint64 bit)
{
    CSKeywordTokens& k = *m_pEngine->m_pTokens;
    auto chain = [&](const Token& from) {
        uint8 next = from.m_nextAux;
        // A chain longer than the list would be a loop.
        for (size_t steps = 0; next != CSKeywordTokens::kNoAux && next < k.m_auxTokens.size() &&
                               steps < k.m_auxTokens.size();
             ++steps) {
            Token& aux = k.m_auxTokens[next];
            if (!f(aux))
                return false;
            next = aux.m_nextAux;
        }
        return true;
    };
    for (pz::deque<Token>* list : {&k.m_tokens, &k.m_mergedTokens})
        for (Token& t : *list) {
            if (bit && !(t.m_mask & bit))
                continue;
            if (!f(t) || !chain(t))
                return false;
        }
    return true;
}

// Null stands for a token without ranges as well as for a map number out of range; the callers
// here skip the token in both cases.
pz::vector<CDBTools::TTokenRange>* CSIndexSearcher::Ranges(Token& token, int32 mapId) const
{
    if (!token.m_ranges || mapId < 0 || uint32(mapId) >= m_pEngine->m_pMaps->GetCount())
        return nullptr;
    return &token.m_ranges[mapId].m_ranges;
}

// The counters are cleared before SearchMap because it has several early exits. The hook sees the
// outcome last and its answer replaces the result; a value other than 0 becomes more.
bool CSIndexSearcher::Search(bool& more)
{
    more = false;
    m_candidateCount = 0;
    m_maxMatched = 0;
    m_reduced = 0;
    bool result = SearchMap();
    uint64 value = 0;
    result = CSearchComponentHooks::Answer(*m_pEngine, "Search", -1, -1, false, value, result);
    more = value != 0;
    return result;
}

bool CSIndexSearcher::SearchMap()
{
    const DBReader::CDBReader* reader = m_pEngine->m_pTools ? m_pEngine->m_pTools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    const bool newFormat = values && values->CheckExtendedMapCapability(DBReader::EMC_SearchDevelopments);
    const int32 mapId = m_pEngine->m_pMaps->GetSelectedSlot();

    // One buffer serves the estimate and every list, so its size is needed before the first read.
    // The upper bound keeps the cast below from cutting the number where unsigned long has 32
    // bits.
    const uint64 size = Search_Estimate_IndexBufferSize(mapId);
    if (size == 0 || size > 0xFFFFFFFFu)
        return false;
    uint8* buffer = static_cast<uint8*>(pz::MemMgr::Instance()->Malloc((unsigned long)size));
    if (!buffer)
        return false;
    struct TFree {
        uint8* p;
        ~TFree() { pz::HeapFree(p); }
    } freeBuffer{buffer};

    if (!InitEstimationHashTable()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initializing estimation hash table for map ID: %d", "Search",
                   PZ_FUNC_NAME, int(mapId));
        return false;
    }
    if (!Search_Estimate(mapId, newFormat, buffer))
        return false;
    CSSearchResults& results = *m_pEngine->m_pSearchResults;
    if (!results.InitHashTable(m_pEngine->m_pMaps->GetMainHashSizeForCurrentMap(), m_estimation.m_expectedHits,
                               m_pEngine->m_pTokens->m_hasCJChars)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initializing hash table for map ID: %d", "Search", PZ_FUNC_NAME,
                   int(mapId));
        return false;
    }
    if (!Search(mapId, newFormat, buffer))
        return false;
    if (m_candidateCount == 0)
        return true;
    return results.FlushCandidates(newFormat, m_candidateCount, m_maxMatched, m_reduced, m_estimation);
}

bool CSIndexSearcher::Search(int32 mapId, bool newFormat, uint8* buffer)
{
    const bool listed = ForEachToken([&](Token& token) {
        pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId);
        if (!ranges)
            return true;
        for (const CDBTools::TTokenRange& r : *ranges) {
            const uint64 size = Span(r);
            // A list the estimate decoded is not read again.
            const TDecoded* decoded = newFormat && size ? Decoded(r) : nullptr;
            if (decoded) {
                // The list reader takes decoded numbers through these two members, as buffer was
                // not filled for this range. They are cleared after the call so that the next
                // range is not matched against this one's numbers.
                m_listIds = m_decodedIds.data() + decoded->m_first;
                m_listIdCount = decoded->m_count;
            } else if (size && !m_pEngine->m_pMaps->ReadMainIndex(RangeType(r), r.m_Start, size, buffer)) {
                const pz::StringA text(token.m_text);
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read main index estimation for %s", "Search",
                           PZ_FUNC_NAME, text.GetPtr());
                m_pEngine->m_error = CSSearchEngine::kErrorMissing;
                return false;
            }
            const bool plain = RangePlain(r);
            const bool ok = newFormat ? Search(&token, buffer, true, RangeType(r), r.m_Start, size, plain,
                                               RangeWeighted(r) || token.m_bReserved, RangeMarks(r), -1)
                                      : Search_Old(&token, buffer, r.m_Start, size, plain);
            m_listIds = nullptr;
            m_listIdCount = 0;
            // A list that stopped for a cancel leaves its code to this poll.
            if (!ok || Cancelled()) {
                if (Cancelled())
                    m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
        }
        return true;
    });
    if (!listed)
        return false;
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    // Place entries follow the token lists because the tag they may set depends on the hits an
    // item already has.
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (const CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId]) {
            if (place.m_placeId == 0)
                continue;
            if (!SearchPlaces(place.m_mask, place.m_entryInfo, place.m_entryInfo2, place.m_hitFlag == 1, buffer))
                return false;
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
        }
    return Search_FilterMissingHits();
}

Item* CSIndexSearcher::FindOrAdd(CSSearchHashTable& table, uint32 s) { return table.FindOrAdd(s); }

// Checks that the characters of a CJ run stand next to each other in a record, with one 64-bit
// word per slot. Position g (1 to 32) has bit g - 1 in the low half and bit g + 31 in the high
// half. A first character at position 3 sets bits 2 and 34. The next one at 4 finds bit 2 set and
// bit 35 clear, so it passes and sets 35 and 3; at 6 it would need bit 4 and fail. After false the
// entry must not be registered.
bool CSIndexSearcher::PositionStep(CSSearchHashTable& table, uint32 s, uint8 cjPos, uint32 g)
{
    // Bit g + 31 of a 64-bit word exists for g up to 32 only: a later position counts as none.
    if (g > sindex::kMaxCJPosition)
        g = 0;
    uint64& w = table.m_slotMasks[s];
    auto mark = [&] {
        if (g)
            w |= Bit(g - 1) | Bit(g + 31);
    };
    if (cjPos == 0 || (cjPos > 1 && g <= 1)) {
        mark();
        return true;
    }
    if (cjPos == 1) {
        const uint32 n = table.m_slots[s];
        // m_slots holds the item's number plus one, 0 for none. It is believed only if it lies
        // within the count and the item names this slot, so a leftover value does not pass for an
        // item.
        const Item* item = n && n <= table.m_count && table.m_entries[n - 1].m_recordIndex == s ? &table.m_entries[n - 1]
                                                                                              : nullptr;
        // Take a first character at positions 3 and 7 of one record: the entry for 3 finds no hits
        // and clears the word; once its hit is registered, the entry for 7 finds it and adds its
        // marks to those of 3.
        if (!item || (item->m_primaryHits == 0 && item->m_allHits == 0))
            w = 0; // a new run starts here
        mark();
        return true;
    }
    // A later character of a run must sit right after the previous one.
    if ((w & Bit(g + 31)) || !(w & Bit(g - 2)))
        return false;
    w |= Bit(g + 31) | Bit(g - 1);
    if (!(w & Bit(g + 30)))
        w &= ~Bit(g - 2);
    return true;
}

// Registers the entries of one list. Each number is the difference to the id before it: 5, 3, 0
// stand for the ids 5, 8, 8. What holds for the whole list is worked out once into rules, and
// RegisterEntry judges each id by them. True also covers an empty list and one cut short; false
// means a cancel, an id of 0 or a failed registration.
bool CSIndexSearcher::Search(void* token, uint8* buffer, bool filtered, uint32 indexType, uint64 start, uint64 size,
                             bool plain, bool tagNew, bool mark, int forcedType)
{
    (void)start;
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    if (size == 0)
        return true;
    if (Cancelled())
        return false;
    Token& tok = *static_cast<Token*>(token);
    const bool extra = !plain && (tok.m_kind & CSKeywordTokens::kKindCJ);
    const bool special = (tok.m_kind & kSpecialKinds) != 0;
    const uint32 m = uint32(tok.m_mask);
    // What the entries of this list are, the same for each of them: types 0 and 4 (and the
    // special kinds) are full matches that a country token does not make, the others are not
    // made by an address part.
    bool full;
    bool tokenSkipped;
    if ((indexType & ~4u) == 0 || special) {
        tokenSkipped = tok.m_bCountry;
        full = true;
    } else {
        tokenSkipped = tok.m_bAddressPart;
        full = false;
    }
    uint32 type = indexType;
    // A forced type takes over the match class and the type flags, while the skip decision above
    // stays with the list's own type.
    if (forcedType != -1) {
        type = uint32(forcedType);
        full = (type & ~4u) == 0 || special;
    }
    // The candidate table has no slot past its size (unfiltered lists are not bounded by the
    // estimate), the valid set none past the estimate's.
    const uint64 limit = filtered ? std::min<uint64>(table.m_slotCount, m_estimation.m_hashSize) : table.m_slotCount;
    const uint64* const valid = filtered ? m_estimation.m_valid : nullptr;
    const TEntryRules rules{m,
                            full,
                            tokenSkipped,
                            tagNew,
                            mark,
                            type == 3,
                            type == 4,
                            type != 1 && type != 3 && type != 8,
                            type == 8,
                            limit,
                            valid};
    // One entry; -1 ends the list with false.
    auto entry = [&](uint64 id, uint8 g) -> int { return RegisterEntry(table, tok, rules, id, g, 0); };
    if (m_listIds && filtered && !extra) {
        // The numbers the estimate decoded (ascending, none 0): only those of the valid set
        // register, so the shorter of the two is walked.
        const uint32* ids = m_listIds;
        const uint32* const end = ids + m_listIdCount;
        if (tokenSkipped)
            return true;
        // The estimate's hit count stands for the valid set's size until the set is listed (a
        // scan of the whole set, which a short list does not need).
        if (m_listIdCount <= (m_validListed ? uint64(m_validIds.size()) : uint64(m_estimation.m_expectedHits))) {
            for (; ids != end; ++ids) {
                const int r = entry(*ids, 0);
                if (r < 0)
                    return false;
                if (r > 0 && Cancelled())
                    return false;
            }
            return true;
        }
        if (!m_validListed)
            ListValidIds();
        // Reached with, say, 200000 decoded numbers against 9000 valid ids. Both sides ascend, so
        // each search starts where the last one stopped, and the first id past limit ends the
        // walk.
        for (const uint32 v : m_validIds) {
            if (v > limit)
                break;
            ids = std::lower_bound(ids, end, v);
            if (ids == end)
                break;
            for (; ids != end && *ids == v; ++ids) {
                const int r = entry(v, 0);
                if (r < 0)
                    return false;
                if (r > 0 && Cancelled())
                    return false;
            }
        }
        return true;
    }
    sindex::TListCursor list(buffer, size);
    uint64 id = 0;
    while (!list.AtEnd()) {
        uint64 delta = 0;
        uint8 g = 0;
        // An entry cut by the list's end ends it; the entries before it count.
        if (!list.Number(delta) || (extra && !list.Byte(g)))
            return true;
        id += delta;
        // Ids are 1-based, so a list that begins with 0 is broken; a 0 later on just repeats the
        // id before it.
        if (id == 0)
            return false;
        if (entry(id, g) < 0)
            return false;
        if (!list.AtEnd() && Cancelled())
            return false;
    }
    return true;
}

// The old format packs flags into its numbers. In a list that is not plain the lowest bit of d
// says that another number follows, and the rest is the difference. The lowest bit of the running
// sum a marks a full match, the rest is the record number e. A first d of 15 thus means one number
// to skip, a = 7, a full match and e = 3.
bool CSIndexSearcher::Search_Old(void* token, uint8* buffer, uint64 start, uint64 size, bool plain)
{
    (void)start;
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    // Old-format numbers are registered through the own hash only.
    if (!m_estimation.m_ownHash || !m_estimation.m_slotIds || size == 0)
        return true;
    if (Cancelled())
        return false;
    Token& tok = *static_cast<Token*>(token);
    const bool cj = (tok.m_kind & CSKeywordTokens::kKindCJ) != 0;
    const bool special = (tok.m_kind & kSpecialKinds) != 0;
    const uint32 end6 = m_pEngine->m_pMaps->GetKindBounds()[6];
    const uint32 m = uint32(tok.m_mask);
    sindex::TListCursor list(buffer, size);
    uint64 a = 0;
    while (!list.AtEnd()) {
        uint64 d = 0;
        uint8 g = 0;
        if (!list.Number(d) || (!plain && cj && !list.Byte(g)))
            return true;
        a += plain ? d : d / 2;
        const uint32 e = uint32(a / 2);
        if (!plain) {
            uint64 skipped = 0;
            // Up to two numbers are skipped, one for an odd d and one for a record number from the
            // bound on. Their values are not used, but unless they are read the next entry would
            // start in the wrong place.
            if (((d & 1) && !list.Number(skipped)) || (e >= end6 && !list.Number(skipped)))
                return true;
        }
        uint32 slot = 0;
        // Probe turns the record number into a hash slot. A number it cannot place ends the list
        // as a success, with the entries before it kept.
        if (!m_estimation.Probe(e, slot))
            return true;
        const uint32 p = slot + 1;
        if (p == 0)
            return false;
        bool full = (a & 1) != 0 || special;
        bool skip = full ? bool(tok.m_bCountry) : bool(tok.m_bAddressPart);
        if (p > m_estimation.m_hashSize || !m_estimation.IsValid(p - 1) || p > table.m_slotCount)
            skip = true;
        // PositionStep runs before FindOrAdd so that an entry out of order adds no item, and not
        // at all for skipped entries, whose marks would count for later characters.
        if (!skip && (!table.m_withSlotMasks || PositionStep(table, p - 1, tok.m_cjPos, g))) {
            Item* item = FindOrAdd(table, p - 1);
            if (!item)
                return false;
            if (full) {
                item->m_primaryHits |= m;
                item->m_flags |= 0x04;
            } else {
                item->m_allHits |= m;
            }
        }
        if (!list.AtEnd() && Cancelled())
            return false;
    }
    return true;
}

bool CSIndexSearcher::SearchPlaces(uint64 mask, uint64 start, uint64 size, bool tagNew, uint8* buffer)
{
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    if (size == 0)
        return true;
    if (!m_pEngine->m_pMaps->ReadMainIndex(5, start, size, buffer)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read main place index from %" PRIu64 ", size %" PRIu64,
                   "Search", PZ_FUNC_NAME, uint64_t(start), uint64_t(size));
        m_pEngine->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    const uint32 m = uint32(mask);
    sindex::TListCursor list(buffer, size);
    uint64 id = 0;
    while (!list.AtEnd()) {
        uint64 delta = 0;
        if (!list.Number(delta))
            return true;
        id += delta;
        if (id == 0)
            return false;
        if (id <= m_estimation.m_hashSize && m_estimation.IsValid(uint32(id - 1)) && id <= table.m_slotCount) {
            Item* item = FindOrAdd(table, uint32(id - 1));
            if (!item)
                return false;
            // Tested before the masks grow: afterwards they would contain m and the flag could
            // never be set.
            if (tagNew && (m & ~(item->m_allHits | item->m_primaryHits)))
                item->m_flags |= 0x02;
            item->m_placeHits |= m;
            item->m_allHits |= m;
        }
        if (!list.AtEnd() && Cancelled())
            return false;
    }
    return true;
}

// Brings the collected masks into their final form and keeps the best items. Numeric tokens count
// as covered for every item, hit or not: of three tokens with the third numeric, an item hit by
// the first covers 2, one hit by the first two covers 3, and only the second stays. It may run
// once per search, since it replaces m_allHits, one of its inputs, with the union of all hits.
bool CSIndexSearcher::Search_FilterMissingHits()
{
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    uint64 numeric = 0;
    for (const Token& t : m_pEngine->m_pTokens->m_tokens)
        if (t.m_bNumeric)
            numeric |= t.m_mask;
    m_maxMatched = 0;
    table.m_filterMode = 0;
    auto count6 = [](uint8 kept, uint32 mask) {
        return uint8((kept & 0xC0) | (CHelperFunctions::CountBits(mask) & 0x3F));
    };
    for (uint32 i = 0; i < table.m_count; ++i) {
        Item& item = table.m_entries[i];
        const uint32 full = item.m_primaryHits, other = item.m_allHits;
        const uint32 type3 = item.m_hnHits, type4 = item.m_extraHits;
        const uint32 known = full | type3 | type4;
        uint32 lo1, hi1, lo2, hi2;
        BitEnds(known, lo1, hi1);
        BitEnds(other & ~known, lo2, hi2);
        // True when the bits found only in other lie among the known ones, not wholly before or
        // after them. Known 101 with other 010 has the ends 0, 2 and 1, 1: interleaved. Known 011
        // with other 100 has 0, 1 and 2, 2: not. An empty mask has the ends 0, 0 and meets none of
        // the three conditions.
        const bool interleaved =
            (lo1 < lo2 && lo2 < hi1) || (lo1 < hi2 && (hi2 < hi1 || lo2 < lo1)) || (lo2 < hi1 && hi1 < hi2);
        item.m_secondaryHits = other;
        item.m_flags = uint8(interleaved ? item.m_flags | 0x10 : item.m_flags & ~0x10);
        item.m_hnHits = type3 & ~(full | other);
        item.m_extraHits = type4 & ~(full | other);
        item.m_allHits = full | other | type3 | type4;
        item.m_primaryHitCount = count6(item.m_primaryHitCount, item.m_primaryHits);
        item.m_allHitCount = count6(item.m_allHitCount, item.m_allHits);
        item.m_hnHitCount = count6(item.m_hnHitCount, item.m_hnHits);
        item.m_extraHitCount = count6(item.m_extraHitCount, item.m_extraHits);
        item.m_coveredTokens = CHelperFunctions::CountBits(numeric | item.m_allHits);
        if (item.m_coveredTokens > m_maxMatched)
            m_maxMatched = item.m_coveredTokens;
        // Collected over all items before any is dropped: 1 or 2 if they agree, 3 if both sorts
        // occur.
        table.m_filterMode |= interleaved ? 2 : 1;
    }
    if (m_maxMatched <= 1) {
        m_candidateCount = table.m_count;
        return true;
    }
    uint32 kept = 0;
    // The kept items are gathered in the second array and copied back as one block, which keeps
    // their order. m_slots still holds the old numbers afterwards, so the items have to be walked
    // by index from here on.
    for (uint32 i = 0; i < table.m_count; ++i)
        if (table.m_entries[i].m_coveredTokens == m_maxMatched)
            table.m_entriesAux[kept++] = table.m_entries[i];
    if (kept)
        std::memcpy(table.m_entries, table.m_entriesAux, kept * sizeof(Item));
    table.m_count = kept;
    m_candidateCount = kept;
    return true;
}

// Turns the items into place tokens, whose m_hitFlag the list search later passes on as tagNew.
// The 0-based record index plus one is the place id, and ids above limit are left out.
bool CSIndexSearcher::ExtractPlaceInfo(uint32 limit, pz::vector<CSKeywordTokens::PlaceToken>& places)
{
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    places.reserve(places.size() + table.m_count);
    for (uint32 i = 0; i < table.m_count; ++i) {
        const Item& item = table.m_entries[i];
        // Added in 64 bits, because in 32 an index of 0xFFFFFFFF would wrap to 0 and pass the
        // limit.
        if (uint64(item.m_recordIndex) + 1 > limit)
            continue;
        CSKeywordTokens::PlaceToken place;
        place.m_mask = item.m_primaryHits | item.m_allHits | item.m_hnHits | item.m_extraHits;
        place.m_placeId = item.m_recordIndex + 1;
        place.m_hitFlag = (item.m_flags & 0x03) ? 1 : 0;
        places.push_back(place); // a refused growth sets the vector's flag and drops the entry
    }
    return true;
}
