#pragma once
// The components an offline search run creates: the map selection (SSearchMaps.h), the keyword
// tokens (SKeywordTokens.h), the key-range searcher and the index searchers (SIndexSearcher.h,
// SIndexSearcher_Split.h). The operations hand their own answer to a hook, which may replace it
// so that a run can be driven through any road, and may change the number of maps a run goes
// through.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Search/SIndexSearcher.h>
#include <Search/SIndexSearcher_Split.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchMaps.h>

#include <functional>

class CSSearchEngine;

// One call of a component: its operation, map and index type (-1 when the call has none), the
// fuzzy argument and a value the operation hands out (a mask, a count or the more flag).
struct TSearchComponentCall {
    const char* m_op;
    int m_map;
    int m_type;
    bool m_fuzzy;
    uint64 m_value;
};

class CSearchComponentHooks {
public:
    // Gets each call with its neutral answer in result and m_value; may change both.
    using THook = std::function<void(CSSearchEngine& engine, TSearchComponentCall& call, bool& result)>;
    static THook& Hook();
    // The neutral answer, then the hook's.
    static bool Answer(CSSearchEngine& engine, const char* op, int map, int type, bool fuzzy, uint64& value, bool neutral);
    static bool Answer(CSSearchEngine& engine, const char* op, int map, bool neutral)
    {
        uint64 value = 0;
        return Answer(engine, op, map, -1, false, value, neutral);
    }
};

// Looks the run's tokens up in the location index of one map and stores the key ranges found in
// each token's row of that map. Failures set the engine's m_error: 11 cancelled, 12 an index read,
// 13 no memory for the index buffer.
class CSKeyRangeSearcher : public pzAlloc {
public:
    // Characters of a word that are searched.
    static constexpr uint32 kMaxWord = 24;
    // Index types of the place entries, with and without the split index.
    static constexpr uint32 kPlaceEntryTypeSplit = 56;
    static constexpr uint32 kPlaceEntryType = 5;

    explicit CSKeyRangeSearcher(CSSearchEngine* engine) : m_engine(engine) {}
    virtual ~CSKeyRangeSearcher() = default;

    bool InitFixedRanges(uint32 map, uint64 mask);
    bool InitKeywordRanges(uint32 map, uint32 type);
    bool InitAuxKeywordRanges(uint32 map, uint32 type);
    bool InitMergedKeywordRanges(uint32 map, uint32 type);
    bool InitFuzzyKeywordRanges(uint32 map, uint32 type);
    // The edit-one variants of word searched as prefixes in type; ranges scored by the word's
    // length are appended to out from 4 characters on.
    bool GenerateAlternativeTokens(uint32 map, uint32 type, const char16_t* word, pz::vector<CDBTools::TTokenRange>& out);
    bool InitPlaceRanges(uint32 map, uint32 type, bool fuzzy, bool retry);
    bool FillCollectedPlaceRanges(uint32 map);

    // The search form of a token text: normalised, trimmed and cut to kMaxWord characters.
    static pz::StringW NormalizedWord(const pz::StringWBase& text);

private:
    // One lookup in the map's table of type; false (m_error 12) on a read failure.
    bool Search(uint32 map, uint32 type, const pz::StringWBase& text, pz::vector<CDBTools::TTokenRange>& out, bool partial);
    // The key ranges of type for each token of a list; place keys are looked up elsewhere.
    bool InitTokenRanges(uint32 map, uint32 type, pz::deque<CSKeywordTokens::Token>& tokens, bool skipPlaceKeys);
    bool Split() const;
    uint32 MapId(uint32 map) const;
    bool Cancelled();
    bool FillPlaces(uint32 map);
    // The three lists' place lookups through searcher (split: the same object, on a split map),
    // then the entries found into the map's place list.
    bool PlaceLists(uint32 map, uint32 type, bool fuzzy, bool retry, uint32 places, CSIndexSearcher& searcher,
                    CSIndexSearcher_Split* split);
    bool PlaceList(uint32 map, uint32 type, bool fuzzy, bool retry, pz::deque<CSKeywordTokens::Token>& list, int which,
                   CSIndexSearcher& searcher, CSIndexSearcher_Split* split, pz::vector<uint8>& buffer,
                   pz::vector<CDBTools::TTokenRange>& found);
    // The entries of one place range registered for token; false with m_error set (11, 12, 13).
    bool ClassicPlaceRange(uint32 map, uint32 type, bool fuzzy, CSKeywordTokens::Token& token,
                           const CDBTools::TTokenRange& range, CSIndexSearcher& searcher, pz::vector<uint8>& buffer);
    bool SplitPlaceRange(uint32 type, CSKeywordTokens::Token& token, const CDBTools::TTokenRange& range,
                         CSIndexSearcher_Split& searcher);
    // m_error 11 when the request is cancelled, else 12; false.
    bool PlaceSearchFailed();

    CSSearchEngine* m_engine;
};
