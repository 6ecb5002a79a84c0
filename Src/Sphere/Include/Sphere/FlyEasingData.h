#pragma once
// The segments of a fly-to flight: up to ten eased pieces of the way, each starting at its break
// (a time fraction) and covering its share of what remains to the destination. Constructed, it
// is the default flight: one circular in-out segment from the start pose.
#include <Sphere/ICameraView.h>

#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>

struct ICameraView::FlyEasingData {
    static constexpr int kMaxSegments = 10;

    // Segments used, 1 to kMaxSegments.
    int segmentCount = 1;
    // Each segment starts from positions[i] and orientations[i] instead of the computed pose.
    bool precomputed = false;
    // ICameraView::easingType of each segment.
    int easing[kMaxSegments] = {EasingCircularInOut};
    // The time fraction at which each segment starts: the first 0, then rising.
    double breaks[kMaxSegments] = {};
    pz::Vec3<double> positions[kMaxSegments];
    pz::Quat<double> orientations[kMaxSegments];

    // The progress at time fraction x (0 before the start, 1 from x = 1 on), without the poses.
    double Progress(double x) const;
};
