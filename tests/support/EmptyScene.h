#pragma once
// qortest::EmptyScene: the base of API scene fakes that only make position trackers: it has no
// cameras and no objects, and makes no objects (-45).
#include <API/MapScene.h>
#include <API/MapSceneObject.h>

#include <functional>
#include <utility>

namespace qortest {

class EmptyScene : public qor::IScene {
public:
    unsigned int GetCamerasCount() const override { return 0; }
    qor::ICamera* GetCamera(unsigned int) const override { return nullptr; }
    void IterateCameras(std::function<bool(qor::ICamera*)>) const override {}
    std::pair<qor::IMapSceneObject*, int> CreateObject(const qor::IList<qor::SceneObjectData>&) override
    {
        return {nullptr, -45};
    }
    void IterateObjects(std::function<bool(qor::IMapSceneObject*)>) const override {}
};

} // namespace qortest
