#pragma once
// The base of every drawable scene object (the globe, markers, models): the frame steps the scene
// runs on each object per camera view, the object id, the scene's notifier, and per-view queries.
// Every slot has a neutral answer (nothing drawn, -1, 0, false, null) for objects without the
// feature; the slots keep this order.
#include <Sphere/INotifyCameraViewErased.h>
#include <Sphere/ICollisionCheck.h>
#include <Sphere/SceneNode.h>

#include <Platform/Math/Envelope.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

class Camera;
class ILayerCustomization;
class ISceneUpdateNotifier;
class IStyleContainer;
class NCLabeller;
// Shaders, textures and meshes of scene objects that draw a model of their own.
class ObjLoaderFromFileToGPU;
class ShaderContainer;
class TextureContainer;
namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

class IGraphicObject : public SceneNode, public INotifyCameraViewErased {
public:
    // Custom elements (layers) by custom id; the customizations are not owned.
    using TCustomElementsMap = pz::map<long, const ILayerCustomization*>;
    // GetCollisionOffset's answer when nothing is near.
    static constexpr int kNoCollision = 2147483647;

    explicit IGraphicObject(long id) : m_nObjectId(id) {}
    // A T(id) in one shared allocation: the makers of the main controller's object factory.
    template <class T> static pz::shared_ptr<IGraphicObject> createInstance(long id)
    {
        return pz::shared_ptr<IGraphicObject>(pz::make_shared<T>(id));
    }

    long GetObjectId() const { return m_nObjectId; }
    // Borrowed; the scene stores itself here after creating the object. Null until then.
    ISceneUpdateNotifier* GetSceneNotifier() const { return m_pSceneNotifier; }
    void SetSceneNotifier(ISceneUpdateNotifier* notifier) { m_pSceneNotifier = notifier; }
    // Drawn in the scene's late pass, after the labels, when set; in the main pass otherwise.
    bool IsRenderLate() const { return m_bRenderLate; }
    void SetRenderLate(bool late) { m_bRenderLate = late; }
    // Empty until the owner names the object (the factory type name of the main controller).
    const pz::StringW& GetName() const { return m_sName; }
    void SetName(const pz::StringW& name) { m_sName = name; }

    virtual bool Init() { return true; }
    virtual bool InitWithProperties(IStyleContainer*) { return true; }
    // Frame steps; false from Update stops the scene updating the objects after this one.
    virtual bool Update(C3DCameraView*, Camera*, NCLabeller*) { return true; }
    virtual bool Render(renderer::IRenderer*, C3DCameraView*, Camera*) { return true; }
    virtual bool RenderLateSubObjects(renderer::IRenderer*, C3DCameraView*, Camera*) { return false; }
    virtual bool UploadDataToGPU(C3DCameraView*, Camera*) { return true; }
    virtual bool EraseOldVisibleObjects(C3DCameraView*, Camera*) { return true; }
    virtual void UpdateLabels(C3DCameraView*, Camera*, NCLabeller*) {}
    // The object's centre in globe units: the scene-node position unless the object says otherwise.
    virtual pz::Vec3<double>& GetCenter() { return m_vPosition; }
    virtual void SetCenter(pz::Vec3<double>&) {}
    virtual double GetRadius() { return 0.0; }
    virtual void DrawWireframe(C3DCameraView*) {}
    virtual void DrawFreeze(C3DCameraView*) {}
    virtual void DrawTilesInfo(C3DCameraView*, renderer::IFontRenderer*) {}
    virtual void InitGraphics(renderer::IRenderer*, renderer::IFontRenderer*, C3DCameraView*) {}
    virtual void InitStyle(C3DCameraView*, IStyleContainer*) {}
    void NotifyCameraViewErased(C3DCameraView*) override {}
    virtual int GetCurrentZoomLevel(C3DCameraView*) { return -1; }
    virtual double GetAltitudeForZoomLevel(float, bool) { return -1.0; }
    virtual float GetZoomLevelForAltitude(double, bool) { return -1.0f; }
    virtual void ProjectLongLatOnObjectSurface(C3DCameraView*, const pz::Vec2<double>&, pz::Vec3<double>&,
                                               eElevationOnPointMode)
    {
    }
    // Terrain height in 1/32 m.
    virtual int GetAltitudeForCoordinates(C3DCameraView*, const pz::Vec2<double>&, bool, bool) { return 0; }
    virtual bool HasElevation(C3DCameraView*) { return false; }
    virtual int GetCollisionOffset(C3DCameraView*, const pz::Vec3<double>*, const pz::Vec3<double>*)
    {
        return kNoCollision;
    }
    virtual bool ProjectScreenPointToObjectMesh(pz::Vec2<int>&, C3DCameraView*, Camera*, pz::Vec3<double>&)
    {
        return false;
    }
    virtual bool CalcIntersectionWithMesh(const pz::Vec3<double>&, const pz::Vec3<double>&, pz::Vec3<double>&,
                                          C3DCameraView*)
    {
        return false;
    }
    virtual bool RemoveLayer(unsigned long, C3DCameraView*) { return false; }
    virtual bool MoveLayer(unsigned long, unsigned long, C3DCameraView*) { return false; }
    virtual bool HideLayer(bool, unsigned long, C3DCameraView*) { return false; }
    virtual bool IsElementFromObjectHidden(unsigned long, C3DCameraView*) { return false; }
    // The new element's id, -1 when none was made.
    virtual long CreateCustomElement(const ILayerCustomization&, C3DCameraView*, long) { return -1; }
    virtual TCustomElementsMap* GetCustomElementsMap(C3DCameraView*) { return nullptr; }
    virtual bool GetWorldToScreenAndScreenToWorldFactors(float&, float&, C3DCameraView*) { return false; }
    virtual void SetShaderContainer(pz::shared_ptr<ShaderContainer>) {}
    virtual void SetShaderContainerWithTexture(pz::shared_ptr<ShaderContainer>) {}
    virtual void SetMeshSource(pz::shared_ptr<ObjLoaderFromFileToGPU>) {}
    // The object's axis-aligned box in its own units; false, outputs untouched, without one.
    virtual bool GetBBox(pz::Vec3<double>&, pz::Vec3<double>&) const { return false; }
    // The eight world corners of the object's bounding box as the view draws it, four into each
    // array (either may be null). False, nothing written, for an object without a box.
    virtual bool GetBBoxCorners(pz::Vec3<double>* lower, pz::Vec3<double>* upper, C3DCameraView* view) const
    {
        (void)lower;
        (void)upper;
        (void)view;
        return false;
    }
    virtual void AddTexture(unsigned int, pz::shared_ptr<TextureContainer>, int) {}
    virtual void DelTextures(unsigned int, int) {}
    virtual bool GetLayersByType(const char16_t*, pz::vector<unsigned long>&, C3DCameraView*) { return false; }
    // Outputs untouched when the object has no zoom levels.
    virtual void GetZoomLevelBoundaries(float&, float&, bool) {}
    virtual void SetObjectAutomaticallyVisibleInAllViews(bool) {}
    virtual bool IsObjectAutomaticallyVisibleInAllViews() const { return true; }
    // Whether the object on screen meets area. Asked while the view walks the scene's own list:
    // it must not change the scene.
    virtual bool IsSelected(pz::Envelope<int>, C3DCameraView*) const { return false; }
    virtual pz::Vec3<double> GetPositionOnSphere(C3DCameraView*) { return pz::Vec3<double>(0.0, 0.0, 0.0); }

protected:
    long m_nObjectId;
    ISceneUpdateNotifier* m_pSceneNotifier = nullptr; // borrowed
    bool m_bRenderLate = false;
    pz::StringW m_sName;
};
