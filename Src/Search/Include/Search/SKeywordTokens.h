#pragma once
// The keyword tokens of one offline search run: the query split into words (main list), the tokens
// derived from them that the location index may hold (auxiliary and merged lists), each token's
// key ranges per selected map and the place entries collected per map.
#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Interval.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class CSSearchEngine;

class CSKeywordTokens : public pzAlloc {
public:
    // The ranges of one token in one map.
    struct TokenRange {
        pz::vector<CDBTools::TTokenRange> m_ranges;
    };

    // m_kind bits.
    static constexpr uint16 kKindWord = 0x0001;
    static constexpr uint16 kKindNumber = 0x0002;
    static constexpr uint16 kKindHyphenNumber = 0x0004;
    static constexpr uint16 kKindCJ = 0x0010;
    static constexpr uint16 kKindPoiCategory = 0x0020;
    static constexpr uint16 kKindPoiSubcategory = 0x0040;
    static constexpr uint16 kKindPlaceKey = 0x0100;
    static constexpr uint16 kKindAddressLineWord = 0x0200;
    static constexpr uint16 kKindCountry = 0x0400;
    // m_nextAux of a token that ends a chain.
    static constexpr uint8 kNoAux = 255;
    // Size of the main list, and the auxiliary list sizes at which address lines and POI
    // categories stop.
    static constexpr uint32 kMaxTokens = 30;
    static constexpr uint32 kMaxAddressAuxTokens = 30;
    static constexpr uint32 kMaxPoiAuxTokens = 32;
    // Characters of the work buffers, terminator included.
    static constexpr uint32 kWorkBuffer = 512;

    struct Token {
        Token()
            : m_bPartial(0), m_bAddressPart(0), m_bCountry(0), m_bWord(0), m_bNumeric(0), m_bReserved(0),
              m_bAddressLine(0), m_bExcluded(0)
        {
        }
        // The flags bits 0 to 4 (partial to numeric) of other.
        void CopyLowFlags(const Token& other)
        {
            m_bPartial = other.m_bPartial;
            m_bAddressPart = other.m_bAddressPart;
            m_bCountry = other.m_bCountry;
            m_bWord = other.m_bWord;
            m_bNumeric = other.m_bNumeric;
        }

        pz::StringW m_text;
        uint64 m_mask = 0;
        uint32 m_rangeCount = 0;
        uint32 m_value = 0;
        uint16 m_kind = 0;
        uint8 m_nextAux = 0;
        uint8 m_hits = 0;
        uint8 m_cjPos = 0;
        uint32 m_index = 0;
        uint8 m_bPartial : 1;
        uint8 m_bAddressPart : 1;
        uint8 m_bCountry : 1;
        uint8 m_bWord : 1;
        uint8 m_bNumeric : 1;
        uint8 m_bReserved : 1;
        uint8 m_bAddressLine : 1;
        // Left out of the word list that result records are matched against.
        uint8 m_bExcluded : 1;
        TokenRange* m_ranges = nullptr;
    };

    struct PlaceToken {
        static constexpr uint32 kIntervals = 11;
        PlaceToken()
        {
            for (pz::Interval<unsigned int>& i : m_intervals)
                i.Set(0xFFFFFFFFu, 0u); // empty: low above high
        }
        // Intervals as stored: the interval's own copy would order an empty one.
        PlaceToken(const PlaceToken& other) { *this = other; }
        PlaceToken& operator=(const PlaceToken& other)
        {
            m_mask = other.m_mask;
            m_entryInfo = other.m_entryInfo;
            m_entryInfo2 = other.m_entryInfo2;
            m_placeId = other.m_placeId;
            m_hitFlag = other.m_hitFlag;
            m_doneFlag = other.m_doneFlag;
            for (uint32 i = 0; i < kIntervals; ++i)
                m_intervals[i].Set(other.m_intervals[i]);
            return *this;
        }

        uint64 m_mask = 0;
        uint64 m_entryInfo = 0;
        uint64 m_entryInfo2 = 0;
        uint32 m_placeId = 0;
        uint8 m_hitFlag = 0;
        uint8 m_doneFlag = 0;
        pz::Interval<unsigned int> m_intervals[kIntervals];
    };

    // A token list: the main list, or a caller's list of one named item.
    using Tokens = pz::deque<Token>;

    explicit CSKeywordTokens(CSSearchEngine* engine);
    virtual ~CSKeywordTokens() = default;
    CSKeywordTokens(const CSKeywordTokens&) = delete;
    CSKeywordTokens& operator=(const CSKeywordTokens&) = delete;

    // ---- The run's token building ----
    // Tokens of the engine's query with their derived tokens; false (m_error 10) when a free-text
    // query leaves no token.
    bool Init();
    void CleanUp() { m_tokens.clear(); }

    // ---- Tokenisation ----
    // Splits text (rewritten in place: separators marked, trimmed) into the main list.
    bool Tokenize(char16_t* text);
    // The same for one named item, into out (up to 30 tokens, no address line, no hyphen pairs).
    bool Tokenize(char16_t* text, pz::deque<Token>& out);
    // One main token from the buffered word, emptied unless the list is full (then false).
    bool CreateToken(char16_t* word, unsigned short& position, unsigned char& cjCounter, bool afterHyphen, bool cj);
    bool CreateCJTokens(char16_t* run, unsigned short& position, unsigned char& cjCounter);
    bool CreateCJToken(char16_t* text, unsigned short& position, unsigned char runPos, unsigned char cjNumber);
    // First token of list outside CJ runs whose text is text, case-sensitive; null when none.
    static Token* TokenExists(pz::deque<Token>& list, const char16_t* text);
    // Decimal digits only; an empty text is one.
    static bool IsHnValue(const Token& token);
    static bool CheckIfHouseNumber(const char16_t* text);
    static bool CheckIfZipCode(const char16_t* text);
    static bool IsCjHnSymbol(char16_t c);
    // Main tokens worth ordering: all, less one or two in a free-text search of 3 or more.
    unsigned TokensToSort() const;
    void SwapTokens(pz::deque<Token>& other) { m_tokens.swap(other); }

    // ---- Derived tokens ----
    // "A-B" and "A B" for the last two main tokens; false with fewer than two.
    bool CreateHyphenedAuxToken();
    // The first line of a house-number (mode 2) or crossing (mode 512) query; false at 30
    // auxiliary tokens. position is not used.
    bool CreateAddressAuxToken(char16_t* line, unsigned short& position, unsigned short mode);
    // The place key of the address search step, into the main list.
    bool AddAddressToken();
    // A country token; word -1 puts it into the main list, otherwise its mask is word's bit.
    bool AddCountryToken(const char16_t* text, int word);
    // Country tokens for the query words that name a country of the map.
    bool AddCountryTokens();
    // "GBR" for "uk"; false for any other text or null.
    static bool GetAlternativeCountryToken(const char16_t* text, pz::StringW& out);
    // Category tokens for the query words equal to a word of name; false when none was added or
    // the auxiliary list holds 32 tokens.
    bool AddPoiToken(const pz::StringW& format, int category, int subcategory, const char16_t* name);
    bool AddPoiTokens();
    bool CreateMergedTokens();
    // Keeps the best auxiliary tokens of each kind and chains them to their main tokens.
    bool FilterAuxTokens();
    // Marks as partial the main tokens that begin another one.
    bool CheckOverlaps();
    // Whether text (a list separated by "," and ";" when list) matches the address line's house
    // number; exact tells an equal match. Without an address line: true and exact.
    bool MatchHN(char16_t* text, bool list, bool& exact);

    // ---- The per-map passes ----
    // Empties the ranges, range counts and place lists of every map, keeping their memory.
    void CleanCollectedTokenInfo();
    // The same, and frees the place lists.
    void ResetCounters();
    // One place list per selected map; false when memory runs out.
    bool PreparePlaceInfoContainers(uint32 mapCount);
    // The index types of one keyword pass (bit b: type b) for the current map.
    bool ProcessObjectType(uint64& mask, bool fuzzy, bool retry);
    // The place keys' ranges of an address search; ok false when one has none in the map.
    bool FillFixedRanges(uint32 map, uint64 mask, bool& ok);
    bool FillRanges(uint32 map, uint32 type);
    bool FillFuzzyRanges(uint32 map, uint32 type);
    bool FillPlaceInfo(uint32 map, uint32 type, bool fuzzy, bool retry);
    // The map's found counts, the run's minimum of matched tokens and the ranges ordered.
    bool Process(uint32 map);
    // Prepares the current map for the index searchers; ok tells whether it is searched.
    bool Validate(bool& ok);
    bool IsTokenFuzzyCandidate(const Token& token);
    // The same without the run's hook: no CJ token, no place key, no decimal digit.
    static bool FuzzyCandidate(const Token& token);
    // One main token holds more than 30000 ranges.
    bool EnoughRangesCollected() const;
    bool QueryIsCategorySearch() const;
    bool AreTokensForSearchByCategory() const;
    bool IsShortQuery() const;
    // The request's hint category: the POI category named like the whole query.
    void AssignCategorySearchHint();

    CSSearchEngine* m_pEngine;
    pz::deque<Token> m_tokens;
    pz::deque<Token> m_auxTokens;
    pz::deque<Token> m_mergedTokens;
    pz::vector<pz::vector<PlaceToken>> m_placeInfo;
    pz::vector<TokenRange> m_tokenRanges;
    pz::vector<TokenRange> m_auxRanges;
    pz::vector<TokenRange> m_mergedRanges;
    pz::StringW m_queryText;
    uint32 m_script = 0;
    uint8 m_minMatchedTokens = 0;
    uint64 m_wordMask = 0;
    uint64 m_numberMask = 0;
    uint64 m_textMask = 0;
    uint64 m_numericMask = 0;
    uint8 m_matchedTokens = 0;
    uint8 m_numberCount = 0;
    uint8 m_wordCount = 0;
    bool m_hasCJ = false;
    bool m_hasCJChars = false;
    bool m_hasDigitToken = false;
    bool m_regionStep = false;
    pz::StringW m_hnSeparators;
    pz::StringW m_hnList;
    const char16_t* m_hnCursor = nullptr;

private:
    // The range tables (tokens x selected maps, each token at its row), the query facts over the
    // main tokens and the minimum of tokens a map must match.
    void BuildRangeTables();
    // Where a tokenisation puts its tokens: the main list, or a single item's list.
    struct TTarget {
        pz::deque<Token>& m_list;
        bool m_bSingle;
    };
    void Split(TTarget target, char16_t* text);
    bool MakeToken(TTarget target, char16_t* word, unsigned short& position, unsigned char& cjCounter,
                   bool afterHyphen, bool cj);
    bool MakeCJTokens(TTarget target, char16_t* run, unsigned short& position, unsigned char& cjCounter);
    bool MakeCJToken(TTarget target, char16_t* text, unsigned short& position, unsigned char runPos,
                     unsigned char cjNumber);
    // The country token of text for main word w: merged into an existing one, else appended.
    void MergeCountryToken(const char16_t* text, uint32 w);
};
