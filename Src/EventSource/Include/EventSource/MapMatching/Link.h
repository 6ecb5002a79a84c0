#pragma once
// The road link as map matching sees it: id, the attributes matching weighs (road type, one-way
// rule, modes, drive side, speed limits), the shape in DEGREES, the links connected at either end
// and the lanes both ways. Built once (from the map, or from a planned route's link), then shared
// as pz::shared_ptr<TLink> and never changed. The empty link (id with all bits set) stands for a
// link that cannot be read: callers test the id before anything else.
#include <EventSource/MapMatching/LatLon.h>
#include <EventSource/MapMatching/PathElement.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace datatypes {
class IRouteLink;
}

namespace mm {

// One connected link and the angle at which it leaves the shared node (radians, negative to the
// left); ordered by the angle.
struct TConnLink {
    uint64 m_linkId;
    float m_angle;
    bool operator<(const TConnLink& o) const { return m_angle < o.m_angle; }
};

class TLink {
public:
    // Fills `points` with the shape of a link, in degrees and in its geometry order; fewer than two
    // points when there is no such link.
    using TGeometryGetter = pz::function<void, unsigned long, pz::vector<TLatLon>&>;

    static constexpr uint64 kNoLink = ~uint64(0);

    // The empty link.
    TLink() = default;
    // A link of a planned route: every mode allowed and preferred, one-way in the route's
    // direction, the shape in the map's geometry order; no lanes, no connections.
    explicit TLink(datatypes::IRouteLink* link);

    // --- Attributes, by road type (codes above 18 count as the table's last row) ---
    bool IsMotorway() const;
    bool IsRamp() const;
    bool IsMotorwayOrImportantHighway() const;
    bool IsPavedCarLink() const;
    int GetRoadLevel() const;
    int AssessRoadImportanceFromType() const;
    float GetSpeedLimit(bool forward) const { return forward ? m_speedLimitFwd : m_speedLimitBwd; }
    // Never on a one-way link nor on motorway-like types; else at most two lanes in all.
    bool IsTurnAllowed() const;
    // 2 on motorways and one-way links (both sides), else 1 right-hand / 0 left-hand traffic.
    int GetSignLocation() const;
    bool HasLaneInfo() const { return !m_laneTypesFwd.empty() || !m_laneTypesBwd.empty(); }
    // Distinct direction flags (low 9 bits) used by the lanes of one direction.
    int GetNrLaneDirections(bool forward) const;
    // Metres; 0 below two points.
    float GetLength() const;
    // Much longer than the straight line between its ends (ratio above 1.67).
    bool HasComplexGeometry() const;
    // Within 10 m of an end without connections. Needs a shape point.
    bool IsNearDeadEnd(const TLatLon& pos) const;
    // Whether `speed` fits a paved car link within 20 m of pos; `nearLink` is set true only when
    // the link is paved and that near (otherwise it is left as it was).
    bool VerifyMatchingSpeed(const TLatLon& pos, float speed, bool& nearLink) const;
    // A motorway, or a ramp on the asked side of the course, with an end within 90 degrees ahead.
    bool IsAppliableMotorwayOrRamp(const TLatLon& pos, float course, bool leftSide) const;

    // --- Geometry (positions in radians, percentages of the length from the first point) ---
    // The whole link as path elements; backward inserts them reversed ahead of what `out` held.
    // Ends without connections are marked.
    void ComputeGeometry(bool forward, pz::vector<TPathElement>& out) const;
    // The stretch travelled from `from` to `to`; the cut ends are marked. `out` is unchanged when
    // the stretch holds no point.
    void ComputeGeometry(float from, float to, pz::vector<TPathElement>& out) const;
    // The point at pct and the link's course there for the direction; false (pos the default
    // point, course 0) below two points or for a link of no length.
    bool GetPositionOnLink(float pct, bool forward, TLatLonEx& pos, float& course) const;
    bool GetPositionOnLink(float pct, TLatLon& pos) const;
    // The point at pct of a polyline in radians; false below two points or for no length.
    static bool GetPointOnGeometry(const pz::vector<TLatLon>& points, float pct, TLatLon& out);
    // Metres from pos to the nearest segment; FLT_MAX below two points.
    float DistToPoint(const TLatLon& pos) const;
    float DistanceToPoint(const TLatLon& pos) const { return DistToPoint(pos); }
    // Orders both connection lists from the sharpest left to the sharpest right as seen leaving
    // this link at that node; false (nothing changed) below two points.
    bool ArrangeDBConnectedLinks(TGeometryGetter getGeometry);
    bool ArrangeDBConnectedLinks_Array(TLatLon node, float outCourse, TGeometryGetter getGeometry,
                                       pz::vector<uint64>& links);
    // Whether travel may enter `next` from this link's last (atEnd) or first point.
    bool CanProgress(pz::shared_ptr<TLink> next, bool atEnd) const;
    // Whether the road types and one-way rules let the two links follow each other.
    bool CanContinueWith(pz::shared_ptr<TLink> next) const;
    // 1 when `other` leaves `node` clockwise of this link, else 0. Both need two points.
    float IsExitOnRight(const TLink& other, const TLatLon& node) const;
    // A road type and its counterpart 8 codes higher (the smaller at most 4).
    bool OneLinkOneRamp(pz::shared_ptr<TLink> other) const;

    uint64 m_linkId = kNoLink;
    uint8 m_roadType = 0;
    // 0 both ways; 1 only along the geometry; 2 only against it.
    uint8 m_oneWay = 0;
    // esm::datatypes::ETransportMode bits.
    uint8 m_allowedModes = 0;
    uint8 m_preferredModes = 0;
    uint32 m_countryId = 0;
    bool m_driveOnLeft = false;
    bool m_isRoundabout = false;
    bool m_isTunnel = false;
    // Two reference words of the map record were both zero; matching does not consult it.
    bool m_refsEmpty = false;
    // Metres per second.
    float m_speedLimitFwd = -1.0f;
    float m_speedLimitBwd = -1.0f;
    // Degrees, in the map's geometry order.
    pz::vector<TLatLon> m_points;
    pz::vector<uint64> m_startLinks;
    pz::vector<uint64> m_endLinks;
    uint16 m_laneCountFwd = 0;
    uint16 m_laneCountBwd = 0;
    // Per lane: the low nibble of (pattern byte - 1).
    pz::vector<uint8> m_laneTypesFwd;
    pz::vector<uint8> m_laneTypesBwd;
    // Per entry of the lane figure pattern: the direction word when it has bit 0x4000, else 0.
    pz::vector<uint16> m_laneArrowsFwd;
    pz::vector<uint16> m_laneArrowsBwd;
    // Per lane: the high nibble of (pattern byte - 1).
    pz::vector<uint16> m_laneMarksFwd;
    pz::vector<uint16> m_laneMarksBwd;
};

} // namespace mm
} // namespace esm
