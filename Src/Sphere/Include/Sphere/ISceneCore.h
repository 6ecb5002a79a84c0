#pragma once
// What the scene offers its views and camera views: so far the label step, the segment
// intersection with the scene's objects, the object nearest a point and the removal of a camera
// view. The scene implements it; until it does, every slot answers neutrally (nothing hit, null).
// The slots keep this order.
#include <Sphere/IFocusedObject.h>
#include <Sphere/UpdateNotifier.h>

#include <Platform/Math/Vectors/Vector3.h>

class Camera;
class C3DCameraView;
class IGraphicObject;
class NCLabeller;

class ISceneCore : public IFocusedObject, public UpdateNotifier {
public:
    ~ISceneCore() override = default;

    virtual void UpdateLabels(C3DCameraView*, Camera*, NCLabeller*) {}
    // The nearest hit of the segment start-end with the globe, the terrain and the objects as the
    // view sees them: true with the point and its object (null when no object was hit). On false
    // hit and object are untouched.
    virtual bool CalcIntersection(const pz::Vec3<double>& start, const pz::Vec3<double>& end, pz::Vec3<double>& hit,
                                  IGraphicObject*& object, C3DCameraView* view)
    {
        (void)start;
        (void)end;
        (void)hit;
        (void)object;
        (void)view;
        return false;
    }
    // Borrowed; null when the scene has no object.
    virtual IGraphicObject* GetNearestSceneObject(pz::Vec3<double> position)
    {
        (void)position;
        return nullptr;
    }
    // Every object drops what it keeps for the view.
    virtual void RemoveCameraView(C3DCameraView*) {}
};
