#pragma once
// What the scene offers its views and camera views: the frame steps, the object list's insertion,
// removal and look-ups, element (layer) operations per camera view, picking queries and a camera
// by id. Every slot answers neutrally (nothing drawn, nothing hit, 0, null) unless overridden.
// The slots keep this order.
#include <Sphere/FrameTimeInfo.h>
#include <Sphere/IFocusedObject.h>
#include <Sphere/UpdateNotifier.h>

#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>

class Camera;
class C3DCameraView;
class IGraphicObject;
class IStyleContainer;
class NCLabeller;
namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

class ISceneCore : public IFocusedObject, public UpdateNotifier {
public:
    ~ISceneCore() override = default;

    virtual bool Update(C3DCameraView*, Camera*, NCLabeller*) { return false; }
    virtual bool Render(renderer::IRenderer*, C3DCameraView*, Camera*) { return false; }
    virtual bool RenderLateObjects(renderer::IRenderer*, C3DCameraView*, Camera*) { return false; }
    virtual void RenderCamerasPositions(renderer::IRenderer*, Camera*) {}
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
    virtual void InitGraphics(renderer::IRenderer*, renderer::IFontRenderer*, C3DCameraView*) {}
    virtual void InitStyle(C3DCameraView*, IStyleContainer*) {}
    // False for null.
    virtual bool IsObjectInScene(IGraphicObject*) { return false; }
    virtual bool EraseOldVisibleObjects(C3DCameraView*, Camera*) { return false; }
    // Empty when no camera has the id.
    virtual pz::shared_ptr<Camera> GetCameraAt(unsigned int) { return pz::shared_ptr<Camera>(); }
    virtual int GetSceneObjectCount() { return 0; }
    // The first object of the id, borrowed; null when none.
    virtual IGraphicObject* GetSceneObject(int) { return nullptr; }
    // Borrowed; null when the scene has no object.
    virtual IGraphicObject* GetNearestSceneObject(pz::Vec3<double> position)
    {
        (void)position;
        return nullptr;
    }
    virtual bool UploadDataToGPU(C3DCameraView*, Camera*) { return false; }
    virtual void InsertSceneElement(pz::shared_ptr<IGraphicObject>&) {}
    virtual void RemoveSceneElement(pz::shared_ptr<IGraphicObject>&) {}
    // The object of the id drops its textures; every view initialises the objects again.
    virtual void UpdateSceneElement(unsigned long) {}
    // False when no object has the object id.
    virtual bool RemoveObjectElement(unsigned long, unsigned int, C3DCameraView*) { return false; }
    virtual bool MoveElementInsideObject(unsigned long, unsigned long, unsigned int, C3DCameraView*) { return false; }
    // Every object drops what it keeps for the view.
    virtual void RemoveCameraView(C3DCameraView*) {}
    virtual bool RenderLateSubObjects(renderer::IRenderer*, C3DCameraView*, Camera*) { return false; }

    // The view whose last frame time the scene answers; borrowed, null for none.
    void SetFrameTimeInfo(FrameTimeInfo* source) { m_pFrameTimeInfo = source; }
    FrameTimeInfo* GetFrameTimeInfo() const { return m_pFrameTimeInfo; }

protected:
    // The frame-time source of the view last initialised on the scene; borrowed, null until then.
    FrameTimeInfo* m_pFrameTimeInfo = nullptr;
};
