#pragma once
// A scene of the rendering core as the API sees it: the cameras and 3D objects an application
// places on the globe. Enumerations reach only the cameras and objects made through the API.
#include <API/ApiObject.h>
#include <API/ApiObjectRef.h>
#include <API/List.h>

#include <functional>
#include <memory>
#include <utility>

namespace qor {

namespace sense {
class IDataSource;
}
struct SceneObjectData;
class ICamera;
class IMapSceneObject;
class MapScene;

class IScene : public ApiObjectRef<MapScene> {
public:
    // All cameras of the scene, also those the core made itself.
    virtual unsigned int GetCamerasCount() const = 0;
    // The camera at index in ascending camera id order; null past the end or for a camera the
    // API did not make.
    virtual ICamera* GetCamera(unsigned int index) const = 0;
    // Every camera the API made, by ascending id, until visit answers false.
    virtual void IterateCameras(std::function<bool(ICamera*)> visit) const = 0;
    // A 3D object showing data, with a result; null on an error.
    virtual std::pair<IMapSceneObject*, int> CreateObject(const IList<SceneObjectData>& data) = 0;
    // A position-tracker object fed by source (data null: the default look), with a result; the
    // object may come with an error result, or be null.
    virtual std::pair<IMapSceneObject*, int> CreatePositionTracker(const IList<SceneObjectData>* data,
                                                                   std::shared_ptr<sense::IDataSource> source) = 0;
    // The object showing the position service's default tracker; null without one.
    virtual IMapSceneObject* GetDefaultPositionTracker() = 0;
    // Every object the API made, in the scene's order, until visit answers false.
    virtual void IterateObjects(std::function<bool(IMapSceneObject*)> visit) const = 0;
    virtual void Release() = 0;
};

class MapScene : public ApiObject<IScene, false>, public std::enable_shared_from_this<MapScene> {
public:
    // useDefault: the SDK's default scene handle (made on first need); otherwise, or without one,
    // a new scene. Empty when no scene can be made; std::bad_weak_ptr when the default scene's
    // handle is gone.
    static std::shared_ptr<MapScene> produce(bool useDefault);

    MapScene(IScene* adopted, AdoptTag tag) : ApiObject<IScene, false>(adopted, tag) {}
};

} // namespace qor
