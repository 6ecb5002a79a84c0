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

#include <Platform/IO/Log.h>

#include <new>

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

int CScene::InitInstance(bool withDefaultGlobe)
{
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return scene_api::kNoResource;
    MainController::TSceneRecord made = m_pMainController->CreateScene(withDefaultGlobe);
    if (made.first) {
        m_pScene = made.first;
        m_pScene->SetCustomData(this);
        m_nId = static_cast<unsigned int>(made.second);
    }
    const int code = made.second > 0 ? 0 : SDK::GetQorFromSphereError(made.second);
    if (code) {
        m_pMainController.reset();
        return code;
    }
    SCENE_LOG(eInfo).LogA("<%s><%s> Create scene %u", "SDK", PZ_FUNC_NAME, m_nId);
    return 0;
}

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
    if (m_pScene && m_pScene->GetCustomData() == this)
        m_pScene->SetCustomData(nullptr);
    const bool members = m_pScene && scene_api::HasApiMembers(*m_pScene);
    // The controller refuses a scene someone else still holds.
    m_pScene.reset();
    if (m_pMainController && m_nId != 0xFFFFFFFFu && !members)
        m_pMainController->DeleteScene(m_nId);
}

void CScene::Release()
{
    SCENE_LOG(eInfo).LogA("<%s><%s> Scene %u deleted", "SDK", PZ_FUNC_NAME, m_nId);
    if (SDK::IsValid())
        delete this;
}

unsigned int CScene::GetCamerasCount() const
{
    return m_pScene ? static_cast<unsigned int>(m_pScene->GetCamerasList().size()) : 0u;
}

qor::ICamera* CScene::GetCamera(unsigned int index) const
{
    if (!m_pScene)
        return nullptr;
    const ::IScene::TCamerasList cameras = m_pScene->GetCamerasList();
    if (index >= cameras.size())
        return nullptr;
    auto at = cameras.begin();
    std::advance(at, index);
    return scene_api::ApiCamera(at->second);
}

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

std::pair<qor::IMapSceneObject*, int> CScene::CreateObject(const qor::IList<qor::SceneObjectData>& data)
{
    const CMapSceneObject::TProducedObject made = CMapSceneObject::Produce(data, *this);
    return {made.first, made.second};
}

std::pair<qor::IMapSceneObject*, int> CScene::CreatePositionTracker(const qor::IList<qor::SceneObjectData>* data,
                                                                    std::shared_ptr<qor::sense::IDataSource> source)
{
    const CListImpl<qor::SceneObjectData, qor::SceneObjectData> none;
    // The tracker holds itself until its Release; the reference production hands back goes.
    const CPositionTrackerSceneObject::TProduced made =
        CPositionTrackerSceneObject::Produce(data ? *data : none, *this, std::move(source));
    return {made.first.get(), made.second};
}

qor::IMapSceneObject* CScene::GetDefaultPositionTracker() { return CPositionService::GetDefPosTrackerSceneObj(true); }

} // namespace qorImpl
