// The main controller: production and initialisation, the screen and scene registries, the default
// globe, the object factory and the camera-view look-up.
#include <Sphere/MainController.h>
#include <Sphere/BasicObject.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneManager.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/ICamera.h>
#include <Sphere/MeshObjectFile.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ScreenController.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TextureContainer.h>
#include <Sphere/View.h>

#include <DataProvider/DataProviderController.h>

MainController* MainController::m_Instance = nullptr;

namespace {

// Stores value under key, replacing an entry there; false when no node can be had. A map whose
// header could not be had at construction gets one here, or stays empty.
template <class Map, class K, class V> bool Store(Map& map, K const& key, V const& value)
{
    if (!map.has_header()) {
        map = Map();
        if (!map.has_header())
            return false;
    }
    auto made = map.insert(typename Map::value_type(key, value));
    if (!made.first._M_node)
        return false;
    if (!made.second)
        made.first->second = value;
    return true;
}

// The object under id and 0, or (empty, -1).
template <class Side, class Map> pz::pair<pz::shared_ptr<Side>, int> Lookup(Map const& map, unsigned int id)
{
    auto found = map.find(id);
    if (found == map.end())
        return pz::pair<pz::shared_ptr<Side>, int>(pz::shared_ptr<Side>(), -1);
    return pz::pair<pz::shared_ptr<Side>, int>(found->second, 0);
}

// The entry holding the object of handle, scanned in id order; end() when none does.
template <class Map, class Handle> typename Map::iterator FindHolder(Map& map, Handle const& handle)
{
    using Side = typename Handle::element_type;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (handle && static_cast<Side*>(it->second.get()) == handle.get())
            return it;
    }
    return map.end();
}

// -1 unknown, -2 while anyone besides the registry and the walks' holds (of walks(entry)) holds
// the entry, else removed and 0.
template <class Map, class Walks> int EraseById(Map& map, unsigned int id, Walks walks)
{
    auto found = map.find(id);
    if (found == map.end())
        return -1;
    if (found->second.use_count() > 1 + walks(found->second.get()))
        return -2;
    map.erase(found);
    return 0;
}

// As EraseById, through a handle, which also counts: the caller's handle is emptied on success.
template <class Map, class Handle, class Walks> int EraseByHandle(Map& map, Handle& handle, Walks walks)
{
    auto found = FindHolder(map, handle);
    if (found == map.end())
        return -1;
    if (found->second.use_count() > 2 + walks(found->second.get()))
        return -2;
    handle.reset();
    map.erase(found);
    return 0;
}

} // namespace

MainController::MainController() = default;

MainController::~MainController()
{
    // Views reach into their scenes as they go: the screens go before everything else, the members
    // then in reverse order of declaration, the scene manager last.
    pz::ThreadSyncLock lock(m_ScreensSync);
    m_Screens.clear();
    if (m_Instance == this)
        m_Instance = nullptr;
}

pz::shared_ptr<MainController> MainController::Produce()
{
    pz::shared_ptr<MainController> controller = pz::make_shared<MainController>();
    if (controller && controller->Init(TCallbacks(), nullptr) != 0)
        controller.reset();
    m_Instance = controller.get();
    return controller;
}

int MainController::Init(TCallbacks callbacks, char16_t* path)
{
    const bool all = callbacks.scene.obj_ref() && callbacks.camera.obj_ref() && callbacks.screen.obj_ref() &&
                     callbacks.view.obj_ref();
    if (!IsInitialised()) {
        if (BaseInit())
            return 0;
        // Short memory must not pass for an initialised controller: the next Init starts over.
        m_DataProviderController.reset();
        return -5;
    }
    if (!all)
        return 0;
    // A description builds screens of its own: it comes before the host's first screen or not at all.
    bool anyScreen = false;
    {
        pz::ThreadSyncLock lock(m_ScreensSync);
        anyScreen = !m_Screens.empty();
    }
    if (anyScreen)
        return -2;
    return ApplySceneDescription(callbacks, path);
}

bool MainController::BaseInit()
{
    AddDefaultShaders();
    m_DataProviderController = dp::CDataProviderController::Produce();
    m_SceneManager = pz::make_shared<CSceneManager>();
    const struct {
        const char16_t* name;
        TObjectMaker maker;
    } makers[] = {
        {u"sphere", &IGraphicObject::createInstance<CSphere>},
        {u"navarrow", &IGraphicObject::createInstance<BasicObject>},
        {u"genericObject", &IGraphicObject::createInstance<FreeObject>},
        {u"groundObject", &IGraphicObject::createInstance<BasicObject>},
    };
    // Each of the four is checked by itself (name and node): a host's entries may stand beside them.
    bool stored = true;
    for (auto const& m : makers) {
        const pz::StringW name(m.name);
        if (name.IsEmpty() || !Store(m_ObjectFactory, name, m.maker))
            stored = false;
    }
    return stored && IsInitialised() && m_SceneManager;
}

template <class Map> unsigned int MainController::NextId(Map const& map)
{
    return map.empty() ? 1u : (--map.end())->first + 1u;
}

// --- screens ---

MainController::TScreenRecord MainController::CreateScreen(unsigned int width, unsigned int height, unsigned int dpi,
                                                           float pixelRatio, renderer::IRenderer* renderer,
                                                           renderer::IFontRenderer* fontRenderer)
{
    pz::shared_ptr<ScreenController> screen = pz::make_shared<ScreenController>(width, height, dpi, pixelRatio);
    if (!screen)
        return TScreenRecord(pz::shared_ptr<IScreen>(), -5);
    screen->SetGLWrappers(renderer, fontRenderer);
    // The id is chosen and taken under one hold: another thread may be making a screen too.
    pz::ThreadSyncLock lock(m_ScreensSync);
    const unsigned int id = NextId(m_Screens);
    if (!Store(m_Screens, id, screen))
        return TScreenRecord(pz::shared_ptr<IScreen>(), -5);
    return TScreenRecord(screen, int(id));
}

MainController::TScreenRecord MainController::CreateScreen(unsigned int id, unsigned int width, unsigned int height,
                                                           unsigned int dpi, float pixelRatio)
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    if (m_Screens.find(id) != m_Screens.end())
        return TScreenRecord(pz::shared_ptr<IScreen>(), -4);
    pz::shared_ptr<ScreenController> screen = pz::make_shared<ScreenController>(width, height, dpi, pixelRatio);
    if (!screen || !Store(m_Screens, id, screen))
        return TScreenRecord(pz::shared_ptr<IScreen>(), -5);
    return TScreenRecord(screen, 0);
}

MainController::TScreenRecord MainController::CreateScreen(unsigned int id, unsigned int width, unsigned int height,
                                                           unsigned int dpi, float pixelRatio,
                                                           renderer::IRenderer* renderer,
                                                           renderer::IFontRenderer* fontRenderer)
{
    TScreenRecord made = CreateScreen(id, width, height, dpi, pixelRatio);
    if (made.second != 0)
        return TScreenRecord(pz::shared_ptr<IScreen>(), -5);
    made.first->SetGLWrappers(renderer, fontRenderer);
    return made;
}

// A walk holds each screen a moment: were its hold counted, an API screen destroyed meanwhile
// would stay registered, its owner gone. The copy's entries share one block, whose holds each
// screen counts until the walk's last copy goes.
struct MainController::TWalk {
    MainController const* controller = nullptr;
    pz::vector<pz::shared_ptr<ScreenController>> screens;
    TWalk() = default;
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;
    ~TWalk()
    {
        // The counts and the holds go together, so that a deletion sees both or neither.
        pz::ThreadSyncLock lock(controller->m_ScreensSync);
        for (auto& screen : screens)
            --screen->m_nWalkHolds;
        screens.clear();
    }
};

MainController::TScreens MainController::GetScreens() const
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    TScreens copy;
    pz::shared_ptr<TWalk> walk = pz::make_shared<TWalk>();
    if (!walk)
        return copy;
    walk->controller = this;
    walk->screens.reserve(m_Screens.size());
    for (auto const& entry : m_Screens) {
        if (!entry.second)
            continue;
        if (walk->screens.size() == walk->screens.capacity())
            break;
        walk->screens.push_back(entry.second);
        ++entry.second->m_nWalkHolds;
        if (!Store(copy, entry.first, pz::shared_ptr<ScreenController>(walk, entry.second.get())))
            break;
    }
    return copy;
}

size_t MainController::HoldScreens(pz::shared_ptr<ScreenController>* held, size_t capacity) const
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    size_t count = 0;
    for (auto const& entry : m_Screens)
        count += entry.second ? 1 : 0;
    if (count > capacity)
        return count;
    size_t at = 0;
    for (auto const& entry : m_Screens) {
        if (!entry.second)
            continue;
        held[at++] = entry.second;
        ++entry.second->m_nWalkHolds;
    }
    return count;
}

void MainController::ReleaseHolds(pz::shared_ptr<ScreenController>* held, size_t count) const
{
    // As a walk's copy going: the counts and the holds together.
    pz::ThreadSyncLock lock(m_ScreensSync);
    for (size_t i = 0; i < count; ++i) {
        --held[i]->m_nWalkHolds;
        held[i].reset();
    }
}

MainController::TScreenRecord MainController::GetScreen() const
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    if (m_Screens.empty())
        return TScreenRecord(pz::shared_ptr<IScreen>(), -1);
    return TScreenRecord(m_Screens.begin()->second, 0);
}

MainController::TScreenRecord MainController::GetScreen(unsigned int id) const
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    return Lookup<IScreen>(m_Screens, id);
}

int MainController::DeleteScreen(unsigned int id)
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    return EraseById(m_Screens, id, [](ScreenController const* screen) { return screen->m_nWalkHolds; });
}

int MainController::DeleteScreen(pz::shared_ptr<IScreen>& screen)
{
    pz::ThreadSyncLock lock(m_ScreensSync);
    return EraseByHandle(m_Screens, screen, [](ScreenController const* held) { return held->m_nWalkHolds; });
}

int MainController::RenderScreens()
{
    // A copy: a frame is long, and the walks of other threads must not wait for it.
    for (auto& entry : GetScreens())
        entry.second->Render();
    return 0;
}

// --- scenes ---

MainController::TSceneRecord MainController::CreateScene(bool sphere)
{
    const unsigned int id = NextId(m_Scenes);
    pz::shared_ptr<CSceneNew> scene = m_SceneManager ? m_SceneManager->CreateScene(int(id)) : pz::shared_ptr<CSceneNew>();
    if (!scene || !Store(m_Scenes, id, scene))
        return TSceneRecord(pz::shared_ptr<IScene>(), -5);
    if (sphere && !CreateDefaultSphere(id))
        return TSceneRecord(scene, -5);
    return TSceneRecord(scene, int(id));
}

MainController::TSceneRecord MainController::CreateScene(unsigned int id)
{
    if (m_Scenes.find(id) != m_Scenes.end())
        return TSceneRecord(pz::shared_ptr<IScene>(), -4);
    pz::shared_ptr<CSceneNew> scene = m_SceneManager ? m_SceneManager->CreateScene(int(id)) : pz::shared_ptr<CSceneNew>();
    if (!scene || !Store(m_Scenes, id, scene))
        return TSceneRecord(pz::shared_ptr<IScene>(), -5);
    return TSceneRecord(scene, 0);
}

int MainController::CreateDefaultScene()
{
    pz::shared_ptr<CSceneNew> scene = m_SceneManager ? m_SceneManager->CreateScene(1) : pz::shared_ptr<CSceneNew>();
    if (!scene || !Store(m_Scenes, 1u, scene))
        return -5;
    return CreateDefaultSphere(1) ? 0 : -5;
}

MainController::TSceneRecord MainController::GetScene()
{
    if (m_Scenes.empty() && CreateDefaultScene() != 0)
        return TSceneRecord(pz::shared_ptr<IScene>(), -5);
    return TSceneRecord(m_Scenes.begin()->second, 0);
}

MainController::TSceneRecord MainController::GetScene(unsigned int id) const { return Lookup<IScene>(m_Scenes, id); }

pz::shared_ptr<IScene> MainController::GetDefScene() const
{
    auto found = m_Scenes.find(1u);
    return found == m_Scenes.end() ? pz::shared_ptr<IScene>() : pz::shared_ptr<IScene>(found->second);
}

// As EraseById and EraseByHandle, but the scene manager's own reference does not count: it would
// keep every deleted scene, with its globe and objects, for the controller's whole life. On
// success the manager lets go of the scene too.
int MainController::DeleteScene(unsigned int id)
{
    auto found = m_Scenes.find(id);
    if (found == m_Scenes.end())
        return -1;
    return EraseScene(found, 1);
}

int MainController::DeleteScene(pz::shared_ptr<IScene>& scene)
{
    auto found = FindHolder(m_Scenes, scene);
    if (found == m_Scenes.end())
        return -1;
    // The caller's handle is one of the holders; emptied on success.
    const int result = EraseScene(found, 2);
    if (result == 0)
        scene.reset();
    return result;
}

int MainController::EraseScene(TScenes::iterator found, long holders)
{
    CSceneNew* const scene = found->second.get();
    const bool managed = m_SceneManager && m_SceneManager->Holds(scene);
    // A view borrows its scene and its camera's: freed under it, its teardown would reach them.
    if (found->second.use_count() > holders + (managed ? 1 : 0) || IsShown(scene))
        return -2;
    if (managed)
        m_SceneManager->Forget(scene);
    m_Scenes.erase(found);
    return 0;
}

bool MainController::IsShown(const CSceneNew* scene) const
{
    const ISceneCore* const core = scene;
    const IScene* const api = scene;
    // Walked under the hold, without a copy: the views are only asked for what they show.
    pz::ThreadSyncLock lock(m_ScreensSync);
    for (auto const& screen : m_Screens) {
        if (!screen.second)
            continue;
        for (auto const& view : screen.second->GetViewsList()) {
            if (!view.second)
                continue;
            const Camera* const camera = view.second->GetCameraPtr();
            if (view.second->GetSceneCore() == core || (camera && camera->GetScene() == api))
                return true;
        }
    }
    return false;
}

bool MainController::CreateDefaultSphere(unsigned long sceneId)
{
    auto scene = m_Scenes.find(static_cast<unsigned int>(sceneId));
    if (scene == m_Scenes.end() || !scene->second)
        return false;
    const pz::StringW type(u"sphere");
    auto maker = m_ObjectFactory.find(type);
    if (maker == m_ObjectFactory.end() || !maker->second)
        return false;
    pz::shared_ptr<IGraphicObject> globe = maker->second(0);
    if (!globe)
        return false;
    scene->second->InsertSceneElement(globe);
    globe->Init();
    globe->SetSceneNotifier(static_cast<ISceneUpdateNotifier*>(scene->second.get()));
    globe->SetName(type);
    return true;
}

void MainController::UpdateObjectInScene(unsigned long sceneId, unsigned long objectId)
{
    auto scene = m_Scenes.find(static_cast<unsigned int>(sceneId));
    if (scene != m_Scenes.end() && scene->second)
        scene->second->UpdateSceneElement(objectId);
}

// --- views ---

pz::shared_ptr<C3DCameraView> MainController::GetAppropriateView(pz::shared_ptr<ICamera> camera)
{
    // A view without a camera shows no camera: an empty one finds nothing.
    if (!camera)
        return pz::shared_ptr<C3DCameraView>();
    // Compared through the borrowed camera: a shared copy per view scanned cost most of a look-up.
    ICamera const* const shown = camera.get();
    // Walked under the hold, without a copy: a copy per look-up would cost more than the scan.
    pz::ThreadSyncLock lock(m_ScreensSync);
    for (auto const& screen : m_Screens) {
        for (auto const& view : screen.second->GetViewsList()) {
            if (view.second && static_cast<ICamera const*>(view.second->GetCameraPtr()) == shown)
                return view.second->GetCameraView();
        }
    }
    return pz::shared_ptr<C3DCameraView>();
}

// --- object factory ---

void MainController::InsertIGraphicObjectElementInObjectFactory(char16_t* name, void* maker)
{
    if (!name)
        return;
    const pz::StringW key(name);
    // A name that could not be copied would land under the empty name.
    if (key.IsEmpty() && *name)
        return;
    Store(m_ObjectFactory, key, reinterpret_cast<TObjectMaker>(maker));
}
