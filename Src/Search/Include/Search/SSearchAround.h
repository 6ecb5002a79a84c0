#pragma once
// The search-around driver of one offline run around a position, in an area or along a route:
// the location engine builds one per request on its search worker and calls one entry point. A
// controller lists the tiles nearest first and measures candidates; a location provider reads the
// candidates of each tile and describes them; the driver tests, decorates and merges them into the
// engine's result list, which stays unbounded until it first overflows the request's maximum
// number of matches and is kept full and nearest first from then on.
//
// The hook is the engine tests' seam: while one is set, each entry point hands its call to it
// instead of searching.
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Search/LocationEngine.h>
#include <Search/SearchTextSlots.h>

#include <functional>

namespace DBReader {
class IAllocator;
}
class CDBTools;
class CRoutingEngine;
class ISearchController;

// Search result codes that the driver writes into the request.
constexpr TAlgErrors kSearchAroundErrorNothing = 10;   // no match allowed, or tiles not collected
constexpr TAlgErrors kSearchAroundErrorAborted = 11;   // the abort flag was seen before a tile
constexpr TAlgErrors kSearchAroundErrorRead = 12;      // map data or a candidate could not be read
constexpr TAlgErrors kSearchAroundErrorNoMemory = 13;  // the result list could not grow
constexpr TAlgHints kSearchAroundHintResults = 0x1000; // an unbounded run ended with results
constexpr TAlgHints kSearchAroundHintNoResult = 0x1002; // an unbounded run ended with none

// The driver's source of candidates for one run. Providers live on the stack of the driver's
// wrappers and are never deleted through this interface.
class ILocationProvider {
public:
    ILocationProvider() = default;
    ILocationProvider(const ILocationProvider&) = delete;
    ILocationProvider& operator=(const ILocationProvider&) = delete;

    // Loads the candidates of one tile; false fails the whole search.
    virtual bool ReadLocations(unsigned int tile) = 0;
    // Steps to the next candidate: its position, its two headings (0xFFFF none) and its own limit
    // of distance from a route in metres (0xFFFFFFFF none); false when the tile has no more.
    virtual bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) = 0;
    // Describes the current candidate; false fails the whole search.
    virtual bool GetLocation(TLocationData& record) = 0;
    // True lets candidates without a usable name through.
    virtual bool AllowUnnamedResults() const = 0;

    // Working text: the driver lends it to its name tests, the providers use it for area names.
    pz::StringW m_workText;

protected:
    ~ILocationProvider() = default;
};

class CSSearchAround : public pzAlloc {
public:
    // tokens: the run's search tokens (count of them), read for the life of the driver.
    CSSearchAround(CDBTools* tools, TLocationSearchInfo* searchInfo, CSearchResults* results,
                   CLocationsProgress* progress, const TLocationSearchToken* tokens, int count);
    virtual ~CSSearchAround() = default;
    CSSearchAround(const CSSearchAround&) = delete;
    CSSearchAround& operator=(const CSSearchAround&) = delete;

    // True when the run completed, with or without results; false on a failure, the request's
    // error then telling why where one was set.
    bool SearchLocationsAround(const pz::Envelope<int>& rect);
    bool SearchLocationsInArea();
    // The controller takes the driver's tools; tools is not consulted.
    bool SearchLocationsAlongRoute(CRoutingEngine* route, CDBTools* tools);
    // Appends the ids of the tiles of level that a route request, or a rectangle, covers.
    static void GetSearchDomain(CDBTools* tools, const TSearchInput& input, unsigned level, pz::vector<unsigned>& tiles);
    static void GetSearchDomain(CDBTools* tools, const pz::Envelope<int>& rect, unsigned level,
                                pz::vector<unsigned>& tiles);

    // One provider's run over the controller's tiles; distanceLimit 0xFFFFFFFF means none. The
    // streets' run is true at once when the request asks for no streets. Virtual: the seam through
    // which a test runs its own providers behind the entry points.
    virtual bool SearchLocations_POI(ISearchController* controller, unsigned int distanceLimit);
    virtual bool SearchLocations_Streets(ISearchController* controller, unsigned int distanceLimit);
    virtual bool SearchLocations_Extern(ISearchController* controller, unsigned int distanceLimit);
    // The candidate loop.
    bool SearchLocations(ISearchController* controller, ILocationProvider* provider, unsigned int distanceLimit);

    // Candidate tests and merging.
    // Every query token found in the normalised name (work receives it).
    bool MatchTokens(const pz::StringW& name, pz::StringW& work);
    // The name has nothing usable: empty once trimmed, a final "]" unless bracketEndAllowed, or a
    // leading "[" when checkLeadingBracket.
    bool IsUndefinedObject(const bool& bracketEndAllowed, const pz::StringW& name, pz::StringW& work,
                           bool checkLeadingBracket);
    // False for the object types that never appear in a result list.
    bool AllowItemInList(TLocationData& record);
    // A street takes the parenthesised qualifier that follows its name in a result found before.
    bool DecorateItem(TLocationData& record);
    // True when the record went into an earlier result (the caller drops it); bounded: the list is
    // kept sorted by distance.
    bool MergeItem(TLocationData& record, bool bounded);

    // The reader allocator of the point-of-interest reads: block memory from the calling thread's
    // block allocator, no point arrays.
    static DBReader::IAllocator& BlockMemAllocator();

    // One call: its entry point ("Around", "InArea", "AlongRoute", "DomainOfRoute",
    // "DomainOfRect"), the driver (null for a domain) and what the call was given.
    struct TCall {
        const char* m_op;
        CSSearchAround* m_pDriver;
        pz::Envelope<int> m_rect;
        CRoutingEngine* m_pRoute;
        const TSearchInput* m_pInput;
        unsigned m_level;
        pz::vector<unsigned>* m_pTiles;
    };
    // Gets each call with the neutral answer in result and may change it.
    using THook = std::function<void(TCall& call, bool& result)>;
    static THook& Hook();

    CDBTools* m_pTools;
    TLocationSearchInfo* m_pSearchInfo;
    CSearchResults* m_pResults;
    CLocationsProgress* m_pProgress; // it and its sink may be null: nothing is reported then
    const TLocationSearchToken* m_pTokens;
    int m_nTokens;
    // The search's own arena: each entry point makes it the thread's block allocator, so that the
    // per-tile storage of the providers and controllers comes from it.
    pz::BlockAllocMgr::PAllocator m_allocator;
    pz::vector<pz::StringW> m_nameWords; // words of the name under test
    pz::StringW m_tokenText;            // the token under test
    bool m_freeTextMode = false;        // search type 0, set by each run

private:
    static bool Answer(TCall call);
    void ReportProgress(int pos);
    // Sorts the list nearest first with the heap sort (ties as it leaves them).
    void SortResults();
    // A street's qualifier comes only from a result whose name holds a CR directly followed by
    // "(" with a ")" after it.
    static bool LendsQualifier(const pz::StringW& name);
    void CountLender(const TLocationData& r, int delta);
    // name, normalised: a kept form (the forms of recent names are kept in slots by a hash of the
    // name), or work when none can be kept.
    const pz::StringW& NormalForm(const pz::StringW& name, pz::StringW& work);
    // Every query token found in the normalised name.
    bool MatchNormalForm(const pz::StringW& work);
    // The candidate loop's test: the kept form is matched where it lies.
    bool MatchName(const pz::StringW& name, pz::StringW& work) { return MatchNormalForm(NormalForm(name, work)); }

    struct TNormalForm {
        pz::StringW m_name;
        pz::StringW m_normal;
    };
    CSearchTextSlots<TNormalForm> m_normalSlots; // by name hash and length

    // The sort's stand-ins: a record's address and its position before the sort.
    struct TSortSlot {
        const TLocationData* m_pRecord;
        std::size_t m_from;
    };
    pz::vector<TSortSlot> m_sortSlots;
    // While a run lasts, how many results of the list could lend a street a qualifier: with none,
    // decorating skips its look through the list. -1 outside a run, when every decoration looks.
    int m_lenders = -1;

    // While a run's list only grows at its end (unbounded), the street merge finds the first
    // result of a name through chains of list positions by a hash of the name, in list order.
    // m_nameIndexed counts the results chained; 0 after any other change of the list.
    // False when the index could not be had (found untouched).
    bool FindFirstNamed(const pz::StringW& name, TLocationData*& found);
    void ResetNameIndex() { m_nameIndexed = 0; }
    pz::vector<uint32> m_nameHeads; // per bucket: 1 + the first position, 0 none
    pz::vector<uint32> m_nameTails; // per bucket: the last position chained
    pz::vector<uint32> m_nameNext;  // per position: 1 + the next position of its bucket, 0 none
    std::size_t m_nameIndexed = 0;
};
