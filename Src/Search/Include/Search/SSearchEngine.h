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

private:
    // Init, the keyword passes, the result generation and the hint; false on a failure.
    bool RunPhases();

    pz::BlockAllocMgr::PAllocator m_Arena{true};
    DBReader::TDBAccessSlot m_Slot = DBReader::eDBAccessSearch;
};
