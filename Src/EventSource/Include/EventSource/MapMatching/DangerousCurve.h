#pragma once
// The dangerous curve ahead: a polyline in front of the vehicle is cut into curves, each curve's
// radius estimated from its mean vertex angle and spacing, and the slowest advisory speed among
// them reported. Offered to clients of the map-matching library; stateless, any thread.
#include <EventSource/DataTypes/GeoPolyline.h>
#include <Platform/Types.h>

namespace esm {
namespace mmutil {

// A plain record; GetUpcomingDangerousCurve writes the fields from m_startLat on and nothing else.
struct TDangerousCurve {
    // The caller's own eight bytes: never written by the scan.
    uint64 m_userData = 0;
    // First point of the first curve found, degrees.
    double m_startLat = 0;
    double m_startLon = 0;
    // Last point of the last curve found, degrees.
    double m_endLat = 0;
    double m_endLon = 0;
    // Metres the scan counted as curve.
    float m_curveLength = 0;
    // Metres from the first polyline point to the last vertex examined.
    float m_scannedDistance = 0;
    // m/s.
    float m_advisorySpeed = 0;
};

} // namespace mmutil

namespace mm {

// Scans `polyline` (degrees) up to about `lookAhead` metres. True, with `curve` filled, when a
// curve calls for an advisory speed below 998 m/s; false (and `curve` untouched) for fewer than
// three points, a polyline without turns, one whose turning part reaches its end, or when the
// heap refuses the list of curves.
bool GetUpcomingDangerousCurve(const esm::datatypes::IGeoPolyline& polyline, double lookAhead,
                               esm::mmutil::TDangerousCurve& curve);

} // namespace mm
} // namespace esm
