#pragma once
// Where a position meets road geometry: the matching cost against a segment, the projection onto
// a link's shape, the point at a distance along a shape and a shape's length. Shapes are in
// degrees (as links store them), positions and results in radians; nothing here allocates apart
// from the copy GetPointAtDistFromStart receives.
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

// Degrees: not the null point, |lat| < 90.1 and |lon| < 180.1 (a little beyond the poles or the
// antimeridian still counts).
bool CoordinatesValid(double lat, double lon);

// Cost of pos against segment a-b (lower is better) from the foot-point distance in units of the
// accuracy (at least 5 m) and the heading difference in units of the course accuracy (at least
// 0.09); a course <= 1e-5 is unknown and ignores the segment's course. `foot` gets the foot point
// with a's link id and direction.
double ProbCalc(const TLatLon& pos, const TLatLonEx& a, const TLatLonEx& b, TLatLonEx& foot, float horizontalAccuracy,
                float course, float courseAccuracy);

// Projects pos onto shape: the foot point, the course there (reversed when pos travels against
// the geometry), the segment index, the share travelled in percent and whether pos lies farther
// than maxEndDist beyond an end. With fewer than two points `percent` is untouched and
// footCourse is `course`.
void ComputeMatchOnLink(const TLatLonEx& pos, float course, const pz::vector<TLatLon>& shape, float maxEndDist,
                        float& percent, TLatLon& foot, float& footCourse, int& segmentIndex, bool& beyondEnd);

// The point dist metres along shape from its first point (its last with fromEnd), in radians;
// past the length the end; (0, 0) for fewer than two points.
TLatLon GetPointAtDistFromStart(pz::vector<TLatLon> shape, bool fromEnd, float dist);

// Metres along the shape; 0 for fewer than two points.
float GetSplineLength(const pz::vector<TLatLon>& shape);

} // namespace mm
} // namespace esm
