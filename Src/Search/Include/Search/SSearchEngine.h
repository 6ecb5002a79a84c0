#pragma once
// The offline search of one request over the installed maps: the run, its phases and the run
// parameters every component of the run reads; with them the detailed-node read, whose decoded
// items take their storage from the engine's own arena.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <Engine/SDK/NodeDetailsReader.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Search/LocationEngine.h>
#include <Search/SKeywordTokens.h>

#include <functional>

class CDBTools;
class CSKeywordTokens;
class CSSearchMaps;
class CSSearchResults;

class CSSearchEngine : public pzAlloc {
public:
    // Error codes of a run.
    static constexpr int32 kErrorInvalidInput = 10;
    static constexpr int32 kErrorCancelled = 11;
    static constexpr int32 kErrorMissing = 12;
    // Result hints.
    static constexpr int32 kHintNone = 0x1000;
    static constexpr int32 kHintMoreMatches = 0x1001;
    static constexpr int32 kHintNothingFound = 0x1002;

    // An engine for the detail reads alone: no request, reads on slot.
    explicit CSSearchEngine(DBReader::TDBAccessSlot slot = DBReader::eDBAccessSearch) : m_Slot(slot) {}
    CSSearchEngine(CDBTools* tools, TLocationSearchInfo* searchInfo, CSearchResults* results,
                   CLocationsProgress* progress)
        : m_pTools(tools), m_pSearchInfo(searchInfo), m_pResults(results), m_pProgress(progress)
    {
    }
    virtual ~CSSearchEngine() = default;
    CSSearchEngine(const CSSearchEngine&) = delete;
    CSSearchEngine& operator=(const CSSearchEngine&) = delete;

    // Runs the request. True when the engine handled it (m_error tells whether it failed), false
    // when the caller is to handle it by other means.
    bool Execute();
    bool Init();
    bool FillKeywords();
    bool ActivatePartialFuzzySearch();
    bool Process();
    bool Process(int mapIndex);
    bool GenerateResults();
    bool ListCountries(bool countryFromQuery);
    // The analysed request asks for the list of countries.
    bool IsListCountries() const;
    // Whether another thread cancelled the request; one acquire load of the cancel byte.
    bool IsCancelled() const;
    // The request.
    const TSearchInput& Input() const { return m_pSearchInfo->m_input; }
    TSearchInput& Input() { return m_pSearchInfo->m_input; }

    CDBTools* m_pTools = nullptr;
    TLocationSearchInfo* m_pSearchInfo = nullptr;
    // The components of the running Execute; null outside it.
    CSKeywordTokens* m_pTokens = nullptr;
    CSSearchMaps* m_pMaps = nullptr;
    CSSearchResults* m_pSearchResults = nullptr;
    CSearchResults* m_pResults = nullptr;
    CLocationsProgress* m_pProgress = nullptr;
    int32 m_error = 0;
    int32 m_hint = kHintNone;
    bool m_bRetry = false;
    // The run parameters, set by the query classification of each Init.
    pz::StringW m_query; // without the country marker
    pz::Vec2<int> m_position;
    int32 m_parentRegionId = -1;
    int32 m_countryId = -1;
    uint32 m_placeId = 0;
    uint16 m_maxResults = 0;
    uint16 m_objectClasses = 0;
    uint8 m_searchKind = 0; // 0 none, 1 free text, 2 address
    uint8 m_placeKind = 0;  // 1 city, 2 postal code
    const pz::deque<uint32_t>* m_pCategoryFilter = nullptr;
    bool m_bCountryFromQuery = false;
    bool m_bPartialMatch = false;

    // Every node of the tile's nodes section into provider, read on the engine's slot; the nodes'
    // packed data stays in the engine's arena until the engine goes. False when the read fails.
    bool ExecuteDetailedNodeRead(DBReader::CDBReader& reader, const DBReader::TTileData& tile, const uint8* nodes,
                                 DBReader::INodesProvider& provider)
    {
        CNodeDetailsAllocator alloc(m_Arena);
        const DBReader::TReaderCustomization custom{m_Slot, &alloc, nullptr};
        return reader.LoadTileNodes(tile, nodes, custom, provider);
    }
    const pz::BlockAllocMgr::PAllocator& GetArena() const { return m_Arena; }

    // ---- Detail reads of places known by name and position ----
    // The record of one named item of the selected maps: the name's tokens looked up in each map,
    // then the single-item search map by map until one finds it. level, typeA, typeB and flag go
    // to the single-item search unchanged. An empty name gives true and the empty record. False
    // when nothing is found, m_error 12 on a failed map or index read, 11 when cancelled.
    bool SearchForItem(const pz::StringW& name, const pz::Vec2<int>& position, const uint32& indexSelector,
                       const uint8& level, const uint8& typeA, const uint8& typeB, const bool& flag,
                       TLocationData& out);
    // The detailed node of that name and id near position (a place with flag, else a point of
    // interest) into out; its decoded strings live only for the call. Without a live map
    // selection the read makes its own for the call. False (logged) when the node is not found.
    bool ExecuteDetailedNodeRead(const pz::StringW& name, const pz::Vec2<int>& position, bool flag, const uint16& id,
                                 TLocationData& out);
    // The country (or state) of that name nearest position on maps with the split location index,
    // with its map identifier and, for an area, its contour box and surfaces. The map selection
    // and tokens made for the call are gone when it returns (m_pMaps and m_pTokens as before).
    // False for an empty name (out untouched) or a map without the split index (no log line).
    bool ExecuteCountryAndStateDetailsRead(const pz::StringW& name, const pz::Vec2<int>& position,
                                           const bool& isCountry, TLocationData& out);
    // One record per entry of the request's landmark details list appended to the output list,
    // in entry order; an entry that fails or is of no known kind gives the empty record. False
    // (m_error 12) without the request or the output list.
    bool ExecuteLandmarkDetailsRead();
    // The reset record the detail reads start from: unknown position, no names, no map objects.
    static void ResetToEmptyRecord(TLocationData& data);

    // The single-item search of the current map (tokens, position, index selector, kind, object
    // kind, category, detailed read, out): true when it found the item, out then holding it. Left
    // empty, the single-item searcher runs; a test sets its own.
    using TSingleItemSearch =
        std::function<bool(CSKeywordTokens::Tokens& tokens, const pz::Vec2<int>& position,
                            const uint32& indexSelector, const uint8& kind, const uint8& objectKind,
                            const uint8& category, const bool& detailed, TLocationData& out)>;
    TSingleItemSearch m_singleItemSearch;

private:
    // Init, the keyword passes, the result generation and the hint; false on a failure.
    bool RunPhases();

    pz::BlockAllocMgr::PAllocator m_Arena{true};
    DBReader::TDBAccessSlot m_Slot = DBReader::eDBAccessSearch;
};
