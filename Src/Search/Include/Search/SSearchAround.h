#pragma once
// Stand-in for the search-around driver of one offline run until it lands here: the location
// engine builds one per request and calls one entry point. Until then no map is read: each entry
// point hands its call to the hook, which answers it (and may fill the list or set the run's
// error); without a hook the run finds nothing and succeeds, and a domain stays as it was. Its
// owner replaces the bodies in this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Search/LocationEngine.h>

#include <functional>

class CDBTools;
class CRoutingEngine;

class CSSearchAround : public pzAlloc {
public:
    // tokens: the run's search tokens (count of them), read for the life of the driver.
    CSSearchAround(CDBTools* tools, TLocationSearchInfo* searchInfo, CSearchResults* results,
                   CLocationsProgress* progress, const TLocationSearchToken* tokens, int count)
        : m_pTools(tools), m_pSearchInfo(searchInfo), m_pResults(results), m_pProgress(progress), m_pTokens(tokens),
          m_nTokens(count)
    {
    }
    CSSearchAround(const CSSearchAround&) = delete;
    CSSearchAround& operator=(const CSSearchAround&) = delete;

    // False on a failure, the run's error then set.
    bool SearchLocationsAround(const pz::Envelope<int>& rect);
    bool SearchLocationsInArea();
    bool SearchLocationsAlongRoute(CRoutingEngine* route, CDBTools* tools);
    // The tiles of level that a route request, or a rectangle, covers.
    static void GetSearchDomain(CDBTools* tools, const TSearchInput& input, unsigned level, pz::vector<unsigned>& tiles);
    static void GetSearchDomain(CDBTools* tools, const pz::Envelope<int>& rect, unsigned level,
                                pz::vector<unsigned>& tiles);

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
    CLocationsProgress* m_pProgress;
    const TLocationSearchToken* m_pTokens;
    int m_nTokens;

private:
    static bool Answer(TCall call);
};
