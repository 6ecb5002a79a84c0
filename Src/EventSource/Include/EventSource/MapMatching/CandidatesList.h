#pragma once
// The match candidates of the map matching core and their update cycle per raw position: kept
// near the position (first match, inflation along the connected links, deflation behind), the
// nearby part of the planned route added, smoothed and pruned, scored, thinned out and ranked.
// The first candidate is the best route candidate; m_selected marks the best track candidate.
// Positions in radians, distances in metres; scores are costs (lower is better).
#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/LatLon.h>
#include <EventSource/MapMatching/MatchState.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

class IMatchConstants;
class MapDataHandler;
class RouteCandidate;

class CandidatesList {
public:
    // Latitude of the last update position after Clear: no position lies there.
    static constexpr double kClearedUpdateLat = 3.141592653589793;

    CandidatesList() = default;

    void SetMapDataHandler(MapDataHandler* handler) { m_mapDataHandler = handler; }
    void SetPlannedRoute(RouteCandidate* route) { m_plannedRoute = route; }

    // Destroys the candidates (their storage stays) and makes the next update a full one.
    void Clear();
    // The cycle for one raw position; force skips the small-movement shortcut. extrapolated
    // (dead reckoning in a tunnel) protects tunnel candidates.
    void UpdateCandidates(const RawState& raw, const MatchState& match, datatypes::ETransportMode mode,
                          pz::shared_ptr<IMatchConstants> constants, bool extrapolated, bool force);
    void RebuildCandidates(const RawState& raw, const MatchState& match, datatypes::ETransportMode mode,
                           pz::shared_ptr<IMatchConstants> constants, bool extrapolated);

    // The foot point of the position on every candidate's spline and its filtered probability.
    void SetFootpointsAndProbabilities(const RawState& raw);
    void UpdateAllFootpointInfo(const RawState& raw);
    void SetFootCourses();
    void ProbAdjust(const RawState& raw, datatypes::ETransportMode mode, pz::shared_ptr<IMatchConstants> constants);
    void Smooth();

    // Brings the lowest route score first when it beats the first's by more than 10 %; the rest
    // keeps its order. False for an empty list.
    bool SortMatchCandidates();
    void DiscardUseless(const TLatLon& pos, datatypes::ETransportMode mode, bool extrapolated);
    // Above 20 candidates, keeps 20 or the longer leading run of the first's track score.
    void DiscardExcessive();
    void KeepMax1Candidate();
    // Drops what lies more than 80 m behind the foot point, at a link boundary.
    void Deflate(const TLatLon& pos);
    void SetPartOfRouteFlag();
    void AddRouteToMatchCandidateList(const TLatLon& pos, float horizontalAccuracy, float course,
                                      float courseAccuracy, float onRouteMultiplier);

    // Changes only for a candidate more than 10 % better than the previous choice; null for an
    // empty list. pos is not used.
    Candidate* GetBestTrackCandidate(const TLatLon& pos);
    // Null without a first candidate with a spline.
    const TLatLon* GetBestRouteCandidateStart() const;
    bool HasNearPosCand(const TLatLon& pos) const;
    // True for an empty list.
    bool CloseToAllCandEnds(const TLatLon& pos) const;
    bool IsMatchTrustable() const;

    // Seeds the list from the links near pos; true when it is not empty afterwards.
    bool FirstMatch(const TLatLon& pos, datatypes::ETransportMode mode, float course, float courseAccuracy);
    // Extends the candidates about to run out of road by the links connected at their ends.
    void Inflate(const TLatLon& pos, const datatypes::ETransportMode& mode, int segmentIndex);

    // Ascending route score. The candidates' order has a tolerance and is no strict weak
    // ordering, so a library sort could leave the range: this one never does.
    static void SortByRouteScore(pz::vector<Candidate>& candidates);

    bool RouteLoaded() const;

    MapDataHandler* m_mapDataHandler = nullptr;
    pz::vector<Candidate> m_candidates;
    RouteCandidate* m_plannedRoute = nullptr;
    // (0, 0), an invalid position, until the first update.
    TLatLon m_lastUpdatePos{0.0, 0.0};

private:
    // Some candidate's raw path ends more than dist from pos.
    bool AnyEndBeyond(const TLatLon& pos, float dist) const;
    // Removes the candidates from index `from` on for which drop is true, keeping the order.
    template <class Drop> void RemoveFrom(size_t from, Drop drop);
    void TruncateTo(size_t count);
    bool LinkAllows(uint64 linkId, datatypes::ETransportMode mode) const;
    bool LinkIsTunnel(uint64 linkId) const;
};

} // namespace mm
} // namespace esm
