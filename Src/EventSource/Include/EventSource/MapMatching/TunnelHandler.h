#pragma once
// Carries the position through a tunnel: lays out the road ahead through the tunnel and a little
// beyond it as a path, moves the position along it at the last speed, snaps it back onto the path
// when a usable satellite position arrives, and decides when extrapolation ends.
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>

namespace esm {
namespace mm {

class MapDataHandler;
class RouteCandidate;

struct TLatLonB {
    double m_lat = 0;
    double m_lon = 0;
    bool m_inTunnel = false;
};

struct TTunnelPosition {
    double m_time = -0.5;
    double m_lat = 0;
    double m_lon = 0;
    double m_course = 0;
    float m_speed = 0.0f;
    // Advanced along a path that still has two points.
    bool m_valid = false;
};

class TunnelHandler {
public:
    TunnelHandler() { ResetAll(); }

    void SetMapDataHandler(MapDataHandler* h) { m_mapDataHandler = h; }
    void ResetAll();
    void ForceTunnelExit() { ResetAll(); }
    void ResetTimer();
    bool HasJustEnteredTunnel(double t) const;
    // Clears both times once the extrapolation has expired.
    bool IsExtrapolationActive(double t);
    bool IsWaitingValidGpsAfterExtrapolation() const { return m_waitingValidGps; }
    // Lays out the path from the matched tunnel link; route may hold no route.
    void ForceTunnelEntry(double t, uint64 linkId, bool forward, float speed, RouteCandidate* route);
    TTunnelPosition GetCurrentPosition(double t, TLatLon pos, float horizontalAccuracy, float speed, float course);
    TTunnelPosition GetPosition(double t, bool fromGps, TLatLon pos, float horizontalAccuracy, float speed,
                                float course);

    double m_entryTime = -0.05;
    double m_extrapolateUntil = -0.05;
    bool m_waitingValidGps = false;
    float m_gpsTime = 0.0f;
    pz::deque<TLatLonB> m_path;
    TTunnelPosition m_current;
    MapDataHandler* m_mapDataHandler = nullptr;

private:
    // The path as it was laid out, flat, with boxes (radians) around runs of its segments, so that
    // a snap passes over a whole run out of reach with one test: level 0 boxes kBoxFan segments
    // each, every further level kBoxFan boxes of the level below, up to one box. They follow the
    // cuts at the path's front by counting them (its first point, which moves, is read from the
    // path itself); a path changed any other way (it is public) is boxed afresh when its length,
    // second or last point no longer agree.
    struct TBox {
        double m_minLat, m_maxLat, m_minLon, m_maxLon;

        void Add(double lat, double lon)
        {
            m_minLat = std::min(m_minLat, lat);
            m_maxLat = std::max(m_maxLat, lat);
            m_minLon = std::min(m_minLon, lon);
            m_maxLon = std::max(m_maxLon, lon);
        }
        void Add(const TBox& b)
        {
            m_minLat = std::min(m_minLat, b.m_minLat);
            m_maxLat = std::max(m_maxLat, b.m_maxLat);
            m_minLon = std::min(m_minLon, b.m_minLon);
            m_maxLon = std::max(m_maxLon, b.m_maxLon);
        }
    };
    static constexpr size_t kBoxFan = 4;
    static constexpr size_t kBoxLevels = 16;
    struct TPathBoxes {
        pz::vector<TLatLon> m_pts;
        pz::vector<TBox> m_boxes;
        // Around each level-0 box and all after it.
        pz::vector<TBox> m_rest;
        size_t m_levelStart[kBoxLevels + 1] = {};
        // 0: no boxes.
        size_t m_levels = 0;
        // Points cut from the front since the path was boxed.
        size_t m_cut = 0;
        // Bounds of the snap's longitude scale for any position near enough to the path's
        // latitudes for the longitude to matter.
        double m_scaleLow = 0.0, m_scaleHigh = 1.0;

        void Clear()
        {
            m_cut = m_levels = 0;
            m_pts.clear();
            m_boxes.clear();
            m_rest.clear();
        }
    };
    class TSnapScan;

    void BoxPath();
    bool PathBoxed() const;
    // Drops the path's first n points.
    void CutPath(size_t n);

    TPathBoxes m_pathBoxes;
};

} // namespace mm
} // namespace esm
