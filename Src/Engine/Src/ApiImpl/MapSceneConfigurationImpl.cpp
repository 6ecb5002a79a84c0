// The API scene over an engine scene of the main controller.
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>

#include <API/String.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <new>
#include <string>
#include <tuple>

#define SCENE_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

namespace qorImpl {

namespace scene_api {
constexpr int kNoResource = -14;
// Custom data of a camera of the API: the CCamera, stored through that very type.
CCamera* ApiCamera(const pz::shared_ptr<::ICamera>& camera)
{
    return camera ? static_cast<CCamera*>(camera->GetCustomData()) : nullptr;
}
} // namespace scene_api

// Makes the engine scene and ties it to this object. A non-zero code means that no scene is held,
// and the caller must then discard the object, as Produce does.
int CScene::InitInstance(bool withDefaultGlobe)
{
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return scene_api::kNoResource;
    MainController::TSceneRecord made = m_pMainController->CreateScene(withDefaultGlobe);
    if (made.first) {
        m_pScene = made.first;
        // The engine scene leads back to its API scene through the custom data; GetDefaultScene
        // relies on it, and the destructor clears it.
        m_pScene->SetCustomData(this);
        m_nId = static_cast<unsigned int>(made.second);
    }
    // The second value has two meanings: above 0 it is the new scene's id, otherwise an engine
    // error. A 3 gives code 0 and the id 3, while a -2 is translated into an API code.
    const int code = made.second > 0 ? 0 : SDK::GetQorFromSphereError(made.second);
    if (code) {
        // Without the controller the destructor, which runs next from Produce, does not try to
        // delete a scene that was never made.
        m_pMainController.reset();
        return code;
    }
    SCENE_LOG(eInfo).LogA("<%s><%s> Create scene %u", "SDK", PZ_FUNC_NAME, m_nId);
    return 0;
}

// Returns either a scene with code 0 or null with the reason. The scene belongs to the caller
// until its Release.
CScene::TProduced CScene::Produce(bool withDefaultGlobe)
{
    CScene* scene = new CScene();
    if (!scene)
        return {nullptr, scene_api::kNoResource};
    if (const int code = scene->InitInstance(withDefaultGlobe)) {
        delete scene;
        return {nullptr, code};
    }
    return {scene, 0};
}

CScene* CScene::GetDefaultScene()
{
    const pz::shared_ptr<MainController> controller = SDK::GetSphereRender(true).first;
    if (!controller)
        return nullptr;
    // Once a default scene exists in the engine, the answer is whatever its custom data holds.
    // After its CScene was destroyed that is null, and no second CScene is made over the same
    // engine scene. Only without a default scene is a new one produced, with the default globe.
    if (const pz::shared_ptr<::IScene> core = controller->GetDefScene())
        return static_cast<CScene*>(core->GetCustomData());
    return Produce(true).first;
}

namespace scene_api {
// Whether an API camera or object still names the scene by its id: deleted, the id could come
// back for a new scene, where their own deletions would reach what is not theirs.
bool HasApiMembers(const ::IScene& scene)
{
    for (const auto& entry : scene.GetCamerasList())
        if (ApiCamera(entry.second))
            return true;
    for (const pz::shared_ptr<IGraphicObject>& object : scene.GetObjectList())
        if (CMapSceneObject::GetSDKObjectFromSphereObject(object.get()))
            return true;
    return false;
}
} // namespace scene_api

CScene::~CScene()
{
    // The pointer is cleared only if it is still this object's, so that a later owner's custom
    // data stays.
    if (m_pScene && m_pScene->GetCustomData() == this)
        m_pScene->SetCustomData(nullptr);
    // Has to be asked before the scene is let go below, since the check reads the cameras and
    // objects of the scene.
    const bool members = m_pScene && scene_api::HasApiMembers(*m_pScene);
    // The controller refuses a scene someone else still holds.
    m_pScene.reset();
    // With API cameras or objects left, the engine scene is kept and its id stays taken, so their
    // own later deletions still reach the right scene.
    if (m_pMainController && m_nId != 0xFFFFFFFFu && !members)
        m_pMainController->DeleteScene(m_nId);
}

void CScene::Release()
{
    // Logged before the deletion because the id is gone with the object.
    SCENE_LOG(eInfo).LogA("<%s><%s> Scene %u deleted", "SDK", PZ_FUNC_NAME, m_nId);
    if (SDK::IsValid())
        delete this;
}

// Counts all engine cameras of the scene, also those without an API camera. GetCamera can
// therefore return null for an index below this count.
unsigned int CScene::GetCamerasCount() const
{
    return m_pScene ? static_cast<unsigned int>(m_pScene->GetCamerasList().size()) : 0u;
}

qor::ICamera* CScene::GetCamera(unsigned int index) const
{
    if (!m_pScene)
        return nullptr;
    // One copy of the list serves both the range check and the walk, so the index cannot run past
    // the end if the scene changes in between.
    const ::IScene::TCamerasList cameras = m_pScene->GetCamerasList();
    if (index >= cameras.size())
        return nullptr;
    auto at = cameras.begin();
    // The index is a position in the list's order and not a camera id.
    std::advance(at, index);
    return scene_api::ApiCamera(at->second);
}

// Engine cameras without an API camera are skipped, and the first visit that returns false ends
// the iteration.
void CScene::IterateCameras(std::function<bool(qor::ICamera*)> visit) const
{
    if (!m_pScene || !visit)
        return;
    for (const auto& entry : m_pScene->GetCamerasList())
        if (CCamera* camera = scene_api::ApiCamera(entry.second))
            if (!visit(camera))
                return;
}

void CScene::IterateObjects(std::function<bool(qor::IMapSceneObject*)> visit) const
{
    if (!m_pScene || !visit)
        return;
    // A copy: a visit may add or remove objects.
    const ::IScene::TObjectList objects = m_pScene->GetObjectList();
    for (const pz::shared_ptr<IGraphicObject>& object : objects)
        if (CMapSceneObject* api = CMapSceneObject::GetSDKObjectFromSphereObject(object.get()))
            if (!visit(api))
                return;
}

// The new object is the caller's to release; on failure the pointer is null and the code says why.
std::pair<qor::IMapSceneObject*, int> CScene::CreateObject(const qor::IList<qor::SceneObjectData>& data)
{
    const CMapSceneObject::TProducedObject made = CMapSceneObject::Produce(data, *this);
    return {made.first, made.second};
}

std::pair<qor::IMapSceneObject*, int> CScene::CreatePositionTracker(const qor::IList<qor::SceneObjectData>* data,
                                                                    std::shared_ptr<qor::sense::IDataSource> source)
{
    // Stands in for a null data pointer; on an empty list the tracker loads its default arrow
    // model.
    const CListImpl<qor::SceneObjectData, qor::SceneObjectData> none;
    // The tracker holds itself until its Release; the reference production hands back goes.
    const CPositionTrackerSceneObject::TProduced made =
        CPositionTrackerSceneObject::Produce(data ? *data : none, *this, std::move(source));
    return {made.first.get(), made.second};
}

qor::IMapSceneObject* CScene::GetDefaultPositionTracker() { return DefaultPositionTracker(true); }

} // namespace qorImpl

// ---- the scene configuration ----

namespace qorImpl {

namespace scene_config {
constexpr int kNoListener = -17;
constexpr int kNoResource = -14;
// Where the core reads its default description: the save file goes beside it.
const char16_t kDefaultDescription[] = u"\\Data\\SceneRes\\SceneConfig\\SceneResource.json";
const char16_t kSaveName[] = u"SceneResource.save";
} // namespace scene_config

// Takes the core only when it exists: Load and Save take it afresh, and the SDK's accessor must
// not start the rendering core as a side effect of handing this object out.
CMapSceneConfiguration::CMapSceneConfiguration() : m_pMainController(SDK::GetSphereRender(false).first) {}

CMapSceneConfiguration::~CMapSceneConfiguration()
{
    ClearTemporaryContainers();
    m_Listener = TListener();
}

// Hands the previous listener back, so a caller can replace it for one load and restore it
// afterwards.
CMapSceneConfiguration::TListener CMapSceneConfiguration::SetListener(TListener listener)
{
    TListener previous = std::move(m_Listener);
    m_Listener = std::move(listener);
    return previous;
}

void CMapSceneConfiguration::Clear()
{
    m_Listener = TListener();
    m_pMainController.reset();
}

void CMapSceneConfiguration::ClearTemporaryContainers()
{
    m_pMainController.reset();
    // Views go before the screens and cameras they were made from, and cameras before their
    // scenes. Where these maps hold the last reference, the dependent object is thus destroyed
    // first.
    m_Views.clear();
    m_Screens.clear();
    m_Cameras.clear();
    m_Scenes.clear();
}

qor::IMapSceneConfigurationListener*
CMapSceneConfiguration::Current(std::shared_ptr<qor::IMapSceneConfigurationListener>& hold) const
{
    // The caller's hold keeps the listener alive for the length of the callback, even if the
    // application drops it meanwhile. Null means that it is already gone.
    return m_Listener.getLockedPointer(hold);
}

// The core reads the description and calls back for its scenes, cameras, screens and views; the
// listener makes the API objects. The maps translate the core's ids into those objects so that
// later callbacks can name earlier ones. They are emptied after success, so the application must
// keep its own references to what its listener made.
int CMapSceneConfiguration::Load(const qor::IString* path)
{
    if (m_Listener.isEmpty())
        return scene_config::kNoListener;
    ClearTemporaryContainers();
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return scene_config::kNoResource;
    // The callbacks capture this object, which must therefore stay alive as long as the core may
    // call them.
    MainController::TCallbacks callbacks;
    callbacks.scene = [this](unsigned int id) { return CreateScene_Callback(id); };
    callbacks.camera = [this](unsigned int id, unsigned int scene, pz::Vec3<double> position, pz::Quat<float> orientation) {
        return CreateCamera_Callback(id, scene, position, orientation);
    };
    callbacks.screen = [this](unsigned int id) { return CreateScreen_Callback(id); };
    callbacks.view = [this](const MainController::TViewParams& params) { return CreateView_Callback(params); };
    // The core takes a writable path; a copy keeps the caller's string as it is.
    std::u16string file;
    if (path && path->GetData())
        file.assign(path->GetData(), static_cast<size_t>(path->GetLength()));
    // A null path reaches the core as null, while a path object without data arrives as an empty
    // string; the two are different requests.
    const int code =
        SDK::GetQorFromSphereError(m_pMainController->Init(callbacks, path ? const_cast<char16_t*>(file.c_str()) : nullptr));
    if (code) {
        // What was made before the refusal stays until the next Load.
        m_pMainController.reset();
        return code;
    }
    ClearTemporaryContainers();
    return 0;
}

int CMapSceneConfiguration::Save(const qor::IString* path) const
{
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return scene_config::kNoResource;
    std::u16string destination;
    if (path && path->GetData()) {
        destination.assign(path->GetData(), static_cast<size_t>(path->GetLength()));
    } else {
        // Without the default description there is no folder to save beside: the bare name would
        // land in whatever the working folder is and still answer success.
        pz::StringW found;
        if (!pz::System::GetAppropriateFilePath(scene_config::kDefaultDescription, found) || !found.GetString())
            return -1;
        destination = found.GetString();
        const size_t slash = destination.find_last_of(u"/\\");
        // Keeps the folder with its slash and drops the file name: a path ending in
        // SceneConfig/SceneResource.json becomes one ending in SceneConfig/SceneResource.save.
        // Both kinds of slash are searched for.
        destination.erase(slash == std::u16string::npos ? 0 : slash + 1);
        destination += scene_config::kSaveName;
    }
    return m_pMainController->SaveStateToJson(destination.c_str()) ? 0 : -1;
}

bool CMapSceneConfiguration::CreateScene_Callback(unsigned int sceneId)
{
    std::shared_ptr<qor::IMapSceneConfigurationListener> hold;
    qor::IMapSceneConfigurationListener* listener = Current(hold);
    if (!listener)
        return false;
    // A null scene from the listener is passed to the core as false, which reports that the scene
    // was not made.
    std::shared_ptr<qor::MapScene> scene = listener->onCreateScene();
    if (!scene)
        return false;
    // An id that comes twice keeps the later scene.
    m_Scenes[sceneId] = std::move(scene);
    return true;
}

bool CMapSceneConfiguration::CreateCamera_Callback(unsigned int cameraId, unsigned int sceneId, pz::Vec3<double> position,
                                                   pz::Quat<float> orientation)
{
    // The scene must have been made by an earlier callback; the listener is not bothered with a
    // camera that has nowhere to go.
    const auto scene = m_Scenes.find(sceneId);
    if (scene == m_Scenes.end())
        return false;
    std::shared_ptr<qor::IMapSceneConfigurationListener> hold;
    qor::IMapSceneConfigurationListener* listener = Current(hold);
    if (!listener)
        return false;
    // The orientation goes out in the order x, y, z, w, widened from float to double.
    std::shared_ptr<qor::MapCamera> camera = listener->onCreateCamera(
        scene->second, std::make_tuple(position.x, position.y, position.z),
        std::make_tuple(double(orientation.x), double(orientation.y), double(orientation.z), double(orientation.w)));
    if (!camera)
        return false;
    m_Cameras[cameraId] = std::move(camera);
    return true;
}

bool CMapSceneConfiguration::CreateScreen_Callback(unsigned int screenId)
{
    std::shared_ptr<qor::IMapSceneConfigurationListener> hold;
    qor::IMapSceneConfigurationListener* listener = Current(hold);
    if (!listener)
        return false;
    std::shared_ptr<qor::Screen> screen = listener->onCreateScreen();
    if (!screen)
        return false;
    m_Screens[screenId] = std::move(screen);
    return true;
}

bool CMapSceneConfiguration::CreateView_Callback(const MainController::TViewParams& params)
{
    // Both parts must already be in the maps, so the core has to announce screens and cameras
    // before the views that join them.
    const auto screen = m_Screens.find(params.screenId);
    const auto camera = m_Cameras.find(params.cameraId);
    if (screen == m_Screens.end() || camera == m_Cameras.end())
        return false;
    std::shared_ptr<qor::IMapSceneConfigurationListener> hold;
    qor::IMapSceneConfigurationListener* listener = Current(hold);
    if (!listener)
        return false;
    // The core carries the rectangle by its edges: left, bottom, right, top.
    const float left = float(params.xRatio), bottom = float(params.yRatio);
    // Despite their names these two hold the right and top edges, not a size.
    const float right = float(params.widthRatio), top = float(params.heightRatio);
    // The API wants origin and size. Edges of 0.5, 0, 1 and 1 become left 0.5, bottom 0, width 0.5
    // and height 1.
    std::shared_ptr<qor::MapView> view =
        listener->onCreateView(screen->second, camera->second, std::make_tuple(left, bottom, right - left, top - bottom));
    if (!view)
        return false;
    m_Views[params.viewId] = std::move(view);
    return true;
}

} // namespace qorImpl
