#pragma once
// The index searcher of a map without the split index: estimates which locations a useful
// combination of query tokens can reach (bit sets over the map's hash indexes, intersected per
// combination), then reads the entry lists of the tokens' key ranges, registers the listed
// locations in the candidate table of the search results, keeps the candidates that match the
// most tokens and hands them to the ranking.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Interval.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Search/LocationEngine.h>

#include <algorithm>
#include <functional>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <DBTools/TokenRange.h>
#include <Search/SSearchResults.h>

class CSSearchEngine;

using TSearchInterval = pz::Interval<uint32>;

// The estimation table of one map; its arrays live in the searcher's one buffer. Bit b of a bit
// set stands for hash index b + 1 (new format) or own-hash slot b (old format).
class CSEstimationHashTable {
public:
    // The slot count of the own hash, shared with the candidate table of such maps.
    static constexpr uint32 kOwnHashSize = 21875033u;
    static constexpr uint8 kSlots = 11;

    // The words of one bit set that may hold bits: a map of 10^6 hash indexes gives a set 15,626
    // words, of which a short list touches a few, so sparse sets are merged and cleared word by
    // word. m_tracked false: a word could not be noted, and the whole set is walked.
    struct TWords {
        pz::vector<uint32> m_list;
        bool m_tracked = true;

        __attribute__((always_inline)) void Note(uint32 w)
        {
            const size_t n = m_list.size();
            m_list.push_back(w);
            if (m_list.size() == n)
                m_tracked = false;
        }
        void Reset()
        {
            m_list.clear();
            m_tracked = true;
        }
        // Room for n words in all, doubling up to limit (a set's word count): the list grows
        // by a fixed step past a thousand elements, so one that grows word by word would be
        // copied over and over.
        void Reserve(size_t n, size_t limit)
        {
            n = std::min(n, limit);
            if (m_list.capacity() < n)
                m_list.reserve(std::min(std::max(n, 2 * m_list.capacity()), limit));
        }
    };

    // Merges token t into the accumulator over the current intervals; m_hits counts the result.
    void AddHits(const uint8& token);
    // Zeroes a bit set of m_words words through its noted words (the whole set when untracked).
    void Clear(uint64* set, TWords& words);
    // The noted words of token t's set; null when they are not all known.
    const TWords* TokenWords(uint8 t) const
    {
        return t < m_tokenWords.size() && m_tokenWords[t].m_tracked ? &m_tokenWords[t] : nullptr;
    }
    // Room for the words a list of size bytes can add to token t's set (a word a byte at most).
    void ReserveTokenWords(uint8 t, uint64 size)
    {
        if (t < m_tokenWords.size())
            m_tokenWords[t].Reserve(size_t(std::min<uint64>(m_words, m_tokenWords[t].m_list.size() + size)), m_words);
    }
    // Bits of word w of token t's set, noting the word when it held none (the decoders and Mark
    // set every token bit through it).
    __attribute__((always_inline)) void SetTokenBits(uint8 t, uint32 w, uint64 bits)
    {
        // Whether the word held bits, from the row's summary (a few kB that stay in the
        // first-level cache) rather than from the row: a sparse list's words then cost a
        // store each instead of a load that waits on memory.
        TTokenRow row;
        if (TokenRow(t, row)) {
            row.Set(w, bits);
            return;
        }
        uint64& word = m_tokenBits[t][w];
        if (!word && bits && t < m_tokenWords.size())
            m_tokenWords[t].Note(w);
        word |= bits;
    }
    // The set of one token with its summary, for a fill loop that sets many words of it; Set
    // is SetTokenBits of that token.
    struct TTokenRow {
        uint64* m_bits;
        uint64* m_seen;
        TWords* m_words;
        __attribute__((always_inline)) void Set(uint32 w, uint64 bits)
        {
            uint64& seen = m_seen[w >> 6];
            const uint64 b = uint64(1) << (w & 63);
            if (!(seen & b) && bits) {
                seen |= b;
                m_words->Note(w);
            }
            m_bits[w] |= bits;
        }
    };
    // Token t's row; false when it has no summary (SetTokenBits then reads the row instead).
    bool TokenRow(uint8 t, TTokenRow& row)
    {
        if (t >= m_tokenSeenRows || t >= m_tokenWords.size())
            return false;
        row = TTokenRow{m_tokenBits[t], m_tokenSeen.data() + size_t(t) * m_seenWords, &m_tokenWords[t]};
        return true;
    }
    // Bit `bit` of the token's set, its slot-0 interval widened to it.
    void Mark(uint8 token, uint32 bit);
    // The own-hash slot of location number e, stored there when new: 1 with slot, 0 when every
    // slot holds another number.
    int Probe(uint32 e, uint32& slot);
    bool IsValid(uint32 bit) const { return bit < m_hashSize && (m_valid[bit >> 6] >> (bit & 63) & 1u) != 0; }

    uint8 m_ownHash = 0;
    uint8 m_first = 0;
    uint32 m_hashSize = 0;
    uint32 m_startWord = 0;
    uint32 m_words = 0;
    uint8 m_tokenCount = 0;
    uint8 m_slotCount = 0;
    TSearchInterval** m_tokenIntervals = nullptr;
    uint32* m_slotIds = nullptr;
    uint64* m_acc = nullptr;
    uint64* m_valid = nullptr;
    uint64* m_window = nullptr;
    uint64** m_tokenBits = nullptr;
    uint32 m_hits = 0;
    uint32 m_expectedHits = 0;
    TSearchInterval* m_intervals = nullptr;
    // Own-hash slots in use: a full table is known without walking its 21.9 M slots.
    uint32 m_usedSlots = 0;
    // Per token the words its set holds bits in; the words of m_acc, m_valid and m_window that
    // may hold bits (each word noted once).
    pz::vector<TWords> m_tokenWords;
    TWords m_accWords, m_validWords, m_windowWords;
    // Per token one bit per word of its set, set when the word first holds bits (m_seenWords
    // words a token); m_tokenSeenRows 0 when they could not be allocated.
    pz::vector<uint64> m_tokenSeen;
    uint32 m_seenWords = 0;
    uint8 m_tokenSeenRows = 0;
};

class CSIndexSearcher : public pzAlloc {
public:
    // Combinations one estimate generates and evaluates over all its rounds; 30 tokens would
    // give C(30, 15), about 1.5e8, in one round, while 16 tokens give at most 65,535 in all.
    static constexpr uint32 kMaxCombinations = 65536;

    explicit CSIndexSearcher(CSSearchEngine* engine);
    // The members free themselves in reverse order: the invalid combinations, the
    // combinations, the buffer.
    ~CSIndexSearcher() = default;
    CSIndexSearcher(const CSIndexSearcher&) = delete;
    CSIndexSearcher& operator=(const CSIndexSearcher&) = delete;

    // Searches the current map; more is always left false (one call per map).
    bool Search(bool& more);
    // Estimates nothing: reads and registers every key range and place entry of map mapId.
    bool Search(int32 mapId, bool newFormat, uint8* buffer);
    // Registers one new-format entry list of size bytes in buffer for token (a
    // CSKeywordTokens::Token); forcedType -1 keeps indexType. False on a zero location number,
    // a full item array or a cancel.
    bool Search(void* token, uint8* buffer, bool filtered, uint32 indexType, uint64 start, uint64 size, bool plain,
                bool tagNew, bool mark, int forcedType);
    bool Search_Old(void* token, uint8* buffer, uint64 start, uint64 size, bool plain);
    bool SearchPlaces(uint64 mask, uint64 start, uint64 size, bool tagNew, uint8* buffer);
    // Keeps the candidates that match the most tokens.
    bool Search_FilterMissingHits();
    // Appends the candidates whose hash index is not above limit as place entries.
    bool ExtractPlaceInfo(uint32 limit, pz::vector<CSKeywordTokens::PlaceToken>& places);

    // ---- The estimate ----
    bool InitEstimationHashTable();
    // Lays out e's arrays in buffer for e's hash size, own-hash flag, token count and words, with
    // the saved intervals and the loaded-token bits: 0, 1 when the memory (total bytes) cannot be
    // had, 2 when the parts do not add up to it.
    static int LayoutEstimationTable(CSEstimationHashTable& e, pz::mbuffer<uint8>& buffer, TSearchInterval*& saved,
                                     uint8*& loaded, uint64& total);
    uint64 Search_Estimate_IndexBufferSize(int32 mapId);
    bool Search_Estimate(int32 mapId, bool newFormat, uint8* buffer);
    bool Search_Estimate_FillTokenMask(int32 mapId, bool newFormat, uint8* buffer, uint64 tokenBit,
                                       const uint8& tokenIndex, uint32& kind6Low, uint32& kind6High);
    // record, when given, receives the list's location numbers (at most one per byte) and
    // recorded their count.
    bool Search_FillTokenMask(uint8* list, uint64 size, const bool& plain, const bool& cj, const uint8& tokenIndex,
                              uint32& kind6Low, uint32& kind6High, uint32* record = nullptr,
                              uint64* recorded = nullptr);
    bool Search_Old_FillTokenMask(uint8* list, uint64 size, const bool& plain, const bool& cj,
                                  const uint8& tokenIndex, uint32& kind6Low, uint32& kind6High);
    bool SearchPlaces_FillTokenMask(const uint64& mask, const uint64& start, uint64 size, uint8* buffer,
                                    const uint8& tokenIndex);
    // Selections of size tokens out of tokenCount; only those whose tokens are all in found are
    // kept.
    void GenerateTokenCombinations(uint8 tokenCount, uint8 size, uint64 found = ~uint64(0));
    bool IsTokenComboValid(uint64 mask);
    void SaveInvalidTokenCombination(uint64 mask, uint8 upTo);

    CSSearchEngine* m_pEngine;
    uint32 m_candidateCount = 0;
    uint32 m_maxMatched = 0;
    uint8 m_reduced = 0;
    CSEstimationHashTable m_estimation;
    TSearchInterval* m_savedIntervals = nullptr; // 11, in m_buffer
    uint8 m_savedKind = 255;
    uint8* m_tokenLoaded = nullptr;
    pz::mbuffer<uint8> m_buffer;
    pz::vector<uint64> m_combinations;
    pz::vector<uint64> m_invalidCombinations;
    uint64 m_requiredMask = 0;
    // Combinations generated so far by this estimate.
    uint32 m_combinationsMet = 0;
    bool m_budgetCut = false;
    // The location numbers of each new-format list the estimate decoded without position bytes,
    // so that registration reads each list once; up to kMaxDecodedIds numbers in all.
    static constexpr size_t kMaxDecodedIds = size_t(1) << 22;
    struct TDecoded {
        const CDBTools::TTokenRange* m_range;
        size_t m_first, m_count;
    };
    // Grown without filling: a list's room is one number a byte, most of it written once.
    pz::mbuffer<uint32> m_decodedIds;
    size_t m_decodedCount = 0;
    pz::vector<TDecoded> m_decoded; // in the order of the estimate's reads
    pz::vector<uint32> m_validIds;  // the valid set's numbers, ascending, made before registration
    bool m_validListed = false;

protected:
    // What the entries of one list do to the items they register: the masks and flags they set.
    struct TEntryRules {
        uint32 m_mask;
        bool m_full, m_skipped, m_tagNew, m_mark;
        bool m_houseNumber; // registers the token as a house number and sets the type-3 mask
        bool m_type4;       // the type-4 mask and flag bit 3
        bool m_rankFlag;    // flag bit 2
        bool m_type8;
        uint64 m_limit;        // highest id that registers
        const uint64* m_valid; // the estimate's valid set, null: unfiltered
    };
    // Registers 1-based id of token's list; a new item gets secondWord. 1 registered, 0 skipped,
    // -1 the item array is full.
    inline int RegisterEntry(CSSearchHashTable& table, CSKeywordTokens::Token& token, const TEntryRules& rules,
                             uint64 id, uint8 position, uint32 secondWord);
    // The rounds of combinations from all n tokens down: each combination merges its tokens' bit
    // sets (load fills a token's set the first time one needs it; null: all are filled), the
    // window [windowLow, windowHigh) of the accumulator is kept in interval slot windowSlot for
    // the numeric tokens when windowSlot is below the slot count, and the rounds stop after
    // one with hits, at size 0, or when more than maxLeftOut tokens would be left out.
    bool EstimateRounds(uint8 n, uint64 found, uint8 maxLeftOut, uint32 windowLow, uint32 windowHigh, uint8 windowSlot,
                        const std::function<bool(uint8)>* load);

    // Calls f(token) for each token of the map's lists: main tokens, merged tokens, each followed
    // by its auxiliary chain; stops at the first false. With bit: only the main and merged
    // tokens whose mask has it, with their chains.
    template <class F> bool ForEachToken(F f, uint64 bit = 0);
    // The token's key ranges in map mapId; null when it has none there.
    pz::vector<CDBTools::TTokenRange>* Ranges(CSKeywordTokens::Token& token, int32 mapId) const;
    // The request's cancel byte, read once per entry.
    bool Cancelled() const { return m_pEngine->m_pSearchInfo && m_pEngine->m_pSearchInfo->IsAborted(); }
    void CopyWindow(uint32 low, uint32 high);
    // The item of slot s, appended zeroed when new; null when the item array is full.
    CSSearchHashTable::Item* FindOrAdd(CSSearchHashTable& table, uint32 s);
    // The position step of a CJ run for slot s: false skips the entry.
    bool PositionStep(CSSearchHashTable& table, uint32 s, uint8 cjPos, uint32 g);

private:
    bool SearchMap();
    // The hash indexes of kind 6: from the ends of kinds 1 to 5 and 7 up to the end of kind 6.
    void Kind6Range(uint32& low, uint32& end) const;
    // Room for count more decoded numbers after the kept ones; null when it cannot be had.
    uint32* DecodedRoom(size_t count);
    // The numbers the estimate decoded for range r; null when it kept none.
    const TDecoded* Decoded(const CDBTools::TTokenRange& r) const;
    void ListValidIds();
    // Registration of a list the estimate decoded: ids, ascending, meet the valid set.
    const uint32* m_listIds = nullptr;
    uint64 m_listIdCount = 0;
};
