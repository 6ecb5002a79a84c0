// The scene state export: the exact bytes of the document (CR LF, tabs, the last element of each
// list without its comma), reals with '.' in any locale, failed writes reported, and a saved state
// read back as the same scenes, cameras, screens and views.
#include <Sphere/MainController.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <support/CommaLocale.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MainControllerSceneExport_test {

// An object at a given place, named as the caller says.
class PlacedObject : public IGraphicObject {
public:
    explicit PlacedObject(long id) : IGraphicObject(id) {}
    // Hands out the member itself, not a copy, so the reference is good only while the object
    // lives, and a later change to m_At shows through it.
    const pz::Vec3<double>& GetPosition() const override { return m_At; }
    double GetRadius() override { return m_Radius; }
    pz::Vec3<double> m_At{0.0, 0.0, 0.0};
    double m_Radius = 0.0;
};

// Each test gets its own fixture, and so its own temporary folder and its own freshly initialised
// controller. The helpers build state through the controller's public calls, and Export turns that
// state into bytes to compare.
class SceneExportTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform layer comes up before the controller is built, and TearDown takes them down
        // in the opposite order.
        qortest::PlatformTest::SetUp();
        m_pController.reset(new MainController());
        // Empty callbacks and a null path: no saved state is read here, so a test begins with
        // nothing but what it adds itself.
        ASSERT_EQ(m_pController->Init(MainController::TCallbacks(), nullptr), 0);
    }
    void TearDown() override
    {
        // The controller has to be gone before the base class shuts down the platform it was built
        // on.
        m_pController.reset();
        qortest::PlatformTest::TearDown();
    }
    MainController& C() { return *m_pController; }
    std::string Path() const { return m_Dir.path().toStdString() + "/SceneResource.save"; }
    // Saves and answers the file's bytes.
    std::string Export()
    {
        const std::string path = Path();
        // Widens byte by byte, one UTF-16 unit for each char, which gives the right name for ASCII
        // paths.
        const std::u16string wide(path.begin(), path.end());
        // An EXPECT, because gtest's ASSERT macros need a function returning void. After a failed
        // save the code goes on to read whatever is there, and a file that can't be opened gives
        // an empty string.
        EXPECT_TRUE(C().SaveStateToJson(wide.c_str()));
        // Binary mode keeps CR LF as two bytes on every platform; the golden texts spell out both.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The scene must already be registered: the result of find is used without a check. The
    // pointer is borrowed from the controller and holds no share of the scene.
    CSceneNew* Scene(unsigned int id) { return C().GetScenes().find(id)->second.get(); }
    // Puts a named object at the end of the scene's list and answers a borrowed pointer, which is
    // good only while the scene keeps the object.
    PlacedObject* AddObject(unsigned int scene, const char16_t* name, pz::Vec3<double> at, double radius)
    {
        // Ids start at 40, so the two objects of scene 3 get 40 and 41 while the golden text shows
        // 0 and 1. The gap is what proves that the export writes list positions and not object
        // ids.
        pz::shared_ptr<PlacedObject> made = pz::make_shared<PlacedObject>(long(40 + Scene(scene)->GetSceneObjectCount()));
        made->SetName(pz::StringW(name));
        made->m_At = at;
        made->m_Radius = radius;
        pz::shared_ptr<IGraphicObject> object = made;
        Scene(scene)->InsertSceneElement(object);
        return made.get();
    }
    // A view of the screen at the ratios, looking through the camera.
    void AddView(unsigned int screen, unsigned int id, float x, float y, float w, float h,
                 pz::shared_ptr<ICamera> camera)
    {
        // The ratios come out in the export as bottomLeftX_Offset, bottomLeftY_Offset, width_ratio
        // and height_ratio, in this order. The screen must exist already, since find is not
        // checked.
        IScreen::TViewRecord view = C().GetScreens().find(screen)->second->CreateView(id, x, y, w, h, 0);
        ASSERT_EQ(view.second, 0);
        // A null camera leaves the view with none attached.
        if (camera)
            view.first->AttachCamera(camera);
    }

    // The folder and the files in it are deleted when the fixture is destroyed, after TearDown has
    // run.
    QTemporaryDir m_Dir;
    std::unique_ptr<MainController> m_pController;
};

// One scene holding one sphere of radius 1, and no cameras, views or screens. An empty list still
// gets both its brackets on lines of their own, and the document ends at the last brace with no
// line break after it.
const char kGlobeOnly[] = "{\r\n"
                          "\t\"scenes_section\":\r\n"
                          "\t{\r\n"
                          "\t\"available_scenes\":\r\n"
                          "\t[\r\n"
                          "\t{\r\n"
                          "\t\t\"id\": 1,\r\n"
                          "\t\t\"objects_list\":\r\n"
                          "\t\t[\r\n"
                          "\t\t{\r\n"
                          "\t\t\t\"id\": 0,\r\n"
                          "\t\t\t\"type\": \"sphere\",\r\n"
                          "\t\t\t\"properties\":\r\n"
                          "\t\t\t{\r\n"
                          "\t\t\t\t\"position_X\": 0.000000,\r\n"
                          "\t\t\t\t\"position_Y\": 0.000000,\r\n"
                          "\t\t\t\t\"position_Z\": 0.000000,\r\n"
                          "\t\t\t\t\"radius\": 1.000000\r\n"
                          "\t\t\t}\r\n"
                          "\t\t}\r\n"
                          "\t\t]\r\n"
                          "\t}\r\n"
                          "\t]\r\n"
                          "\t},\r\n"
                          "\t\"camera_section\":\r\n"
                          "\t{\r\n"
                          "\t\"available_cameras\":\r\n"
                          "\t[\r\n"
                          "\t]\r\n"
                          "\t},\r\n"
                          "\t\"views_section\":\r\n"
                          "\t{\r\n"
                          "\t\"views_list\":\r\n"
                          "\t[\r\n"
                          "\t]\r\n"
                          "\t},\r\n"
                          "\t\"screen_section\":\r\n"
                          "\t{\r\n"
                          "\t\"screens_list\":\r\n"
                          "\t[\r\n"
                          "\t]\r\n"
                          "\t}\r\n"
                          "}";

TEST_F(SceneExportTest, GlobeOnlyControllerWritesTheGoldenDocument)
{
    // The globe scene is expected to come from this call: SharedViews starts from the same Init
    // without calling it, and its golden text holds scene 3 but no scene 1.
    ASSERT_EQ(C().GetScene().second, 0);
    EXPECT_EQ(Export(), kGlobeOnly);
}

// Scene 3 with two objects (ids are list positions, a type name escaped), its camera, and two
// screens sharing view 2: the rectangle once, the screen view on each screen; a view whose camera
// no scene holds names camera -1.
const char kShared[] = "{\r\n"
                       "\t\"scenes_section\":\r\n"
                       "\t{\r\n"
                       "\t\"available_scenes\":\r\n"
                       "\t[\r\n"
                       "\t{\r\n"
                       "\t\t\"id\": 3,\r\n"
                       "\t\t\"objects_list\":\r\n"
                       "\t\t[\r\n"
                       "\t\t{\r\n"
                       "\t\t\t\"id\": 0,\r\n"
                       "\t\t\t\"type\": \"navarrow\",\r\n"
                       "\t\t\t\"properties\":\r\n"
                       "\t\t\t{\r\n"
                       "\t\t\t\t\"position_X\": 1.500000,\r\n"
                       "\t\t\t\t\"position_Y\": -2.250000,\r\n"
                       "\t\t\t\t\"position_Z\": 0.000000,\r\n"
                       "\t\t\t\t\"radius\": 0.125000\r\n"
                       "\t\t\t}\r\n"
                       "\t\t},\r\n"
                       "\t\t{\r\n"
                       "\t\t\t\"id\": 1,\r\n"
                       "\t\t\t\"type\": \"a\\\"b\\\\c\",\r\n"
                       "\t\t\t\"properties\":\r\n"
                       "\t\t\t{\r\n"
                       "\t\t\t\t\"position_X\": 0.000000,\r\n"
                       "\t\t\t\t\"position_Y\": 0.000000,\r\n"
                       "\t\t\t\t\"position_Z\": 0.000000,\r\n"
                       "\t\t\t\t\"radius\": 0.000000\r\n"
                       "\t\t\t}\r\n"
                       "\t\t}\r\n"
                       "\t\t]\r\n"
                       "\t}\r\n"
                       "\t]\r\n"
                       "\t},\r\n"
                       "\t\"camera_section\":\r\n"
                       "\t{\r\n"
                       "\t\"available_cameras\":\r\n"
                       "\t[\r\n"
                       "\t{\r\n"
                       "\t\t\"id\": 5,\r\n"
                       "\t\t\"properties\":\r\n"
                       "\t\t{\r\n"
                       "\t\t\t\"position_X\": 0.000000,\r\n"
                       "\t\t\t\"position_Y\": 0.000000,\r\n"
                       "\t\t\t\"position_Z\": 3.000000,\r\n"
                       "\t\t\t\"quatOrientation_X\": 0.000000,\r\n"
                       "\t\t\t\"quatOrientation_Y\": 0.000000,\r\n"
                       "\t\t\t\"quatOrientation_Z\": 0.000000,\r\n"
                       "\t\t\t\"quatOrientation_W\": 1.000000,\r\n"
                       "\t\t\t\"source_scene\": 3\r\n"
                       "\t\t}\r\n"
                       "\t}\r\n"
                       "\t]\r\n"
                       "\t},\r\n"
                       "\t\"views_section\":\r\n"
                       "\t{\r\n"
                       "\t\"views_list\":\r\n"
                       "\t[\r\n"
                       "\t{\r\n"
                       "\t\t\"id\": 2,\r\n"
                       "\t\t\"bottomLeftX_Offset\": 0.250000,\r\n"
                       "\t\t\"bottomLeftY_Offset\": 0.500000,\r\n"
                       "\t\t\"width_ratio\": 0.750000,\r\n"
                       "\t\t\"height_ratio\": 0.125000\r\n"
                       "\t},\r\n"
                       "\t{\r\n"
                       "\t\t\"id\": 4,\r\n"
                       "\t\t\"bottomLeftX_Offset\": 0.000000,\r\n"
                       "\t\t\"bottomLeftY_Offset\": 0.000000,\r\n"
                       "\t\t\"width_ratio\": 1.000000,\r\n"
                       "\t\t\"height_ratio\": 1.000000\r\n"
                       "\t}\r\n"
                       "\t]\r\n"
                       "\t},\r\n"
                       "\t\"screen_section\":\r\n"
                       "\t{\r\n"
                       "\t\"screens_list\":\r\n"
                       "\t[\r\n"
                       "\t{\r\n"
                       "\t\t\"id\": 1,\r\n"
                       "\t\t\"views_container\":\r\n"
                       "\t\t{\r\n"
                       "\t\t\t\"views_list\":\r\n"
                       "\t\t\t[\r\n"
                       "\t\t\t{\r\n"
                       "\t\t\t\t\"id\": 0,\r\n"
                       "\t\t\t\t\"source_view\": 2,\r\n"
                       "\t\t\t\t\"source_camera\": 5\r\n"
                       "\t\t\t}\r\n"
                       "\t\t\t]\r\n"
                       "\t\t}\r\n"
                       "\t},\r\n"
                       "\t{\r\n"
                       "\t\t\"id\": 2,\r\n"
                       "\t\t\"views_container\":\r\n"
                       "\t\t{\r\n"
                       "\t\t\t\"views_list\":\r\n"
                       "\t\t\t[\r\n"
                       "\t\t\t{\r\n"
                       "\t\t\t\t\"id\": 0,\r\n"
                       "\t\t\t\t\"source_view\": 2,\r\n"
                       "\t\t\t\t\"source_camera\": 5\r\n"
                       "\t\t\t},\r\n"
                       "\t\t\t{\r\n"
                       "\t\t\t\t\"id\": 1,\r\n"
                       "\t\t\t\t\"source_view\": 4,\r\n"
                       "\t\t\t\t\"source_camera\": -1\r\n"
                       "\t\t\t}\r\n"
                       "\t\t\t]\r\n"
                       "\t\t}\r\n"
                       "\t}\r\n"
                       "\t]\r\n"
                       "\t}\r\n"
                       "}";

// Builds the state that kShared spells out. The numbers in SetUp and in that text have to change
// together, and so do the calls expected by the read-back test.
class SharedViews : public SceneExportTest {
protected:
    void SetUp() override
    {
        SceneExportTest::SetUp();
        ASSERT_EQ(C().CreateScene(3u).second, 0);
        // The fractions are exact in binary, so six decimals show them without rounding: -2.25
        // becomes -2.250000 and 0.125 becomes 0.125000.
        AddObject(3, u"navarrow", pz::Vec3<double>(1.5, -2.25, 0.0), 0.125);
        // The name holds a quote and a backslash, the characters JSON has to escape. Its five
        // characters take seven in the file.
        AddObject(3, u"a\"b\\c", pz::Vec3<double>(0.0, 0.0, 0.0), 0.0);
        // The default quaternion is the one exported as 0, 0, 0, 1. The fixture keeps its own
        // share of the camera so that both screens can use it.
        m_Camera = Scene(3)->CreateCamera(5, pz::Vec3<double>(0.0, 0.0, 3.0), pz::Quat<float>(), u"cam").first;
        ASSERT_TRUE(m_Camera);
        // The screens differ in size, yet the golden text has no size in it: a screen is saved as
        // its id and its list of views.
        ASSERT_EQ(C().CreateScreen(1u, 400, 200, 96, 1.f).second, 0);
        ASSERT_EQ(C().CreateScreen(2u, 800, 600, 96, 1.f).second, 0);
        // Four different ratios, so that two swapped fields would show. The next call repeats the
        // id and the rectangle on screen 2, which must not add a second entry to the top-level
        // views_list.
        AddView(1, 2, 0.25f, 0.5f, 0.75f, 0.125f, m_Camera);
        AddView(2, 2, 0.25f, 0.5f, 0.75f, 0.125f, m_Camera);
        // A camera of a scene the controller never registered.
        m_pLoose = pz::make_shared<CSceneNew>(9);
        pz::shared_ptr<ICamera> loose =
            m_pLoose->CreateCamera(1, pz::Vec3<double>(0.0, 0.0, 2.0), pz::Quat<float>(), u"loose").first;
        // The second view on screen 2, so its entry there has id 1 and source_view 4. Its camera
        // has id 1 in its own scene, but the export must write -1 because no registered scene
        // holds that camera.
        AddView(2, 4, 0.f, 0.f, 1.f, 1.f, loose);
    }
    void TearDown() override
    {
        // The views listen to the loose scene: they go with the controller before it.
        m_pController.reset();
        m_Camera.reset();
        m_pLoose.reset();
        // The base resets the controller once more, which does nothing on an empty pointer, and
        // then stops the platform. By now the fixture has let go of its camera and its loose
        // scene.
        SceneExportTest::TearDown();
    }
    pz::shared_ptr<ICamera> m_Camera;
    // The controller does not know this scene, so the fixture has to keep it alive for as long as
    // view 4 looks through its camera.
    pz::shared_ptr<CSceneNew> m_pLoose;
};

TEST_F(SharedViews, SharedViewIsOneRectangleAndOneEntryPerScreen)
{
    EXPECT_EQ(Export(), kShared);
}

// "%f" writes the thread's decimal separator: the export must not.
TEST_F(SharedViews, RealsKeepThePointInACommaLocale)
{
    locale_t comma = qortest::CommaLocale();
    // Without a comma locale the test would prove nothing, so it is skipped and not passed.
    if (!comma)
        GTEST_SKIP() << "no localedef";
    // Declared outside the block so that the comparison runs after the scoped locale has ended.
    std::string written;
    {
        qortest::ScopedThreadLocale scoped(comma);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%f", 1.5);
        // Checks that the locale is really in force on this thread. If printf still wrote a point
        // here, the export below would match for the wrong reason.
        ASSERT_STREQ(probe, "1,500000");
        written = Export();
    }
    EXPECT_EQ(written, kShared);
}

TEST_F(SceneExportTest, FailedOpenAndFailedWritesAnswerFalse)
{
    ASSERT_EQ(C().GetScene().second, 0);
    // The parent folders don't exist, so the open itself fails. The export must neither create
    // them nor leave a file behind.
    const std::string missing = m_Dir.path().toStdString() + "/no/such/folder/x.save";
    EXPECT_FALSE(C().SaveStateToJson(std::u16string(missing.begin(), missing.end()).c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // On Linux this device opens normally and fails each write with "no space left". Its presence
    // is checked first, because a missing device would also answer false, but through the failed
    // open already covered above.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    EXPECT_FALSE(C().SaveStateToJson(u"/dev/full"));
}

// What is saved reads back through the schema as the same scenes (ids, object types in order),
// cameras (ids, poses, scenes), screens and views (rectangles and cameras).
TEST_F(SharedViews, SavedStateReadsBackAsTheSameConfiguration)
{
    const std::string saved = Export();
    const std::string res = m_Dir.path().toStdString() + "/res";
    // The schema has to be on disk, and the application paths have to point at its folder, before
    // a saved state can be loaded.
    ASSERT_TRUE(sceneresourcewriter::WriteSchemaFile(res));
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(pz::StringW(res.c_str()).GetString(), false,
                                                                        pz::StringW(res.c_str()).GetString(), true));
    MainController back;
    // A first Init without a path loads nothing. It readies the controller so that the extra
    // object type can be registered before the real load.
    ASSERT_EQ(back.Init(MainController::TCallbacks(), nullptr), 0);
    // The loader makes objects by type name, so the odd name needs a creator. It is registered in
    // its plain form, as it reads once the JSON escapes are undone. The other name, navarrow, gets
    // no creator here.
    back.InsertIGraphicObjectElementInObjectFactory(const_cast<char16_t*>(u"a\"b\\c"),
                                                    reinterpret_cast<void*>(&IGraphicObject::createInstance<PlacedObject>));
    // The callbacks append to one list, so the final comparison checks their order as well as
    // their values.
    std::vector<std::string> calls;
    MainController::TCallbacks cb;
    cb.scene = [&](unsigned int id) {
        calls.push_back("scene " + std::to_string(id));
        // This callback really creates the scene, since the checks at the end look for the loaded
        // objects in it. The camera, screen and view callbacks only record their arguments and
        // answer true.
        return back.CreateScene(id).second == 0;
    };
    cb.camera = [&](unsigned int id, unsigned int scene, pz::Vec3<double> p, pz::Quat<float> q) {
        calls.push_back("camera " + std::to_string(id) + " of " + std::to_string(scene) + " z " + std::to_string(p.z) +
                        " w " + std::to_string(q.w));
        return true;
    };
    cb.screen = [&](unsigned int id) {
        calls.push_back("screen " + std::to_string(id));
        return true;
    };
    // The saved view entry holds just ids, so the ratios seen here must have been joined in from
    // views_list through source_view.
    cb.view = [&](MainController::TViewParams const& v) {
        calls.push_back("view " + std::to_string(v.viewId) + " on " + std::to_string(v.screenId) + " camera " +
                        std::to_string(v.cameraId) + " " + std::to_string(v.xRatio) + " " + std::to_string(v.yRatio) +
                        " " + std::to_string(v.widthRatio) + " " + std::to_string(v.heightRatio));
        return true;
    };
    const std::string narrow = Path();
    // Init takes a pointer to non-const characters, hence a mutable copy of the path. The string
    // ends in a null, so the address of its first character serves as a C string.
    std::u16string mutablePath(narrow.begin(), narrow.end());
    // The second Init does the load and runs the callbacks. They capture locals by reference,
    // which works because those locals outlive the call.
    ASSERT_EQ(back.Init(cb, &mutablePath[0]), 0);
    // Scenes come first, then cameras, then each screen followed directly by its own views. View 2
    // is reported once for each screen, with the same rectangle, although the file stores that
    // rectangle once.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "scene 3", "camera 5 of 3 z 3.000000 w 1.000000", "screen 1",
                         "view 2 on 1 camera 5 0.250000 0.500000 0.750000 0.125000", "screen 2",
                         "view 2 on 2 camera 5 0.250000 0.500000 0.750000 0.125000",
                         // -1 is the 32-bit all-ones id it was written from.
                         "view 4 on 2 camera 4294967295 0.000000 0.000000 1.000000 1.000000"}));
    ASSERT_EQ(back.GetScenes().count(3), 1u);
    CSceneNew* scene = back.GetScenes().find(3)->second.get();
    // Exactly the two saved objects: creating scene 3 in the second controller must not add any of
    // its own.
    ASSERT_EQ(scene->GetSceneObjectCount(), 2);
    EXPECT_EQ(std::string(pz::StringA(scene->GetSceneObjectAt(0)->GetName()).GetString()), "navarrow");
    // The escaped name has come back to its five characters, and in second place, so both the text
    // and the list order survive the round trip.
    EXPECT_EQ(std::string(pz::StringA(scene->GetSceneObjectAt(1)->GetName()).GetString()), "a\"b\\c");
}

} // namespace MainControllerSceneExport_test
} // namespace
