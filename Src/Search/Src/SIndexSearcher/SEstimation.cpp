// The hit estimate of the index searcher: one bit set per token over the map's hash indexes,
// intersected per token combination, from all tokens down to single ones.
#include <Search/SIndexSearcher.h>

#include "EntryLists.h"

#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/TokenRange.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

#undef SEARCH_LOG
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using Token = CSKeywordTokens::Token;
using sindex::Span;

namespace {

constexpr uint32 kEmptyLow = 0xFFFFFFFFu;

// Both tests are needed, as an empty interval takes two forms: (kEmptyLow, 0) fails either one,
// but (kEmptyLow, kEmptyLow), as the layout sets it, would pass the low <= high test alone.
inline bool IntervalValid(const TSearchInterval& i) { return i.low != kEmptyLow && i.low <= i.high; }

// f(w) for the words of [first, last] that may hold accumulator bits: the noted ones, or every
// word there when they are not known.
template <class F> void ForAccWords(const CSEstimationHashTable& e, uint32 first, uint32 last, F f)
{
    // Nothing here relies on the order of the noted words, so each is tested against both ends
    // instead of stopping at the first one past last.
    if (e.m_accWords.m_tracked) {
        for (const uint32 w : e.m_accWords.m_list)
            if (w >= first && w <= last)
                f(w);
    } else {
        for (uint32 w = first; w <= last; ++w)
            f(w);
    }
}

} // namespace

// Takes a zero-based bit, so callers pass a one-based number less 1. Bit 130 lands in word 2 (130
// >> 6) as bit 2 (130 & 63). Just interval 0 of the token's row is widened; the other ten stay
// empty. The token and the bit must be in range, which both callers test beforehand.
void CSEstimationHashTable::Mark(uint8 token, uint32 bit)
{
    TSearchInterval& i = m_tokenIntervals[token][0];
    i.low = std::min(i.low, bit);
    i.high = std::max(i.high, bit);
    SetTokenBits(token, bit >> 6, uint64(1) << (bit & 63));
}

// While a set is tracked, the cost follows the words it touched and not the table size. This holds
// only if each word that became nonzero was noted: an unnoted one would keep its bits for the next
// combination. The list is reset last because it says which words to zero.
void CSEstimationHashTable::Clear(uint64* set, TWords& words)
{
    if (words.m_tracked)
        for (const uint32 w : words.m_list)
            set[w] = 0;
    else
        std::memset(set, 0, 8 * size_t(m_words));
    words.Reset();
}

// Merges one token into the accumulator and recounts m_hits. The caller sets m_first for the first
// token of a combination, which is copied in; later ones are ANDed. With bits {3, 70} and then
// {70, 130}, the intervals 3..70 and 70..130 cross to 70..70, so the second merge visits word 1
// alone, keeps its bit 6 and leaves m_hits at 1.
void CSEstimationHashTable::AddHits(const uint8& token)
{
    m_hits = 0;
    const TSearchInterval* own = m_tokenIntervals[token];
    const uint64* bits = m_tokenBits[token];
    // Only words that hold bits can change the result: a first merge into an empty accumulator
    // gives the token's own words, a later one keeps bits of the accumulator's words alone
    // (every other word of an interval is 0 before and after).
    const TWords* walk = nullptr;
    if (m_accWords.m_tracked) {
        if (!m_first)
            walk = &m_accWords;
        else if (m_accWords.m_list.empty() && (walk = TokenWords(token)) != nullptr)
            m_accWords.Reserve(walk->m_list.size(), m_words);
    }
    // The walked list does not grow during the loop: words are noted in m_accWords on a first
    // merge only, and then the walk goes over the token's own list.
    const size_t walkCount = walk ? walk->m_list.size() : 0;
    for (uint32 i = 0; i < kSlots; ++i) {
        TSearchInterval& cur = m_intervals[i];
        // The first token brings its own interval; a later one can only narrow it. If the token's
        // interval is empty, the crossing has low above high and the slot becomes empty, and a
        // slot once empty stays so for the later merges.
        if (m_first) {
            cur.Set(own[i]);
        } else if (IntervalValid(cur)) {
            const uint32 lo = std::max(cur.low, own[i].low), hi = std::min(cur.high, own[i].high);
            if (lo > hi)
                cur.Set(kEmptyLow, 0);
            else
                cur.Set(lo, hi);
        }
        if (!IntervalValid(cur))
            continue;
        // The interval ends are bit numbers and the loops go by 64-bit words, so an interval
        // 70..200 covers words 1 to 3. The cap keeps the last word inside the set.
        const uint32 first = cur.low / 64;
        const uint32 last = std::min(cur.high / 64, m_words - 1);
        if (walk) {
            for (size_t k = 0; k < walkCount; ++k) {
                const uint32 w = walk->m_list[k];
                if (w < first || w > last)
                    continue;
                const uint64 x = bits[w];
                uint64& a = m_acc[w];
                if (m_first) {
                    // Noted only on the step from zero to nonzero, so a word enters the list once.
                    // ListValidIds and the hit counts over such lists depend on words not being
                    // repeated.
                    if (!a && x)
                        m_accWords.Note(w);
                    a = x ? a | x : 0;
                } else {
                    a &= x;
                }
                m_hits += CHelperFunctions::CountBits(a);
            }
            continue;
        }
        // A first merge over words that held bits may set any of them.
        m_accWords.m_tracked = false;
        for (uint32 w = first; w <= last; ++w) {
            // A zero word of the token clears the accumulator's word in both modes, as the tracked
            // walk above does too.
            const uint64 x = bits[w];
            if (!x)
                m_acc[w] = 0;
            else
                m_acc[w] = m_first ? m_acc[w] | x : m_acc[w] & x;
            m_hits += CHelperFunctions::CountBits(m_acc[w]);
        }
    }
}

// Finds the slot of a number, or claims one, by linear probing from e % m_hashSize. With 10 slots,
// 23 starts at slot 3 and moves to 4 if 13 holds slot 3; after slot 9 the search wraps to 0. A
// slot value of 0 means free. It returns 0 when there is no slot array or each slot is used, and
// the full case is answered before any lookup.
int CSEstimationHashTable::Probe(uint32 e, uint32& slot)
{
    if (!m_slotIds || !m_hashSize || m_usedSlots >= m_hashSize)
        return 0;
    uint32 s = e % m_hashSize;
    for (uint32 tries = 0; tries < m_hashSize; ++tries) {
        const uint32 held = m_slotIds[s];
        if (held == e) {
            slot = s;
            return 1;
        }
        if (held == 0) {
            m_slotIds[s] = e;
            ++m_usedSlots;
            slot = s;
            return 1;
        }
        s = s + 1 == m_hashSize ? 0 : s + 1;
    }
    return 0;
}

// Gives a half-open range: a number belongs to kind 6 when low <= number < end. If the six earlier
// bounds peak at 50 and b[6] is 80, that is 50 to 79. Taking the maximum means the six need not
// ascend, and an end at or below low simply matches nothing.
void CSIndexSearcher::Kind6Range(uint32& low, uint32& end) const
{
    const uint32* b = m_pEngine->m_pMaps->GetKindBounds();
    // Ends of kinds 1, 2, 3, 4, 7 and 5 come before the end of kind 6.
    low = 0;
    for (uint32 i = 0; i < 6; ++i)
        low = std::max(low, b[i]);
    end = b[6];
}

// Cuts one zeroed buffer into all the arrays of the table, so the pointers in e, saved and loaded
// live only as long as the buffer is neither resized nor freed. Returns 0 when done, 1 when the
// buffer cannot be had and 2 when the parts do not add up to total.
int CSIndexSearcher::LayoutEstimationTable(CSEstimationHashTable& e, pz::mbuffer<uint8>& buffer,
                                           TSearchInterval*& saved, uint8*& loaded, uint64& total)
{
    const uint64 words = e.m_words;
    const uint8 n = e.m_tokenCount;
    // In units of 8 bytes: a bit row per token, three sets (accumulator, valid, window), 13 per
    // token (two row pointers and 11 intervals) and 22 for the two shared interval arrays. Two
    // tokens and 3 words without own hash give 8 * (6 + 9 + 26 + 22) + 1 = 505 bytes. A part added
    // below must be added here too.
    total = (e.m_ownHash ? 4 * uint64(e.m_hashSize) : 0) + 8 * (words * n + 3 * words + 13 * uint64(n) + 22) +
            n / 8 + 1;
    if (!buffer.set(size_t(total)))
        return 1;
    std::memset(buffer.data(), 0, buffer.size());

    // The 8-byte parts come first and the own-hash slot array (an odd count of 4-byte slots)
    // after them, so that every 64-bit word stays aligned.
    uint8* p = buffer.data();
    // Hands out the parts one after another, so the order of the calls is the layout.
    auto take = [&p](uint64 bytes) {
        uint8* at = p;
        p += bytes;
        return at;
    };
    e.m_acc = reinterpret_cast<uint64*>(take(8 * words));
    e.m_valid = reinterpret_cast<uint64*>(take(8 * words));
    e.m_window = reinterpret_cast<uint64*>(take(8 * words));
    e.m_tokenBits = reinterpret_cast<uint64**>(take(sizeof(uint64*) * e.m_tokenCount));
    for (uint32 t = 0; t < e.m_tokenCount; ++t)
        e.m_tokenBits[t] = reinterpret_cast<uint64*>(take(8 * words));
    e.m_tokenIntervals = reinterpret_cast<TSearchInterval**>(take(sizeof(TSearchInterval*) * e.m_tokenCount));
    for (uint32 t = 0; t < e.m_tokenCount; ++t) {
        e.m_tokenIntervals[t] = new (take(sizeof(TSearchInterval) * 11)) TSearchInterval[11];
        for (uint32 i = 0; i < 11; ++i)
            e.m_tokenIntervals[t][i].Set(kEmptyLow, 0);
    }
    e.m_intervals = new (take(sizeof(TSearchInterval) * 11)) TSearchInterval[11];
    saved = new (take(sizeof(TSearchInterval) * 11)) TSearchInterval[11];
    for (uint32 i = 0; i < 11; ++i) {
        e.m_intervals[i].Set(kEmptyLow, kEmptyLow);
        saved[i].Set(kEmptyLow, kEmptyLow);
    }
    e.m_slotIds = e.m_ownHash ? reinterpret_cast<uint32*>(take(4 * uint64(e.m_hashSize))) : nullptr;
    // One bit per token, zero from the memset above, so no token counts as loaded yet. Nine tokens
    // take 9 / 8 + 1 = 2 bytes.
    loaded = take(e.m_tokenCount / 8 + 1);
    // The sum above takes pointers and intervals to be 8 bytes each; a platform or a type change
    // that breaks this shows up here.
    if (uint64(p - buffer.data()) != total)
        return 2;

    e.m_tokenWords.clear();
    e.m_tokenWords.resize(n);
    e.m_seenWords = uint32(words / 64 + 1);
    e.m_tokenSeen.clear();
    const size_t seen = size_t(e.m_seenWords) * n;
    e.m_tokenSeen.resize(seen);
    // The row count is n only if both vectors reached their full size; otherwise it is 0, so that
    // it does not promise rows that are not there.
    e.m_tokenSeenRows = e.m_tokenSeen.size() == seen && e.m_tokenWords.size() == n ? n : 0;
    e.m_accWords.Reset();
    e.m_validWords.Reset();
    e.m_windowWords.Reset();
    return 0;
}

// Must run before the token rows are filled or combined, as it sizes the table for the current map
// and tokens and drops the results of the last estimate. On false an error has been logged and the
// table must not be used.
bool CSIndexSearcher::InitEstimationHashTable()
{
    CSEstimationHashTable& e = m_estimation;
    uint32 hashSize = m_pEngine->m_pMaps->GetMainHashSizeForCurrentMap();
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    const uint8 n = uint8(tokens.m_tokens.size());
    // A map without a main hash size gets a table that assigns its slots itself through Probe.
    // Otherwise the numbers in the lists serve directly as bit positions and no slot array is laid
    // out.
    e.m_ownHash = hashSize == 0 ? 1 : 0;
    if (hashSize == 0)
        hashSize = CSEstimationHashTable::kOwnHashSize;
    e.m_first = 0;
    e.m_hashSize = hashSize;
    // Numbers 1 to hashSize use bits 0 to hashSize - 1. A size of 1000 gives 16 words; an exact
    // multiple of 64 leaves one spare word.
    e.m_words = hashSize / 64 + 1;
    e.m_startWord = 0;
    e.m_tokenCount = n;
    e.m_slotCount = CSEstimationHashTable::kSlots;
    e.m_hits = e.m_expectedHits = 0;
    e.m_usedSlots = 0;
    // 255 is not below kSlots, so it stands for no saved interval until EstimateRounds stores one.
    m_savedKind = 255;

    uint64 total = 0;
    const int laid = LayoutEstimationTable(e, m_buffer, m_savedIntervals, m_tokenLoaded, total);
    if (laid == 1) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating estimation hash table of size: %u", "Search",
                   PZ_FUNC_NAME, unsigned(total));
        return false;
    }
    if (laid == 2) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error attaching buffer to hash table", "Search", PZ_FUNC_NAME);
        return false;
    }

    // Place-key tokens that begin with a dot may never be left out: IsTokenComboValid refuses each
    // combination that lacks one of these bits. If only token 1 of three is required, the pair
    // 0b101 is dropped.
    m_requiredMask = 0;
    for (const Token& t : tokens.m_tokens)
        if ((t.m_kind & CSKeywordTokens::kKindPlaceKey) && t.m_text.GetLength() > 0 && t.m_text.GetPtr()[0] == u'.')
            m_requiredMask |= t.m_mask;
    m_combinations.clear();
    m_combinationsMet = 0;
    m_budgetCut = false;
    m_decodedCount = 0;
    m_decoded.clear();
    m_validIds.clear();
    m_validListed = false;
    return true;
}

// The lists are read one at a time into the same buffer, so the largest size is enough and not the
// sum: lists of 100, 4000 and 700 bytes need 4000. Returns 0 when the map has no lists for the
// tokens.
uint64 CSIndexSearcher::Search_Estimate_IndexBufferSize(int32 mapId)
{
    uint64 largest = 0;
    ForEachToken([&](Token& token) {
        if (pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId))
            for (const CDBTools::TTokenRange& r : *ranges)
                largest = std::max(largest, Span(r));
        return true;
    });
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    // A negative map or one past the end of m_placeInfo has no place lists, which is not an error.
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (const CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId])
            largest = std::max(largest, place.m_entryInfo2);
    return largest;
}

// Fills the row of one token from its ranges and then from the place lists that carry its bit. The
// buffer must hold the largest list, as Search_Estimate_IndexBufferSize works it out. The kind-6
// ends are widened and never reset here, so they gather over all tokens. m_error is set for a
// failed read and for a cancel; a decoder that fails on its data returns false without it.
bool CSIndexSearcher::Search_Estimate_FillTokenMask(int32 mapId, bool newFormat, uint8* buffer, uint64 tokenBit,
                                                    const uint8& tokenIndex, uint32& kind6Low, uint32& kind6High)
{
    const bool filled = ForEachToken(
        [&](Token& token) {
            pz::vector<CDBTools::TTokenRange>* ranges = Ranges(token, mapId);
            if (!ranges)
                return true;
            const bool cj = (token.m_kind & CSKeywordTokens::kKindCJ) != 0;
            for (const CDBTools::TTokenRange& r : *ranges) {
                const uint64 size = Span(r);
                if (size && !m_pEngine->m_pMaps->ReadMainIndex(sindex::RangeType(r), r.m_Start, size, buffer)) {
                    const pz::StringA text(token.m_text);
                    SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read main index estimation for %s", "Search",
                               PZ_FUNC_NAME, text.GetPtr());
                    m_pEngine->m_error = CSSearchEngine::kErrorMissing;
                    return false;
                }
                const bool plain = sindex::RangePlain(r);
                // A list without position bytes keeps its numbers for registration (a token of
                // several bits reads its lists once per bit: the first read keeps them).
                uint32* record = nullptr;
                uint64 recorded = 0;
                const size_t first = m_decodedCount;
                // An entry takes at least one byte, so a list of 300 bytes holds at most 300
                // numbers and its byte size is enough room. The room is tested against
                // kMaxDecodedIds before DecodedRoom is asked for it.
                if (newFormat && size && (plain || !cj) && first + size <= kMaxDecodedIds && !Decoded(r))
                    record = DecodedRoom(size_t(size));
                const bool ok = newFormat ? Search_FillTokenMask(buffer, size, plain, cj, tokenIndex, kind6Low,
                                                                 kind6High, record, &recorded)
                                          : Search_Old_FillTokenMask(buffer, size, plain, cj, tokenIndex, kind6Low,
                                                                     kind6High);
                // The count moves on by the numbers written and not by the room asked for, so the
                // next list follows without a gap. Only a list read without failure is registered;
                // a partial one must not be taken for the whole.
                if (record) {
                    m_decodedCount = first + size_t(recorded);
                    if (ok)
                        m_decoded.push_back(TDecoded{&r, first, size_t(recorded)});
                }
                if (!ok || Cancelled()) {
                    // A decoder that stopped for a cancel leaves its code to this poll.
                    if (Cancelled())
                        m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                    return false;
                }
            }
            return true;
        },
        tokenBit);
    if (!filled)
        return false;
    CSKeywordTokens& tokens = *m_pEngine->m_pTokens;
    if (mapId >= 0 && uint32(mapId) < tokens.m_placeInfo.size())
        for (const CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[mapId]) {
            // A place may carry the bits of several tokens; its list is then read again for each
            // of them.
            if (!(place.m_mask & tokenBit))
                continue;
            if (!SearchPlaces_FillTokenMask(place.m_mask, place.m_entryInfo, place.m_entryInfo2, buffer, tokenIndex))
                return false;
            if (Cancelled()) {
                m_pEngine->m_error = CSSearchEngine::kErrorCancelled;
                return false;
            }
        }
    return true;
}

// Each entry is a delta, followed by a position byte if the list is cj and not plain. The running
// sum is a one-based number whose bit is one lower: deltas 3, 4, 60 give 3, 7, 67, which are bits
// 2 and 6 of word 0 and bit 2 of word 1. It returns false on a cancel, a cut entry or a number
// outside 1 to m_hashSize; bits set up to then stay in the row.
bool CSIndexSearcher::Search_FillTokenMask(uint8* list, uint64 size, const bool& plain, const bool& cj,
                                           const uint8& tokenIndex, uint32& kind6Low, uint32& kind6High,
                                           uint32* record, uint64* recorded)
{
    // Set before the early returns, so that they report nothing recorded.
    if (recorded)
        *recorded = 0;
    if (Cancelled())
        return false;
    CSEstimationHashTable& e = m_estimation;
    if (size == 0)
        return true;
    if (tokenIndex >= e.m_tokenCount)
        return false; // the first entry would fail on it
    uint32 low6 = 0, end6 = 0;
    Kind6Range(low6, end6);
    // The row's interval and the kind-6 ends in locals while the list is long: stores through
    // the table's pointers would make each entry reload them.
    TSearchInterval& row = e.m_tokenIntervals[tokenIndex][0];
    uint32 low = row.low, high = row.high, k6Low = kind6Low, k6High = kind6High;
    const uint64 hashSize = e.m_hashSize;
    const bool withPosition = !plain && cj;
    const TLocationSearchInfo* info = m_pEngine->m_pSearchInfo;
    e.ReserveTokenWords(tokenIndex, size);
    sindex::TListCursor cursor(list, size);
    uint64 id = 0;
    bool result = true;
    uint32* out = record;
    // The ids ascend: the bit word being filled stays in a register until the id leaves it.
    uint32 word = 0;
    uint64 pending = 0;
    // The kind-6 test compares the one-based number, while the ends kept are zero-based bits. When
    // the number leaves the current word, the collected bits must be flushed before word changes,
    // or they would land in the wrong place.
    auto set = [&](uint64 at) {
        const uint32 b = uint32(at - 1);
        if (at >= low6 && at < end6) {
            k6Low = std::min(k6Low, b);
            k6High = std::max(k6High, b);
        }
        if (b >> 6 != word) {
            e.SetTokenBits(tokenIndex, word, pending);
            word = b >> 6;
            pending = 0;
        }
        pending |= uint64(1) << (b & 63);
    };
    while (!cursor.AtEnd()) {
        // Eight one-byte deltas at a time: the list of a common word, whose locations lie close,
        // is mostly that. The numbers ascend, so the group's first and last bound its checks; a
        // group that fails one is left to the entry-by-entry reading below.
        while (!withPosition && cursor.m_size - cursor.m_used >= 8) {
            uint64 group = 0;
            std::memcpy(&group, cursor.m_data + cursor.m_used, 8);
            // A set top bit marks a byte that is not a complete one-byte delta. The entry-by-entry
            // code then reads one entry, and the outer loop tries groups again from there.
            if (group & 0x8080808080808080ull)
                break;
            // The group's sum from four 16-bit pair sums (each byte is below 128).
            const uint64 pairs = (group & 0x00FF00FF00FF00FFull) + ((group >> 8) & 0x00FF00FF00FF00FFull);
            // The multiplication adds the four pair sums into the top 16 bits. Bytes 1 to 8 give
            // pairs 3, 7, 11, 15 and a sum of 36, so x is id + 36, the group's last number. The
            // largest sum, 8 * 127 = 1016, fits in 16 bits. The low byte of the group is its first
            // entry on a little-endian machine.
            const uint64 x = id + ((pairs * 0x0001000100010001ull) >> 48);
            const uint64 first = id + (group & 0xFF);
            // Nothing of the group has been stored yet, so the slower path can read it again, keep
            // the entries before the bad one and fail exactly there. The test also keeps first - 1
            // from wrapping.
            if (first == 0 || x > hashSize)
                break;
            const uint32 b0 = uint32(first - 1), b7 = uint32(x - 1);
            // With bounds 50 and 80, a group from 52 to 60 is inside and one from 10 to 40 is
            // outside. One from 45 to 55 is neither and goes to the last branch, where each number
            // is tested.
            const bool inside6 = first >= low6 && x < end6;
            if (b0 >> 6 == b7 >> 6 && (inside6 || x < low6 || first >= end6)) {
                // One bit word, one side of kind 6's bounds.
                if (b0 >> 6 != word) {
                    e.SetTokenBits(tokenIndex, word, pending);
                    word = b0 >> 6;
                    pending = 0;
                }
                // Relies on strictly ascending numbers: seven steps of at least 1 that add up to 7
                // are all 1. Numbers 10 to 17 give b0 = 9 and set bits 9 to 16. The shift loses
                // nothing, as b0 and b7 lie in the same word.
                if (x - first == 7) {
                    // Eight numbers in a row: eight adjacent bits.
                    pending |= uint64(0xFF) << (b0 & 63);
                    if (out)
                        for (uint32 j = 0; j < 8; ++j)
                            out[j] = uint32(first + j);
                } else {
                    // Rebuilds the eight numbers from their deltas, since only the first and the
                    // last are known so far. The bits gather in one local because they all fall
                    // into the current word.
                    uint64 y = id, bits = 0;
                    for (uint32 j = 0; j < 8; ++j) {
                        y += (group >> (8 * j)) & 0xFF;
                        bits |= uint64(1) << ((y - 1) & 63);
                        if (out)
                            out[j] = uint32(y);
                    }
                    pending |= bits;
                }
                if (inside6) {
                    k6Low = std::min(k6Low, b0);
                    k6High = std::max(k6High, b7);
                }
                if (out)
                    out += 8;
            } else if (inside6 || x < low6 || first >= end6) {
                // All on one side of kind 6's bounds: no per-entry test of them.
                uint64 y = id;
                for (uint32 j = 0; j < 8; ++j) {
                    y += (group >> (8 * j)) & 0xFF;
                    const uint32 b = uint32(y - 1);
                    if (b >> 6 != word) {
                        e.SetTokenBits(tokenIndex, word, pending);
                        word = b >> 6;
                        pending = 0;
                    }
                    pending |= uint64(1) << (b & 63);
                    if (out)
                        out[j] = uint32(y);
                }
                if (inside6) {
                    k6Low = std::min(k6Low, b0);
                    k6High = std::max(k6High, b7);
                }
                if (out)
                    out += 8;
            } else {
                uint64 y = id;
                for (uint32 j = 0; j < 8; ++j) {
                    y += (group >> (8 * j)) & 0xFF;
                    set(y);
                    if (out)
                        *out++ = uint32(y);
                }
            }
            // As the numbers ascend, the group's two ends are enough for the interval. The cursor
            // and id then move past the whole group, because the next delta counts from its last
            // number.
            low = std::min(low, b0);
            high = std::max(high, b7);
            cursor.m_used += 8;
            id = x;
            // The abort is not polled once the list is used up, so a fully read list is not
            // reported as failed. Without a search info there is no polling. The error code is
            // left to the caller.
            if (info && !cursor.AtEnd() && info->IsAborted()) {
                result = false;
                break;
            }
        }
        if (!result || cursor.AtEnd())
            break;
        uint64 delta = 0;
        uint8 position = 0;
        // Here a cut entry fails the estimate.
        if (!cursor.Number(delta) || (withPosition && !cursor.Byte(position))) {
            result = false;
            break;
        }
        id += delta;
        // Zero has no bit, and a number above the hash size would fall outside the range the table
        // was laid out for.
        if (id == 0 || id > hashSize) {
            result = false;
            break;
        }
        set(id);
        low = std::min(low, uint32(id - 1));
        high = std::max(high, uint32(id - 1));
        if (out)
            *out++ = uint32(id);
        if (info && !cursor.AtEnd() && info->IsAborted()) {
            result = false;
            break;
        }
    }
    // The last word has no following number to flush it, so without this its bits would be lost.
    // It also runs after a failure, so the row agrees with the interval stored below.
    if (pending)
        e.SetTokenBits(tokenIndex, word, pending);
    if (record && recorded)
        *recorded = uint64(out - record);
    row.Set(low, high);
    kind6Low = k6Low;
    kind6High = k6High;
    return result;
}

// Reads the old format, where numbers are hashed to slots of the table. A plain delta is added
// whole; otherwise its lowest bit is a flag and d / 2 is added. The number is half the sum: a
// first d of 13 adds 6, gives number 3 and says that an extra number follows. Unlike in the new
// format, a cut list or a full table ends the reading with true and keeps what was marked.
bool CSIndexSearcher::Search_Old_FillTokenMask(uint8* list, uint64 size, const bool& plain, const bool& cj,
                                               const uint8& tokenIndex, uint32& kind6Low, uint32& kind6High)
{
    CSEstimationHashTable& e = m_estimation;
    uint32 low6 = 0, end6 = 0;
    Kind6Range(low6, end6);
    e.ReserveTokenWords(tokenIndex, size);
    sindex::TListCursor cursor(list, size);
    uint64 a = 0;
    while (!cursor.AtEnd()) {
        uint64 d = 0;
        uint8 position = 0;
        if (!cursor.Number(d))
            return true;
        if (plain) {
            a += d;
        } else {
            a += d / 2;
            if (cj && !cursor.Byte(position))
                return true;
        }
        // Only a table that assigns its own slots can take these numbers. For the others the list
        // adds nothing and the estimate goes on.
        if (!e.m_ownHash || !e.m_slotIds)
            return true;
        const uint32 number = uint32(a / 2);
        uint32 slot = 0;
        if (!e.Probe(number, slot))
            return true;
        const uint32 p = slot + 1;
        if (p == 0)
            return false;
        // The kind is judged by the number itself, but the ends kept are slots, because the window
        // is later cut from the bits of the slots.
        if (number >= low6 && number < end6) {
            kind6Low = std::min(kind6Low, p - 1);
            kind6High = std::max(kind6High, p - 1);
        }
        if (!plain) {
            // Up to two more numbers belong to the entry: one if the flag bit is set, one if the
            // number lies at or past the end of kind 6. They are read only to reach the next
            // entry. If one is cut, the return comes before Mark and the entry sets no bit.
            uint64 skipped = 0;
            if (((d & 1) && !cursor.Number(skipped)) || (number >= end6 && !cursor.Number(skipped)))
                return true;
        }
        if (tokenIndex < e.m_tokenCount && p <= e.m_hashSize)
            e.Mark(tokenIndex, p - 1);
        if (!cursor.AtEnd() && Cancelled())
            return false;
    }
    return true;
}

// Reads a place list of bare deltas into the token's row, with the same one-based numbers as the
// new format and no position bytes. An empty list is fine and a cut number ends the list with
// true. A number of 0 or above the hash size returns false without an error code, which only the
// failed read sets here.
bool CSIndexSearcher::SearchPlaces_FillTokenMask(const uint64& mask, const uint64& start, uint64 size, uint8* buffer,
                                                 const uint8& tokenIndex)
{
    (void)mask;
    if (size == 0)
        return true;
    if (!m_pEngine->m_pMaps->ReadMainIndex(5, start, size, buffer)) {
        SEARCH_LOG(pz::Log::eError,
                   "<%s><%s> Failed to read estimation main place index from %" PRIu64 ", size %" PRIu64, "Search",
                   PZ_FUNC_NAME, uint64_t(start), uint64_t(size));
        m_pEngine->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    CSEstimationHashTable& e = m_estimation;
    e.ReserveTokenWords(tokenIndex, size);
    sindex::TListCursor cursor(buffer, size);
    uint64 id = 0;
    while (!cursor.AtEnd()) {
        uint64 delta = 0;
        if (!cursor.Number(delta))
            return true;
        id += delta;
        if (id == 0)
            return false;
        if (tokenIndex >= e.m_tokenCount || id > e.m_hashSize)
            return false;
        e.Mark(tokenIndex, uint32(id - 1));
        if (!cursor.AtEnd() && Cancelled())
            return false;
    }
    return true;
}

// Keeps a copy of the accumulator's bits in [low, high) for the numeric pass. The old window is
// cleared first, so an empty range leaves an empty window. For 70 to 130, word 1 keeps bits 6 to
// 63 and word 2 keeps bits 0 and 1, that is 128 and 129.
void CSIndexSearcher::CopyWindow(uint32 low, uint32 high)
{
    CSEstimationHashTable& e = m_estimation;
    e.Clear(e.m_window, e.m_windowWords);
    if (low >= high)
        return;
    // Bits low up to, not including, high.
    const uint32 first = low / 64;
    const uint32 last = std::min((high - 1) / 64, e.m_words - 1);
    auto copy = [&](uint32 w) {
        uint64 keep = ~uint64(0);
        if (w == first)
            keep &= ~uint64(0) << (low & 63);
        const uint64 upto = uint64(high) - uint64(w) * 64;
        // The word that holds the end keeps its bits below high. Words further down have upto of
        // 64 or more and must skip the shift, which is undefined for a width of 64.
        if (upto < 64)
            keep &= (uint64(1) << upto) - 1;
        const uint64 v = e.m_acc[w] & keep;
        if (v)
            e.m_windowWords.Note(w);
        e.m_window[w] = v;
    };
    if (e.m_accWords.m_tracked)
        e.m_windowWords.Reserve(e.m_accWords.m_list.size(), e.m_words);
    ForAccWords(e, first, last, copy);
}

// Fills the rows of all tokens first and combines them after, so EstimateRounds gets no loader,
// and all tokens count as found. The buffer is reused for each list. False means a failed read, a
// bad list or a cancel.
bool CSIndexSearcher::Search_Estimate(int32 mapId, bool newFormat, uint8* buffer)
{
    CSEstimationHashTable& e = m_estimation;
    const uint8 n = e.m_tokenCount;
    uint32 kind6Low = kEmptyLow, kind6High = 0;
    for (uint8 t = 0; t < n; ++t)
        if (!Search_Estimate_FillTokenMask(mapId, newFormat, buffer, uint64(1) << t, t, kind6Low, kind6High))
            return false;
    if (n == 0)
        return true;
    // If no number of kind 6 was met, low is still above high, and 255 tells EstimateRounds to
    // build no window.
    const uint8 slot = kind6Low <= kind6High ? m_pEngine->m_pMaps->GetIndexKind(kind6Low) : uint8(255);
    return EstimateRounds(n, ~uint64(0), 64, kind6Low, kind6High, slot, nullptr);
}

// Tries all n tokens, then each set of n - 1, and so on, and ends at the first size that gives
// hits: three tokens go from the triple to the pairs to the single ones. m_valid collects the
// union of a round. True with m_expectedHits at 0 means that nothing matched; false comes only
// from a cancel or a failed load.
bool CSIndexSearcher::EstimateRounds(uint8 n, uint64 found, uint8 maxLeftOut, uint32 windowLow, uint32 windowHigh,
                                     uint8 windowSlot, const std::function<bool(uint8)>* load)
{
    CSEstimationHashTable& e = m_estimation;
    // Positions whose token is numeric merge in the second pass.
    uint64 numeric = 0;
    for (const Token& t : m_pEngine->m_pTokens->m_tokens)
        if (t.m_bNumeric)
            numeric |= t.m_mask;
    // A token's set is filled the first time a combination merges it.
    auto loaded = [&](uint8 t) {
        if (!load || (m_tokenLoaded[t >> 3] >> (t & 7) & 1))
            return true;
        if (!(*load)(t))
            return false;
        m_tokenLoaded[t >> 3] |= uint8(1u << (t & 7));
        return true;
    };
    const bool window = windowSlot < e.m_slotCount;

    for (uint8 k = n;;) {
        // With five tokens and at most two left out, sizes 5, 4 and 3 are tried.
        if (n - k > maxLeftOut)
            return true;
        GenerateTokenCombinations(n, k, found);
        e.Clear(e.m_valid, e.m_validWords);
        e.m_expectedHits = 0;
        bool stop = false;
        for (uint64 combo : m_combinations) {
            if (Cancelled())
                return false;
            e.Clear(e.m_acc, e.m_accWords);
            e.m_first = 1;
            e.m_hits = 0;
            for (uint32 i = 0; i < CSEstimationHashTable::kSlots; ++i)
                e.m_intervals[i].Set(kEmptyLow, 0);
            bool failed = false;
            for (uint8 t = 0; t < n && !failed; ++t) {
                if (Cancelled())
                    return false;
                // Numeric tokens wait for the second pass, so that the window can be taken from
                // what the other tokens gave.
                if (!(combo >> t & 1) || (numeric >> t & 1))
                    continue;
                if (!loaded(t))
                    return false;
                e.AddHits(t);
                e.m_first = 0;
                if (e.m_hits == 0) {
                    SaveInvalidTokenCombination(combo, t);
                    stop = true;
                    failed = true;
                }
            }
            // Must come before the numeric merges, which AND these bits away; the join below puts
            // them back. Numbers in the window therefore need not match the numeric tokens.
            if (!failed && !stop && window) {
                m_savedKind = windowSlot;
                m_savedIntervals[windowSlot].Set(e.m_intervals[windowSlot]);
                CopyWindow(windowLow, windowHigh);
            }
            if (!failed && !stop) {
                for (uint8 t = 0; t < n && !failed; ++t) {
                    if (Cancelled())
                        return false;
                    if (!(combo >> t & 1) || !(numeric >> t & 1))
                        continue;
                    if (!loaded(t))
                        return false;
                    e.AddHits(t);
                    // The merge has narrowed the interval. It is widened to the saved one again,
                    // because the union into m_valid visits only words inside the intervals and
                    // would miss the restored bits.
                    if (m_savedKind < CSEstimationHashTable::kSlots) {
                        TSearchInterval& cur = e.m_intervals[m_savedKind];
                        const TSearchInterval& saved = m_savedIntervals[m_savedKind];
                        cur.Set(std::min(cur.low, saved.low), std::max(cur.high, saved.high));
                    }
                    // AddHits counted before the window was joined in, so the count starts anew.
                    e.m_hits = 0;
                    auto join = [&e](uint32 w) {
                        const uint64 v = e.m_window[w] | e.m_acc[w];
                        if (v) {
                            e.m_acc[w] = v;
                            e.m_hits += CHelperFunctions::CountBits(v);
                        }
                    };
                    // The window holds bits of the accumulator's words only: it was cut from it
                    // in this combination, or never built.
                    if (e.m_accWords.m_tracked && e.m_windowWords.m_tracked) {
                        for (const uint32 w : e.m_accWords.m_list)
                            if (w >= e.m_startWord)
                                join(w);
                    } else {
                        // This walk may set words that were never noted, so the list can no longer
                        // be relied on to clear or visit the accumulator.
                        e.m_accWords.m_tracked = false;
                        for (uint32 w = e.m_startWord; w < e.m_words; ++w)
                            join(w);
                    }
                    e.m_first = 0;
                    if (e.m_hits == 0) {
                        SaveInvalidTokenCombination(combo, t);
                        failed = true;
                    }
                }
            }
            if (!failed && e.m_hits != 0) {
                for (uint32 i = 0; i < CSEstimationHashTable::kSlots; ++i) {
                    const TSearchInterval& cur = e.m_intervals[i];
                    if (!IntervalValid(cur))
                        continue;
                    const uint32 first = cur.low / 64;
                    const uint32 last = std::min(cur.high / 64, e.m_words - 1);
                    auto add = [&e](uint32 w) {
                        const uint64 a = e.m_acc[w];
                        if (a && !e.m_valid[w])
                            e.m_validWords.Note(w);
                        e.m_valid[w] |= a;
                    };
                    if (e.m_accWords.m_tracked)
                        e.m_validWords.Reserve(e.m_validWords.m_list.size() + e.m_accWords.m_list.size(),
                                               e.m_words);
                    ForAccWords(e, first, last, add);
                }
                // A sum over combinations: a number that matches two of them is counted twice
                // here, though it has one bit in m_valid.
                e.m_expectedHits += e.m_hits;
            }
        }
        // Past the combination budget the estimate keeps what it met.
        if (m_budgetCut) {
            m_reduced = 1;
            return true;
        }
        if (e.m_expectedHits != 0)
            return true;
        // Reached when no combination of this size gave a hit; any result from here on leaves out
        // at least one token.
        m_reduced = 1;
        if (--k == 0)
            return true;
    }
}

// Returns room for count numbers behind those kept so far. Growth at least doubles the buffer up
// to the cap: with 1000 held and 1100 needed, 2000 are asked for. As growth can move the buffer,
// the returned pointer is good only until the next call, and TDecoded keeps an offset instead of a
// pointer.
uint32* CSIndexSearcher::DecodedRoom(size_t count)
{
    const size_t need = m_decodedCount + count;
    if (need > m_decodedIds.size() &&
        !m_decodedIds.set(std::min(std::max(need, 2 * m_decodedIds.size()), kMaxDecodedIds))) {
        // The buffer is gone with the numbers kept so far: their lists are read again.
        m_decodedCount = 0;
        m_decoded.clear();
        return nullptr;
    }
    return m_decodedIds.data() + m_decodedCount;
}

// Compares the address of the range and not its content, so the ranges must stay where they are
// while m_decoded is in use. nullptr means the list has to be read.
const CSIndexSearcher::TDecoded* CSIndexSearcher::Decoded(const CDBTools::TTokenRange& r) const
{
    for (const TDecoded& d : m_decoded)
        if (d.m_range == &r)
            return &d;
    return nullptr;
}

// Turns the valid bits back into one-based numbers in ascending order: bit 6 of word 1 becomes 64
// + 6 + 1 = 71. The listed flag is set even when there is no table, and the list is then empty.
void CSIndexSearcher::ListValidIds()
{
    m_validListed = true;
    m_validIds.clear();
    CSEstimationHashTable& e = m_estimation;
    if (!e.m_valid)
        return;
    auto list = [&](uint32 w) {
        // x &= x - 1 drops the lowest set bit, so the loop runs once per number and not once per
        // bit position.
        for (uint64 x = e.m_valid[w]; x; x &= x - 1)
            m_validIds.push_back(w * 64 + uint32(__builtin_ctzll(x)) + 1);
    };
    if (e.m_validWords.m_tracked) {
        // Noted once each, in the order the combinations met them.
        pz::vector<uint32>& words = e.m_validWords.m_list;
        std::sort(words.begin(), words.end());
        for (const uint32 w : words)
            list(w);
    } else {
        for (uint32 w = 0; w < e.m_words; ++w)
            list(w);
    }
}

// The ones start at the end of v, the smallest arrangement, so next_permutation meets each choice
// once. Three tokens of size 2 give 0b110, 0b101, 0b011. More than 64 tokens would fit neither v
// nor the mask, and the list stays empty.
void CSIndexSearcher::GenerateTokenCombinations(uint8 tokenCount, uint8 size, uint64 found)
{
    m_combinations.clear();
    if (size > tokenCount || tokenCount > 64)
        return;
    uint8 v[64];
    for (uint32 i = 0; i < tokenCount; ++i)
        v[i] = i >= uint32(tokenCount - size) ? 1 : 0;
    do {
        // The count runs over all rounds and includes refused combinations, so it bounds the work
        // of the whole estimate. Those collected before the cut are still evaluated by
        // EstimateRounds, which then stops.
        if (m_combinationsMet >= kMaxCombinations) {
            m_budgetCut = true;
            return;
        }
        ++m_combinationsMet;
        uint64 mask = 0;
        for (uint32 i = 0; i < tokenCount; ++i)
            if (v[i])
                mask |= uint64(1) << i;
        if ((mask & ~found) == 0 && IsTokenComboValid(mask))
            m_combinations.push_back(mask);
    } while (std::next_permutation(v, v + tokenCount));
}

// Besides an empty mask and a missing required token, it refuses each mask that contains a set
// known to have no hits: 0b011 rules out 0b111 and 0b1011. As it is asked while a round's list is
// built, sets saved during a round take effect from the next one.
bool CSIndexSearcher::IsTokenComboValid(uint64 mask)
{
    if (mask == 0 || (mask & m_requiredMask) != m_requiredMask)
        return false;
    for (uint64 m : m_invalidCombinations)
        if ((m & mask) == m)
            return false;
    return true;
}

// Keeps the tokens up to and including upTo, the one whose merge left nothing: mask 0b1101 with
// upTo 2 is saved as 0b101. The shorter mask rules out more combinations than the full one would.
void CSIndexSearcher::SaveInvalidTokenCombination(uint64 mask, uint8 upTo)
{
    const uint64 through = upTo >= 63 ? ~uint64(0) : (uint64(2) << upTo) - 1;
    m_invalidCombinations.push_back(mask & through);
}
