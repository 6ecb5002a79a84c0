// The scene configuration: a description read through the application's listener (refusals that
// skip an entry and those that stop the reading, the rectangle and orientation as the listener
// gets them, the maps emptied after a good load), its errors, and the arrangement saved beside the
// default description and read back.
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/MainController.h>
#include <Sphere/IView.h>
#include <Sphere/ScreenController.h>

#include <Engine/ApiImpl/CString.h>

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <support/PlatformFixture.h>
#include <support/SdkObjectTest.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace MapSceneConfiguration_test {

namespace srw = sceneresourcewriter;
using qorImpl::CMapSceneConfiguration;
using Calls = std::vector<std::string>;

// A listener that writes down each call; its objects are handles into one token block, so that the
// block's use count tells how many the configuration still holds, and a handle's offset names it.
class Recorder : public qor::IMapSceneConfigurationListener {
public:
    std::shared_ptr<qor::MapScene> onCreateScene() override
    {
        const int n = m_nScenes++;
        m_Calls.push_back("scene " + std::to_string(n));
        return n == m_nRefuseScene ? nullptr : Handle<qor::MapScene>(n);
    }
    std::shared_ptr<qor::MapCamera> onCreateCamera(const std::shared_ptr<qor::MapScene>& scene,
                                                   std::tuple<double, double, double> p,
                                                   std::tuple<double, double, double, double> q) override
    {
        const int n = m_nCameras++;
        m_Calls.push_back("camera " + std::to_string(n) + " in scene " + std::to_string(Index(scene)));
        m_Positions.push_back(p);
        m_Orientations.push_back(q);
        return Handle<qor::MapCamera>(100 + n);
    }
    std::shared_ptr<qor::Screen> onCreateScreen() override
    {
        const int n = m_nScreens++;
        m_Calls.push_back("screen " + std::to_string(n));
        return n == m_nRefuseScreen ? nullptr : Handle<qor::Screen>(200 + n);
    }
    std::shared_ptr<qor::MapView> onCreateView(const std::shared_ptr<qor::Screen>& screen,
                                               const std::shared_ptr<qor::MapCamera>& camera,
                                               std::tuple<float, float, float, float> rectangle) override
    {
        m_Calls.push_back("view on screen " + std::to_string(Index(screen) - 200) + " camera " +
                          std::to_string(Index(camera) - 100));
        m_Rectangles.push_back(rectangle);
        return Handle<qor::MapView>(300 + m_nViews++);
    }

    // Handles the configuration holds (the recorder keeps none).
    long Held() const { return m_Token.use_count() - 1; }

    template <class T> std::shared_ptr<T> Handle(int n)
    {
        return std::shared_ptr<T>(m_Token, reinterpret_cast<T*>(m_Token.get() + n));
    }
    template <class T> int Index(const std::shared_ptr<T>& handle) const
    {
        return handle ? int(reinterpret_cast<const char*>(handle.get()) - m_Token.get()) : -1;
    }

    std::shared_ptr<char> m_Token{new char[512], std::default_delete<char[]>()};
    int m_nScenes = 0, m_nCameras = 0, m_nScreens = 0, m_nViews = 0;
    int m_nRefuseScene = -1, m_nRefuseScreen = -1;
    Calls m_Calls;
    std::vector<std::tuple<double, double, double>> m_Positions;
    std::vector<std::tuple<double, double, double, double>> m_Orientations;
    std::vector<std::tuple<float, float, float, float>> m_Rectangles;
};

class SceneConfigurationTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_Root = m_Dir.path().toStdString();
        ASSERT_TRUE(srw::WriteDataTree(m_Root));
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(
            pz::StringW(m_Root.c_str()).GetString(), false, pz::StringW(m_Root.c_str()).GetString(), true));
        m_pController = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_pController);
        m_pConfig.reset(new CMapSceneConfiguration());
    }
    void TearDown() override
    {
        m_pConfig.reset();
        m_pController.reset();
        SdkObjectTest::TearDown();
    }
    // The description written to a file of the temporary folder; its path as the API takes it.
    qorImpl::CString Write(const srw::TDescription& description, const std::string& name = "scene.json")
    {
        const std::string path = m_Root + "/" + name;
        std::ofstream(path, std::ios::binary) << srw::WriteDescription(description);
        return PathOf(path);
    }
    static qorImpl::CString PathOf(const std::string& path) { return qorImpl::CString(path.c_str(), -1); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int Load(const qorImpl::CString& path) { return m_pConfig->Load(&path); }

    // Scene 1 with camera 1, scene 2 with camera 2, screen 1 showing camera 1 through rectangle 1
    // and then camera 2 through rectangle 2.
    static srw::TDescription TwoScenes()
    {
        srw::TDescription d;
        d.scenes = {srw::TScene{1, {}}, srw::TScene{2, {}}};
        srw::TCamera first;
        first.id = 1;
        first.scene = 1;
        first.x = 1.5;
        first.y = -0.25;
        first.z = 2.0;
        first.qx = 0.1;
        first.qy = 0.2;
        first.qz = 0.3;
        first.qw = 0.9;
        srw::TCamera second;
        second.id = 2;
        second.scene = 2;
        d.cameras = {first, second};
        d.rectangles = {srw::TRectangle{1, 0.25, 0.5, 0.75, 1.0}, srw::TRectangle{2, 0.0, 0.0, 1.0, 1.0}};
        srw::TScreenView a;
        a.id = 0;
        a.scene = 1;
        a.camera = 1;
        a.view = 1;
        srw::TScreenView b;
        b.id = 1;
        b.scene = 2;
        b.camera = 2;
        b.view = 2;
        d.screens = {srw::TScreen{1, {a, b}}};
        return d;
    }

    QTemporaryDir m_Dir;
    std::string m_Root;
    pz::shared_ptr<MainController> m_pController;
    std::unique_ptr<CMapSceneConfiguration> m_pConfig;
    Recorder m_Listener;
};

TEST_F(SceneConfigurationTest, ALoadAsksTheListenerForEachEntryAndLetsGoOfItsObjects)
{
    m_pConfig->SetListener(&m_Listener);
    ASSERT_EQ(Load(Write(TwoScenes())), 0);
    EXPECT_EQ(m_Listener.m_Calls, (Calls{"scene 0", "scene 1", "camera 0 in scene 0", "camera 1 in scene 1", "screen 0",
                                         "view on screen 0 camera 0", "view on screen 0 camera 1"}));
    ASSERT_EQ(m_Listener.m_Positions.size(), 2u);
    EXPECT_EQ(m_Listener.m_Positions[0], std::make_tuple(1.5, -0.25, 2.0));
    // The core carries single precision: the listener gets those floats widened, not the text's.
    EXPECT_EQ(m_Listener.m_Orientations[0], std::make_tuple(double(0.1f), double(0.2f), double(0.3f), double(0.9f)));
    // Left .25, bottom .5, right .75, top 1 as x, y, width, height.
    ASSERT_EQ(m_Listener.m_Rectangles.size(), 2u);
    EXPECT_EQ(m_Listener.m_Rectangles[0], std::make_tuple(0.25f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m_Listener.m_Rectangles[1], std::make_tuple(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_Listener.Held(), 0);
}

TEST_F(SceneConfigurationTest, RefusalsSkipACameraOrStopTheReading)
{
    struct Case {
        const char* name;
        int refuseScene, refuseScreen;
        int result;
        Calls calls;
    } const cases[] = {
        // The camera of the refused scene never reaches the listener; its view then stops the load.
        {"scene refused", 1, -1, -1,
         {"scene 0", "scene 1", "camera 0 in scene 0", "screen 0", "view on screen 0 camera 0"}},
        {"screen refused", -1, 0, -1, {"scene 0", "scene 1", "camera 0 in scene 0", "camera 1 in scene 1", "screen 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder listener;
        listener.m_nRefuseScene = c.refuseScene;
        listener.m_nRefuseScreen = c.refuseScreen;
        m_pConfig->SetListener(&listener);
        EXPECT_EQ(Load(Write(TwoScenes())), c.result);
        EXPECT_EQ(listener.m_Calls, c.calls);
        // What was made before the refusal stays until the next load.
        EXPECT_GT(listener.Held(), 0);
        m_pConfig->SetListener(&m_Listener);
        EXPECT_EQ(Load(PathOf(m_Root + "/missing.json")), 0);
        EXPECT_EQ(listener.Held(), 0);
    }
    // A missing file is no error and builds nothing.
    EXPECT_TRUE(m_Listener.m_Calls.empty());
}

TEST_F(SceneConfigurationTest, TheRefusedObjectsGoWithTheConfiguration)
{
    Recorder listener;
    listener.m_nRefuseScreen = 0;
    m_pConfig->SetListener(&listener);
    ASSERT_EQ(Load(Write(TwoScenes())), -1);
    const long held = listener.Held();
    ASSERT_GT(held, 0);
    // A load refused for want of a listener changes nothing.
    m_pConfig->Clear();
    EXPECT_EQ(Load(Write(TwoScenes())), -17);
    EXPECT_EQ(listener.Held(), held);
    m_pConfig.reset();
    EXPECT_EQ(listener.Held(), 0);
}

// With the listener gone every callback refuses, also for entries whose scene, screen and camera
// an earlier refused load still keeps.
TEST_F(SceneConfigurationTest, WithoutAListenerEveryCallbackRefuses)
{
    Recorder listener;
    listener.m_nRefuseScene = 1;
    m_pConfig->SetListener(&listener);
    ASSERT_EQ(Load(Write(TwoScenes())), -1);
    const size_t calls = listener.m_Calls.size();
    m_pConfig->Clear();
    MainController::TViewParams view;
    view.viewId = 9;
    view.screenId = 1;
    view.cameraId = 1;
    view.widthRatio = view.heightRatio = 1.0;
    EXPECT_FALSE(m_pConfig->CreateScene_Callback(5));
    EXPECT_FALSE(m_pConfig->CreateCamera_Callback(6, 1, pz::Vec3<double>(1.0, 0.0, 0.0), pz::Quat<float>(0.f, 0.f, 0.f, 1.f)));
    EXPECT_FALSE(m_pConfig->CreateScreen_Callback(7));
    EXPECT_FALSE(m_pConfig->CreateView_Callback(view));
    EXPECT_EQ(listener.m_Calls.size(), calls);
}

TEST_F(SceneConfigurationTest, ListenerHandlingAndErrors)
{
    const qorImpl::CString file = Write(TwoScenes());
    // Nothing to ask: -17, and nothing read.
    EXPECT_EQ(Load(file), -17);
    EXPECT_TRUE(m_Listener.m_Calls.empty());

    // The weak one while it lives; once it is gone there is nobody to ask.
    auto shared = std::make_shared<Recorder>();
    EXPECT_TRUE(m_pConfig->SetListener(shared).isEmpty());
    EXPECT_EQ(Load(file), 0);
    EXPECT_EQ(shared->m_nScenes, 2);
    std::weak_ptr<Recorder> gone = shared;
    shared.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(Load(file), -17);

    // The answer is the listener replaced.
    m_pConfig->SetListener(&m_Listener);
    EXPECT_EQ(m_pConfig->SetListener(&m_Listener).getRawPointer(), &m_Listener);
    m_pConfig->Release();
    EXPECT_EQ(Load(file), 0);
    m_pConfig->Clear();
    EXPECT_EQ(Load(file), -17);
    m_pConfig->SetListener(&m_Listener);

    // A screen of the core's own: -10, nothing asked.
    ASSERT_EQ(m_pController->CreateScreen(7u, 100, 80, 96, 1.f).second, 0);
    m_Listener.m_Calls.clear();
    EXPECT_EQ(Load(file), -10);
    EXPECT_TRUE(m_Listener.m_Calls.empty());

    // No rendering core: -14 from both.
    m_pController.reset();
    DropRegistry();
    EXPECT_EQ(Load(file), -14);
    EXPECT_EQ(m_pConfig->Save(nullptr), -14);
}

TEST_F(SceneConfigurationTest, ANullPathSavesBesideTheDefaultDescriptionAndReadsBack)
{
    // The arrangement of the core's own: scene 3 with camera 5, screens 1 and 2 showing it.
    ASSERT_EQ(m_pController->CreateScene(3u).second, 0);
    CSceneNew* scene = m_pController->GetScenes().find(3)->second.get();
    const pz::shared_ptr<ICamera> camera =
        scene->CreateCamera(5, pz::Vec3<double>(0.0, 0.5, 3.0), pz::Quat<float>(0.f, 0.f, 0.6f, 0.8f), u"c").first;
    ASSERT_TRUE(camera);
    for (unsigned int id : {1u, 2u}) {
        ASSERT_EQ(m_pController->CreateScreen(id, 400, 200, 96, 1.f).second, 0);
        IScreen::TViewRecord view = m_pController->GetScreens().find(id)->second->CreateView(id + 3, 0.25f, 0.5f, 0.75f, 1.0f, 0);
        ASSERT_EQ(view.second, 0);
        view.first->AttachCamera(camera);
    }
    const std::string saved = m_Root + "/Data/SceneRes/SceneConfig/SceneResource.save";
    std::ofstream(saved) << "old and longer than nothing at all";
    EXPECT_EQ(m_pConfig->Save(nullptr), 0);
    const std::string first = Read(saved);
    EXPECT_EQ(first.compare(0, 3, "{\r\n"), 0);
    EXPECT_EQ(m_pConfig->Save(nullptr), 0);
    EXPECT_EQ(Read(saved), first);

    // A file that cannot be made.
    const qorImpl::CString unmade = PathOf(m_Root + "/no/such/folder/x.save");
    EXPECT_EQ(m_pConfig->Save(&unmade), -1);

    // Read back into a core without screens.
    m_pController->DeleteScreen(1);
    m_pController->DeleteScreen(2);
    ASSERT_TRUE(m_pController->GetScreens().empty());
    m_pConfig->SetListener(&m_Listener);
    ASSERT_EQ(Load(PathOf(saved)), 0);
    EXPECT_EQ(m_Listener.m_Calls, (Calls{"scene 0", "camera 0 in scene 0", "screen 0", "view on screen 0 camera 0",
                                         "screen 1", "view on screen 1 camera 0"}));
    ASSERT_EQ(m_Listener.m_Positions.size(), 1u);
    EXPECT_EQ(m_Listener.m_Positions[0], std::make_tuple(0.0, 0.5, 3.0));
    EXPECT_EQ(m_Listener.m_Orientations[0], std::make_tuple(0.0, 0.0, double(0.6f), double(0.8f)));
    EXPECT_EQ(m_Listener.m_Rectangles, (std::vector<std::tuple<float, float, float, float>>(
                                           2, std::make_tuple(0.25f, 0.5f, 0.5f, 0.5f))));
}

// Without the default description there is nowhere beside it: no file made in the working folder,
// and the save answers the failure.
TEST_F(SceneConfigurationTest, ANullPathWithoutTheDefaultDescriptionSavesNothing)
{
    ASSERT_TRUE(std::filesystem::remove(m_Root + "/Data/SceneRes/SceneConfig/SceneResource.json"));
    const std::filesystem::path work = m_Root + "/work", before = std::filesystem::current_path();
    ASSERT_TRUE(std::filesystem::create_directory(work));
    std::filesystem::current_path(work);
    const int result = m_pConfig->Save(nullptr);
    std::filesystem::current_path(before);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

// The SDK's one object comes from the platform heap: without memory there is none, and none is
// kept; made, it is the same on every call and usable at once.
TEST_F(SceneConfigurationTest, TheSdkHandsOutOneObjectFromThePlatformHeap)
{
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(Sdk().MapSceneConfiguration(), nullptr);
    }
    EXPECT_EQ(Registry().m_pMapSceneConfiguration.get(), nullptr);
    qor::IMapSceneConfiguration* made = Sdk().MapSceneConfiguration();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Sdk().MapSceneConfiguration(), made);
    made->SetListener(&m_Listener);
    EXPECT_EQ(made->Load(nullptr), 0);
    // The default description: one scene, its camera, one screen with one view.
    EXPECT_EQ(m_Listener.m_Calls, (Calls{"scene 0", "camera 0 in scene 0", "screen 0", "view on screen 0 camera 0"}));
    made->Release();
    EXPECT_EQ(Sdk().MapSceneConfiguration(), made);
}

} // namespace MapSceneConfiguration_test
} // namespace
