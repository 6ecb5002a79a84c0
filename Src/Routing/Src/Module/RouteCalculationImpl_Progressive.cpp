// The progressive calculation: routes made of start/destination pairs told apart by route id,
// public-transport legs only marked, walking legs searched once and copied from the leg cache.
#include <Routing/Module/RouteCalculationModule_Progressive.h>

#include <Platform/DateTime/Profiler.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

#include <new>

namespace {
namespace progressive_calc {

// Calculates the routes leg by leg and puts them into the route collection. DoTransition takes the
// waypoints two at a time and counts legs within a route id; leg 0 opens a route and later legs
// extend the last one in the collection. A leg that has to be walked goes to
// CalculateRouteSegment, which tries the leg cache first, then a kept many-to-many result, then
// the graph search. The cache holds raw route pointers with link ranges, so its entries hold good
// just as long as the collection keeps those routes. The first leg that fails ends the
// calculation.
constexpr TAlgErrors kErrNotFound = 1;
// Set when a path was found but its links could not be fetched. A search that finds no path sets
// no error itself; DoTransition then falls back to kErrNotFound.
constexpr TAlgErrors kErrLinksFailed = 5;

const char* const kLegScope = "bool CRouteCalculationModule_Progressive::CalculateRouteSegment(int32, CRouteWaypoint*, "
                              "CRouteWaypoint*, CRouteWaypoint*) const";

// Forwards each call unchanged to its own CRoutingDijkstra, so CalculateRouteSegment depends on
// the ILegSearch interface alone. One object serves one leg, including its fallback attempts.
class CDijkstraLegSearch : public CRouteCalculationModule_Progressive::ILegSearch {
public:
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* destination, const IRoutePreferencesData* preferences,
                 CRouteCollectionData* collection, CDBTools* tools, const CRoutingDjkProgress::Info& progress,
                 ITrafficHelper* traffic, IUserRoadblocks* roadblocks, unsigned char routeCount, bool verifyShortcuts,
                 IRoutePreferencesModule::EAccessDirection direction, uint32 fallback, bool overTrack) override
    {
        return m_search.SetInfo(start, destination, preferences, collection, tools, progress, traffic, roadblocks,
                                routeCount, verifyShortcuts, direction, fallback, overTrack);
    }
    bool ComputeRoute(uint32 fallback) override { return m_search.ComputeRoute(fallback); }
    uint32 GetNextFallbackMethods(uint32 fallback) override { return m_search.GetNextFallbackMethods(fallback); }
    uint32 GetRoute(bool optimal, CBaseRoute& route) override { return m_search.GetRoute(optimal, route); }

private:
    CRoutingDijkstra m_search;
};

// Null for an empty collection and also when the last route is not a CBaseRoute, so callers have
// to check the result.
CBaseRoute* LastRoute(CRouteCollectionData& collection)
{
    return collection.GetRoutes().empty() ? nullptr : dynamic_cast<CBaseRoute*>(collection.GetRoutes().back().get());
}

// A route without calculation data counts as having no links. The count taken before and after a
// leg gives the half-open link range that the cache stores.
size_t LinkCount(const CBaseRoute& route) { return route.HasRCData() ? route.GetRCData()->m_links.size() : 0; }

// Drops the links appended past count: a half-written leg would otherwise stay in front of the
// one written next.
void TrimLinks(CBaseRoute& route, size_t count)
{
    if (!route.HasRCData())
        return;
    pz::deque<IRCLink*>& links = route.GetRCData()->m_links;
    // The route owns its links through raw pointers, so each one is deleted before its slot goes.
    // With 12 links and a count of 9, the last three are freed; with a count of 12 or more nothing
    // happens.
    while (links.size() > count) {
        delete links.back();
        links.pop_back();
    }
}

// False when the collection could not take the route.
bool AppendRoute(CRouteCollectionData& collection, const pz::shared_ptr<CBaseRoute>& route)
{
    // Success is read from the size: if the container did not grow by exactly one, the route was
    // not stored and the caller's shared pointer is still its owner.
    const size_t before = collection.GetRoutes().size();
    collection.GetRoutes().push_back(route);
    return collection.GetRoutes().size() == before + 1;
}

// False when the link could not be appended; it is then freed.
bool AppendLink(CBaseRoute::CRCData& data, CRCLink* link)
{
    // Ownership of the link passes to this function in both outcomes: the route data holds it on
    // success, and it is deleted on failure. Callers must not touch the link after a false result.
    const size_t before = data.m_links.size();
    data.m_links.push_back(link);
    if (data.m_links.size() == before + 1)
        return true;
    delete link;
    return false;
}

} // namespace progressive_calc
} // namespace

// Appends copies of a cached leg to the route and tells whether it did. The first entry with the
// same mode, the same start and destination and a route decides; if its links cannot be copied,
// later entries are not tried. False leaves the route with the links it had, so the caller can go
// on to search the leg.
bool CRouteCalculationModule_Progressive::TRoutesCache::GetRouteLinks(const CRouteWaypoint* start,
                                                                     const CRouteWaypoint* destination, int32 mode,
                                                                     CBaseRoute* route) const
{
    if (!start || !destination || !route)
        return false;
    // The key is the integer position on the link, compared for exact equality, so two waypoints
    // share a leg when these coordinates match, even if they are different objects.
    const pz::Vec2<int> from = start->GetCoordinateOnLink().Vec2iN();
    const pz::Vec2<int> to = destination->GetCoordinateOnLink().Vec2iN();
    for (const TRoute& entry : m_routes) {
        if (entry.m_transportMode != mode || entry.m_start != from || entry.m_destination != to || !entry.m_pRoute)
            continue;
        CBaseRoute::CRCData* target = route->GetRCData();
        const CBaseRoute::CRCData* source = entry.m_pRoute->HasRCData() ? entry.m_pRoute->GetRCData() : nullptr;
        if (!target || !source)
            return false;
        // By index: the cached leg may lie in route itself, whose appends invalidate iterators.
        const size_t end = size_t(entry.m_nEndLink) < source->m_links.size() ? size_t(entry.m_nEndLink)
                                                                            : source->m_links.size();
        // Remembered before the first copy, so that a failure halfway can cut the route back to
        // this length.
        const size_t before = target->m_links.size();
        // The links are copied rather than shared because each route deletes its own. For an entry
        // with first link 4 and end link 9, links 4 to 8 are copied, five in all.
        for (size_t i = size_t(entry.m_nFirstLink); i < end; ++i) {
            // A link of another type fails the cast and gives a null copy, which makes the whole
            // leg fail instead of leaving a gap in it.
            const CRCLink* link = dynamic_cast<const CRCLink*>(source->m_links[i]);
            CRCLink* copy = link ? new CRCLink(*link) : nullptr;
            if (!copy || !progressive_calc::AppendLink(*target, copy)) {
                // No half leg: the caller searches it instead.
                progressive_calc::TrimLinks(*route, before);
                return false;
            }
        }
        return true;
    }
    return false;
}

CRouteCalculationModule_Progressive::~CRouteCalculationModule_Progressive() { delete m_pRoutesCache; }

// Binds the module to a state and gives it an empty leg cache. The cache object itself is kept
// from one request to the next; its entries are not.
bool CRouteCalculationModule_Progressive::Init(pz::shared_ptr<TRouteStateVector> state)
{
    if (!CRouteCalculationModule::Init(state))
        return false;
    if (!m_pRoutesCache)
        m_pRoutesCache = new TRoutesCache();
    // The base Init emptied the collection: entries of an earlier request would point at freed
    // routes.
    else
        m_pRoutesCache->m_routes.clear();
    return true;
}

std::unique_ptr<CRouteCalculationModule_Progressive::ILegSearch> CRouteCalculationModule_Progressive::ProduceSearch() const
{
    // The nothrow form turns a failed allocation into a null pointer, which the caller tests
    // before it uses the search.
    return std::unique_ptr<ILegSearch>(new (std::nothrow) progressive_calc::CDijkstraLegSearch());
}

// Adds one leg to a route: index 0 builds a new route, a higher index extends the last route of
// the collection. A new route joins the collection at the very end, so a failed first leg leaves
// no empty route behind. False may come with or without an error set; DoTransition fills in a
// missing one.
bool CRouteCalculationModule_Progressive::CalculateRouteSegment(int32 index, CRouteWaypoint* start,
                                                                CRouteWaypoint* destination, CRouteWaypoint*) const
{
    pz::MethodBenchmarker scope(progressive_calc::kLegScope, __LINE__);
    CRouteCollectionData* collection = m_routeState ? m_routeState->GetRouteCollection() : nullptr;
    IRoutePreferencesData* prefs = m_routeState ? m_routeState->m_pPreferences.get() : nullptr;
    if (!collection || !prefs || !start || !destination)
        return false;

    // Owns a new route until the collection takes it. The raw pointer route below refers either to
    // this object or to the last route of the collection, so the code after the branch serves both
    // cases.
    pz::shared_ptr<CBaseRoute> created;
    CBaseRoute* route = nullptr;
    IRoutePreferencesModule::EAccessDirection direction = IRoutePreferencesModule::EAccessDirection(0);
    if (index < 1) {
        created = pz::make_shared<CBaseRoute>(m_nVerbose, prefs->GetTimeStampOffset());
        if (!created)
            return false;
        route = created.get();
        direction = IRoutePreferencesModule::EAccessDirection(prefs->GetDepartureDirection());
    } else {
        // A later leg is appended to one route only, which leaves no place for alternatives.
        pz::System::Assert(prefs->GetNumberOfRequestedAlternativeRoutes() == 0,
                           "pPreferences->GetNumberOfRequestedAlternativeRoutes() == 0", PZ_FUNC_NAME, __FILE__,
                           __LINE__);
        route = progressive_calc::LastRoute(*collection);
        if (!route)
            return false;
        const CBaseRoute::CRCData* data = route->HasRCData() ? route->GetRCData() : nullptr;
        const bool inverse = data && !data->m_links.empty() && data->m_links.back() && data->m_links.back()->GetInverse();
        // Someone on foot may turn round at a waypoint, so the way the previous leg arrived puts
        // no limit on how this one starts.
        if (prefs->GetTransportMode() == qor::ERouteTransportMode_Pedestrian) {
            direction = IRoutePreferencesModule::EAccessDirection(0);
        } else if (start->GetLinkUUID() == destination->GetLinkUUID()) {
            const bool behind = inverse ? start->GetPositionOnLink() <= destination->GetPositionOnLink()
                                        : destination->GetPositionOnLink() <= start->GetPositionOnLink();
            direction = IRoutePreferencesModule::EAccessDirection(behind ? 2 : 1);
        } else {
            direction = IRoutePreferencesModule::EAccessDirection(inverse ? 2 : 1);
        }
    }

    const int32 mode = prefs->GetTransportMode();
    bool cacheEntryAdded = false;
    // On a cache hit the links are already in the route, and the whole block is skipped, including
    // the new cache entry.
    if (!m_pRoutesCache || !m_pRoutesCache->GetRouteLinks(start, destination, mode, route)) {
        // Taken before anything is written for this leg. It is both the length to trim back to and
        // the start of the range in the cache entry.
        const size_t firstLink = progressive_calc::LinkCount(*route);
        bool found = false;
        // A kept many-to-many search already holds the pair's route.
        if (TRouteStateVector::TManyToManyResult* kept = m_routeState->m_pManyToManyResult) {
            // The kept result may have written some links before it gave up. They are trimmed so
            // that the search below starts from the end of the previous leg.
            found = kept->GetRouteLinks(start, destination, route);
            if (!found)
                progressive_calc::TrimLinks(*route, firstLink);
        }
        if (!found) {
            std::unique_ptr<ILegSearch> search = ProduceSearch();
            if (!search)
                return false;
            CRoutingDjkProgress::Info progressInfo;
            progressInfo.m_segmentIndex = index;
            progressInfo.m_progress = m_routeState->GetProgress();
            // Zero is the plain search. Each failed attempt asks the search for its next fallback
            // methods, and a zero answer means that none are left.
            uint32 fallback = 0;
            for (;;) {
                const bool prepared = search->SetInfo(start, destination, prefs, collection, m_pDBTools, progressInfo,
                                                      m_routeState->m_pTrafficHelper, m_routeState->m_pUserRoadblocks, 1,
                                                      false, direction, fallback, false);
                if (fallback != 0)
                    pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "Routing")
                        .LogA_("<%s><%s> Fallback solution for isolated graphs %u", "Routing", PZ_FUNC_NAME, fallback);
                if (prepared && search->ComputeRoute(fallback)) {
                    // Here a non-zero result means failure. The path exists but could not be
                    // turned into links, so other fallback methods are not tried.
                    if (search->GetRoute(true, *route) != 0) {
                        collection->SetError(progressive_calc::kErrLinksFailed);
                        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                            .LogA_("<%s><%s> Error getting optimal route", "Routing", PZ_FUNC_NAME);
                        return false;
                    }
                    break;
                }
                // A search that could not be prepared is not asked for further methods; the zero
                // ends the loop as a failed path finding.
                fallback = prepared ? search->GetNextFallbackMethods(fallback) : 0;
                if (fallback == 0) {
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                        .LogA_("<%s><%s> Path finding failed", "Routing", PZ_FUNC_NAME);
                    return false;
                }
            }
        }
        if (m_pRoutesCache) {
            TRoutesCache::TRoute entry;
            entry.m_start = start->GetCoordinateOnLink().Vec2iN();
            entry.m_destination = destination->GetCoordinateOnLink().Vec2iN();
            entry.m_transportMode = mode;
            // The entry does not own the route. This is why it has to be taken out again below if
            // the route fails to reach the collection.
            entry.m_pRoute = route;
            entry.m_nFirstLink = firstLink;
            // The end is exclusive. If the route had 12 links and this leg added 8, the entry
            // covers 12 to 19 with an end of 20, and legs appended later do not change it.
            entry.m_nEndLink = progressive_calc::LinkCount(*route);
            const size_t before = m_pRoutesCache->m_routes.size();
            m_pRoutesCache->m_routes.push_back(entry);
            // A leg the cache could not take is searched again when asked for.
            cacheEntryAdded = m_pRoutesCache->m_routes.size() == before + 1;
        }
    }
    if (index == 0 && !progressive_calc::AppendRoute(*collection, created)) {
        // The route dies with created: no cache entry may point at it.
        if (cacheEntryAdded)
            m_pRoutesCache->m_routes.pop_back();
        return false;
    }
    // Clears the unique link of the route, as the links it would be chosen from have just changed.
    route->m_linkUniqueUUID = 0;
    route->m_linkUniqueUUIDIsInverse = false;
    return true;
}

// Runs through the waypoint pairs and either marks or calculates each leg. Pairs of one route have
// to be adjacent, since a change of route id is what starts a new route. On failure the routes
// finished so far stay in the collection and the error is set in the state.
bool CRouteCalculationModule_Progressive::DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*)
{
    if (!state || !state->GetRouteCollection() || !state->GetProgress())
        return false;
    // Init runs only when another state object arrives, and this is also what empties the leg
    // cache.
    if (m_routeState.get() != state.get() && !Init(state))
        return false;
    CRouteCollectionData* collection = state->GetRouteCollection();
    CRouteProgressData* progress = state->GetProgress();
    IRoutePreferencesData* prefs = state->m_pPreferences.get();
    if (!prefs || !state->m_pWaypoints)
        return false;
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& waypoints = state->m_pWaypoints->GetWaypoints();
    pz::System::Assert(waypoints.size() % 2 == 0, "(routeState->m_pWaypoints->GetWaypoints().size()) % 2 == 0",
                       PZ_FUNC_NAME, __FILE__, __LINE__);
    uint32 routeId = 0;
    int32 leg = 0;
    // The bound k + 1 keeps the second access inside the list, so an unpaired last waypoint is
    // left out and an empty list gives success without routes.
    for (size_t k = 0; k + 1 < waypoints.size(); k += 2) {
        CRouteWaypoint* start = dynamic_cast<CRouteWaypoint*>(waypoints[k].get());
        CRouteWaypoint* destination = dynamic_cast<CRouteWaypoint*>(waypoints[k + 1].get());
        if (!start || !destination)
            return false;
        pz::System::Assert(start->GetRouteID() == destination->GetRouteID(),
                           "pStartWaypoint->GetRouteID() == pDestWaypoint->GetRouteID()", PZ_FUNC_NAME, __FILE__,
                           __LINE__);
        // Route ids 7, 7 and 9 on three pairs give the leg numbers 0, 1 and 0, and so two routes,
        // the first with two legs.
        if (k == 0 || start->GetRouteID() != routeId) {
            routeId = start->GetRouteID();
            leg = 0;
        }
        const bool startPart = start->GetSolutionPart() != nullptr;
        const bool destPart = destination->GetSolutionPart() != nullptr;
        // Both ends must belong to a solution part and neither may carry the normal-walk flag. Any
        // other combination is handled as a walking leg by the else branch.
        if (startPart && destPart && !start->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk) &&
            !destination->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk)) {
            // A public-transport leg is only marked: one invalid link carrying the start's index.
            CBaseRoute* route = nullptr;
            if (leg == 0) {
                pz::shared_ptr<CBaseRoute> created = pz::make_shared<CBaseRoute>(m_nVerbose, prefs->GetTimeStampOffset());
                // A route the collection could not take dies with created.
                if (created && progressive_calc::AppendRoute(*collection, created))
                    route = created.get();
            } else {
                route = progressive_calc::LastRoute(*collection);
            }
            CBaseRoute::CRCData* data = route ? route->GetRCData() : nullptr;
            CRCLink* mark = data ? new CRCLink() : nullptr;
            // This is the position in the flat waypoint list, not the number of the pair: the
            // third pair has k = 4, so its mark carries 4.
            if (mark)
                mark->m_nWaypointIndex = uint16(k);
            if (!mark || !progressive_calc::AppendLink(*data, mark)) {
                progress->m_dNumericProgress = 100.0;
                state->SetError(progressive_calc::kErrNotFound);
                return false;
            }
        } else {
            // A leg that reaches this branch with a solution part at either end is expected to be
            // a normal walk at both ends.
            if (startPart || destPart)
                pz::System::Assert(
                    (!startPart && !destPart) || (start->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk) &&
                                                  destination->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk)),
                    "(pStartWaypoint->GetSolutionPart() == nullptr && pDestWaypoint->GetSolutionPart() == nullptr) || "
                    "(pStartWaypoint->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk) && "
                    "pDestWaypoint->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk))",
                    PZ_FUNC_NAME, __FILE__, __LINE__);
            pz::System::Assert(!start->GetCustomFlagSet(IRouteWaypoint::EFStationWalk) &&
                                   !destination->GetCustomFlagSet(IRouteWaypoint::EFStationWalk),
                               "!pStartWaypoint->GetCustomFlagSet(IRouteWaypoint::EFStationWalk) && "
                               "!pDestWaypoint->GetCustomFlagSet(IRouteWaypoint::EFStationWalk)",
                               PZ_FUNC_NAME, __FILE__, __LINE__);
            if (!CalculateRouteSegment(leg, start, destination, nullptr)) {
                progress->m_dNumericProgress = 100.0;
                // An abort also makes the segment fail, so it is tested first and reported as
                // aborted whatever error the segment left.
                if (progress->IsAbortOperation()) {
                    state->SetError(TRouteStateVector::kErrAborted);
                    return false;
                }
                // A more exact error set during the segment, such as the one for failed links, is
                // kept.
                if (state->GetError() == TRouteStateVector::kErrNone)
                    state->SetError(progressive_calc::kErrNotFound);
                return false;
            }
        }
        // Marked legs count too, so a walk that follows a public-transport leg extends the same
        // route instead of opening a new one.
        ++leg;
    }
    progress->m_dNumericProgress = 100.0;
    collection->m_timestamp.SetUniversalTime();
    state->SetError(TRouteStateVector::kErrNone);
    return true;
}
