#pragma once
// The result side of one offline search run: the per-map hit table that the index searchers fill,
// the bounded candidate queues that each map's hits are flushed into, their ranking, the probe
// that skips maps which cannot contribute, and the distance helpers. The operations of the later
// result stages stay neutral until their own code lands; their answers come from
// CSSearchResults::Hooks().
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Search/SSearchMaps.h>

#include <functional>

class CSSearchEngine;
class CSearchResults;
class CSEstimationHashTable;

// The hit table of one map. Its arrays live in CSSearchResults::m_hashBuffer, which owns them:
//   m_slots      uint32 x m_slotCount   entry number + 1 per slot, 0 empty
//   m_entries    Item x m_capacity      in insertion order
//   m_entriesAux Item x m_capacity      the index searchers' second array
//   m_slotMasks  uint64 x m_slotCount   only with m_withSlotMasks, else null
class CSSearchHashTable {
public:
    // One hit entry; bit i of a mask stands for query token i.
    struct Item {
        uint32 m_recordIndex;
        uint32 m_tileId; // quadtree tile of the record's location
        uint32 m_primaryHits;   // first hit class
        uint32 m_requiredHits;  // required tokens among them
        uint32 m_allHits;       // second class; after filtering every class
        uint32 m_secondaryHits; // second class, saved by the filtering
        uint32 m_placeHits;
        uint32 m_containedHits; // through the sub-index kept apart
        uint32 m_hnHits;        // house numbers; after filtering only those hit nowhere else
        uint32 m_extraHits;     // extra index; after filtering only those hit nowhere else
        uint32 m_coveredTokens;
        // Bit 0 partial, 1 inexact, 2 hit of a main index, 3 hit through the extra index, 4 not
        // flushed in filter mode 3.
        uint8 m_flags;
        // The low 6 bits hold the set bits of the mask of the same name.
        uint8 m_primaryHitCount;
        uint8 m_allHitCount;
        uint8 m_hnHitCount;
        uint8 m_extraHitCount;
    };

    // The lowest and the highest set bit of mask into a filtering form; neutral here (both 0).
    void PrepareForFiltering(const uint32& mask, uint32& prepared) const;
    // The entry of record index s (its slot), appended zeroed when new; null when the entry
    // array is full.
    Item* FindOrAdd(uint32 s);
    // Empties the table: every slot zeroed, no entry.
    void Clear();

    bool m_withSlotMasks = false;
    uint32 m_slotCount = 0;
    uint32 m_count = 0;
    uint32 m_capacity = 0;
    // 1: an entry without flag bit 4 exists, 2: one with it; at 3 those with it are not flushed.
    uint8 m_filterMode = 0;
    uint32* m_slots = nullptr;
    Item* m_entries = nullptr;
    Item* m_entriesAux = nullptr;
    uint64* m_slotMasks = nullptr;
};

class CSSearchResults : public pzAlloc {
public:
    // Answers of the neutral operations while their code is not here: each op asks the hook with
    // its name and the neutral answer, and returns what the hook gives.
    using THook = std::function<bool(CSSearchResults& results, const char* op, bool neutral)>;
    static THook& Hooks();

    // The slot count InitHashTable(0, ...) computes: the smallest prime not below
    // floor(25,000,000 x 0.7) / 0.8, shared with the estimation table.
    static constexpr uint32 kDefaultHashSize = 21875033u;
    // Queue indices in use (m_pqCount at most this), per array.
    static constexpr uint32 kQueues = 6;
    // The unbounded queue: extra-index hits outside address searches.
    static constexpr uint32 kLastQueue = 5;
    // Slack of kind 6 (streets) in the tolerant order, outside address searches.
    static constexpr uint32 kStreetDistanceBonus = 15000;
    // A queue is a deque of candidates: below its bound in arrival order, from the bound on
    // sorted best-first, its last element the worst.
    using PQueue = pz::deque<Candidate>;
    // "a ranks before b"; the insertion takes a strict and a tolerant one.
    using TOrder = bool (*)(const Candidate& a, const Candidate& b);

    explicit CSSearchResults(CSSearchEngine* engine);
    ~CSSearchResults();
    CSSearchResults(const CSSearchResults&) = delete;
    CSSearchResults& operator=(const CSSearchResults&) = delete;

    // ---- Candidate queues ----
    // The queue count and bounds of the run's search mode; always true.
    bool Init();
    // The hit table for one map: slotCount slots (0: the default prime), capacity entries in
    // each entry array, slot masks when withSlotMasks; slots zeroed. False, logged, when the
    // size does not fit in 32 bits or cannot be had.
    bool InitHashTable(uint32 slotCount, uint32 capacity, bool withSlotMasks);
    CSSearchHashTable* GetHashTable() { return &m_hashTable; }
    // Empties all twelve queues and zeroes the flush statistics.
    void CleanupPreviousFlush();
    // CleanupPreviousFlush and the best level; before a retry.
    void ClearSearchInfo();
    // False when no hit of the current map could enter any queue.
    bool CanAddCandidates();
    // Turns the current map's hit table into candidates and pushes them; the second argument is
    // ignored. Leaves the table empty. False on a failed hash lookup or an abort (error 11).
    bool FlushCandidates(bool hashedIndex, uint32 ignored, uint32 level, uint8 flags,
                         CSEstimationHashTable& estimation);
    // Into the kind's queue (queue 5 with forceLast) with the ranking order.
    bool Push(Candidate& c, bool forceLast, bool probeOnly);
    // Into queue 0 with the kind order (address searches).
    bool Push(Candidate& c, bool probeOnly);
    // The bounded insertion of both Push forms; with probeOnly whether c would enter, q unchanged.
    bool PushCandidateToPriorityQueue(Candidate& c, PQueue& q, uint32 bound, bool unbounded, bool probeOnly,
                                      TOrder strict, TOrder tolerant);
    // Record ids and distances made ready for reading, queues 2 and 3 cut to the request's
    // maximum. False on a failed read or an abort (error 11).
    bool TrimPQs();
    // Flush flags were given, or every queue is empty.
    bool CanRetrySearch();
    bool AreQueuesEmpty() const;

    // The orders: ranking (strict and tolerant), kind, and the trim order of TrimPQs.
    static bool RanksBefore(const Candidate& a, const Candidate& b);
    static bool RanksBeforeTolerant(const Candidate& a, const Candidate& b);
    static bool KindBefore(const Candidate& a, const Candidate& b);
    static bool TrimsBefore(const Candidate& a, const Candidate& b);
    // The queue of a kind (1..10, 255).
    static uint32 QueueOfKind(uint8 kind);

    // ---- Distances ----
    // x scaled by the cosine of latitude y (units), at least 0.34, in single precision.
    static float ScaledLongitude(int x, int y);
    // p to ref in units; with scaleX p's x is scaled by its latitude's cosine (at least 0.34),
    // ref's x is taken as scaled already. Single-precision steps, rounded.
    static uint32 GetDistance(pz::Vec2<int> p, const pz::Vec2<int>& ref, bool scaleX);
    // WGS84 metres from the reference position to the nearest point of the tile; 0 inside.
    uint32 GetDistanceToSquare(uint32 tileId);
    // The same with the current map's envelope.
    uint32 GetDistanceToMapRectangle();
    // The larger of the horizontal and vertical gaps (units) to the tile; 0 inside.
    uint32 EstimateTilesToSquare(uint32 tileId);

    // reading the results of a run
    // Each step of these readings is told to Hooks() by name before it runs; a step that can
    // fail fails when the hook answers false.
    // A free-text run: the queues read into records, matched, cleaned, merged, ordered and cut to
    // the engine's limit; the list's records are replaced by them only when every step passed.
    // False on a failed step or an abort (error 11).
    bool FillLocations(CSearchResults* results, const bool& estimateAddresses);
    // The plain then, when at least as many partial hits were flushed, the partial queues read
    // into list; the pre-filtering chain over them. A failed queue reading keeps what it read.
    bool FillLocations_ReadItems(pz::deque<TLocationData>& list);
    // One array of queues (m_pq or m_pqPartial) into list by the admission, level and rank rules.
    // False on a failed record read or an abort, the records appended so far kept.
    bool FillLocations_ReadItems_FromPqList(pz::deque<TLocationData>& list, PQueue* queues);
    // An address run: the localities, house numbers or crossings of queue 0 appended to the list,
    // by the stage of the engine's search flags.
    bool FillLocalities(CSearchResults* results, const bool& estimateAddresses);
    // Queue 0 read in mode into the list (houses and crossings through their street).
    bool FillLocalities_FromPqList(CSearchResults* results, uint8 mode);
    // The map set's valid countries that the query names (by ISO code in codeMode), as records
    // "name [ISO]"; error 10 when a country's name tokens cannot be loaded, 13 when the list
    // cannot grow.
    bool FillCountries(CSearchResults* results, bool codeMode);
    // m_resultRefs anew: one reference per record of list, in its order.
    void ReferAll(pz::deque<TLocationData>& list);
    // The version of the map set the records are read from; 0 without a reader.
    uint32 CurrentMapVersion() const;

    // ---- House-number tokens ----
    // One (text, mask) entry of a token list; the text normalised and trimmed.
    using HNToken = pz::pair<pz::StringW, uint64>;
    // A query token the index found as a house number; a mask already registered changes nothing.
    void RegisterHNToken(uint64 mask, pz::StringW& text);
    // The digits-only query tokens that cover the bits of mask, for the street about to be read.
    // False without keyword tokens.
    bool RegisterInterpolationHNTokens(uint32 mask);
    // Whether one part of a map house-number text is a registered token (the interpolation list
    // with interpolated); hitMask the OR of the masks of the tokens it matched.
    bool TestHNToken(const char16_t* text, bool interpolated, uint64& hitMask, bool exact);
    // Whether a multi-part house-number text equals the query tokens of a contiguous mask joined
    // by blanks.
    bool CompareWithGeneratedHNToken(const char16_t* text, uint64 mask);

    // One house found on the street being read.
    struct House {
        static constexpr uint32 kTextUnits = 20; // terminator included
        char16_t m_text[kTextUnits] = {};
        uint8 m_side = 0;      // of a range number: 0 none, 1 left, 2 right
        uint8 m_fromRange = 0; // generated from an address range
        uint8 m_matchKind = 0; // 0 address point, 1 range number, 1..4 estimate (level + 1)
        uint32 m_estimateValue = 0;
        uint32 m_number = 0;
        pz::Vec2<int> m_position;
    };
    // Appends a house to m_houses, its text cut to 19 units. Always true.
    bool AddHn(char16_t* text, uint8 side, uint32 number, const pz::Vec2<int>& position, uint8 fromRange,
               uint8 matchKind, uint32 estimateValue);

    // ---- Houses and cross streets ----
    // One street crossing the street being read.
    struct Crossing {
        static constexpr uint32 kNameUnits = 512; // terminator included
        char16_t m_name[kNameUnits] = {};
        uint32 m_adminOffset = 0;
        int32 m_nameLanguage = 0;
        uint32 m_adminId = 0;
        pz::Vec2<int> m_position = pz::Vec2<int>(0, 0);
    };
    // One result per house of m_houses from the street record, then m_houses emptied. False (the
    // houses kept) when the list cannot grow or on abort (error 11).
    bool FillHouses(CSearchResults* results, TLocationData& street);
    // One result per crossing of m_crossings, then m_crossings emptied. False when a name cannot
    // be composed, the list cannot grow or on abort (error 11).
    bool FillCrossStreets(CSearchResults* results, TLocationData& street);
    // Keeps a crossing street by its composed name, once per name. Always true.
    bool AddCrossStreet(uint32 adminOffset, uint32 adminId, TLocationData& crossing);
    // True the first time the link (first, second) is seen in the run.
    bool InsertCrossLink(uint32 first, uint32 second);
    // The key of a crossing link in m_crossLinks.
    static uint64 CrossLinkKey(uint32 first, uint32 second) { return uint64(second) << 32 | first; }
    // Drops house results that describe one house twice: m_resultRefs sorted by rank, distance and
    // position, then its run of rank 5 walked. False only on abort (error 11).
    bool FilterHns_Locations();
    // The same over the list's records in their order, of every rank. False for a null list or
    // on abort.
    bool FilterHns_Localities(CSearchResults* results);
    // Each house result's foot-point offset on its street; the street geometry cleared.
    void CalculateHNFootPoints(pz::deque<TLocationData>& list);

    // ---- Interpolated and estimated addresses ----
    // Of the house results of one house keeps the most reliable. False only on abort (error 11).
    bool CleanupInterpolatedAddresses(pz::deque<TLocationData>& list);
    // Drops far house results whose places matched worse than others'. False only on abort.
    bool CleanupAddressesWithSuboptimalAdminMatches(pz::deque<TLocationData>& list);
    // A point of interest without an address part gets "Near:" and its nearest named road. True
    // when a road was added.
    bool AddEstimatedGeoLocation(TLocationData& record);
    // Country and state results of an address search take the contours and encyclopaedia data of
    // their map object. False only on abort (error 11).
    bool DecorateInfoForAddressSearchResults(pz::deque<TLocationData>& list);
    // A nearby named link as AddEstimatedGeoLocation weighs it.
    struct NearLink {
        uint32 m_distance = 0;
        uint8 m_class = 0;
        bool m_named = false;
    };
    // The index of the road chosen among links: the nearest named one, then one of a smaller
    // class (or equal class and nearer) below 1.5 times its distance; -1 when none is named.
    static int32 ChooseNearestRoad(const pz::vector<NearLink>& links);
    // A map road-name text without its digit-coded entries; false when nothing is left.
    static bool CleanRoadName(pz::StringW& text);
    // Whether the tail of a composed name (after "]", cut at its last carriage return) holds only
    // contact parts, bracketed parts or nothing.
    static bool TailHasNoAddress(const pz::StringW& tail);

    // ---- Token matching on result records and the contour information of results ----
    // One grid cell that a record's grown extent covers. m_ref is the index of the record's
    // reference in m_resultRefs, not a pointer to it: the decoration and the joins grow that
    // vector, which would leave a pointer to one of its elements dangling.
    struct TileCover {
        int32 m_column = 0; // never negative
        int32 m_row = 0;    // never negative
        uint32 m_ref = 0;
    };
    // The query's keyword tokens, excluded ones left out, as normalised words (at most 24
    // characters) with the OR of their masks; the tokens linked to a category token also as
    // auxiliary words. Word i stands for bit i of every mask below.
    void GenerateTokenList(pz::vector<pz::StringW>& words, unsigned& fullMask, pz::vector<pz::StringW>& auxWords,
                           unsigned& auxMask);
    // Whether every word of component is explained by the query words that mask selects (with
    // the map's abbreviation pairs and conjunctions); hits the bits used, prefixOnly when one of
    // them is only a proper prefix of its component word.
    bool MatchTokensOnComponentString(pz::StringW component, unsigned mask, unsigned& hits, bool& prefixOnly,
                                      bool tolerateOneGap, bool tolerateTwoGaps, bool shortWordsAsPrefix,
                                      pz::vector<pz::StringW>& words);
    // The record's token hits, matched components and their flags from its composed name (admin
    // segments, main and alternative name, stripped names, tail). Always true.
    bool MatchTokensOnObject(TLocationData& record, Candidate& candidate, pz::vector<pz::StringW>& words,
                             const unsigned& fullMask, pz::vector<pz::StringW>& auxWords, unsigned& auxMask);
    // A country area of a one-token query whose code (or "uk" for "gbr") is that token counts as
    // matched by name.
    void PatchMatchInfo(TLocationData& record);
    // The record's display and auxiliary boxes, length and area from its contour ids; false (error
    // 11) only when the search was aborted.
    bool ReadContourInfo(TLocationData& record, bool keepAuxForRank8);
    // ReadContourInfo over the list, up to the first abort; the time it took is logged.
    void CalculateContourSurfaces(pz::deque<TLocationData>& list);
    // The grid cells that the extent of the record at m_resultRefs[ref], grown by 160000 units for
    // rank 8 and 8000 otherwise, covers: counted into count with countOnly, else appended to both
    // vectors. False on a read failure or abort, with the entries already appended kept.
    bool GetContourTileCoverage(uint32 ref, pz::vector<TileCover>& cells, pz::vector<TileCover>& refTiles,
                                uint32& count, bool countOnly);
    // The same for a record given directly, its entries carrying ref.
    bool GetContourTileCoverage(TLocationData& record, uint32 ref, pz::vector<TileCover>& cells,
                                pz::vector<TileCover>& refTiles, uint32& count, bool countOnly);

    // ---- Partial and substring token resolution ----
    // The kind of a record for the main-name resolution: type, then category.
    struct ObjectType {
        uint8 m_type = 0;
        uint16 m_category = 0;
        bool operator<(const ObjectType& o) const
        {
            return m_type != o.m_type ? m_type < o.m_type : m_category < o.m_category;
        }
    };
    // One matched name of a point of interest or street; ordered by type, category and
    // subcategory, the name taking no part.
    struct NameMatching {
        uint8 m_type = 0; // 11 folded into 12
        uint16 m_category = 0;
        uint16 m_subCategory = 0;
        uint32 m_nameHits = 0;
        pz::StringW m_name; // the main name, normalised
        bool operator<(const NameMatching& o) const
        {
            if (m_type != o.m_type)
                return m_type < o.m_type;
            if (m_category != o.m_category)
                return m_category < o.m_category;
            return m_subCategory < o.m_subCategory;
        }
    };
    // Withdraws the component matches that some records made only as a word prefix where others
    // matched the same component fully. Always true.
    bool ResolveSubstringMatches(pz::deque<TLocationData>& records);
    // Gives an unmatched point of interest or street the name hits of a matched one of its kind
    // whose name is a word prefix or suffix of its own. False (error 11) when aborted.
    bool ResolvePartiallyMatchedTokens();
    // Drops partial or inexact records of ranks 90 and 8 where exact ones of the rank exist.
    // False (error 11) when aborted.
    bool FilterFuzzyResults();
    // Whether a word of the text's name part equals a token that mask selects; true for mask 0.
    bool ValidateMainTokenHits(pz::StringW& text, const unsigned& mask);

    // ---- Place filters and admin ranks ----
    // Whether the query names the country of isoCode: by the first token in code mode, else
    // every token against the loaded country's name tokens.
    bool CheckCountryMatch(pz::StringWBase& name, bool codeMode, char* isoCode);
    // The admin segment of the record's text that holds most query words into its province
    // match; false when the text has no admin block.
    bool CheckProvinceMatch(TLocationData& record, pz::StringW text);
    // Whether text (normalised, trimmed) holds every plain query word at a word start; in exact
    // mode whether it is the first token.
    bool CheckPostFilterMatch(pz::StringWBase& text, bool exactMode);
    // The street name typed after the first carriage return of a house-number or crossing query.
    void GenerateStreetNameFilter();
    // The text form: the name is the filter, code unit for code unit.
    bool MatchStreetNameFilter(const char16_t* name);
    // The record form: the filter begins with the record's main name.
    bool MatchStreetNameFilter(TLocationData& record);
    // Clears the admin segments that repeat the object itself.
    void AdjustAdminInfo(TLocationData& record);
    // The rank classes of records by match and kind.
    void RankCity(TLocationData& record);
    void RankSettlement(TLocationData& record);
    void RankZip(TLocationData& record);
    void RankAddress(TLocationData& record);
    void RankPoi(TLocationData& record, bool regularPoi);
    void RankAdmin(TLocationData& record);

    // ---- Free-text ordering ----
    // Orders m_resultRefs. Not final: the full order on maps with extended capability 4, else
    // the weight order. Final: full order, important object picker, full order again and the
    // demotion of the weak tail; false only when the picker saw an abort (error 11).
    bool SortFTResults(bool final);
    // m_resultRefs by the full order (by distance alone in a category search).
    void SortFTResults_FullList();
    // Whether a comes before b in the full order of a text that is not a category search.
    static bool FullOrderBefore(const TLocationData& a, const TLocationData& b);
    // The weight of one record; lower comes first.
    double SortFTResults_GetWeight(const TLocationData& record);
    // m_resultRefs ascending by weight, each weight computed afresh at every comparison.
    void SortResults_OldFormat();

    // ---- Folding records together ----
    // The folds of a member record into a group record: the join and the four merges. Each is
    // one column of the combination table.
    enum EFold : uint8 { eFoldJoin = 0, eFoldById, eFoldByWikiInfo, eFoldByShield, eFoldDistant, kFoldCount };
    // How the group's field takes the member's in one fold.
    enum EFoldRule : uint8 {
        eFoldKeep,               // not touched
        eFoldMin,                // the smaller (unsigned for integers)
        eFoldMax,                // the larger (unsigned for integers)
        eFoldSum,
        eFoldOr,                 // bitwise or
        eFoldSetWhenSet,         // a flag: set when the member's is set
        eFoldClearWhenClear,     // a flag: cleared when the member's is clear
        eFoldZeroWhenDifferent,
        eFoldMemberWhenDifferent,
        eFoldFill,               // a text: the member's when the group's is empty
        eFoldAddIds,             // the member's contour ids added
        eFoldMaxByCategoryRule,  // the larger, only when the caller's category rule is active
    };
    enum EFoldField : uint8 {
        eFieldProvinceMatch = 0,
        eFieldOtherLanguageName,
        eFieldPoiCategory,
        eFieldProviderId,
        eFieldWikiInfo,
        eFieldWikiNativeName,
        eFieldWikiEnglishName,
        eFieldImportance,
        eFieldMatchedComponents,
        eFieldComponentMatchFlags,
        eFieldAllTokensMatched,
        eFieldTokenHits,
        eFieldNameTokenHits,
        eFieldContours,
        eFieldPopularity,
        eFieldCategory,
        kFoldFieldCount
    };
    // One row of the combination table: a field and its rule in every fold.
    struct TFoldRow {
        EFoldField m_field;
        EFoldRule m_rule[kFoldCount];
    };
    // The combination table, one row per field in EFoldField order. The names, the local
    // administrative texts and the group position are each fold's own steps.
    static const TFoldRow kFoldTable[kFoldFieldCount];
    // The least number of member positions for which a fold applies the group position rule.
    static const uint8 kFoldPositionMembers[kFoldCount];

    // Combines member into group by the fold's column and appends the member's position to
    // positions. categoryRule: the join's category maximum is active (address search, rank 50).
    static void FoldRecord(TLocationData& group, TLocationData& member, EFold fold,
                           pz::vector<pz::Vec2<int>>& positions, bool categoryRule = false);
    // Whether the fold places its group by the group position rule, given its member positions.
    static bool AppliesGroupPosition(EFold fold, size_t memberCount)
    {
        return memberCount >= kFoldPositionMembers[fold];
    }
    // The group position rule: the member position nearest the centre of their bounding
    // rectangle (the earliest of equally near ones) becomes the group's m_position, its distance
    // from the reference position the group's m_distance. No positions: unchanged. False (error
    // 11) on abort, the group then unchanged.
    bool SetGroupPosition(TLocationData& group, const pz::vector<pz::Vec2<int>>& positions);
    // The reset group record of a join from its seed, tagged 2 x ordinal.
    static void StartGroupRecord(TLocationData& group, TLocationData& seed, uint16 ordinal);

    // ---- Record joining and duplicates ----
    // Join admission: whether the candidate's composed text may join the group's; texts unchanged.
    bool JoinSimilarRecords_CompareNames(pz::StringW& groupText, pz::StringW& candidateText, const uint8& rank);
    // Merges source into target component by component, emptying differing components by the
    // search mode and rank. False, target unchanged, when either lacks "[" or the bases differ.
    bool JoinSimilarRecords_MergeNames(pz::StringW& target, pz::StringW& source, const uint8& rank);
    // Joins the records of m_resultRefs[first, last) (all of rank `rank`) into group records
    // appended to results, their references appended to m_resultRefs; the run's records are
    // dropped. The run is given by indices: the appends may move m_resultRefs. cells and refTiles
    // (ordered by cell and by reference) are read only with byContour. False (error 11) on abort,
    // nothing appended.
    bool JoinSimilarRecords(pz::deque<TLocationData>& results, uint32 first, uint32 last, const uint8& rank,
                            bool byContour, bool keepCentre, pz::vector<TileCover>& cells,
                            pz::vector<TileCover>& refTiles);
    // Drops the earlier of equal neighbours in m_resultRefs up to the first group record (rank 5,
    // 8 or 50). False (error 11) on abort.
    bool RemoveDuplicateRecords(pz::deque<TLocationData>& results);
    // Drops near duplicates among administrative areas and points of interest, then compacts
    // m_resultRefs. False (error 11) on abort.
    bool RemoveSimilarRecords();
    // Removes from m_resultRefs, in order, every reference whose record's rank is not below limit.
    void RemovePoorResults(int limit);

    // ---- Record merging ----
    // Records that denote one object folded into the first of them (the head, rewritten in place);
    // the others are dropped (rank 120), none added or erased. Dropped records take no part. Each
    // is true when done, also when nothing changed, and false (error 11) on abort; groups merged
    // before an abort stay merged.
    // Equal object id, type and category; m_resultRefs left sorted by its key.
    bool MergeRecordsById(pz::deque<TLocationData>& results);
    // Equal encyclopaedia text, rank, type and category; points of interest only when close.
    bool MergeRecordsByWikiInfo(pz::deque<TLocationData>& results);
    // Recognised streets of one shield key, heads first in deque order; m_resultRefs untouched.
    bool MergeRecordsByShield(pz::deque<TLocationData>& results);
    // Single-linkage clusters of equal rank, category and name; every referenced m_mergeTag 0 after.
    bool MergeDistantObjects(pz::deque<TLocationData>& results);
    // The record join over the first run of rank in m_resultRefs; true when there is none.
    bool MergeRecords(pz::deque<TLocationData>& results, const uint8& rank, bool byContour, bool keepCentre);

    // A base text counted by the merges by id and by encyclopaedia info: the texts of records not
    // named in another language first, then by code units.
    struct NameEntry {
        pz::StringW m_name;
        bool m_otherLanguage = false;
        bool operator<(const NameEntry& other) const;
    };
    // One recognised street of the shield merge; by key, then by deque index.
    struct ShieldEntry {
        pz::StringW m_key;
        int32 m_recordIndex = 0;
        bool operator<(const ShieldEntry& other) const;
    };
    // A street's shield key: its text through the first "[", then the three characters before the
    // first "]" and that "]" (the country code). False without "[" or with "]" missing or at index
    // 2 or less.
    static bool ShieldKey(const pz::StringW& name, pz::StringW& key);
    // The base of the highest count, passing over other-language bases when both kinds were
    // counted; of equal counts the first in key order. Empty for no counts.
    static pz::StringW ChooseBestName(const pz::map<NameEntry, uint32>& counts);
    // Whether the member of an encyclopaedia group of points of interest is near enough to the head:
    // within 50 in distance and 50 m apart, overlapping closed boxes, or one's position inside the
    // other's half-open box.
    static bool IsCloseForWikiMerge(const TLocationData& head, const TLocationData& member);

    // ordering, decoration and truncation of the read list
    // The address order: mode 2 by stage (houses, crossings, else alphabetic), otherwise the
    // free-text order of m_resultRefs (the list then unused).
    void SortResults(pz::deque<TLocationData>& list);
    // Houses by number, the query's own number first among equal ones, then name, rank descending.
    void SortHnResults(pz::deque<TLocationData>& list);
    // Exact hits first, then type, then name by code units.
    void SortCrossResults(pz::deque<TLocationData>& list);
    void SortAlphaResults(pz::deque<TLocationData>& list);

    // A map node gathered around a place for the decoration.
    struct NearbyPoiEntry {
        uint8 m_type = 0;
        uint8 m_nameCount = 0;
        uint16 m_category = 0;
        uint16 m_poiCategory = 0; // map-scheme category
        uint16 m_providerId = 0;
        uint32 m_resourceTile = 0xFFFFFFFF;
        int32 m_nameOffsets[3] = {};
        uint32 m_adminOffset = 0xFFFFFFFF;
        uint32 m_wikiOffset = 0xFFFFFFFF;
        pz::Vec2<int> m_position = pz::Vec2<int>(0, 0);
        pz::Vec2<int> m_accessPoint = pz::Vec2<int>(0, 0);
        uint32 m_popularity = 0;
        pz::vector<pz::pair<uint32, uint32>> m_extraInfo; // (key id, string offset)
    };
    // Airports of one place: position and locator (0 none, i << 2 | 1 entry i of m_resultRefs,
    // i << 2 | 2 record i of the read list).
    using AirportList = pz::vector<pz::pair<pz::Vec2<int>, uint32>>;
    static constexpr uint32 kNotFound = 0xFFFFFFFF;

    // Companions of important places and promoted small cities; false (error 11) on abort. The
    // finders answer indices: the placing inserts into m_resultRefs, and the read list may grow.
    bool DecorateResults(pz::deque<TLocationData>& list);
    bool DecorateResults_Wikipedia(pz::deque<TLocationData>& list);
    bool DecorateResults_TrainStations(pz::deque<TLocationData>& list);
    bool DecorateResults_Airports(pz::deque<TLocationData>& list);
    bool DecorateResults_SmallCities(pz::deque<TLocationData>& list);
    // Index into m_resultRefs, kNotFound when none (FindTrainStationObj also on abort, error 11).
    uint32 FindWikipediaObj(TLocationData& place);
    uint32 FindTrainStationObj(TLocationData& place);
    // Index into the read list, kNotFound when none.
    uint32 FindDiscardedWikipediaObj(TLocationData& place, pz::deque<TLocationData>& list);
    uint32 FindDiscardedTrainstationObj(TLocationData& place, pz::deque<TLocationData>& list);
    // True when a station was read from the map and appended to the list.
    bool FindUncollectedTrainstationObj(TLocationData& place, pz::deque<TLocationData>& list);
    bool HasAttachedAirports(TLocationData& place, AirportList& airports);
    bool FindAirportObj(AirportList& airports);
    bool FindDiscardedAirportObj(AirportList& airports, pz::deque<TLocationData>& list);
    bool FindUncollectedAirportObj(AirportList& airports, TLocationData& place, pz::deque<TLocationData>& list);
    // The rank of an object taken from the read list or the map; true when it may be placed.
    bool RankDecorationObject(TLocationData& object);
    // A record of the read list built from a map node for place; false when its name cannot be
    // composed.
    bool BuildNearbyRecord(const NearbyPoiEntry& node, TLocationData& place, TLocationData& record);
    // The admin text S of a settlement's name (segments 2 to 6 with the closing bracket); false
    // when it has none.
    static bool AdminText(const pz::StringW& name, pz::StringW& text);

    // The last step of a free-text search: the list cut to maxCount records in final order,
    // written back into results.
    void Truncate(pz::deque<TLocationData>& results, int maxCount);
    // Pulls nearby records of one base name directly behind the first of them.
    void GroupResults();
    // Keeps a leading run of certain points of interest from heading the list.
    void MoveDownUnimportantPois(pz::vector<TLocationData>& records);
    // Whether a type-token format from a map header may be applied to one unsigned value: exactly
    // one conversion, and one that takes an unsigned integer.
    static bool IsTypeTokenFormat(const char16_t* format);
    // The category through the format; false (text empty) when the format does not pass the check.
    static bool FormatTypeToken(const char16_t* format, uint32 category, pz::StringW& text);

    // ---- Data ----
    PQueue m_pq[kQueues];        // candidates that are not partial
    PQueue m_pqPartial[kQueues]; // partial candidates
    uint32 m_pqCapacity[kQueues] = {};
    pz::deque<House> m_houses;
    pz::deque<Crossing> m_crossings;
    pz::vector<HNToken> m_hnTokens;
    pz::vector<HNToken> m_interpolationHnTokens;
    CSSearchHashTable m_hashTable;
    uint8 m_pqCount = 0; // 6, or 1 in an address search
    uint8 m_bestLevel = 0;
    uint8 m_hitMaskShapes = 0; // 1 a contiguous candidate was flushed, 2 one with gaps
    uint8 m_flushFlags = 0;
    uint32 m_flushedCount = 0;
    uint32 m_nearbyCount = 0;
    uint32 m_flushedPlainCount = 0;
    uint32 m_flushedPartialCount = 0;
    uint64 m_hnTokenMask = 0;
    uint16 m_localityCount = 0;
    bool m_estimateAddresses = false;
    pz::vector<pz::deque<TLocationData>::iterator> m_resultRefs;
    pz::map<uint64, uint8> m_crossLinks;
    pz::StringW m_streetNameFilter;
    bool m_candidatesRejected = false;
    bool m_queueOverflow = false;
    pz::mbuffer<uint8> m_hashBuffer; // all arrays of m_hashTable
    CSSearchEngine* m_engine;

private:
    bool Answer(const char* op, bool neutral);
    // The run's abort flag, which sets the engine's error to 11.
    bool Aborted();
    // The walk of the merges by id (eFoldById) and by encyclopaedia info (eFoldByWikiInfo) over
    // m_resultRefs sorted by the merge's key: groups as runs of equal keys.
    bool MergeKeyedGroups(EFold fold);
    // The common start of the address clean-ups: true when they are done with result (a single
    // record or no references: true; an abort: false, error 11).
    bool CleanupDone(const pz::deque<TLocationData>& list, bool& result);
};
