#pragma once
// Test doubles for the camera animations: a completion callback that records what it is told
// (and can run a hook once, from inside the call), and an elevation source of one height.
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/ICollisionCheck.h>

#include <functional>
#include <string>
#include <vector>

namespace qortest {

class RecordingMovementCallback : public ICameraMovementEventCompletedCallback {
public:
    void onComplete() override { Tell("complete"); }
    void onCanceled() override { Tell("canceled"); }
    // The hook runs once, on the first call after it was set.
    void Tell(const char* what)
    {
        told.push_back(what);
        std::function<void()> once;
        once.swap(hook);
        if (once)
            once();
    }
    std::vector<std::string> told;
    std::function<void()> hook;
};

// Terrain of one height everywhere; meters in whole metres, answered in 1/32 m.
class FlatElevationCheck : public ICollisionCheck {
public:
    bool Has3dElevation() override { return true; }
    int GetElevationOnPoint(const pz::Vec2<double>&, eElevationOnPointMode, bool) override { return meters * 32; }
    int meters = 0;
};

} // namespace qortest
