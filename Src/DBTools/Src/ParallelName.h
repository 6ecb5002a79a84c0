#pragma once
// Which named road runs most parallel to a heading near a position: the per-link test of the
// parallel-name query, kept apart from the map reading so that its geometry can be checked alone.
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace dbtools {

// An angle folded into 0..90: a road's direction and its reverse are the same line.
double FoldAngle(double angle);

// Whether the link of count points (map units) has a point within maxDistance metres of position,
// sideways to its own direction there, whose direction is within maxAngle degrees of heading and
// strictly nearer to it than bestDifference (which is then lowered). Bearings are taken on plane,
// a local plane at position's latitude, so that they are true bearings as the caller's heading
// is.
bool ParallelCandidate(const CWGS84Utils& plane, const pz::Vec2<int>* points, int32 count, const pz::Vec2<int>& position,
                       float heading, float maxAngle, float maxDistance, double& bestDifference);

} // namespace dbtools
