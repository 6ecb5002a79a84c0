#pragma once
// Observer of a camera's tracking mode (the map view): asked whether a gesture may change the
// tracking offsets, told when tracking starts, ends or is adjusted by hand. Not owned by the camera.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_pair.h>

class ICameraTrackingObserver : public pzAlloc {
public:
    enum ERequest : int {
        eLeaveFollowedPosition = 0,
        eHeadingLimits = 1,
        ePitchLimits = 2,
        eDistanceLimits = 3,
    };

    virtual ~ICameraTrackingObserver() = default;
    // Whether the request is allowed; limits gets the (minimum, maximum) for requests 1 to 3.
    virtual bool OnTrackingModeRequest(ERequest request, pz::pair<double, double>& limits) = 0;
    virtual void OnEnterManuallyAdjustedTracking() = 0;
    virtual void OnExitManuallyAdjustedTracking() = 0;
    virtual void OnEnterTracking() = 0;
    virtual void OnExitTracking() = 0;
};
