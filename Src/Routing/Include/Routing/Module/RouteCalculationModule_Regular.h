#pragma once
// The regular calculation module (calculation type 0): one graph search per segment between
// consecutive waypoints, with alternatives on a single segment. The over-track and the
// electric-vehicle modules build on it.
#include <Platform/STL/stl_deque.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include <memory>

class CBaseRoute;
class CRouteCollectionData;
class CRouteWaypoint;
class IBaseRoute;
class IRCLink;
class IRoutePreferencesData;
class ITrafficHelper;
class IUserRoadblocks;
struct TRouteFavLink;

class CRouteCalculationModule_Regular : public CRouteCalculationModule {
public:
    CRouteCalculationModule_Regular() = default;
    ~CRouteCalculationModule_Regular() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // One segment from from to to (previous: the waypoint before from, or null); false with the
    // collection's error set when it fails.
    virtual bool CalculateSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to, CRouteWaypoint* previous,
                                  bool retryWithShortcutCheck);

    // Alternative unicity, unique links of alternatives and the merge position of a reroute.
    // Whether candidate (length metres) differs from reference1 and, when given, reference2 by at
    // least minUnique metres beyond their common beginning, common end and reference1's shared
    // middle.
    bool CheckRouteUnicity(pz::deque<IRCLink*>& candidate, unsigned length, const pz::deque<IRCLink*>* reference1,
                           const pz::deque<IRCLink*>* reference2, unsigned minUnique) const;
    // Gives every alternative of the collection the last link by which it leaves the main route
    // and one other alternative; the main route gets none.
    void ComputeAlternativeRoutesUniqueIds() const;
    // Cuts route, which ends at to, where it joins the route being recalculated, and makes to the
    // end of the merge link; route stays as it is when the two never meet. seekEnd: the old route
    // may run on past route's end.
    void SearchAndTruncateToMergePosition(const IBaseRoute& oldRoute, CBaseRoute& route, CRouteWaypoint& to,
                                          bool seekEnd) const;
    // The same from the old route's links; a merge link whose shape cannot be read leaves route
    // and to as they are.
    void SearchAndTruncateToMergePosition(const pz::deque<TOrigRouteData::TRouteLink>& oldLinks, CBaseRoute& route,
                                          CRouteWaypoint& to) const;

    // Segments, alternatives, better-route filters, the route header.
    // The graph search of one segment as the module drives it (CRoutingDijkstra's calls).
    class ISegmentSearch {
    public:
        virtual ~ISegmentSearch() = default;
        virtual bool SetInfo(CRouteWaypoint* from, CRouteWaypoint* to, const IRoutePreferencesData* preferences,
                             CRouteCollectionData* collection, CDBTools* tools,
                             const CRoutingDjkProgress::Info& progress, ITrafficHelper* traffic,
                             IUserRoadblocks* roadblocks, unsigned char routesToGenerate, bool shortcutCheck,
                             IRoutePreferencesModule::EAccessDirection direction, uint32 fallback,
                             bool overTrack) = 0;
        virtual bool ComputeRoute(uint32 fallback) = 0;
        // The search over a track part's favourites; a search without one finds nothing.
        virtual bool ComputeRouteOverTrack(const pz::vector<TRouteFavLink>&, uint32) { return false; }
        // 0 when nothing is left to try.
        virtual uint32 GetNextFallbackMethods(uint32 fallback) = 0;
        // 0 built, 1 no (further) route, 2 the links could not be made.
        virtual uint32 GetRoute(bool optimal, CBaseRoute& route) = 0;
        virtual void AcceptLastAlternativeRoute() = 0;
        virtual uint32 GetMinUniqueLength(uint32 length) const = 0;
    };
    // Prepends the preferences' header links to route and moves the first waypoint to the start of
    // the new first link; false when a link cannot be read, route and waypoint then as before.
    bool AppendHeaderToRoute(CBaseRoute& route) const;

protected:
    // A new graph search for one segment (a real CRoutingDijkstra); null when the heap is exhausted.
    virtual std::unique_ptr<ISegmentSearch> ProduceSearch() const;
    // The access direction of the segment that continues route.
    IRoutePreferencesModule::EAccessDirection ContinuationDirection(const CBaseRoute& route) const;
    // The segment from from to to with the external service, onto the collection; false when
    // the service gave no route.
    bool CalculateExternalSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to, bool singleSegment);
    // The better-route filters of a navigation recalculation; false with the error set on rejection.
    bool ApplyBetterRouteFilters();
    // A new empty route with the module's verbose flag and the preferences' time stamp offset;
    // empty when the heap is exhausted.
    pz::shared_ptr<CBaseRoute> MakeRoute() const;
};
