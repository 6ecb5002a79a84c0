#pragma once
// The regular calculation module (calculation type 0): one graph search per segment between
// consecutive waypoints, with alternatives on a single segment. The over-track and the
// electric-vehicle modules build on it.
#include <Platform/STL/stl_deque.h>
#include <Routing/Module/RouteCalculationModule.h>

class CBaseRoute;
class CRouteWaypoint;
class IBaseRoute;
class IRCLink;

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
};
