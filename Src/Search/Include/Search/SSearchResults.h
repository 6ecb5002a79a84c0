#pragma once
// The candidate queues and ranking of one offline search run, with the candidate hash table of
// the current map. The hash table is prepared here in full; the ranking and result reading are
// neutral until their own code lands: queues stay empty unless a test fills them, and the
// answers of the other operations come from CSSearchResults::Hooks().
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Search/SSearchMaps.h>

#include <functional>

class CSSearchEngine;
class CSearchResults;
class CSEstimationHashTable;
struct TLocationData;

class CSSearchHashTable : public pzAlloc {
public:
    struct Item {
        uint32 m_slot;
        uint32 m_secondWord; // the tile key on split maps, else 0
        uint32 m_fullMask;
        uint32 m_markedMask;
        uint32 m_otherMask;
        uint32 m_savedOtherMask;
        uint32 m_placeMask;
        uint32 m_type8Mask;
        uint32 m_type3Mask;
        uint32 m_type4Mask;
        uint32 m_matchedCount;
        // Bit 0 a full match added a token, 1 an other match did, 2 matched through a ranking
        // index type, 3 type 4, 4 missing tokens between matched ones.
        uint8 m_flags;
        uint8 m_fullCount;
        uint8 m_matchedTokens;
        uint8 m_type3Count;
        uint8 m_type4Count;
    };

    CSSearchHashTable() = default;
    ~CSSearchHashTable() { Release(); }
    CSSearchHashTable(const CSSearchHashTable&) = delete;
    CSSearchHashTable& operator=(const CSSearchHashTable&) = delete;

    // The lowest and the highest set bit of mask into a filtering form; neutral here (both 0).
    void PrepareForFiltering(const uint32& mask, uint32& prepared) const;
    void Release();
    // The item of slot s, appended zeroed when new; null when the item array is full.
    Item* FindOrAdd(uint32 s);
    // Clears what the last search wrote, so that a table of the same size is not cleared in full:
    // the slots (and position words) of the items it added. False when the table must be made anew.
    bool ResetUsed(uint32 slots, uint32 capacity, bool positions);

    uint8 m_positions = 0;           // position words are kept
    uint32 m_slotCount = 0;
    uint32* m_pSlots = nullptr;      // 1-based item number per slot, valid when the item names the slot
    uint64* m_pPositions = nullptr;  // one per slot when m_positions
    Item* m_pItems = nullptr;
    uint32 m_itemCount = 0;
    uint32 m_capacity = 0;
    Item* m_pScratch = nullptr;
    uint32* m_pTouched = nullptr;    // the slot of each item added since the last reset
    uint32 m_touchedCount = 0;
    uint32 m_allocated = 0;          // items the arrays hold room for
    bool m_overrun = false;          // a position word may have been written for no item
    uint8 m_kindsSeen = 0; // bit 0 a candidate without interleaved missing tokens, bit 1 one with
};

class CSSearchResults : public pzAlloc {
public:
    // The smallest prime not below int(25,000,000 x 0.7) / 0.8: the slot count of a map whose
    // location head gives none, shared with the estimation table.
    static constexpr uint32 kDefaultHashSize = 21875033u;

    // Answers of the neutral operations while their code is not here: each op asks the hook with
    // its name and the neutral answer, and returns what the hook gives.
    using THook = std::function<bool(CSSearchResults& results, const char* op, bool neutral)>;
    static THook& Hooks();
    // The house-number token answers while the token lists are not here: TestHNToken asks it with
    // its text and list and takes the mask it gives, CompareWithGeneratedHNToken with its mask.
    using THNHook = std::function<bool(const char* op, const char16_t* text, bool numericOnly, uint64& mask)>;
    static THNHook& HNHooks();
    // Answers of InsertCrossLink (a: offset, b: tile) and AddCrossStreet (a: area reference, b:
    // name tile, the crossing) with what they receive.
    using TCrossHook = std::function<bool(const char* op, uint32 a, uint32 b, TLocationData* crossing)>;
    static TCrossHook& CrossHooks();
    // The distance EstimateTilesToSquare answers for a tile key while the ranking is not here.
    using TTileHook = std::function<uint32(uint32 tileKey)>;
    static TTileHook& TileHooks();

    // hashSize slots (0: kDefaultHashSize), capacity items and as many scratch items, a position
    // word per slot when positions; all cleared. False, logged, when the memory cannot be had.
    bool InitHashTable(uint32 hashSize, uint32 capacity, bool positions);
    CSSearchHashTable& GetHashTable() { return m_hashTable; }
    bool RegisterHNToken(uint64 mask, pz::StringW& text);
    bool FlushCandidates(bool newFormat, uint32 count, uint32 maxMatched, uint8 reduced, CSEstimationHashTable& estimation);
    uint32 EstimateTilesToSquare(uint32 tileKey);

    explicit CSSearchResults(CSSearchEngine* engine);
    ~CSSearchResults();
    CSSearchResults(const CSSearchResults&) = delete;
    CSSearchResults& operator=(const CSSearchResults&) = delete;

    // One queue slot for an address search, six otherwise.
    bool Init();
    // Its own retry request, or every queue empty after the first pass.
    bool CanRetrySearch();
    void ClearSearchInfo();
    bool CanAddCandidates();
    bool FillLocations(CSearchResults* results, const bool& retry);
    bool FillLocalities(CSearchResults* results, const bool& retry);
    bool FillCountries(CSearchResults* results, bool countryFromQuery);
    bool AreQueuesEmpty() const;
    // A full queue dropped a candidate, or the list was cut at the maximum.
    bool HasMoreMatches() const { return m_bMoreMatches; }

    bool CheckPostFilterMatch(pz::StringWBase& name, bool flag);
    bool MatchStreetNameFilter(const char16_t* streetName);
    bool InsertCrossLink(unsigned int offset, unsigned int tile);
    bool AddCrossStreet(unsigned int areaRef, unsigned int nameTile, TLocationData& crossing);
    bool TestHNToken(const char16_t* text, bool numericOnly, uint64& mask, bool exact);
    bool CompareWithGeneratedHNToken(const char16_t* text, uint64 mask);
    bool RegisterInterpolationHNTokens(uint32 mask);

    struct House {
        pz::StringW m_text;
        uint8 m_side = 0;
        uint32 m_number = 0;
        pz::Vec2<int> m_position;
        uint8 m_value1 = 0;
        uint8 m_value2 = 0;
        uint32 m_value3 = 0;
    };
    bool AddHn(char16_t* text, uint8 side, uint32 number, const pz::Vec2<int>& position, uint8 value1, uint8 value2,
               uint32 value3);

    // A main and a secondary queue per slot.
    struct QueueSlot {
        pz::deque<Candidate> m_main;
        pz::deque<Candidate> m_secondary;
    };
    pz::deque<QueueSlot> m_queues;
    pz::deque<House> m_houses;
    bool m_bRetryRequested = false;
    bool m_bMoreMatches = false;

private:
    bool Answer(const char* op, bool neutral);

    CSSearchEngine* m_engine;
    CSSearchHashTable m_hashTable;
};
