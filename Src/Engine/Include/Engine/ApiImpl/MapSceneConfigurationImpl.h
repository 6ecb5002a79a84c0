#pragma once
// The API scene: the owner of one engine scene of the main controller, through which the
// application counts and enumerates the scene's cameras and objects and places its own objects.
// The engine scene leads back to it through its custom data. Beside it the map scene
// configuration, made on demand and owned by the SDK.
#include <API/MapScene.h>
#include <API/MapSceneConfiguration.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Sphere/MainController.h>

#include <map>
#include <memory>

#include <utility>

class IScene;

namespace qorImpl {

// The API's scene configuration: hands the core's four creation callbacks to the application's
// listener and keys what it made by the file's ids, so that later entries can name earlier ones.
class CMapSceneConfiguration : public qor::IMapSceneConfiguration, public pzAlloc {
public:
    using TListener = qor::Listener<qor::IMapSceneConfigurationListener>;

    CMapSceneConfiguration();
    CMapSceneConfiguration(const CMapSceneConfiguration&) = delete;
    CMapSceneConfiguration& operator=(const CMapSceneConfiguration&) = delete;
    ~CMapSceneConfiguration() override;

    TListener SetListener(TListener listener) override;
    int Load(const qor::IString* path) override;
    int Save(const qor::IString* path) const override;
    void Release() override {}
    void Clear() override;

    // Forgets the rendering core and empties the four maps.
    void ClearTemporaryContainers();

    // The core's callbacks while it reads a file: false refuses the entry.
    bool CreateScene_Callback(unsigned int sceneId);
    bool CreateCamera_Callback(unsigned int cameraId, unsigned int sceneId, pz::Vec3<double> position,
                               pz::Quat<float> orientation);
    bool CreateScreen_Callback(unsigned int screenId);
    bool CreateView_Callback(const MainController::TViewParams& params);

private:
    qor::IMapSceneConfigurationListener* Current(std::shared_ptr<qor::IMapSceneConfigurationListener>& hold) const;

    mutable pz::shared_ptr<MainController> m_pMainController;
    TListener m_Listener;
    std::map<unsigned, std::shared_ptr<qor::MapView>> m_Views;
    std::map<unsigned, std::shared_ptr<qor::Screen>> m_Screens;
    std::map<unsigned, std::shared_ptr<qor::MapCamera>> m_Cameras;
    std::map<unsigned, std::shared_ptr<qor::MapScene>> m_Scenes;
};

class CScene : public qor::IScene, public pzAlloc {
public:
    using TProduced = std::pair<CScene*, int>;
    // A new engine scene (with the default globe when asked): the scene and 0, or null and -14
    // without a rendering core, or the core's error.
    static TProduced Produce(bool withDefaultGlobe);
    // The API object of the core's default scene, made with the globe when the core has none;
    // null without a rendering core, for a default scene of the core's own, or when none can be
    // made.
    static CScene* GetDefaultScene();
    // The core scene object a coordinate's reference names: never carried over, so all ones (no
    // reference, the object stands on the globe).
    static unsigned int GetSceneObject(int) { return 0xFFFFFFFFu; }

    CScene() = default;
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;
    // Deletes the engine scene, with its objects and cameras, when one was made.
    ~CScene() override;

    unsigned int GetCamerasCount() const override;
    qor::ICamera* GetCamera(unsigned int index) const override;
    void IterateCameras(std::function<bool(qor::ICamera*)> visit) const override;
    std::pair<qor::IMapSceneObject*, int> CreateObject(const qor::IList<qor::SceneObjectData>& data) override;
    // The tracker keeps itself alive until its Release; it comes back also with an error result.
    std::pair<qor::IMapSceneObject*, int> CreatePositionTracker(const qor::IList<qor::SceneObjectData>* data,
                                                                std::shared_ptr<qor::sense::IDataSource> source) override;
    qor::IMapSceneObject* GetDefaultPositionTracker() override;
    void IterateObjects(std::function<bool(qor::IMapSceneObject*)> visit) const override;
    // Deleted only while the SDK is: after its shut-down a late release leaves the object alone.
    void Release() override;

    // The id of the main controller's scene behind this one; all ones until one is made.
    unsigned int GetId() const { return m_nId; }

protected:
    // Makes the engine scene: 0, -14 without a rendering core, or the core's error.
    int InitInstance(bool withDefaultGlobe);

    pz::shared_ptr<::IScene> m_pScene;
    pz::shared_ptr<MainController> m_pMainController;
    unsigned int m_nId = 0xFFFFFFFFu;
};

} // namespace qorImpl
