// The scene and scene-object handles that live in standard shared pointers.
#include <API/MapSceneObject.h>

namespace qor {

// With useDefault the SDK's default scene is preferred; a new scene is made when there is no SDK
// or it has no default.
std::shared_ptr<MapScene> MapScene::produce(bool useDefault)
{
    ISdk* sdk = SDKPtr;
    if (useDefault && sdk) {
        if (IScene* scene = sdk->DefScene(true))
            return scene->GetApiHandle();
    }
    IScene* made = ApiFactory<IScene>(static_cast<const IScene*>(nullptr), true);
    std::shared_ptr<MapScene> handle(new MapScene(made, AdoptTag{}));
    // Tested before made is dereferenced below, so a failed creation ends in a null handle.
    if (handle->isDefault() || !handle->getConst())
        return nullptr;
    made->SetApiHandle(handle);
    return handle;
}

MapSceneObject::TProduced MapSceneObject::getDefPositionTracker()
{
    if (std::shared_ptr<MapScene> scene = MapScene::produce(true)) {
        if (IMapSceneObject* tracker = scene->get()->GetDefaultPositionTracker())
            return {tracker->GetApiHandle(), 0};
    }
    return {nullptr, -11};
}

MapSceneObject::TProduced MapSceneObject::producePositionTracker(std::shared_ptr<sense::IDataSource> source,
                                                                 std::shared_ptr<MapScene> scene)
{
    if (!source)
        return {nullptr, -15};
    // Without a given scene, the SDK's existing one is reused before a new one is produced.
    if (!scene) {
        ISdk* sdk = SDKPtr;
        IScene* existing = sdk ? sdk->DefScene(false) : nullptr;
        scene = existing ? existing->GetApiHandle() : MapScene::produce(false);
    }
    if (!scene || !scene->get())
        return {nullptr, -14};
    const std::pair<IMapSceneObject*, int> made = scene->get()->CreatePositionTracker(nullptr, source);
    // The scene's own error code is passed on unchanged, and a code that comes with an object is
    // returned beside the handle.
    if (!made.first)
        return {nullptr, made.second};
    std::shared_ptr<MapSceneObject> handle(new MapSceneObject(made.first, AdoptTag{}, scene));
    // Recorded on the object so that GetApiHandle can return this handle later.
    made.first->SetApiHandle(handle);
    return {handle, made.second};
}

} // namespace qor
