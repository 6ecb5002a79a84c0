#pragma once
// What the scene offers the objects it holds and their layers: change notices for the next frame,
// the frame time, surface projection and depth test against the globe, a camera by id. The scene
// implements it; until it does, every slot answers neutrally (no notice, 0, false, empty).
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>

class Camera;
class C3DCameraView;
class ICamera;
class IGraphicObject;

class ISceneUpdateNotifier {
public:
    virtual void SetUpdateScene() {}
    virtual void SetUpdateDataSet(unsigned long, unsigned long) {}
    virtual void SetUpdateDataProvider() {}
    virtual void SetRedrawScene() {}
    // Seconds the last frame took.
    virtual float GetLastFrameTime() { return 0.0f; }
    virtual void NotifyObjectHasChanged(IGraphicObject*) {}
    virtual bool ProjectLongLatToObjectSurface(C3DCameraView*, pz::Vec2<double> const&, pz::Vec3<double>&, int)
    {
        return false;
    }
    virtual bool GetDepthTest(Camera*, pz::Vec3<double>&, int) { return false; }
    virtual pz::shared_ptr<ICamera> GetCameraById(unsigned int) const { return pz::shared_ptr<ICamera>(); }

protected:
    // Never deleted through this interface: the scene owns itself.
    ~ISceneUpdateNotifier() = default;
};
