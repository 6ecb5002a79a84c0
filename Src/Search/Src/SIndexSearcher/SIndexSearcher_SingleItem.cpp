/*
 * Finds the one record nearest to a position among those of a given kind that match every token.
 * The token ranges are reset, a bit table is laid out for just the hash indexes of that kind, and
 * the tokens' blocks are decoded into rows that are joined into a valid set. Each valid bit is
 * then turned back into a hash entry, its records are read, and the closest one of the wanted type
 * is kept. The steps depend on each other in this order, as each fills members that the next one
 * reads.
 */
#include "../SIndexSearcher_SingleItem.h"

#include "EntryLists.h"
#include "SplitBlocks.h"

#include <DBTools/TokenRange.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <algorithm>

#undef SEARCH_LOG
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using Token = CSKeywordTokens::Token;

namespace {

// An empty interval has this low end and a high end of 0, so that min and max with the first real
// bit set both ends to it.
constexpr uint32 kItemEmpty = 0xFFFFFFFFu;
// Every record field the single item compares: the full read.
constexpr uint8 kReadAll = 15;

} // namespace

CSIndexSearcher_SingleItem::CSIndexSearcher_SingleItem(CSSearchEngine* engine) : m_pEngine(engine) {}

bool CSIndexSearcher_SingleItem::Cancelled() const
{
    return m_pEngine->m_pSearchInfo && m_pEngine->m_pSearchInfo->IsAborted();
}

pz::vector<CDBTools::TTokenRange>* CSIndexSearcher_SingleItem::Ranges(Token& token, int32 mapIndex) const
{
    if (!token.m_ranges || mapIndex < 0 || uint32(mapIndex) >= m_pEngine->m_pMaps->GetCount())
        return nullptr;
    return &token.m_ranges[mapIndex].m_ranges;
}

// The kinds do not follow the bounds in number order: 7 lies between 4 and 5. The table covers
// this kind alone, and m_kindStart converts between its bits and the map's ids. With b[3] = 101
// kind 7 gets a start of 100; bit 0 is then id 101 and hash entry 100.
void CSIndexSearcher_SingleItem::KindRange(uint8 kind)
{
    const uint32* b = m_pEngine->m_pMaps->GetKindBounds();
    // The bound each kind ends at, and the one it starts after (index into b, -1 none).
    int from = -1, to = -1;
    switch (kind) {
    case 1: from = -1, to = 0; break;
    case 2: from = 0, to = 1; break;
    case 3: from = 1, to = 2; break;
    case 4: from = 2, to = 3; break;
    case 7: from = 3, to = 4; break;
    case 5: from = 4, to = 5; break;
    case 6: from = 5, to = 6; break;
    case 8: from = 6, to = 7; break;
    case 9: from = 7, to = 8; break;
    default: from = 8, to = -1; break;
    }
    // A kind starts one below the end of the kind before it (its first bit is the hash index
    // right after that end).
    m_kindStart = from < 0 || b[from] == 0 ? 0 : b[from] - 1;
    m_kindEnd = to < 0 ? m_pEngine->m_pMaps->GetLsdHashCount() : b[to];
}

// Returns true only if a record was written to out. False covers a token without ranges, a cancel,
// a failed step and an empty valid set alike; for a cancel noticed during the reset or the
// estimate, m_error tells the difference.
bool CSIndexSearcher_SingleItem::Search(CSKeywordTokens::Tokens& tokens, const pz::Vec2<int>& position,
                                        const uint32& indexSelector, const uint8& kind, const uint8& objectKind,
                                        const uint8& category, const bool& detailed, TLocationData& out)
{
    (void)indexSelector;
    if (!m_pEngine->m_pMaps || !m_pEngine->m_pTokens)
        return false;
    CSSearchMaps& maps = *m_pEngine->m_pMaps;
    const int32 mapIndex = maps.GetSelectedSlot();
    if (!ResetTokenLoadedFlags(mapIndex, tokens))
        return false;
    KindRange(kind);
    m_kind = kind;
    if (!InitEstimationHashTable(tokens)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initializing estimation hash table for map ID: %d", "Search",
                   PZ_FUNC_NAME, int(mapIndex));
        return false;
    }
    if (!Search_Estimate(mapIndex, tokens) || kind >= m_estimation.m_slotCount)
        return false;
    CSEstimationHashTable& e = m_estimation;
    // The kind is used as an index into the intervals, and m_slotCount, against which it was
    // checked, is set by the table setup above.
    const TSearchInterval current = e.m_intervals[kind];
    if (current.low == kItemEmpty || current.low > current.high)
        return false;

    // The record readers take the tokens from the engine.
    m_pEngine->m_pTokens->SwapTokens(tokens);
    // Gives the caller its tokens back on every way out, also when no record is found.
    struct TSwapBack {
        CSSearchEngine* engine;
        CSKeywordTokens::Tokens& tokens;
        ~TSwapBack() { engine->m_pTokens->SwapTokens(tokens); }
    } swapBack{m_pEngine, tokens};

    const uint32 matched = uint32(__builtin_popcountll(m_foundMask));
    bool found = false;
    pz::vector<TLocationData> list;
    // The entries as wide as the map stores them: a 4-byte read of an 8-byte table would take
    // half an offset.
    const bool wide = maps.WideHashEntries();
    // The interval is cut to the table's last bit. Words are taken whole, so the first and the
    // last can hold bits outside the interval, which the loop passes over.
    const uint64 last = std::min<uint64>(current.high, uint64(e.m_hashSize) - 1);
    for (uint64 w = current.low / 64; w <= last / 64; ++w) {
        for (uint64 bits = e.m_valid[w]; bits; bits &= bits - 1) {
            const uint64 b = w * 64 + uint64(__builtin_ctzll(bits));
            if (b < current.low || b > last)
                continue;
            Candidate c;
            c.Reset();
            c.m_mapIndex = uint16(mapIndex);
            c.m_kind = kind;
            c.m_tokenMask = c.m_requiredTokenHits = uint32(m_foundMask);
            c.m_hasRequiredTokens = 1;
            c.m_hitCount = c.m_exactHitCount = uint8(matched & 0x7F);
            c.m_classRank = 0;
            if (!maps.ReadLsdHashInfo(uint32(m_kindStart + b), c.m_recordId, wide))
                continue; // that location only
            if (detailed) {
                TLocationData record;
                if (maps.ReadLocation_ExtraInfo(c, record))
                    Consider(record, position, objectKind, category, out, found);
                continue;
            }
            list.clear();
            if (maps.ReadLocations(c, list, kReadAll))
                for (TLocationData& record : list)
                    Consider(record, position, objectKind, category, out, found);
        }
    }
    return found;
}

// Until the first match out keeps what the caller had in it, so found, and not the distance in
// out, has to decide whether a record is the first.
void CSIndexSearcher_SingleItem::Consider(TLocationData& record, const pz::Vec2<int>& position, const uint8& objectKind,
                                          const uint8& category, TLocationData& out, bool& found) const
{
    if (record.m_kind != objectKind || record.m_objectType != category)
        return;
    record.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(position, record.m_Pos));
    // A tie keeps the record read first.
    if (!found || record.m_distance < out.m_distance) {
        out = record;
        found = true;
    }
}

// Empties the intervals and done marks that an earlier search left in the tokens, without which
// ranges would count as decoded already. It also decides early whether a match is possible: with
// the masks 1 and 2 and no ranges for the second token, m_allMask is 3 and m_foundMask 1, so the
// answer is false and no block is read.
bool CSIndexSearcher_SingleItem::ResetTokenLoadedFlags(int32 mapIndex, CSKeywordTokens::Tokens& tokens)
{
    m_allMask = m_foundMask = 0;
    for (Token& token : tokens) {
        if (Cancelled()) {
            m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
            return false;
        }
        m_allMask |= token.m_mask;
        pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapIndex);
        if (!ranges || ranges->empty())
            continue;
        m_foundMask |= token.m_mask;
        for (CDBTools::TTokenRange& r : *ranges) {
            for (pz::Interval<unsigned int>& i : r.m_Intervals)
                i.Set(kItemEmpty, 0u);
            r.m_Done = 0;
        }
    }
    return m_foundMask == m_allMask;
}

bool CSIndexSearcher_SingleItem::InitEstimationHashTable(CSKeywordTokens::Tokens& tokens)
{
    // An end below the start is a kind whose bounds run backwards: no hash index either.
    if (m_kindEnd <= m_kindStart)
        return false;
    CSEstimationHashTable& e = m_estimation;
    e.m_hashSize = m_kindEnd - m_kindStart;
    e.m_ownHash = 0;
    e.m_first = 0;
    // The extra word makes room for a rest: 100 bits take 2 words, 128 take 3, and the word b / 64
    // exists for every bit b below the size.
    e.m_words = e.m_hashSize / 64 + 1;
    e.m_slotCount = CSEstimationHashTable::kSlots;
    e.m_startWord = 0;
    e.m_hits = e.m_expectedHits = 0;
    e.m_usedSlots = 0;
    m_savedKind = 255;
    e.m_tokenCount = uint8(std::min<size_t>(tokens.size(), CSKeywordTokens::kMaxTokens));
    uint64 total = 0;
    const int laid = CSIndexSearcher::LayoutEstimationTable(e, m_buffer, m_savedIntervals, m_tokenLoaded, total);
    if (laid == 1) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> [Single Item] Error allocating estimation hash table of size: %u",
                   "Search", PZ_FUNC_NAME, unsigned(total));
        return false;
    }
    if (laid == 2) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> [Single Item] Error attaching buffer to hash table", "Search",
                   PZ_FUNC_NAME);
        return false;
    }
    if (!m_decoderScratch.set(size_t(m_pforBlockSize) * 8)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> [Single Item] Error allocating decoder buffer size", "Search",
                   PZ_FUNC_NAME);
        return false;
    }
    return true;
}

// Joins the tokens one after the other. A token's ranges are decoded into its rows first, and only
// then does AddHits bring the rows into the joined set; m_first is 1 for the first token alone. A
// token that leaves no hits ends the search at once, because every token has to match.
bool CSIndexSearcher_SingleItem::Search_Estimate(int32 mapIndex, CSKeywordTokens::Tokens& tokens)
{
    CSEstimationHashTable& e = m_estimation;
    e.m_first = 1;
    e.Clear(e.m_acc, e.m_accWords);
    e.m_hits = 0;
    for (uint32 i = 0; i < CSEstimationHashTable::kSlots; ++i)
        e.m_intervals[i].Set(kItemEmpty, 0);
    bool any = false;
    for (Token& token : tokens) {
        if (Cancelled()) {
            m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
            return false;
        }
        if (!Search_Estimate_FillTokenMask(mapIndex, token))
            return false;
        for (uint64 bits = token.m_mask; bits; bits &= bits - 1) {
            const uint32 row = uint32(__builtin_ctzll(bits));
            if (row >= e.m_tokenCount)
                return false;
            // Reset for each row, so the test after the loop sees the count left by the token's
            // last row.
            e.m_hits = 0;
            e.AddHits(uint8(row));
        }
        e.m_first = 0;
        any = true;
        if (e.m_hits == 0)
            return false;
    }
    if (!any)
        return true;
    for (uint32 i = 0; i < CSEstimationHashTable::kSlots; ++i) {
        const TSearchInterval& cur = e.m_intervals[i];
        if (cur.low == kItemEmpty || cur.low > cur.high)
            continue;
        // Only the words that the joined intervals touch are copied into the valid set; the cut to
        // m_words - 1 keeps the loop inside the table.
        const uint32 last = std::min(cur.high / 64, e.m_words - 1);
        for (uint32 w = cur.low / 64; w <= last; ++w)
            e.m_valid[w] |= e.m_acc[w];
    }
    e.m_expectedHits += e.m_hits;
    return true;
}

bool CSIndexSearcher_SingleItem::Search_Estimate_FillTokenMask(int32 mapIndex, Token& token)
{
    pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapIndex);
    if (!ranges)
        return true;
    const bool cj = (token.m_kind & CSKeywordTokens::kKindCJ) != 0;
    for (CDBTools::TTokenRange& r : *ranges) {
        if (r.m_Done)
            continue;
        // m_End is still part of the range, so a block that starts there is decoded too.
        // Search_FillTokenMask gets offset by reference and moves it to the next block, which is
        // what brings the loop to its end.
        for (uint64 offset = r.m_Start; offset <= r.m_End;)
            if (!Search_FillTokenMask(r, offset, sindex::RangePlain(r), cj, token.m_mask, bool(token.m_bPartial),
                                      false)) {
                if (Cancelled())
                    m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
        r.m_Done = 1;
        if (Cancelled()) {
            m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
            return false;
        }
    }
    return true;
}

// Decodes one block and sets the bits of its entries in the row of each token in mask. Entries of
// other kinds are passed over with 0, while an id past the table or a row that does not exist
// gives -1 and fails the block.
bool CSIndexSearcher_SingleItem::Search_FillTokenMask(CDBTools::TTokenRange& range, uint64& offset, const bool& plain,
                                                      const bool& cj, const uint64& mask, const bool& withKind10,
                                                      const bool& far)
{
    (void)far; // no far groups for one known place
    if (Cancelled())
        return false;
    const bool compressed = m_pEngine->m_pMaps->IsBitCompressed_MainLocData();
    uint64 size = 0;
    const uint8* body = sindex::ReadBlock(*m_pEngine, m_entryBuffer, range.m_Table, offset,
                                          sindex::BlockLimit(offset, range.m_End), size,
                                          sindex::kSingleItemTexts, "FillBuffer");
    sindex::TBlockCursor cursor;
    if (!body || !cursor.Start(body, size, compressed, m_decoderScratch.data(), uint32(m_decoderScratch.size()),
                               m_pforUnitBits, m_pforBlockSize))
        return false;
    CSEstimationHashTable& e = m_estimation;
    sindex::TKindCache kinds(m_pEngine->m_pMaps->GetKindBounds());
    return sindex::WalkBlock(
        cursor, !plain && cj, m_pEngine->m_pSearchInfo, [](uint32) { return false; },
        [&](uint64 id, uint8) {
            const uint8 kind = kinds.Kind(id);
            if (kind != m_kind || (kind == 10 && !withKind10) || id <= m_kindStart)
                return 0;
            if (id - m_kindStart > e.m_hashSize)
                return -1;
            // Ids are 1-based and run over all kinds. With a start of 100 the id 171 becomes bit
            // 70, that is bit 6 of word 1.
            const uint32 b = uint32(id - m_kindStart - 1);
            for (uint64 bits = mask; bits; bits &= bits - 1) {
                const uint32 t = uint32(__builtin_ctzll(bits));
                if (t >= e.m_tokenCount)
                    return -1;
                TSearchInterval& row = e.m_tokenIntervals[t][m_kind];
                row.Set(std::min(row.low, b), std::max(row.high, b));
                e.SetTokenBits(uint8(t), b >> 6, uint64(1) << (b & 63));
            }
            // The range keeps its own interval beside the token's, widened by the same bit.
            pz::Interval<unsigned int>& own = range.m_Intervals[m_kind];
            own.Set(std::min(own.low, b), std::max(own.high, b));
            return 0;
        });
}

uint8* CSIndexSearcher_SingleItem::FillBuffer(uint32 section, uint64 offset, size_t size)
{
    return sindex::FillBlockBuffer(*m_pEngine, m_entryBuffer, section, offset, size, sindex::kSingleItemTexts,
                                   PZ_FUNC_NAME);
}
