#pragma once
// The over-track calculation module (calculation type 3): a route that follows the track of
// the preferences, leg by leg over its favourite links.
#include <Routing/Module/RouteCalculationModule_Regular.h>

class CRouteCalculationModule_OverTrack : public CRouteCalculationModule_Regular {
public:
    CRouteCalculationModule_OverTrack() = default;
    ~CRouteCalculationModule_OverTrack() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;

    // A segment off the track: the regular one.
    bool CalculateRouteSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to, CRouteWaypoint* previous);
    // A segment along from's track part (or, for part -1, the track's own points named by from's
    // custom id: low half the first, high half one past the last).
    bool CalculateRouteSegment_OverTrack(uint32 index, CRouteWaypoint& from, CRouteWaypoint& to);
    // Cleans the seams between the track parts on the first route: split links joined, short
    // U-turns (every back-and-forth in the corridor variant) cut out, track waypoints dropped.
    // False only without a route.
    bool MergeTrackParts() const;
};
