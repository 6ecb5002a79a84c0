#pragma once
// Point and polyline helpers of the map data tools on engine map coordinates (1/3,200,000
// degree): the nearest point of a segment, a bearing, the position of a point along a polyline
// and the point at a percentage or a distance in metres along it. Stateless; the WGS84 utilities
// handed in are only read.
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CHelperFunctions {
public:
    // The distance from point to its nearest point foot of segment ab; footToA, footToB and the
    // segment's length in map units.
    static int _DistPointToLine(pz::Vec2<int> point, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int>& foot, int& footToA,
                                int& footToB, int& length);
    // Bearing from a to b on map coordinates in degrees, 0 north (growing y), 90 east: in
    // (-180, 180], or [0, 360) with positive; equal points 0.
    static double _CalcArc(pz::Vec2<int> a, pz::Vec2<int> b, bool positive);
    // Where point, taken to lie on segment (points segment and segment + 1), lies along the whole
    // polyline as a fraction of its length; segmentRatio gets the fraction along the segment.
    // 0 for an empty polyline or a segment beyond its points.
    static double _CalcLineRatio(pz::Vec2<int>* points, uint32 count, pz::Vec2<int> point, uint32 segment,
                                 float& segmentRatio);
    // The point at percent (0..100) of the polyline's length measured on utils' plane, and the
    // segment it lies on (never below 0); (0, 0) and segment 0 for no points. Instances for
    // pz::vector and pz::deque.
    template <class TPoints>
    static pz::Vec2<int> _GetPointFromPercent(CWGS84Utils* utils, TPoints const& points, double percent, int& segment);
    static pz::Vec2<int> _GetPointFromPercent(CWGS84Utils* utils, pz::Vec2<int> const* points, int count, double percent,
                                              int& segment);
    // The point meters along the polyline from its start, or from its end with fromEnd, and its
    // segment (never below 0); (0, 0) and segment 0 for no points. utils is not used.
    static pz::Vec2<int> _GetPointFromDistanceMeters(CWGS84Utils* utils, pz::Vec2<int> const* points, int count, int meters,
                                                     int& segment, bool fromEnd);
};
