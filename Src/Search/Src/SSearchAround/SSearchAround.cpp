#include <Search/SSearchAround.h>

#include <DBReader/DBReaderTypes.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchAround_Controller.h>
#include <Search/SSearchAround_LocProvider.h>

#include <memory>

namespace {

// Reader memory of the point-of-interest reads: from the thread's block allocator, which during a
// search is the driver's arena, so nothing needs freeing one by one. Point arrays are not given.
class CMemAllocator final : public DBReader::IAllocator {
public:
    void* Alloc(uint32 byteCount) override { return pz::Platform::BlockAlloc(byteCount); }
    void* AllocPoints(uint32) { return nullptr; }
    void* AllocPointsF(uint32) { return nullptr; }
    void* AllocPoints3D(uint32) { return nullptr; }
};

constexpr unsigned int kNoLimit = 0xFFFFFFFF;

} // namespace

CSSearchAround::CSSearchAround(CDBTools* tools, TLocationSearchInfo* searchInfo, CSearchResults* results,
                               CLocationsProgress* progress, const TLocationSearchToken* tokens, int count)
    : m_pTools(tools), m_pSearchInfo(searchInfo), m_pResults(results), m_pProgress(progress), m_pTokens(tokens),
      m_nTokens(count), m_allocator(false)
{
}

CSSearchAround::THook& CSSearchAround::Hook()
{
    static THook hook;
    return hook;
}

bool CSSearchAround::Answer(TCall call)
{
    bool result = true;
    if (const THook& hook = Hook())
        hook(call, result);
    return result;
}

DBReader::IAllocator& CSSearchAround::BlockMemAllocator()
{
    static CMemAllocator allocator;
    return allocator;
}

void CSSearchAround::ReportProgress(int pos)
{
    if (m_pProgress && m_pProgress->m_pProgress)
        m_pProgress->m_pProgress->SetPos(pos);
}

void CSSearchAround::SortResults()
{
    pz::deque<TLocationData>& list = m_pResults->m_locations;
    const std::size_t n = list.size();
    ResetNameIndex();
    // The heap sort swaps whole records at every step. Its steps follow from its comparisons
    // alone, so sorting stand-ins gives the same order, and then each record moves once.
    m_sortSlots.resize(n);
    if (m_sortSlots.size() != n) {
        m_sortSlots.set_alloc_failed(false);
        pz::hsort(list.begin(), list.end(), CompareLocations);
        return;
    }
    std::size_t i = 0;
    for (const TLocationData& r : list) {
        m_sortSlots[i] = {&r, i};
        ++i;
    }
    pz::hsort(m_sortSlots.begin(), m_sortSlots.end(),
              [](const TSortSlot& a, const TSortSlot& b) { return CompareLocations(*a.m_pRecord, *b.m_pRecord); });
    // Slot k names the position whose record goes to k: each cycle of the permutation moves its
    // records along with one set aside; a slot done points at itself.
    for (std::size_t k = 0; k < n; ++k) {
        if (m_sortSlots[k].m_from == k)
            continue;
        TLocationData aside(std::move(list[k]));
        std::size_t j = k;
        for (;;) {
            const std::size_t from = m_sortSlots[j].m_from;
            m_sortSlots[j].m_from = j;
            if (from == k) {
                list[j] = std::move(aside);
                break;
            }
            list[j] = std::move(list[from]);
            j = from;
        }
    }
}

// ---- Entry points ----

bool CSSearchAround::SearchLocationsAround(const pz::Envelope<int>& rect)
{
    if (Hook())
        return Answer({"Around", this, rect, nullptr, nullptr, 0, nullptr});
    pz::BlockAllocMgr::PAllocatorSelector arena(&m_allocator);
    ReportProgress(10);
    CArroundSearchController controller;
    // Init also makes the rectangle's centre, in the tools' local frame, the reference.
    if (!controller.Init(rect, m_pTools)) {
        m_pSearchInfo->SetError(kSearchAroundErrorNothing);
        return false;
    }
    if (m_pSearchInfo->m_input.m_externalSource)
        return SearchLocations_Extern(&controller, kNoLimit);
    // Points of interest and streets compete for the same list.
    return SearchLocations_POI(&controller, kNoLimit) && SearchLocations_Streets(&controller, kNoLimit);
}

bool CSSearchAround::SearchLocationsInArea()
{
    if (Hook())
        return Answer({"InArea", this, pz::Envelope<int>(), nullptr, nullptr, 0, nullptr});
    pz::BlockAllocMgr::PAllocatorSelector arena(&m_allocator);
    const TSearchInput& input = m_pSearchInfo->m_input;
    if (!input.m_area) {
        m_pSearchInfo->SetError(kSearchAroundErrorNothing);
        return false;
    }
    std::unique_ptr<CAreaSearchController> controller(CAreaSearchController::Produce(*input.m_area));
    ReportProgress(10);
    if (!controller) {
        m_pSearchInfo->SetError(kSearchAroundErrorNoMemory);
        return false;
    }
    if (!controller->CollectTiles(*input.m_area, input.m_refPosition, m_pTools)) {
        m_pSearchInfo->SetError(kSearchAroundErrorNothing);
        return false;
    }
    // Distances count from the request's reference, not from the area's centre.
    controller->m_refPos = m_pTools->GetWGS84Utils().TransformWGS84ToPixel(input.m_refPosition);
    controller->m_envelope = input.m_area->GetEnvelope();
    controller->m_tools = m_pTools;
    if (input.m_externalSource)
        return SearchLocations_Extern(controller.get(), kNoLimit);
    return SearchLocations_POI(controller.get(), kNoLimit);
}

bool CSSearchAround::SearchLocationsAlongRoute(CRoutingEngine* route, CDBTools* tools)
{
    (void)tools;
    if (Hook())
        return Answer({"AlongRoute", this, pz::Envelope<int>(), route, nullptr, 0, nullptr});
    pz::BlockAllocMgr::PAllocatorSelector arena(&m_allocator);
    ReportProgress(10);
    const TSearchInput& input = m_pSearchInfo->m_input;
    CRouteSearchController_Client controller;
    const unsigned int distance = input.m_routeDistance;
    const unsigned int corridor = unsigned(input.m_routeCorridor);
    if (!controller.Init(route, m_pTools, unsigned(input.m_routeStartLink), distance, corridor)) {
        m_pSearchInfo->SetError(kSearchAroundErrorNothing);
        return false;
    }
    const unsigned int limit = distance == kNoLimit ? kNoLimit : distance + corridor;
    if (input.m_externalSource)
        return SearchLocations_Extern(&controller, limit);
    return SearchLocations_POI(&controller, limit);
}

// ---- Provider runs ----

bool CSSearchAround::SearchLocations_POI(ISearchController* controller, unsigned int distanceLimit)
{
    DBReader::TReaderCustomization customization = m_pTools->GetCustomization();
    customization.allocator = &BlockMemAllocator();
    CPOIProvider provider(m_pSearchInfo, m_pTools, &customization);
    return SearchLocations(controller, &provider, distanceLimit);
}

bool CSSearchAround::SearchLocations_Streets(ISearchController* controller, unsigned int distanceLimit)
{
    if (!m_pSearchInfo->m_input.m_searchAddresses)
        return true;
    CStreetsProvider provider(m_pSearchInfo, m_pTools);
    return SearchLocations(controller, &provider, distanceLimit);
}

bool CSSearchAround::SearchLocations_Extern(ISearchController* controller, unsigned int distanceLimit)
{
    CExtProvider provider(m_pSearchInfo);
    return SearchLocations(controller, &provider, distanceLimit);
}

// ---- The candidate loop ----

bool CSSearchAround::SearchLocations(ISearchController* controller, ILocationProvider* provider,
                                     unsigned int distanceLimit)
{
    const TSearchInput& input = m_pSearchInfo->m_input;
    const unsigned int maxMatches = input.m_maxMatches;
    if (maxMatches == 0) {
        m_pSearchInfo->SetError(kSearchAroundErrorNothing);
        return false;
    }
    m_freeTextMode = input.m_type == TSearchInput::eFreeText;
    controller->ResetTileList();
    TLocationData record;
    pz::deque<TLocationData>& list = m_pResults->m_locations;
    // The list may come from an earlier run or from the caller; the count lasts for this run only.
    struct TLendersScope {
        int& count;
        ~TLendersScope() { count = -1; }
    } lendersScope{m_lenders};
    m_lenders = 0;
    ResetNameIndex();
    for (const TLocationData& r : list)
        CountLender(r, +1);

    ReportProgress(20);
    unsigned int bound = 0; // 0: unbounded
    unsigned int lastProgress = 20;
    for (;;) {
        const unsigned int tile = controller->GetNextTile();
        if (tile == 0)
            break;
        // The only value another thread changes during a run; one acquire load per tile.
        if (m_pSearchInfo->IsAborted()) {
            m_pSearchInfo->SetError(kSearchAroundErrorAborted);
            return false;
        }
        if (bound != 0 && !controller->CheckTile(tile, bound)) {
            // Every later tile is farther than the farthest kept result.
            ReportProgress(100);
            return true;
        }
        if (!provider->ReadLocations(tile))
            return false;
        const unsigned int limit = bound != 0 ? bound : distanceLimit;
        unsigned short headings[2];
        unsigned int locationLimit = kNoLimit;
        unsigned int distance = 0;
        while (provider->GetNextLocationPos(record.m_Pos, headings, locationLimit)) {
            if (!controller->CheckDistanceToRefPosition(record.m_Pos, locationLimit, limit, headings,
                                                        input.m_distanceTestLimit, distance, record.m_streetSide))
                continue;
            if (!provider->GetLocation(record)) {
                m_pSearchInfo->SetError(kSearchAroundErrorRead);
                return false;
            }
            bool keep = true;
            if (m_nTokens > 0 && !MatchName(record.m_Name, provider->m_workText))
                keep = false;
            else if (!provider->AllowUnnamedResults() &&
                     IsUndefinedObject(record.m_kind == 255, record.m_Name, provider->m_workText, false))
                keep = false;
            if (keep) {
                record.m_distance = int32(distance);
                if (input.m_type != TSearchInput::eFreeText)
                    record.m_importance = 3;
                else
                    record.m_importance = distance < 15000 ? 252 : distance < 1000000 ? 254 : 255;
                DecorateItem(record);
                keep = AllowItemInList(record) && !MergeItem(record, bound != 0);
            }
            if (keep) {
                const std::size_t before = list.size();
                if (bound == 0) {
                    list.push_back(record);
                } else {
                    // Before the first result not nearer: a new result precedes kept ones of its
                    // distance. One exists, since the controller took the candidate within the bound.
                    pz::deque<TLocationData>::iterator at =
                        std::lower_bound(list.begin(), list.end(), record, CompareLocations);
                    list.insert(at, record);
                }
                // The inserts clear the flag themselves on failure: the size tells as well.
                const bool failed = list.is_alloc_failed() || list.size() != before + 1;
                list.get_allocator().set_alloc_failed(false);
                if (failed) {
                    m_pSearchInfo->SetError(kSearchAroundErrorNoMemory);
                    return false;
                }
                CountLender(record, +1);
                if (bound != 0) {
                    CountLender(list.back(), -1);
                    list.pop_back();
                    bound = unsigned(list.back().m_distance);
                }
            }
            record.Reset();
        }
        if (list.size() > maxMatches) {
            SortResults();
            while (list.size() > maxMatches) {
                CountLender(list.back(), -1);
                list.pop_back();
            }
            bound = unsigned(list.back().m_distance);
        }
        if (m_pProgress && m_pProgress->m_pProgress) {
            const unsigned int p = controller->GetProgressPos(80);
            if (p != lastProgress) {
                ReportProgress(int(p + 20));
                lastProgress = p;
            }
        }
    }
    if (bound == 0) {
        if (list.empty()) {
            m_pSearchInfo->m_hint = kSearchAroundHintNoResult;
        } else {
            SortResults();
            while (list.size() > maxMatches)
                list.pop_back();
            m_pSearchInfo->m_hint = kSearchAroundHintResults;
        }
    }
    ReportProgress(100);
    return true;
}

// ---- Search domains ----

void CSSearchAround::GetSearchDomain(CDBTools* tools, const pz::Envelope<int>& rect, unsigned level,
                                     pz::vector<unsigned>& tiles)
{
    if (Hook()) {
        Answer({"DomainOfRect", nullptr, rect, nullptr, nullptr, level, &tiles});
        return;
    }
    pz::BlockAllocMgr::PAllocator allocator(false);
    pz::BlockAllocMgr::PAllocatorSelector selector(&allocator);
    // Clipped to the map, rows outer; an envelope that clipping leaves empty, or whose right or
    // bottom edge lies on the map's left or top border, covers no tile.
    CArroundSearchController::GetSearchDomain(tools, rect, level, tiles);
}

void CSSearchAround::GetSearchDomain(CDBTools* tools, const TSearchInput& input, unsigned level,
                                     pz::vector<unsigned>& tiles)
{
    if (Hook()) {
        Answer({"DomainOfRoute", nullptr, pz::Envelope<int>(), nullptr, &input, level, &tiles});
        return;
    }
    pz::BlockAllocMgr::PAllocator allocator(false);
    pz::BlockAllocMgr::PAllocatorSelector selector(&allocator);
    CRouteSearchController_Client::GetSearchDomain(tools, input.m_routingEngine, input.m_routeStartLink,
                                                   int(input.m_routeDistance), unsigned(input.m_routeCorridor), level,
                                                   tiles);
}
