#pragma once
// The scene: the ordered list of the objects it draws (the globe first) and the cameras that look
// at it, by ascending id. It serves the views and camera views (ISceneCore), its objects and their
// layers (ISceneUpdateNotifier) and the API side (IScene). Objects and cameras are held strongly;
// the scene takes no lock of its own (the global SDK lock covers it).
#include <Sphere/CCamera.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/IScene.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/ISceneUpdateNotifier.h>

#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class CSphere;

class CSceneNew : public ISceneCore, public ISceneUpdateNotifier, public IScene {
public:
    // The id belongs to the scene's owner, who keeps it; the scene ignores it.
    explicit CSceneNew(long id);
    ~CSceneNew() override;
    CSceneNew(const CSceneNew&) = delete;
    CSceneNew& operator=(const CSceneNew&) = delete;

    // --- frame steps, each over the object list in list order. An object's step must not change
    // the list. ---
    // Stops at the first object that answers false and answers false; true for an empty scene.
    bool Update(C3DCameraView* view, Camera* camera, NCLabeller* labeller) override;
    // The objects without the late-render flag; always true.
    bool Render(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera) override;
    // Inside a push and pop of projection stack 0: the late objects, then every object's late
    // sub-objects; always true.
    bool RenderLateObjects(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera) override;
    // Debug drawing: clears pipeline flag 16, then draws the axes of every camera but current, by
    // ascending id.
    void RenderCamerasPositions(renderer::IRenderer* renderer, Camera* current) override;
    // Only when the labeller asks for collection, whose request is cleared first.
    void UpdateLabels(C3DCameraView* view, Camera* camera, NCLabeller* labeller) override;
    // The first object in list order that the segment hits, not the nearest; object is null on
    // false, and hit holds whatever the objects asked wrote.
    bool CalcIntersection(const pz::Vec3<double>& start, const pz::Vec3<double>& end, pz::Vec3<double>& hit,
                          IGraphicObject*& object, C3DCameraView* view) override;
    // Every object, the first time for the view since the list last changed.
    void InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
                      C3DCameraView* view) override;
    void InitStyle(C3DCameraView* view, IStyleContainer* style) override;
    bool EraseOldVisibleObjects(C3DCameraView* view, Camera* camera) override;
    // The object of ids 0 to count - 1 whose centre is nearest; the smaller id on a tie.
    IGraphicObject* GetNearestSceneObject(pz::Vec3<double> position) override;
    bool UploadDataToGPU(C3DCameraView* view, Camera* camera) override;
    // Every object hears the view is erased; then the scene forgets it.
    void RemoveCameraView(C3DCameraView* view) override;

    // --- the object list ---
    bool IsObjectInScene(IGraphicObject* object) override;
    pz::shared_ptr<Camera> GetCameraAt(unsigned int id) override;
    int GetSceneObjectCount() override { return int(m_vObjects.size()); }
    // Compares the sign-extended id with the objects' 64-bit ids.
    IGraphicObject* GetSceneObject(int id) override;
    // Appended even when already listed; every object but the first focuses the first. An empty
    // pointer is ignored.
    void InsertSceneElement(pz::shared_ptr<IGraphicObject>& object) override;
    // The first entry of the object goes; cameras and objects focused on it lose their focus.
    void RemoveSceneElement(pz::shared_ptr<IGraphicObject>& object) override;
    void UpdateSceneElement(unsigned long id) override;
    bool RemoveObjectElement(unsigned long elementId, unsigned int objectId, C3DCameraView* view) override;
    bool MoveElementInsideObject(unsigned long elementId, unsigned long otherElementId, unsigned int objectId,
                                 C3DCameraView* view) override;

    // --- the objects' notifier and the API side; this declaration order is the table's ---
    void SetUpdateScene() override;
    void SetUpdateDataProvider() override;
    void SetUpdateDataSet(unsigned long dataSet, unsigned long detail) override;
    void SetRedrawScene() override;
    // The frame-time source's last frame time; 0 without a source.
    float GetLastFrameTime() override;
    pz::shared_ptr<ICamera> GetCameraById(unsigned int id) const override;
    int DeleteCamera(unsigned int id) override;
    // The caller's own handle is discounted: refused only while a third holder has the camera.
    // The camera the caller keeps loses its focus on the scene's objects.
    int DeleteCamera(pz::shared_ptr<ICamera>& camera) override;
    TCameraResult CreateCamera(unsigned int id, const pz::Vec3<double>& position, const pz::Quat<float>& orientation,
                               const char16_t* name) override;
    TCameraResult CreateCamera(const pz::Vec3<double>& position, const pz::Quat<float>& orientation,
                               const char16_t* name) override;
    TCameraResult GetCamera() const override;
    TCameraResult GetCamera(unsigned int id) const override;
    TCamerasList GetCamerasList() const override;
    pz::shared_ptr<IGraphicObject> GetSceneObjectWithId(unsigned long id) override;
    // Cameras and objects focused on the removed object lose their focus.
    int RemoveObject(unsigned long id) override;
    void SetCustomData(void* data) override { m_pCustomData = data; }
    void* GetCustomData() const override { return m_pCustomData; }
    void NotifyObjectHasChanged(IGraphicObject* object) override;
    // Object -1 is object 0. The object's surface point (bilinear terrain) goes into out; true
    // whenever the object exists, false with out untouched otherwise.
    bool ProjectLongLatToObjectSurface(C3DCameraView* view, const pz::Vec2<double>& lonLatDeg, pz::Vec3<double>& out,
                                       int objectId) override;
    // Object -1 is object 0: whether the globe faces the camera at point; false when the object
    // is missing or is not a globe.
    bool GetDepthTest(Camera* camera, pz::Vec3<double>& point, int objectId) override;
    const TObjectList& GetObjectList() const override { return m_vObjects; }

    // A globe of unit radius at the origin; its id goes to m_nSphereId.
    void Init();
    // A new globe whose id is the current object count, appended without a focus. False, the id
    // untouched, when its Init fails or the list cannot take it.
    bool AddSphereObject(pz::Vec3<double>& center, long& id, double radius);
    // Borrowed; null outside [0, count).
    IGraphicObject* GetSceneObjectAt(int index);
    // Not called by the frame: the scene draws no sprites (answers true) and picks no visible
    // objects (the list is left as it is).
    bool RenderPlanetSprites(renderer::IRenderer* renderer);
    void FindVisibleObjects(pz::vector<pz::shared_ptr<IGraphicObject>>& objects, C3DCameraView* view);
    // The camera's position and its three axes as lines from it (p - x, p - y, p - z).
    void RenderPositionOfObject(Camera* camera, renderer::IRenderer* renderer);

protected:
    using TCameras = pz::map<unsigned long, pz::shared_ptr<Camera>>;

    // The part of AddSphereObject after the globe is made: Init, append, the id.
    bool AddPreparedSphere(const pz::shared_ptr<CSphere>& globe, long& id);

    long m_nSphereId = 0;
    TObjectList m_vObjects;
    // The views for which every listed object has had InitGraphics; any change of the list
    // empties it.
    pz::set<C3DCameraView*> m_InitializedViews;
    TCameras m_Cameras;
    void* m_pCustomData = nullptr;

private:
    // A camera made, stored under id and placed; empty (nothing stored) when either is refused.
    pz::shared_ptr<Camera> MakeCamera(unsigned long id, const pz::Vec3<double>& position,
                                      const pz::Quat<float>& orientation);
    // The largest camera id plus one; first when there is no camera.
    unsigned long NextCameraId(unsigned long first) const;
    // The focus object a new camera gets: the first of the list, null for an empty list.
    ISceneNode* FirstObject() const;
    // Removes the entry at index, then clears every camera's and remaining object's focus on it.
    void RemoveEntry(size_t index);
};
