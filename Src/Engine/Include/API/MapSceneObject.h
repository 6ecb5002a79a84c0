#pragma once
// An object placed in a scene (a 3D model, or a position tracker). Only what the handle
// conveniences call is declared here; the object's other operations join with the screen and
// scene layer, in their slot order.
#include <API/DataBuffer.h>
#include <API/MapScene.h>

#include <memory>
#include <utility>

namespace qor {

class MapSceneObject;

// How the map turns while it follows the position.
enum EFollowPositionMapRotationMode : int {
    EFollowPositionMapRotationPositionHeading = 0,
    EFollowPositionMapRotationCompass = 1,
    EFollowPositionMapRotationFixed = 2,
};

// What the bytes of one element of a scene object's data are.
enum ESceneObjectFileFormat : int {
    ESceneObjectFileFormatObj = 0,     // a model in OBJ text
    ESceneObjectFileFormatIgnored = 1, // accepted and skipped
    ESceneObjectFileFormatTexture = 2, // an encoded image
    ESceneObjectFileFormatGlb = 3,     // a model in binary glTF
};

// One element of what a scene object shows.
struct SceneObjectData {
    DataBuffer data;
    ESceneObjectFileFormat format = ESceneObjectFileFormatObj;
};

class IMapSceneObject : public ApiObjectRef<MapSceneObject> {
public:
    virtual void Release() = 0;
};

// A scene object's handle keeps its scene alive.
class MapSceneObject : public ApiObject<IMapSceneObject, false>, public std::enable_shared_from_this<MapSceneObject> {
public:
    using TProduced = std::pair<std::shared_ptr<MapSceneObject>, int>;

    // The default scene's tracker of the position service's position; empty and -11 when there is
    // none.
    static TProduced getDefPositionTracker();
    // A tracker of source in scene (none: the default scene, else a new one): -15 for no source,
    // -14 when no scene exists, else the scene's result (empty when it made no object).
    static TProduced producePositionTracker(std::shared_ptr<sense::IDataSource> source,
                                            std::shared_ptr<MapScene> scene);

    MapSceneObject(IMapSceneObject* adopted, AdoptTag tag, std::shared_ptr<MapScene> scene)
        : ApiObject<IMapSceneObject, false>(adopted, tag), m_pScene(std::move(scene))
    {
    }

private:
    std::shared_ptr<MapScene> m_pScene;
};

} // namespace qor
