// The position tracker's set-up: the accuracy circle (quad mesh, icon texture, colour) and the
// arrow made through the main controller, the data source registration, and the failures with
// their recorded last error.
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/MainController.h>
#include <Sphere/MeshObjectFile.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/TextureContainer.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include "Platform/IO/FileTestUtil.h"
#include <support/ArrowObj.h>

#include <support/IconDbSamples.h>
#include <support/EmptyScene.h>
#include <support/IconDbTest.h>
#include <support/RecordingSceneObject.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace MapSceneObjectImplSetUp_test {

using Tracker = qorImpl::CPositionTrackerSceneObject;
using Log = std::vector<std::string>;

using RecordingObject = qortest::RecordingSceneObject;

// Makes objects until its budget is spent, then none: the arrow, made second, cannot be built.
int g_objectsLeft = 0;
pz::shared_ptr<IGraphicObject> MakeWhileBudgetLasts(long id)
{
    if (g_objectsLeft <= 0)
        return pz::shared_ptr<IGraphicObject>();
    --g_objectsLeft;
    return IGraphicObject::createInstance<RecordingObject>(id);
}

// An API scene over an engine scene id.
class ApiScene : public qorImpl::CScene {
public:
    explicit ApiScene(unsigned int id) { m_nId = id; }
    std::pair<qor::IMapSceneObject*, int> CreatePositionTracker(const qor::IList<qor::SceneObjectData>*,
                                                                std::shared_ptr<qor::sense::IDataSource>) override
    {
        return {nullptr, -1};
    }
    qor::IMapSceneObject* GetDefaultPositionTracker() override { return nullptr; }
    void Release() override {}
};

// An API scene of another implementation.
class ForeignScene : public qortest::EmptyScene {
public:
    std::pair<qor::IMapSceneObject*, int> CreatePositionTracker(const qor::IList<qor::SceneObjectData>*,
                                                                std::shared_ptr<qor::sense::IDataSource>) override
    {
        return {nullptr, -1};
    }
    qor::IMapSceneObject* GetDefaultPositionTracker() override { return nullptr; }
    void Release() override {}
};

// A data source that keeps the registrations it is asked for and answers m_result.
class RecordingSource : public qor::sense::IDataSource {
public:
    struct TAdded {
        qor::Listener<qor::sense::IDataSourceListener> listener;
        qor::sense::EDataType type;
        bool parametersEmpty;
        bool last;
    };
    int addListener(qor::Listener<qor::sense::IDataSourceListener> listener, qor::sense::EDataType type,
                    const qor::List<qor::Parameter>& parameters, bool last) override
    {
        m_added.push_back({listener, type, !parameters.getConst() || parameters.getConst()->GetCount() == 0, last});
        return m_result;
    }
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override {}
    std::vector<TAdded> m_added;
    int m_result = 0;
};

// The circle's quad exactly as the tracker gives it.
const char kQuadObj[] = "# Qorvane model export: a 2 by 2 square in the y = 0 plane, facing +y, covered by its texture.\r\n"
                        "# Four vertices, four texture coordinates, one normal and two faces; its quad.mtl is not read.\r\n"
                        "mtllib quad.mtl\r\n"
                        "v -1 0 1\r\n"
                        "v 1 0 1\r\n"
                        "v 1 0 -1\r\n"
                        "v -1 0 -1\r\n"
                        "vt 1 0\r\n"
                        "vt 0 0\r\n"
                        "vt 0 1\r\n"
                        "vt 1 1\r\n"
                        "vn 0 1 0\r\n"
                        "usemtl (null)\r\n"
                        "s off\r\n"
                        "f 1/1/1 2/2/1 3/3/1\r\n"
                        "f 4/4/1 1/1/1 3/3/1\r\n";

// Icon 6023 in the test's database covers the left half of its 256 x 256 with this colour (red in
// the low byte); the right half shows what the picture was preset to.
constexpr uint32_t kIconColour = 0x3366CC;
// The two halves as the BMP's blue, green, red, alpha bytes.
const uint8 kIconPixel[4] = {0x33, 0x66, 0xCC, 0xFF};
const uint8 kPresetPixel[4] = {0xFF, 0xFF, 0xFF, 0x00};

pz::BinMem Bytes(const void* data, std::size_t size)
{
    pz::BinMem bytes;
    bytes.Write(data, static_cast<unsigned long>(size));
    return bytes;
}

class TrackerSetUpTest : public qortest::IconDbTest {
protected:
    void SetUp() override
    {
        IconDbTest::SetUp();
        OpenCircleIcon();
        m_data.AppendItem()->format = qor::ESceneObjectFileFormatIgnored;
        m_pController = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_pController);
        UseMaker(reinterpret_cast<void*>(&IGraphicObject::createInstance<RecordingObject>));
        const MainController::TSceneRecord made = m_pController->CreateScene(true);
        ASSERT_GT(made.second, 0);
        m_pScene = static_cast<CSceneNew*>(made.first.get());
        m_pApiScene.reset(new ApiScene(static_cast<unsigned int>(made.second)));
    }
    void TearDown() override
    {
        for (auto& t : m_trackers)
            if (t)
                t->Release();
        m_trackers.clear();
        // Its element's buffer is an SDK object: released after the SDK it would stay.
        m_data.RemoveAll();
        // Freed on the platform heap: after the platform's end it would only be orphaned.
        m_pApiScene.reset();
        m_pScene = nullptr;
        m_pController.reset();
        IconDbTest::TearDown();
    }
    void OpenCircleIcon()
    {
        qortest::CvgWriter cvg;
        cvg.Size(256, 256).FillRect(0, 0, 128, 256, kIconColour).End();
        const qortest::CvgWriter::Bytes bytes = cvg.Image();
        icondbwriter::IconRecord icon;
        icon.key = 6023;
        icon.kind = 0x15;
        icon.bytes.assign(bytes.begin(), bytes.end());
        OpenIconDb("trackersetup", {icon});
    }
    void UseMaker(void* maker)
    {
        m_pController->InsertIGraphicObjectElementInObjectFactory(const_cast<char16_t*>(u"navarrow"), maker);
    }
    Tracker::TProduced Produce(const qor::IScene& scene, std::shared_ptr<qor::sense::IDataSource> source)
    {
        Tracker::TProduced made = Tracker::Produce(m_data, scene, std::move(source));
        m_trackers.push_back(made.first);
        return made;
    }
    RecordingObject* Object(unsigned long id) const
    {
        return static_cast<RecordingObject*>(m_pScene->GetSceneObjectWithId(static_cast<long>(id)).get());
    }
    // The picture the circle should get: the icon over white of alpha 0, as BMP.
    static pz::BinMem ExpectedCircleBmp()
    {
        pz::Offscreen image;
        EXPECT_TRUE(image.Create(256, 256, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
        for (int y = 0; y < 256; ++y) {
            uint8* row = image.GetImage() + std::size_t(y) * std::size_t(image.GetStride());
            for (int x = 0; x < 256; ++x)
                std::memcpy(row + 4 * x, x < 128 ? kIconPixel : kPresetPixel, 4);
        }
        pz::BinMem bmp;
        EXPECT_TRUE(image.SaveBMP(bmp));
        return bmp;
    }
    static const pz::Exception& LastError() { return *pz::Platform::GetLastErrorData(); }

    pz::shared_ptr<MainController> m_pController;
    CSceneNew* m_pScene = nullptr;
    std::unique_ptr<ApiScene> m_pApiScene;
    // One element the data list skips: the set-up's own meshes and textures are all the nodes get.
    qorImpl::CListImpl<qor::SceneObjectData, qor::SceneObjectData> m_data;
    std::vector<std::shared_ptr<Tracker>> m_trackers;
};

TEST_F(TrackerSetUpTest, InAGlobeSceneTheCircleAndTheArrowAreMadeHiddenAndTheSourceListened)
{
    ASSERT_EQ(m_pScene->GetSceneObjectCount(), 1);
    auto source = std::make_shared<RecordingSource>();
    const Tracker::TProduced made = Produce(*m_pApiScene, source);
    ASSERT_EQ(made.second, 0);
    ASSERT_TRUE(made.first);
    const Tracker& t = *made.first;

    EXPECT_EQ(t.GetMainController(), m_pController);
    EXPECT_EQ(t.GetSceneId(), m_pApiScene->GetId());
    EXPECT_EQ(t.GetAccuracyObjectId(), 124u);
    EXPECT_EQ(t.GetObjectId(), 125u);
    RecordingObject* circle = Object(124);
    RecordingObject* arrow = Object(125);
    ASSERT_TRUE(circle && arrow);
    EXPECT_EQ(t.GetAccuracyObject().get(), circle);
    EXPECT_EQ(t.GetObject().get(), arrow);
    // The arrow leads back to the tracker; the circle belongs to no API object.
    EXPECT_EQ(qorImpl::CMapSceneObject::GetSDKObjectFromSphereObject(arrow),
              static_cast<const qorImpl::CMapSceneObject*>(&t));
    EXPECT_FALSE(qorImpl::CMapSceneObject::GetSDKObjectFromSphereObject(circle));
    EXPECT_EQ(circle->m_log, (Log{"SetShaderContainer", "SetShaderContainer", "SetShaderContainerWithTexture",
                                  "SetMeshSource", "AddTexture 0 0", "SetObjectAutomaticallyVisibleInAllViews false",
                                  "SetColor 0.2 0.6 1 1", "RegisterAutoScaleFunction", "Hide true"}));
    EXPECT_EQ(arrow->m_log, (Log{"SetShaderContainer", "RegisterAutoScaleFunction", "Hide true"}));
    ASSERT_TRUE(circle->m_scale && arrow->m_scale);
    // No accuracy known yet: the circle has no size.
    EXPECT_EQ(circle->m_scale(nullptr, nullptr, pz::Vec3<double>(0, 0, 0)), 0.0);

    // The quad's text, CR LF and all, is the one mesh file; it parses to the square in y = 0.
    const auto& meshes = m_pController->GetMeshFiles();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(meshes.begin()->first == MainController::KeyOf(Bytes(kQuadObj, sizeof kQuadObj - 1)));
    MeshObjectFile& quad = *meshes.begin()->second;
    ASSERT_TRUE(quad.LoadFromFile());
    EXPECT_EQ(quad.GetMinVertex().x, -1.0);
    EXPECT_EQ(quad.GetMinVertex().y, 0.0);
    EXPECT_EQ(quad.GetMinVertex().z, -1.0);
    EXPECT_EQ(quad.GetMaxVertex().x, 1.0);
    EXPECT_EQ(quad.GetMaxVertex().y, 0.0);
    EXPECT_EQ(quad.GetMaxVertex().z, 1.0);
    ASSERT_TRUE(circle->m_loader);
    EXPECT_EQ(circle->m_loader->getMeshObjectFile().get(), &quad);

    // Texture 0 is the BMP of the icon over the transparent white preset.
    const auto& textures = m_pController->GetTextures();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_TRUE(textures.begin()->first == MainController::KeyOf(ExpectedCircleBmp()));
    EXPECT_EQ(textures.begin()->second, circle->m_texture);

    // One weak registration for improved positions, with no parameters.
    ASSERT_EQ(source->m_added.size(), 1u);
    const RecordingSource::TAdded& added = source->m_added[0];
    EXPECT_EQ(int(added.type), 9);
    EXPECT_TRUE(added.parametersEmpty);
    EXPECT_FALSE(added.last);
    EXPECT_EQ(added.listener.getRawPointer(), static_cast<const qor::sense::IDataSourceListener*>(&t));
    EXPECT_EQ(t.GetDataSource().lock(), source);

    EXPECT_EQ(t.GetMapRotationMode(), qor::EFollowPositionMapRotationPositionHeading);
    EXPECT_EQ(t.GetFixedHeading(), 0.0);
    EXPECT_EQ(t.GetFlags(), 2u);
}

TEST_F(TrackerSetUpTest, WithoutASourceNothingIsListenedToAndTheWeakSourceIsEmpty)
{
    const Tracker::TProduced made = Produce(*m_pApiScene, nullptr);
    ASSERT_EQ(made.second, 0);
    ASSERT_TRUE(made.first);
    const std::weak_ptr<qor::sense::IDataSource> none;
    const auto& kept = made.first->GetDataSource();
    EXPECT_FALSE(kept.owner_before(none) || none.owner_before(kept));
    EXPECT_TRUE(Object(125) && Object(124));
}

TEST_F(TrackerSetUpTest, AnEmptyListGivesTheArrowTheDefaultModelOrFailsTheSetUpWithout)
{
    qortest::FileScratch dir;
    const std::string root = dir / "app";
    const std::filesystem::path arrow = std::filesystem::path(root) / "Data/Res/Obj/arrow.obj";
    std::filesystem::create_directories(arrow.parent_path());
    const std::string text = qortest::arrow_obj::Text();
    qortest::WriteText(arrow.string(), text);
    const std::u16string wide(root.begin(), root.end());
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(wide.c_str(), false, wide.c_str(), true));

    m_data.RemoveAll();
    const Tracker::TProduced made = Produce(*m_pApiScene, nullptr);
    ASSERT_EQ(made.second, 0);
    ASSERT_TRUE(made.first);
    RecordingObject* node = Object(made.first->GetObjectId());
    ASSERT_TRUE(node);
    // The set-up applied the arrow before the node was adopted and hidden.
    EXPECT_EQ(node->m_log, (Log{"SetShaderContainer", "SetShaderContainer", "SetShaderContainerWithTexture",
                                "SetMeshSource", "RegisterAutoScaleFunction", "Hide true"}));
    ASSERT_TRUE(node->m_loader);
    EXPECT_EQ(node->m_loader->getMeshObjectFile(),
              m_pController->FindMeshFile(MainController::KeyOf(Bytes(text.data(), text.size()))));

    std::filesystem::remove(arrow);
    const Tracker::TProduced refused = Produce(*m_pApiScene, nullptr);
    EXPECT_EQ(refused.second, -36);
    EXPECT_FALSE(refused.first);
}

// A scene view that looks through a camera of the scene without drawing anything.
class ShowingView : public SceneView {
public:
    explicit ShowingView(pz::shared_ptr<Camera> camera)
        : SceneView(1, 0, 0, 10, 10, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false)
    {
        m_Camera = camera;
        m_shownView = pz::make_shared<C3DCameraView>(camera);
    }
    void Update() override {}
    void Render() override {}
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_shownView; }
    pz::shared_ptr<C3DCameraView> m_shownView;
};

// A node that covers a flipped rectangle (right and bottom before left and top) in the one view it
// is asked about.
class FramedObject : public RecordingObject {
public:
    using RecordingObject::RecordingObject;
    bool GetScreenRect(pz::Envelope<int>& rect, C3DCameraView* view) const override
    {
        if (!view || view != s_view)
            return false;
        rect.left = 30;
        rect.top = 40;
        rect.right = 10;
        rect.bottom = 90;
        return true;
    }
    static const C3DCameraView* s_view;
};
const C3DCameraView* FramedObject::s_view = nullptr;

// A track command goes through the controller's scene, camera and view: with a view of the camera
// it runs, stores the node's rectangle in that view and answers the node's position and the view's
// tracking orientation; a camera no view shows gets the zero position and its command back
// untouched.
TEST_F(TrackerSetUpTest, TrackCommandsReachTheTrackerThroughTheCamerasView)
{
    UseMaker(reinterpret_cast<void*>(&IGraphicObject::createInstance<FramedObject>));
    const Tracker::TProduced made = Produce(*m_pApiScene, nullptr);
    ASSERT_EQ(made.second, 0);
    Tracker& tracker = *made.first;
    // The recording node cannot stand on a globe, but the tracker keeps the coordinates (placed as a
    // position record would: the application cannot).
    tracker.qorImpl::CMapSceneObject::SetCoordinates(qorImpl::CCoordinates(48.1, 11.5, 0.0));
    ASSERT_TRUE(tracker.HasCoordinates());
    const pz::shared_ptr<ICamera> camera =
        m_pScene->CreateCamera(5, pz::Vec3<double>(0, 0, 3), pz::Quat<float>(0, 0, 0, 1), u"c").first;
    ASSERT_TRUE(camera.get());
    ASSERT_EQ(m_pController->CreateScreen(1, 100, 80, 96, 1.0f).second, 0);
    const pz::shared_ptr<ShowingView> view =
        pz::make_shared<ShowingView>(pz::shared_ptr<Camera>(camera, static_cast<Camera*>(camera.get())));
    auto& screen = static_cast<ScreenController&>(*m_pController->GetScreen(1).first);
    pz::shared_ptr<SceneView> inserted(view);
    ASSERT_EQ(0, screen.InsertSceneView(inserted));

    FramedObject::s_view = view->m_shownView.get();
    pz::Vec2<double> angles(0, 0), groundHeight(0, 0);
    double distance = 0;
    pz::Vec3<int> command(23, 5, 1);
    const auto answer = tracker.GetTrackMethod()(angles, distance, groundHeight, command, nullptr);
    FramedObject::s_view = nullptr;
    EXPECT_EQ(24, command.x);
    EXPECT_EQ(1, command.z);
    const pz::Vec4<int>& rect = tracker.GetScreenRect();
    EXPECT_EQ((std::vector<int>{30, 40, 20, 50}), (std::vector<int>{rect.x, rect.y, rect.z, rect.w}))
        << "x, y and the absolute width and height";
    ASSERT_NE(nullptr, tracker.GetRecord(5)) << "the camera's entry is made by its first command";
    EXPECT_TRUE(tracker.GetRecord(5)->m_trackingActive);
    const pz::Quat<double> orientation = view->m_shownView->GetTrackingModeOrientation(tracker.GetObject().get());
    EXPECT_EQ(orientation.w, answer.second.w);
    EXPECT_EQ(orientation.z, answer.second.z);
    auto* graphic = dynamic_cast<IGraphicObject*>(tracker.GetObject().get());
    ASSERT_NE(nullptr, graphic);
    const pz::Vec3<double> position = graphic->GetPositionOnSphere(view->m_shownView.get());
    EXPECT_EQ(position.x, answer.first.x);
    EXPECT_EQ(position.z, answer.first.z);

    command = pz::Vec3<int>(23, 9, 1);
    const auto none = tracker.TrackMethod(angles, distance, groundHeight, command, nullptr);
    EXPECT_EQ(pz::Vec3<int>(23, 9, 1), command);
    EXPECT_EQ(nullptr, tracker.GetRecord(9));
    EXPECT_EQ(0.0, none.first.x);
    EXPECT_EQ(1.0, none.second.w);
}

// The listener holds the tracker weakly: the tracker goes with its last holder, the handle then
// reaches nothing.
TEST_F(TrackerSetUpTest, TheSourceDoesNotKeepTheTrackerAlive)
{
    auto source = std::make_shared<RecordingSource>();
    Tracker::TProduced made = Produce(*m_pApiScene, source);
    ASSERT_EQ(made.second, 0);
    m_trackers.clear();
    made.first->Release();
    made.first.reset();
    ASSERT_EQ(source->m_added.size(), 1u);
    EXPECT_EQ(source->m_added[0].listener.getRawPointer(), nullptr);
    // The arrow leaves the scene with the tracker; the circle is only let go.
    EXPECT_FALSE(Object(125));
    EXPECT_TRUE(Object(124));
}

TEST_F(TrackerSetUpTest, TwoTrackersShareOneQuadMeshFileLoaderAndTexture)
{
    ASSERT_EQ(Produce(*m_pApiScene, nullptr).second, 0);
    ASSERT_EQ(Produce(*m_pApiScene, nullptr).second, 0);
    EXPECT_EQ(m_pController->GetMeshFiles().size(), 1u);
    EXPECT_EQ(m_pController->GetMeshLoaders().size(), 1u);
    EXPECT_EQ(m_pController->GetTextures().size(), 1u);
    RecordingObject* first = Object(m_trackers[0]->GetAccuracyObjectId());
    RecordingObject* second = Object(m_trackers[1]->GetAccuracyObjectId());
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(first->m_loader, second->m_loader);
    EXPECT_EQ(first->m_texture, second->m_texture);
}

// Each failure answers its code, records it as the last error of type 33 under the set-up's
// source, and lets the half-built tracker go: the accuracy circle, once made, stays in the scene alone, the
// arrow goes with the tracker.
TEST_F(TrackerSetUpTest, FailuresAnswerTheirCodeRecordItAndReleaseTheTracker)
{
    struct Case {
        const char* what;
        int expected;
        // Left in the scene by the failed set-up: the circle; the arrow goes with the tracker's
        // scene object.
        int objectsMade;
    };
    const Case cases[] = {
        {"no engine scene", -11, 0},  {"foreign scene", -11, 0}, {"no icon", -11, 1},
        {"icon undecodable", -6, 1},  {"BMP not written", -14, 1}, {"no arrow", -11, 1},
        {"listener refused", -5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        const int before = m_pScene->GetSceneObjectCount();
        // A tracker that stayed alive would still hold the controller.
        const int holders = m_pController.use_count();
        auto source = std::make_shared<RecordingSource>();
        ApiScene unknown(m_pApiScene->GetId() + 50);
        ForeignScene foreign;
        const qor::IScene* scene = m_pApiScene.get();
        Tracker::TProduced made;
        if (what == "no engine scene")
            scene = &unknown;
        if (what == "foreign scene")
            scene = &foreign;
        if (what == "no icon")
            OpenIconDb("trackersetup-noicon", {qortest::CvgRecord(6024)});
        if (what == "icon undecodable")
            OpenIconDb("trackersetup-badicon", {qortest::PixelRecord(6023, icon::eImagePNG, "not a PNG", 256, 256)});
        if (what == "no arrow") {
            g_objectsLeft = 1;
            UseMaker(reinterpret_cast<void*>(&MakeWhileBudgetLasts));
        }
        if (what == "listener refused")
            source->m_result = -5;
        if (what == "BMP not written") {
            // The 256 x 256 picture (262144 bytes and a block header) is made; the BMP, larger by its
            // file headers, is not.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256 * 256 * 4 + 17));
            made = Tracker::Produce(m_data, *scene, source);
        } else {
            made = Tracker::Produce(m_data, *scene, source);
        }

        EXPECT_EQ(made.second, c.expected);
        EXPECT_FALSE(made.first);
        EXPECT_EQ(LastError().m_Type, pz::Exception::eResultCode);
        EXPECT_EQ(LastError().m_SysErr, c.expected);
        EXPECT_STREQ(LastError().m_File, "Src/Engine/Src/ApiImpl/MapSceneObjectImpl");
        EXPECT_EQ(m_pController.use_count(), holders);
        // Left in the scene, held by nothing else: the tracker is gone.
        ASSERT_EQ(m_pScene->GetSceneObjectCount(), before + c.objectsMade);
        for (int i = before; i < before + c.objectsMade; ++i)
            EXPECT_EQ(m_pScene->GetSceneObjectWithId(m_pScene->GetSceneObjectAt(i)->GetObjectId()).use_count(), 2) << i;
        for (const auto& added : source->m_added)
            EXPECT_EQ(added.listener.getRawPointer(), nullptr);

        UseMaker(reinterpret_cast<void*>(&IGraphicObject::createInstance<RecordingObject>));
        if (what == "no icon" || what == "icon undecodable")
            OpenCircleIcon();
    }
    // No other scene got anything either.
    for (const auto& scene : m_pController->GetScenes())
        EXPECT_TRUE(scene.second.get() == m_pScene || scene.second->GetSceneObjectCount() == 1) << scene.first;
}

TEST_F(TrackerSetUpTest, WithoutAMainControllerTheSetUpAnswersMinus14)
{
    // A controller that cannot be produced: none is kept yet, and every production fails.
    Registry().m_pSphereRender.reset();
    m_pController.reset();
    m_pScene = nullptr;
    Tracker::TProduced made;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        made = Tracker::Produce(m_data, *m_pApiScene, nullptr);
    }
    EXPECT_EQ(made.second, -14);
    EXPECT_FALSE(made.first);
    EXPECT_EQ(LastError().m_Type, pz::Exception::eResultCode);
    EXPECT_EQ(LastError().m_SysErr, -14);
}

} // namespace MapSceneObjectImplSetUp_test
} // namespace
