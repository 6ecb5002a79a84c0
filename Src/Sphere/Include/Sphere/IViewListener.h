#pragma once
// Stand-in for the listener that the map view API installs on a scene view until it lands here:
// only what the camera view asks of it while tracking.
#include <Platform/Math/Quaternion.h>

class IViewListener {
public:
    virtual ~IViewListener() = default;
    // The orientation the tracking camera takes.
    virtual pz::Quat<double> GetTrackingOrientation() = 0;
};
