#pragma once
// One match hypothesis: the raw path over one or more links, its smoothed curve, the foot point of
// the latest position on that curve with the course there, and a matching cost with four
// adjustment terms giving a track score and a route score (costs: lower is better). The
// planned-route and best-path candidates derive from it.
#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/Link.h>
#include <EventSource/MapMatching/PathElement.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

class IMatchConstants;
class MapDataHandler;
class RouteCandidate;

class Candidate : public pzAlloc {
public:
    Candidate() = default;
    // The whole link in the given direction.
    Candidate(pz::shared_ptr<TLink> link, bool direction);
    // The part of the link between two distances along it.
    Candidate(pz::shared_ptr<TLink> link, float from, float to);
    Candidate(const Candidate&) = default;
    Candidate& operator=(const Candidate&) = default;
    // Moving hands the point vectors over without a heap request, so that reordering and growing
    // a list of candidates cannot fail half-way.
    Candidate(Candidate&&) noexcept = default;
    Candidate& operator=(Candidate&&) noexcept = default;
    virtual ~Candidate() = default;

    // Empties both vectors (their storage stays) and restores every other field.
    virtual void clear();
    // Rebuilds the spline from the raw points by the B-spline; without force, false when already
    // smoothed or without raw points.
    virtual bool Smooth(bool force);

    bool HasSpline() const { return m_spline.size() >= 2; }
    // Points of the spline (not of the raw path).
    unsigned long RawPointsSize() const { return static_cast<unsigned long>(m_spline.size()); }
    const pz::vector<TPathElement>& GetRawPoints() const { return m_rawPoints; }

    double GetTrackMatchScore() const { return m_probability * m_geoFactor + m_roadTypePenalty; }
    double GetRouteMatchScore() const
    {
        return m_probability * m_geoFactor * m_routeFactor + m_roadTypePenalty + m_routePenalty;
    }
    // Route scores within 2e-5 are equal; less and greater need a gap of 1e-5. Both constants are
    // the single-precision values.
    bool operator==(const Candidate& o) const;
    bool operator<(const Candidate& o) const;
    bool operator>(const Candidate& o) const;

    // The foot point, the foot course and the five doubles; not the vectors or the flags.
    void CopyAttr(const Candidate& other);

    // Drops the spline points behind the segment that matches best (pos and course, else the foot
    // point, else the spline's own start), or behind the first point on linkId; one point stays
    // behind the cut.
    void Prune(unsigned long linkId, TLatLon pos, float course);

    // Projects pos onto the spline points of pos's link, searching no farther than maxSearchDist
    // until found, and drops the points before the matched segment; false with pos itself as the
    // foot point when nothing is found. alignCourse takes course over a foot course nearly opposite.
    bool ComputeRouteFootpoint(const TLatLonEx& pos, float course, bool alignCourse, float maxSearchDist);
    void UpdateFootpointInfo(const TLatLonEx& pos, float course, bool alignCourse, float maxSearchDist);
    // Turns the foot course from the current segment's to the next one's over the last 10 m.
    void SetSmoothFootCourse();

    // 2 sin(theta) / length up to dist, theta the turn from the foot course to the point there;
    // FLT_MAX for both when the spline has no length. Always true.
    bool ComputeCurvature(float dist, double& curvature, double& halfCurvature) const;
    // The spline at dist from the foot point lies within a cone of 0.45 degrees per metre around
    // the foot course. False for an empty spline.
    bool CheckCollisionPath(float dist) const;
    // The turns of the spline within lookAhead of pos stay below maxTurn.
    bool RoadIsStraight_ThisRoad(const TLatLonEx& pos, float lookAhead, float maxTurn) const;
    // Metres to the nearest spline segment; FLT_MAX with fewer than two points.
    float DistToPoint(const TLatLon& pos) const;
    // Which of the two links the raw path reaches first (a tested first at each point); 0 for neither.
    unsigned long WhichLinkIsFirst(unsigned long linkA, unsigned long linkB) const;

    // --- The adjustment terms (the probability itself is left alone) ---
    // Route factor and penalty from the planned route (null: none), geometry factor and road-type
    // penalty from the road ahead; constants null take those of the mode.
    void ProbAdjust(MapDataHandler* mapData, RouteCandidate* plannedRoute, const TLatLon& pos,
                    float horizontalAccuracy, datatypes::ETransportMode mode, float speed, float course,
                    pz::shared_ptr<IMatchConstants> constants);
    // How well the road 20 and 50 m ahead fits the course at this speed: 0.5 (aligned) to 2.5.
    // False with fewer than 3 spline points (factor 0.5).
    bool ProbAdjust_Geo(datatypes::ETransportMode mode, float speed, float course, double& factor);
    // Road class, mode admission and speed over the first 50 m of the spline, clamped to [0, 10].
    // False for an empty spline, the penalty untouched.
    bool ProbAdjust_RoadType(MapDataHandler* mapData, RouteCandidate* plannedRoute, datatypes::ETransportMode mode,
                             float speed, double& penalty);
    // Speed cap (m/s) and penalty of a road type code.
    static bool ProbAdjust_RoadType_GetParams(unsigned char roadType, float& speedCap, float& penalty);
    bool ProbAdjust_Route(bool routeLoaded, bool near, float onRouteMultiplier, float offRoutePenalty, double& factor,
                          double& penalty);

    pz::vector<TPathElement> m_rawPoints;
    pz::vector<TLatLonEx> m_spline;
    TLatLonEx m_footpoint{0.0, 0.0};
    float m_footCourse = 0.0f;
    bool m_smoothed = false;
    double m_probability = 3.4028234663852886e38;
    double m_routeFactor = 1.0;
    double m_geoFactor = 1.0;
    double m_routePenalty = 0.0;
    double m_roadTypePenalty = 0.0;
    bool m_partOfRoute = false;
    bool m_selected = false;
};

} // namespace mm
} // namespace esm
