#pragma once
// The planned route as one more match candidate: the route object navigation handed in, a
// smoothed spline of the stretch of route around the vehicle, and the route questions of the rest
// of map matching (where the match lies on the route, which links the route holds, whether the
// vehicle is still near the start or at the destination).
//
// Route segment index codes written into the match state: 0 .. count - 1 the route entry holding
// the matched position; -1 destination reached; -2 against the first entry and no longer near
// the start; -3 off the route or no spline; -4 no matched link; -5 no route.
#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/Link.h>
#include <EventSource/MapMatching/MatchState.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

class RouteCandidate : public Candidate {
public:
    // Latitude of the last rebuild position before the first: no match lies there.
    static constexpr double kNoSplinePosLat = 3.141592653589793;

    RouteCandidate() = default;

    // False, with nothing changed, for an empty route or one with an entry of fewer than two
    // points. Otherwise the route replaces the loaded one, the spline is built around the match
    // and the near-start latch armed; true whatever the spline step answered.
    bool LoadPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route, double time, const MatchState& match,
                          float minSplineLength);
    // Releases the route and clears the candidate; the spline indices and the heading flag stay.
    void UnloadPlannedRoute();
    // The base's clear, the start and end points and the last rebuild position; not the route,
    // the spline indices, the latch, the heading flag nor the load time.
    void clear() override;

    // Rebuilds the spline around the matched position once it moved more than 0.3 x
    // minSplineLength since the last rebuild, until the spline reaches the route's last entry. An
    // invalid matched position is first seeded from the route's first entry: the match state is
    // written through the reference.
    bool UpdateSpline(const MatchState& match, float minSplineLength);
    // The near-start latch: within timeS of loading or within min(accuracy, 3) + distM of the
    // start. Once false (or without a spline) it stays false until the next load.
    bool IsNearStart(double time, const TLatLon& pos, float accuracy, float distM, float timeS);
    // The spline has fewer than 33.333332 points.
    bool EndIsNear() const;
    bool DestinationReached(const MatchState& match, float accuracy, float speed, bool onRoute,
                            float noReplanDist) const;

    // Writes the route segment index of the match (an index or a code).
    void UpdateMatchInfo(const RawState& raw, MatchState& match, float noReplanDist);
    // The scan of the entries from one before the current index: the first entry of the matched
    // link (in the matched direction when checkDirection) takes the foot point on it into the
    // match state and answers segment, linkId and forward.
    void ComputeRouteMatchData(MatchState& match, bool checkDirection, bool allowStart, float noReplanDist,
                               int& segment, uint64& linkId, bool& forward, bool& beforeStart, bool& endReached);

    // direction 1 along the geometry, 2 against it, any other either; segment < 0 searches every
    // entry, otherwise the entries from one before segment to segment + 10.
    bool LinkIsOnRoute(uint64 linkId, unsigned char direction, int segment) const;
    // The route's link with that id, searched from segment (all entries for segment < 0) up to
    // segment + 50, merged with the neighbouring entries of the same link; the empty link when
    // there is none.
    pz::shared_ptr<TLink> GetRouteLink(uint64 linkId, int segment) const;
    bool GetLinkIDFromSegmentNumber(int segment, uint64& linkId, bool& forward);
    // The one entry as a link, without its neighbours.
    bool GetRouteLinkFromSegmentNumber(int segment, pz::shared_ptr<TLink>& link, bool& forward);
    uint64 GetNrOfLinks() const;
    // Radians.
    TLatLon GetRouteEndCoordsLatLon() const { return m_endRad; }
    // Degrees (x longitude): the start, every point where one link is split between two entries,
    // the end.
    void GetPlannedRouteWaypoints(pz::vector<pz::Vec2<double>>& out) const;

    pz::shared_ptr<datatypes::IRouteObject> m_route;
    uint64 m_splineStartIdx = 0;
    uint64 m_splineEndIdx = 0;
    bool m_nearStart = false;
    bool m_headingOpposite = false;
    TLatLon m_lastSplinePos{kNoSplinePosLat, 0.0};
    double m_loadTime = 0.0;
    // Degrees, x longitude.
    pz::Vec2<double> m_startPoint;
    TLatLon m_startRad;
    pz::Vec2<double> m_endPoint;
    TLatLon m_endRad;

private:
    // The entry's shape as (latitude, longitude) degrees, in stored order.
    static pz::vector<TLatLon> EntryPoints(datatypes::IRouteLink* entry);
    datatypes::IRouteLink* Entry(uint64 index) const { return m_route->GetLink(index); }
    // Scans and writes with allowStart.
    void ScanAndWrite(MatchState& match, const RawState& raw, bool allowStart, float noReplanDist);
};

} // namespace mm
} // namespace esm
