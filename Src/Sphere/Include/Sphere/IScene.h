#pragma once
// The scene as the API side sees it (the API's scene and camera objects): its cameras by id, its
// objects by id and in list order, and an opaque pointer of its owner. A camera keeps a pointer to
// its scene through this interface. Never deleted through it, so it has no virtual destructor.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

class ICamera;
class IGraphicObject;

class IScene : public pzAlloc {
public:
    // The camera (first; empty on failure) and the status (second): 0 success, -1 no such
    // camera, -4 id taken, -5 the camera could not be made (or no id was left to pick), or the
    // new id where the operation picks it.
    using TCameraResult = pz::pair<pz::shared_ptr<ICamera>, int>;
    using TCamerasList = pz::map<unsigned long, pz::shared_ptr<ICamera>>;
    using TObjectList = pz::vector<pz::shared_ptr<IGraphicObject>>;

    // The id 0xFFFFFFFF lets the scene pick one (from 0); -4 when the id is taken.
    virtual TCameraResult CreateCamera(unsigned int id, const pz::Vec3<double>& position,
                                       const pz::Quat<float>& orientation, const char16_t* name) = 0;
    // The scene picks the id (from 1) and answers it as the status.
    virtual TCameraResult CreateCamera(const pz::Vec3<double>& position, const pz::Quat<float>& orientation,
                                       const char16_t* name) = 0;
    // 0 deleted, -1 not a camera of this scene, -2 held by someone besides the scene and caller.
    virtual int DeleteCamera(pz::shared_ptr<ICamera>& camera) = 0;
    // 0 deleted, -1 no such camera, -2 held by someone besides the scene.
    virtual int DeleteCamera(unsigned int id) = 0;
    // The camera of the lowest id; status -1 without cameras.
    virtual TCameraResult GetCamera() const = 0;
    virtual TCameraResult GetCamera(unsigned int id) const = 0;
    // A copy by ascending id: each listed camera has one more holder while the copy lives.
    virtual TCamerasList GetCamerasList() const = 0;
    // The list itself: it follows later changes.
    virtual const TObjectList& GetObjectList() const = 0;
    // The first object of the id; empty when none.
    virtual pz::shared_ptr<IGraphicObject> GetSceneObjectWithId(unsigned long id) = 0;
    // 0 removed (the first object of the id), -1 none has it.
    virtual int RemoveObject(unsigned long id) = 0;
    // Stored only: never read through nor freed.
    virtual void SetCustomData(void* data) = 0;
    virtual void* GetCustomData() const = 0;

protected:
    ~IScene() = default;
};
