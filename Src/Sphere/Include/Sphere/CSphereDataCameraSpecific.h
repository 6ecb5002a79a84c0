#pragma once
// Seam for the globe's state of one camera view: the view's tile culler, layer factory, tile
// render targets and its copies of the zoom level and world/screen factors. Only what the globe
// calls so far; the per-view state issue fills in the bodies and the globe does not change.
// Until then a state holds nothing and binds no camera step.
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>

class C3DCameraView;
class CSphere;
class ISceneUpdateNotifier;
class MapOperations;
namespace renderer {
class IRenderer;
}

class CSphereDataCameraSpecific {
public:
    // None of the three is owned: the scene's notifier, the globe, the layers' shared state of the
    // view's render container.
    CSphereDataCameraSpecific(ISceneUpdateNotifier*, CSphere*, MapOperations*) {}
    CSphereDataCameraSpecific(const CSphereDataCameraSpecific&) = delete;
    CSphereDataCameraSpecific& operator=(const CSphereDataCameraSpecific&) = delete;

    void Init(renderer::IRenderer*, C3DCameraView*) {}
    // The view's animation step of this frame; false when no step is bound.
    bool GetNextFramePositionAndOrientation(C3DCameraView*, pz::Vec3<double>&, pz::Quat<double>&) { return false; }
};
