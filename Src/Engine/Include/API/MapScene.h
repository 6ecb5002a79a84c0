#pragma once
// A scene of the rendering core as the API sees it: the cameras and 3D objects an application
// places on the globe. Only what the handle conveniences call is declared here; the scene's other
// operations join with the screen and scene layer, in their slot order.
#include <API/ApiObject.h>
#include <API/ApiObjectRef.h>
#include <API/List.h>

#include <memory>
#include <utility>

namespace qor {

namespace sense {
class IDataSource;
}
struct SceneObjectData;
class IMapSceneObject;
class MapScene;

class IScene : public ApiObjectRef<MapScene> {
public:
    // A position-tracker object fed by source (data null: the default look), with a result; the
    // object may come with an error result, or be null.
    virtual std::pair<IMapSceneObject*, int> CreatePositionTracker(const IList<SceneObjectData>* data,
                                                                   std::shared_ptr<sense::IDataSource> source) = 0;
    // The object showing the position service's default tracker; null without one.
    virtual IMapSceneObject* GetDefaultPositionTracker() = 0;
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
