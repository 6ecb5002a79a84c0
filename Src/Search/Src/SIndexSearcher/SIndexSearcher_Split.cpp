/*
 * Searches a map whose token index is stored in blocks that are read and decoded one at a time.
 * With two or more tokens, or for a short query, an estimate decodes the blocks first, fills a bit
 * row per token and leaves a valid set of hash slots; otherwise the size of the blocks alone sets
 * the room for results. The main pass then registers the entries, leaving out ranges and blocks
 * that cannot meet the valid set. It relies on the intervals per range and the id spans per block
 * that the estimate records, so reset, estimate and main pass keep this order.
 */
#include <Search/SIndexSearcher_Split.h>

#include "EntryLists.h"
#include "EntryRegistration.h"
#include "SplitBlocks.h"

#include <DBTools/TokenRange.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <algorithm>

#undef SEARCH_LOG
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using Token = CSKeywordTokens::Token;
using Item = CSSearchHashTable::Item;

namespace {

constexpr uint16 kSplitSpecialKinds =
    CSKeywordTokens::kKindPoiCategory | CSKeywordTokens::kKindPoiSubcategory | CSKeywordTokens::kKindPlaceKey;
constexpr uint32 kSplitEmpty = 0xFFFFFFFFu;
constexpr const char* kBlockFunction = "FillBuffer";

inline bool NotEmpty(const pz::Interval<unsigned int>& i) { return i.low != kSplitEmpty && i.low <= i.high; }

void ClearIntervals(pz::Interval<unsigned int>* intervals)
{
    for (uint32 k = 0; k < CDBTools::TTokenRange::kIntervals; ++k)
        intervals[k].Set(kSplitEmpty, 0u);
}

// Whether some kind's interval of own meets the estimate's current one.
bool Meets(const pz::Interval<unsigned int>* own, const CSEstimationHashTable& e)
{
    if (!e.m_intervals)
        return false;
    for (uint32 i = 0; i < e.m_slotCount && i < CDBTools::TTokenRange::kIntervals; ++i) {
        const pz::Interval<unsigned int>& r = own[i];
        const TSearchInterval& cur = e.m_intervals[i];
        // Two inclusive intervals meet if neither ends before the other starts: 10 to 20 meets 15
        // to 30, while 10 to 12 does not. An empty current interval has a high end of 0 and a low
        // end of 0xFFFFFFFF, and so meets nothing.
        if (NotEmpty(r) && cur.high >= std::max(r.low, cur.low) && r.high >= cur.low)
            return true;
    }
    return false;
}

} // namespace

CSIndexSearcher_Split::CSIndexSearcher_Split(CSSearchEngine* engine) : CSIndexSearcher(engine) {}

bool CSIndexSearcher_Split::Compressed() const { return m_pEngine->m_pMaps->IsBitCompressed_MainLocData(); }

// Does for blocks what the base class does for whole lists, including the hook that may replace
// the result. No candidates is a success with nothing to flush.
bool CSIndexSearcher_Split::Search(bool& more)
{
    more = false;
    m_candidateCount = 0;
    m_maxMatched = 0;
    m_reduced = 0;
    auto run = [this] {
        const int32 mapId = m_pEngine->m_pMaps->GetSelectedSlot();
        CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
        uint64 expected = 0;
        // A lone token has no other to be joined with, so unless the query is short the estimate
        // is left out and its blocks are decoded just once.
        if (tokens.m_tokens.size() >= 2 || tokens.IsShortQuery()) {
            m_estimated = 1;
            if (!ResetTokenLoadedFlags(mapId))
                return false;
            if (!InitEstimationHashTable()) {
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initializing estimation hash table for map ID: %d",
                           "Search", PZ_FUNC_NAME, int(mapId));
                return false;
            }
            if (!Search_Estimate(mapId))
                return false;
            expected = m_estimation.m_expectedHits;
        } else {
            m_estimated = 0;
            expected = RawIndexSize(mapId);
            // RawIndexSize answers 0 for a cancel as well as for an index without data, and only
            // the error code tells them apart.
            if (m_pEngine->m_error == CSSearchEngine::kErrorCancelled)
                return false;
        }
        const uint32 hashSize = m_pEngine->m_pMaps->GetMainHashSizeForCurrentMap();
        // No more items than slots can be registered, however many bytes the blocks hold.
        const uint64 slots = hashSize ? hashSize : CSSearchResults::kDefaultHashSize;
        CSSearchResults& results = *m_pEngine->m_pSearchResults;
        // Capped in 64 bits before the cast: 5000000000 expected against 1000000 slots gives
        // 1000000, where the cast alone would cut off the upper bits.
        if (!results.InitHashTable(hashSize, uint32(std::min(expected, slots)), tokens.m_hasCJChars)) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initializing hash table for map ID: %d", "Search",
                       PZ_FUNC_NAME, int(mapId));
            return false;
        }
        if (!Search(mapId))
            return false;
        if (m_candidateCount == 0)
            return true;
        return results.FlushCandidates(true, m_candidateCount, m_maxMatched, m_reduced, m_estimation);
    };
    bool result = run();
    uint64 value = 0;
    result = CSearchComponentHooks::Answer(*m_pEngine, "SearchSplit", -1, -1, false, value, result);
    more = value != 0;
    return result;
}

// Walks the blocks of every token range, then the place blocks, then filters the items. The
// summary of the valid set is built first because the test that leaves out whole blocks uses it.
bool CSIndexSearcher_Split::Search(int32 mapId)
{
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    const bool shortQuery = tokens.IsShortQuery();
    const bool single = tokens.m_tokens.size() == 1;
    SummariseValidSet();
    const bool listed = ForEachToken([&](Token& token) {
        pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId);
        if (!ranges)
            return true;
        for (const CDBTools::TTokenRange& r : *ranges) {
            // A range none of whose kind intervals meets the estimate's can add no valid entry, so
            // none of its blocks is read.
            if (m_estimated && !UseIndexEntry(r))
                continue;
            const bool far = shortQuery && r.m_Table > 12 && r.m_Table != kOwnSection;
            // Kept in a member because the block search has no parameter for it; it limits how far
            // a block read may go.
            m_rangeEnd = r.m_End;
            bool first = true;
            // For a single token only the first block of a range may add entries of kind 10, with
            // more tokens every block may. Search_Estimate_FillTokenMask applies the same rule,
            // and the two have to agree, or the valid set would not fit what is registered here.
            for (uint64 offset = r.m_Start; offset <= r.m_End; first = false)
                if (!Search(&token, m_estimated != 0, r.m_Table, offset, sindex::RangePlain(r),
                            sindex::RangeWeighted(r) || token.m_bReserved, sindex::RangeMarks(r), -1,
                            single ? first : true, far)) {
                    if (Cancelled())
                        m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                    return false;
                }
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
        }
        return true;
    });
    // Takes the limit of the last range away again, also when the walk was stopped.
    m_rangeEnd = ~uint64(0);
    if (!listed)
        return false;
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (const CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId]) {
            // Without an estimate no interval is set, and no place entry passes.
            if (place.m_placeId == 0 || !UseIndexEntry(place))
                continue;
            if (!SearchPlaces(place.m_mask, place.m_entryInfo, place.m_hitFlag == 1))
                return false;
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
        }
    return Search_FilterMissingHits();
}

// Reads the block at offset and sets the cursor on its body, while offset moves on to the block
// after it. A caller that needs the old offset has to save it first. False means that memory, the
// read or the start of the cursor failed.
bool CSIndexSearcher_Split::StartBlock(sindex::TBlockCursor& cursor, uint32 section, uint64& offset, uint64 limit,
                                       uint64& bodySize)
{
    const bool compressed = Compressed();
    const size_t scratch = size_t(m_pforBlockSize) * 8;
    // A search without an estimate has no scratch yet.
    if (compressed && m_decoderScratch.size() < scratch && !m_decoderScratch.set(scratch)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating decoder buffer size", "Search", PZ_FUNC_NAME);
        return false;
    }
    const uint8* body = sindex::ReadBlock(*m_pEngine, m_entryBuffer, section, offset, limit, bodySize,
                                          sindex::kSplitTexts, kBlockFunction);
    return body && cursor.Start(body, bodySize, compressed, m_decoderScratch.data(), uint32(m_decoderScratch.size()),
                                m_pforUnitBits, m_pforBlockSize);
}

// Tells whether an id lies behind all the kinds that have a bound. The bounds are exclusive ends,
// so an id below one of them belongs to an earlier kind.
bool CSIndexSearcher_Split::InKind10(uint64 id) const
{
    const uint32* b = m_pEngine->m_pMaps->GetKindBounds();
    for (uint32 i = 0; i + 1 < CSSearchMaps::kKindBounds; ++i)
        if (id < b[i])
            return false;
    const uint32 start10 = b[CSSearchMaps::kKindBounds - 1];
    // A last bound of 0 counts as not set, and the bounds checked above then decide alone.
    return start10 == 0 || id >= start10;
}

// Registers the entries of one block and moves offset to the next. With filtered set, only ids of
// the estimate's valid set get through; without it, the table's slot count is the only limit and
// the rules on far groups and kind 10 are applied here. False ends the whole search, be it for a
// broken block or for a cancel.
bool CSIndexSearcher_Split::Search(void* token, bool filtered, uint32 section, uint64& offset, bool plain, bool tagNew,
                                   bool mark, int forcedType, bool withKind10, bool far)
{
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    Token& tok = *static_cast<Token*>(token);
    const uint32 type = forcedType != -1 ? uint32(forcedType) : section;
    // Sections that differ by 6 are treated alike: 4 and 10 both give 4 as long as they lie below
    // kHouseNumberSection. From there on 255 matches none of the tests on sub.
    const uint32 sub = type < kHouseNumberSection ? type % 6 : 255u;
    const bool special = (tok.m_kind & kSplitSpecialKinds) != 0;
    // The own section makes full matches only as the real section; a forced type of that number
    // does not, unless the token's kind is special.
    const bool full = forcedType != -1 ? special || sub == 0 : sub == 0 || section == kOwnSection || special;
    const uint64 limit = filtered ? std::min<uint64>(table.m_slotCount, m_estimation.m_hashSize) : table.m_slotCount;
    const TEntryRules rules{uint32(tok.m_mask),
                            full,
                            full ? bool(tok.m_bCountry) : bool(tok.m_bAddressPart),
                            tagNew,
                            mark,
                            type == kHouseNumberSection,
                            type == kOwnSection,
                            !(sub == 4 || sub == 5 || type == kHouseNumberSection),
                            sub == 4,
                            limit,
                            filtered ? m_estimation.m_valid : nullptr};
    const bool positions = !plain && (tok.m_kind & CSKeywordTokens::kKindCJ);
    // The estimate decoded this block already: without a valid id in it nothing would register.
    uint64 next = 0;
    if (filtered && BlockMissesValidSet(section, offset, limit, next)) {
        if (Cancelled())
            return false;
        // The block is passed over without a read, so offset has to be moved on here or the
        // caller's loop would stay at this block.
        offset = next;
        return true;
    }
    sindex::TBlockCursor cursor;
    uint64 size = 0;
    if (!StartBlock(cursor, section, offset, sindex::BlockLimit(offset, m_rangeEnd), size))
        return false;
    if (Cancelled())
        return false;
    CSSearchResults& results = *m_pEngine->m_pSearchResults;
    const uint64* const valid = rules.m_valid;
    uint32 tile = 0;
    return sindex::WalkBlock(
        cursor, positions, m_pEngine->m_pSearchInfo,
        [&](uint32 key) {
            // Noted before the group is judged, because the entries that follow are registered
            // with this tile. Far groups are dropped here only without an estimate; with one, they
            // were already left out when the rows were filled.
            tile = key;
            return !m_estimated && far && results.EstimateTilesToSquare(key) > kFarTiles;
        },
        [&](uint64 id, uint8 position) {
            // Most entries of a common word's blocks are outside the valid set: they end here.
            if (valid && (id > limit || !(valid[(id - 1) >> 6] >> ((id - 1) & 63) & 1u)))
                return 0;
            if (!m_estimated && !withKind10 && InKind10(id))
                return 0;
            return RegisterEntry(table, tok, rules, id, position, tile);
        },
        nullptr, sindex::TValidSetMiss{valid, limit});
}

// Adds the hits of one place block to the items of the valid set. The block belongs to no token
// range, so the read gets no limit, and its length comes from the index itself instead of from the
// place token as in the base class.
bool CSIndexSearcher_Split::SearchPlaces(uint64 mask, uint64 offset, bool tagNew)
{
    CSSearchHashTable& table = *m_pEngine->m_pSearchResults->GetHashTable();
    sindex::TBlockCursor cursor;
    uint64 size = 0;
    if (!StartBlock(cursor, kPlaceSection, offset, ~uint64(0), size))
        return false;
    const uint32 m = uint32(mask);
    uint32 tile = 0;
    return sindex::WalkBlock(
        cursor, false, m_pEngine->m_pSearchInfo,
        [&](uint32 key) {
            tile = key;
            return false;
        },
        [&](uint64 id, uint8) {
            if (id > m_estimation.m_hashSize || !m_estimation.IsValid(uint32(id - 1)) || id > table.m_slotCount)
                return 0;
            // A grown count shows that FindOrAdd made a new item. Only then is the tile set, so an
            // item from a token list keeps the tile it has.
            const uint32 before = table.m_count;
            Item* item = FindOrAdd(table, uint32(id - 1));
            if (!item)
                return -1;
            if (table.m_count != before)
                item->m_tileId = tile;
            if (tagNew && (m & ~(item->m_allHits | item->m_primaryHits)))
                item->m_flags |= 0x02;
            item->m_placeHits |= m;
            item->m_allHits |= m;
            return 1;
        });
}

uint8* CSIndexSearcher_Split::FillBuffer(uint32 section, uint64 offset, size_t size)
{
    return sindex::FillBlockBuffer(*m_pEngine, m_entryBuffer, section, offset, size, sindex::kSplitTexts,
                                   PZ_FUNC_NAME);
}

// A block size that cannot be read counts as 0 and does not stop the sum.
uint64 CSIndexSearcher_Split::RawIndexSize(const uint8& section, const uint64& offset)
{
    uint64 size = 0;
    return sindex::ReadBlockSize(*m_pEngine, m_entryBuffer, section, offset, size, sindex::kSplitTexts,
                                 kBlockFunction)
               ? size
               : 0;
}

// Adds up the bytes of all ranges and place blocks as a rough bound for the hits. m_End is where a
// range's last block starts, so the size of that block is added: start 1000, end 5000 and a last
// block of 300 give 4300. A cancel sets m_error and returns 0.
uint64 CSIndexSearcher_Split::RawIndexSize(int32 mapId)
{
    uint64 total = 0;
    const bool summed = ForEachToken([&](Token& token) {
        pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId);
        if (!ranges)
            return true;
        for (const CDBTools::TTokenRange& r : *ranges) {
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
            if (r.m_End >= r.m_Start)
                total += (r.m_End - r.m_Start) + RawIndexSize(uint8(std::min<uint32>(r.m_Table, 255)), r.m_End);
        }
        return true;
    });
    if (!summed)
        return 0;
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId]) {
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return 0;
            }
            // The size is also left in the place token, where a value other than 0 later shows
            // that the place has data.
            place.m_entryInfo2 = RawIndexSize(uint8(kPlaceSection), place.m_entryInfo);
            total += place.m_entryInfo2;
        }
    return total;
}

bool CSIndexSearcher_Split::UseIndexEntry(const CDBTools::TTokenRange& range)
{
    return Meets(range.m_Intervals, m_estimation);
}

bool CSIndexSearcher_Split::UseIndexEntry(const CSKeywordTokens::PlaceToken& place)
{
    return Meets(place.m_intervals, m_estimation);
}

// Prepares tokens and places for a new estimate. Without it the done marks of an earlier run would
// keep ranges from being decoded, and old intervals would let ranges pass that have no valid
// entry.
bool CSIndexSearcher_Split::ResetTokenLoadedFlags(int32 mapId)
{
    const bool reset = ForEachToken([&](Token& token) {
        if (Cancelled()) {
            m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
            return false;
        }
        if (pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId))
            for (CDBTools::TTokenRange& r : *ranges) {
                ClearIntervals(r.m_Intervals);
                r.m_Done = 0;
            }
        return true;
    });
    // Spans and summary describe the blocks and the valid set of the last estimate. They are
    // dropped even if the walk above was cancelled, so that no later block is judged by them.
    m_blockSpans.clear();
    m_spansSorted = false;
    m_validSummed = false;
    if (!reset)
        return false;
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId]) {
            ClearIntervals(place.m_intervals);
            place.m_doneFlag = 0;
        }
    return true;
}

bool CSIndexSearcher_Split::InitEstimationHashTable()
{
    if (!CSIndexSearcher::InitEstimationHashTable())
        return false;
    if (!m_decoderScratch.set(size_t(m_pforBlockSize) * 8)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating decoder buffer size", "Search", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

// Adds to found the masks of the tokens with ranges on this map and of the places with data, as
// far as they belong to tokenBit. The whole mask is added, so a token that covers two bits reports
// both at once. Nothing is decoded here.
bool CSIndexSearcher_Split::Search_Estimate_GetFoundTokens(int32 mapId, uint64 tokenBit, uint64& found)
{
    const bool walked = ForEachToken(
        [&](Token& token) {
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
            const pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId);
            if (ranges && !ranges->empty())
                found |= token.m_mask;
            return true;
        },
        tokenBit);
    if (!walked)
        return false;
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (const CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId])
            if ((place.m_mask & tokenBit) && place.m_entryInfo2 != 0)
                found |= place.m_mask;
    return true;
}

// First collects the tokens that occur on the map at all, then leaves the choice of combinations
// to EstimateRounds. That gets a callback with which it can have the rows of one token filled.
// Without tokens the answer is true and the valid set is not touched.
bool CSIndexSearcher_Split::Search_Estimate(int32 mapId)
{
    const uint8 n = m_estimation.m_tokenCount;
    if (n == 0)
        return true;
    uint64 found = 0;
    for (uint8 t = 0; t < n; ++t)
        if (!Search_Estimate_GetFoundTokens(mapId, uint64(1) << t, found))
            return false;
    // The kind-6 window runs over the hash indexes of kind 6 as the bounds give them.
    const uint32* b = m_pEngine->m_pMaps->GetKindBounds();
    // 255 stands for no window, when the two bounds run backwards or the table has no slot 6.
    const uint8 slot = b[5] <= b[6] && m_estimation.m_slotCount > 6 ? 6 : 255;
    const std::function<bool(uint8)> load = [this, mapId](uint8 t) {
        return Search_Estimate_FillTokenMask(mapId, uint64(1) << t);
    };
    // Nine or more tokens left out make no useful combination.
    return EstimateRounds(n, found, 8, b[5], b[6], slot, &load);
}

// Decodes all blocks and places that belong to one token bit into the rows. A token with the mask
// 110 fills rows 1 and 2 when it is loaded for bit 1; the call for bit 2 finds its ranges done and
// leaves them. A range is marked done only after its last block, so one that failed half way is
// not taken for complete.
bool CSIndexSearcher_Split::Search_Estimate_FillTokenMask(int32 mapId, uint64 tokenBit)
{
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    const bool shortQuery = tokens.IsShortQuery();
    const bool single = tokens.m_tokens.size() == 1;
    auto failed = [this] {
        if (Cancelled())
            m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
        return false;
    };
    const bool filled = ForEachToken(
        [&](Token& token) {
            pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId);
            if (!ranges)
                return true;
            const bool cj = (token.m_kind & CSKeywordTokens::kKindCJ) != 0;
            for (CDBTools::TTokenRange& r : *ranges) {
                if (r.m_Done)
                    continue;
                const bool far = shortQuery && r.m_Table > 12 && r.m_Table != kOwnSection;
                bool first = true;
                for (uint64 offset = r.m_Start; offset <= r.m_End; first = false)
                    if (!Search_FillTokenMask(r, offset, sindex::RangePlain(r), cj, token.m_mask, single ? first : true,
                                              far))
                        return failed();
                r.m_Done = 1;
                if (Cancelled())
                    return failed();
            }
            return true;
        },
        tokenBit);
    if (!filled)
        return false;
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId]) {
            if (!(place.m_mask & tokenBit) || place.m_doneFlag || place.m_placeId == 0)
                continue;
            uint64 size = 0;
            if (!SearchPlaces_FillTokenMask(place, place.m_mask, place.m_entryInfo, size))
                return failed();
            place.m_doneFlag = 1;
            if (Cancelled())
                return failed();
        }
    return true;
}

// Decodes one block for the estimate and remembers which ids it spans, so that the main pass can
// later leave it out unread.
bool CSIndexSearcher_Split::Search_FillTokenMask(CDBTools::TTokenRange& range, uint64& offset, const bool& plain,
                                                 const bool& cj, const uint64& mask, const bool& withKind10,
                                                 const bool& far)
{
    if (Cancelled())
        return false;
    sindex::TBlockCursor cursor;
    uint64 size = 0;
    // StartBlock moves offset on, but the record below is looked up by where the block began.
    const uint64 start = offset;
    if (!StartBlock(cursor, range.m_Table, offset, sindex::BlockLimit(offset, range.m_End), size))
        return false;
    CSSearchResults& results = *m_pEngine->m_pSearchResults;
    sindex::TIdSpan span;
    const bool filled = FillBlock(
        cursor, !plain && cj, mask, withKind10, far, range.m_Intervals,
        [&](uint32 key) { return far && results.EstimateTilesToSquare(key) > kFarTiles; }, &span);
    if (filled && range.m_Table < 256 && start < (uint64(1) << 56)) {
        // Not recorded when the memory is short: the block is then read again.
        const size_t before = m_blockSpans.size();
        // The section takes the top 8 bits of the key and the start the lower 56, hence the two
        // limits checked above. By now offset is the next block's start, to which the main pass
        // jumps. An added record ends the sorted state.
        m_blockSpans.push_back(TBlockSpan{uint64(range.m_Table) << 56 | start, offset, span.m_low, span.m_high});
        m_spansSorted = m_spansSorted && m_blockSpans.size() == before;
    }
    return filled;
}

// True promises that no id of the block is valid, and next is then the block after it. False means
// unknown or possible, and the block has to be read: nothing was recorded, the key does not fit,
// or a valid id lies within the span. The records are sorted at the first lookup after new ones
// came in.
bool CSIndexSearcher_Split::BlockMissesValidSet(uint32 section, uint64 offset, uint64 limit, uint64& next)
{
    if (m_blockSpans.empty() || section >= 256 || offset >= (uint64(1) << 56) || !m_estimation.m_valid)
        return false;
    if (!m_spansSorted) {
        std::sort(m_blockSpans.begin(), m_blockSpans.end());
        m_spansSorted = true;
    }
    const TBlockSpan key{uint64(section) << 56 | offset, 0, 0, 0};
    const TBlockSpan* found = std::lower_bound(m_blockSpans.begin(), m_blockSpans.end(), key);
    if (found == m_blockSpans.end() || found->m_key != key.m_key)
        return false;
    next = found->m_next;
    // Ids are 1-based, bits 0-based; ids past the limit never register.
    const uint64 low = found->m_low, high = std::min(found->m_high, limit);
    // Either the block gave no id, or all of them lie above the limit; low - 1 is not formed for
    // an empty span.
    if (low > high)
        return true;
    return m_validSummed ? sindex::NoneSet(m_estimation.m_valid, m_validSummary.data(), low - 1, high - 1)
                         : sindex::NoneSet(m_estimation.m_valid, low - 1, high - 1);
}

// Builds one bit for each 64-bit word of the valid set that is not empty, so one summary word
// stands for 4096 ids. Id 5000 is bit 4999 in word 78, shown by bit 14 of summary word 1. If the
// memory is refused m_validSummed stays false and the valid set is tested directly.
void CSIndexSearcher_Split::SummariseValidSet()
{
    m_validSummed = false;
    const CSEstimationHashTable& e = m_estimation;
    if (!m_estimated || !e.m_valid)
        return;
    const size_t n = size_t(e.m_words) / 64 + 1;
    m_validSummary.clear();
    m_validSummary.resize(n);
    if (m_validSummary.size() != n)
        return;
    auto mark = [this](uint32 w) { m_validSummary[w >> 6] |= uint64(1) << (w & 63); };
    if (e.m_validWords.m_tracked) {
        for (const uint32 w : e.m_validWords.m_list)
            if (w < e.m_words)
                mark(w);
    } else {
        for (uint32 w = 0; w < e.m_words; ++w)
            if (e.m_valid[w])
                mark(w);
    }
    m_validSummed = true;
}

// Sets the bits of a block's ids in the row of every token in mask and widens the intervals by
// what was found. Ids are gathered into words and handed to flush, so a row is touched once for a
// run of ids in one word and not for each id. The group callback returns true for groups to leave
// out, and span, if given, receives the lowest and highest id.
template <class G>
bool CSIndexSearcher_Split::FillBlock(sindex::TBlockCursor& cursor, bool positions, const uint64& mask,
                                      bool withKind10, bool far, pz::Interval<unsigned int>* intervals, G group,
                                      sindex::TIdSpan* span)
{
    (void)far;
    CSEstimationHashTable& e = m_estimation;
    sindex::TRowBounds bounds;
    // A row the table does not have fails at the block's first entry.
    const bool rowsKnown = e.m_tokenCount >= 64 || (mask >> e.m_tokenCount) == 0;
    // Inlined into the fill loop, with the row of a one-token mask at hand: a call and the
    // lookups per word are a large part of a sparse list's cost.
    CSEstimationHashTable::TTokenRow one{nullptr, nullptr, nullptr};
    // Holds for a mask with exactly one bit, as mask & (mask - 1) clears the lowest one: 100 gives
    // 0, 110 gives 100.
    const bool single = rowsKnown && mask && !(mask & (mask - 1)) && e.TokenRow(uint8(__builtin_ctzll(mask)), one);
    auto flush = [&](uint32 word, uint64 bits) __attribute__((always_inline)) {
        if (single) {
            one.Set(word, bits);
            return;
        }
        for (uint64 m = mask; m; m &= m - 1)
            e.SetTokenBits(uint8(__builtin_ctzll(m)), word, bits);
    };
    // The rows' word lists grown once for what the body can add (a word a number at most), not
    // step by step while it is decoded.
    if (rowsKnown)
        for (uint64 m = mask; m; m &= m - 1)
            e.ReserveTokenWords(uint8(__builtin_ctzll(m)), cursor.Room());
    const uint32* kindBounds = m_pEngine->m_pMaps->GetKindBounds();
    bool walked = false;
    // The two ways of storing numbers without positions each get their own instance of the fast
    // loop; blocks with positions go through the general walker.
    if (!positions && cursor.Plain()) {
        walked = sindex::FillBody<false>(cursor, kindBounds, e.m_hashSize, withKind10, rowsKnown,
                                         m_pEngine->m_pSearchInfo, group, flush, bounds, span);
    } else if (!positions) {
        walked = sindex::FillBody<true>(cursor, kindBounds, e.m_hashSize, withKind10, rowsKnown,
                                        m_pEngine->m_pSearchInfo, group, flush, bounds, span);
    } else {
        sindex::TKindCache kinds(kindBounds);
        sindex::TRowFill fill;
        walked = sindex::WalkBlock(
            cursor, positions, m_pEngine->m_pSearchInfo, group,
            [&](uint64 id, uint8) {
                // An id past the table means a broken block and fails it, while an unwanted kind
                // 10 is only passed over. The size test comes first, so it holds for ids of every
                // kind.
                if (id > e.m_hashSize)
                    return -1;
                const uint8 kind = kinds.Kind(id);
                if (kind == 10 && !withKind10)
                    return 0;
                if (!rowsKnown)
                    return -1;
                fill.Set(uint32(id - 1), kind, bounds, flush);
                return 0;
            },
            span);
        // What was decoded counts, also of a block that ended broken.
        fill.Finish(bounds, flush);
    }
    // The bounds are gathered per kind during the walk and merged once here, into each token's row
    // and into the intervals of the range or place. A slot with low above high got no id and must
    // not widen anything. Like the bits, they are merged even if the walk failed.
    for (uint32 k = 0; k < sindex::TRowBounds::kSlots; ++k) {
        if (bounds.m_low[k] > bounds.m_high[k])
            continue;
        for (uint64 m = mask; m; m &= m - 1) {
            TSearchInterval& row = e.m_tokenIntervals[__builtin_ctzll(m)][k];
            row.Set(std::min(row.low, bounds.m_low[k]), std::max(row.high, bounds.m_high[k]));
        }
        pz::Interval<unsigned int>& own = intervals[k];
        own.Set(std::min(own.low, bounds.m_low[k]), std::max(own.high, bounds.m_high[k]));
    }
    return walked;
}

// Fills the rows from a place block. Kind 10 is accepted and no group is left out. No span is
// recorded, so SearchPlaces decodes the block again if the place's intervals meet the estimate's.
bool CSIndexSearcher_Split::SearchPlaces_FillTokenMask(CSKeywordTokens::PlaceToken& place, const uint64& mask,
                                                       uint64 offset, uint64& size)
{
    sindex::TBlockCursor cursor;
    if (!StartBlock(cursor, kPlaceSection, offset, ~uint64(0), size))
        return false;
    return FillBlock(cursor, false, mask, true, false, place.m_intervals, [](uint32) { return false; });
}
