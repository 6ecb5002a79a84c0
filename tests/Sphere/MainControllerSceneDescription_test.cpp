// The scene description: JSON through the installation's schema into scenes with their objects,
// cameras, screens and views; the read window, the failures that must not pass for an applied
// description, and the screens built without callbacks.
#include <Sphere/MainController.h>
#include <Sphere/BasicObject.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>
#include <Sphere/StyleContainer.h>

#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToProtoBuff.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <support/CaptureLog.h>
#include <support/FakeRenderer.h>
#include <support/NullFontRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace MainControllerSceneDescription_test {

namespace srw = sceneresourcewriter;
using Log = std::vector<std::string>;

// An object that writes down its construction id, Init and properties, by its name.
Log* g_pObjectLog = nullptr;
class RecordingObject : public IGraphicObject {
public:
    // The factory makes objects through createInstance from an id alone, so the log cannot be
    // passed in and is reached through the global pointer.
    explicit RecordingObject(long id) : IGraphicObject(id) {}
    bool Init() override
    {
        // The name is read at the time of the call, so the entry also shows that the controller
        // named the object before initialising it.
        g_pObjectLog->push_back(std::string("init ") + pz::StringA(GetName()).GetString() + " id " + std::to_string(GetObjectId()));
        return true;
    }
    bool InitWithProperties(IStyleContainer* properties) override
    {
        double radius = -1;
        // Key 12 is where the description's "radius" arrives. std::to_string writes six decimals,
        // so 7.5 is logged as 7.500000.
        properties->GetDoubleValue(12, radius);
        g_pObjectLog->push_back(std::string("properties ") + pz::StringA(GetName()).GetString() + " radius " +
                                std::to_string(radius));
        return true;
    }
};

// The arguments of one camera callback, kept for comparison after the build.
struct TCamCall {
    unsigned int id, scene;
    pz::Vec3<double> position;
    pz::Quat<float> orientation;
};

// Gives each test a controller over a temporary installation: a resource directory with the
// schema, a data directory, and an object factory that knows two recording types. Descriptions go
// in either from memory (FromJson) or from a file (InitDefault).
class SceneDescriptionTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Set before any controller exists, because objects write to the log as soon as a
        // description is built.
        g_pObjectLog = &m_Objects;
        m_Res = m_Dir.path().toStdString() + "/res";
        const std::string data = m_Dir.path().toStdString() + "/data";
        std::filesystem::create_directories(m_Res);
        std::filesystem::create_directories(data);
        // The controller looks for the schema and the default description under these paths, so
        // they are set before the first Init.
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(
            pz::StringW(m_Res.c_str()).GetString(), false, pz::StringW(data.c_str()).GetString(), true));
        // Without the schema no description can be converted, and a present one would answer -5.
        ASSERT_TRUE(srw::WriteSchemaFile(m_Res));
        m_pController.reset(new MainController());
        // There is no description file yet, so this Init builds nothing and answers 0.
        ASSERT_EQ(m_pController->Init(MainController::TCallbacks(), nullptr), 0);
        // Both names make the same class, so only the name tells them apart in the log. The
        // registration belongs to this controller: a test that replaces the controller loses recA
        // and recB.
        for (const char16_t* name : {u"recA", u"recB"})
            m_pController->InsertIGraphicObjectElementInObjectFactory(
                const_cast<char16_t*>(name), reinterpret_cast<void*>(&IGraphicObject::createInstance<RecordingObject>));
    }
    void TearDown() override
    {
        // The controller owns the scenes and their objects, so it goes before the log pointer is
        // cleared and before the platform is taken down.
        m_pController.reset();
        g_pObjectLog = nullptr;
        qortest::PlatformTest::TearDown();
    }
    MainController& C() { return *m_pController; }

    // Recording callbacks: scenes are made under their ids, refusals where asked.
    MainController::TCallbacks Recording()
    {
        // The callbacks capture the fixture, and each one records its call before it answers. A
        // refused screen or view is therefore still the last entry in the log.
        MainController::TCallbacks cb;
        cb.scene = [this](unsigned int id) {
            m_Calls.push_back("scene " + std::to_string(id));
            // CreateScene answers a pair whose second part is 0 on success for this overload,
            // which takes the id to use.
            return C().CreateScene(id).second == 0;
        };
        cb.camera = [this](unsigned int id, unsigned int scene, pz::Vec3<double> p, pz::Quat<float> q) {
            m_Cameras.push_back({id, scene, p, q});
            return true;
        };
        cb.screen = [this](unsigned int id) {
            m_Calls.push_back("screen " + std::to_string(id));
            // The refused id is 0 by default, which refuses nothing as long as no description
            // gives a screen the id 0.
            return id != m_RefusedScreen;
        };
        cb.view = [this](MainController::TViewParams const& v) {
            m_Views.push_back(v);
            m_Calls.push_back("view " + std::to_string(v.viewId) + " on " + std::to_string(v.screenId));
            return v.viewId != m_RefusedView;
        };
        return cb;
    }
    // Feeds a description straight from memory. With the default argument every callback is empty,
    // and the controller makes the scenes and cameras itself.
    bool FromJson(const std::string& json, MainController::TCallbacks cb = MainController::TCallbacks())
    {
        // The controller takes a mutable buffer, so it gets a copy and the caller's text stays as
        // it was.
        std::string copy = json;
        return C().InitSceneFromJson(reinterpret_cast<unsigned char*>(&copy[0]), int(copy.size()), cb);
    }
    // Writes a file below the resource directory, making the directories on the way and replacing
    // an older file of that name.
    std::string Save(const std::string& rel, const std::string& text)
    {
        const std::string path = m_Res + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
        return path;
    }
    // Init over the default description path.
    int InitDefault(const std::string& text)
    {
        // This is the path Init reads when it is given a null path, as in the next line.
        Save("Data/SceneRes/SceneConfig/SceneResource.json", text);
        return C().Init(Recording(), nullptr);
    }
    std::vector<std::string> ObjectNames(unsigned int sceneId)
    {
        std::vector<std::string> names;
        auto scene = C().GetScenes().find(sceneId);
        // An unknown scene gives an empty list, the same as a scene without objects. Where the
        // difference matters, check the number of scenes too.
        if (scene == C().GetScenes().end())
            return names;
        for (int i = 0; i < scene->second->GetSceneObjectCount(); ++i)
            names.push_back(pz::StringA(scene->second->GetSceneObjectAt(i)->GetName()).GetString());
        return names;
    }

    // Declared first, so it is destroyed last and the directory outlives the controller that reads
    // from it.
    QTemporaryDir m_Dir;
    std::string m_Res;
    std::unique_ptr<MainController> m_pController;
    Log m_Objects, m_Calls;
    std::vector<TCamCall> m_Cameras;
    std::vector<MainController::TViewParams> m_Views;
    unsigned int m_RefusedScreen = 0, m_RefusedView = 0;
};

// Wraps a comma-separated list of scene records into a whole description.
std::string Scenes(const std::string& list) { return R"({"scenes_section":{"available_scenes":[)" + list + "]}}"; }

// Two records of scene 3: the later one is the scene; its objects 7, 2 come in the order 2, 7,
// each made with id 0, named by its type, initialised after its properties.
TEST_F(SceneDescriptionTest, LaterSceneRecordWinsAndObjectsComeInIdOrder)
{
    // The two records share an id but not their objects, so a merge would show up as a third
    // object.
    const std::string json = Scenes(R"({"id":3,"objects_list":[{"id":1,"type":"recA"}]},
        {"id":3,"objects_list":[{"id":7,"type":"recA","properties":{"radius":7.5}},
                                {"id":2,"type":"recB","properties":{"radius":2.5}}]})");
    ASSERT_TRUE(FromJson(json));
    ASSERT_EQ(C().GetScenes().size(), 1u);
    EXPECT_EQ(ObjectNames(3), (std::vector<std::string>{"recB", "recA"}));
    // Two objects and no more: object 1 of the first record was never made. Each one gets its
    // properties before its Init, so Init may rely on them.
    EXPECT_EQ(m_Objects, (Log{"properties recB radius 2.500000", "init recB id 0", "properties recA radius 7.500000",
                              "init recA id 0"}));
    CSceneNew* scene = C().GetScenes().find(3)->second.get();
    // The cast converts to the interface the object stores, since a base pointer may differ in
    // address from the scene itself.
    EXPECT_EQ(scene->GetSceneObjectAt(0)->GetSceneNotifier(), static_cast<ISceneUpdateNotifier*>(scene));
}

TEST_F(SceneDescriptionTest, ObjectTypesPickTheirFactoryEntry)
{
    // Each type beside the kind of object expected for it. Matching is case-sensitive: "sphere"
    // makes a globe, while "Sphere" and the empty type make nothing.
    struct Case {
        const char16_t* type;
        const char* expected;
    } cases[] = {{u"sphere", "globe"},      {u"navarrow", "basic"},      {u"groundObject", "basic"},
                 {u"genericObject", "free"}, {u"Sphere", "none"},         {u"", "none"}};
    for (const Case& c : cases) {
        pz::shared_ptr<CStyleContainer> record = pz::make_shared<CStyleContainer>();
        const pz::StringW type(c.type);
        // Key 40 holds the object's type in its record, so one key is enough to drive the factory.
        record->InsertKeyValue(40, &type);
        pz::shared_ptr<IGraphicObject> object = C().CreateObjectFromStyleContainer(record.get());
        std::string kind = "none";
        // The first cast that fits decides, so an object that is of two of these classes is
        // reported under the earlier one.
        if (dynamic_cast<CSphere*>(object.get()))
            kind = "globe";
        else if (dynamic_cast<FreeObject*>(object.get()))
            kind = "free";
        else if (dynamic_cast<BasicObject*>(object.get()))
            kind = "basic";
        EXPECT_EQ(kind, c.expected) << pz::StringA(type).GetString();
        // A type without an entry gives a null object, which has neither id nor name to check.
        if (object) {
            EXPECT_EQ(object->GetObjectId(), 0);
            EXPECT_EQ(std::string(pz::StringA(object->GetName()).GetString()), pz::StringA(type).GetString());
        }
    }
}

// The API's scene callback makes a scene with its globe: the description's objects come after it.
// A refused scene takes no objects; without callbacks the scene is made under the record's id.
TEST_F(SceneDescriptionTest, SceneCallbackScenesKeepTheirGlobeFirst)
{
    MainController::TCallbacks cb = Recording();
    cb.scene = [this](unsigned int id) {
        m_Calls.push_back("scene " + std::to_string(id));
        // Passing a bool picks the other overload: it makes a scene with a globe under an id of
        // its own and answers that id, so success here is a value above 0 and not 0.
        return id == 4 ? false : C().CreateScene(true).second > 0;
    };
    ASSERT_TRUE(FromJson(Scenes(R"({"id":9,"objects_list":[{"id":0,"type":"recA"}]},
                                   {"id":4,"objects_list":[{"id":0,"type":"recB"}]})"),
                         cb));
    // Scene 4 comes first although it is listed second, because records are visited by ascending
    // id. Its refusal does not stop the build: scene 9 is still asked for, unlike after a refused
    // screen.
    EXPECT_EQ(m_Calls, (Log{"scene 4", "scene 9"}));
    ASSERT_EQ(C().GetScenes().size(), 1u);
    // The record's id was 9, but the callback registered the scene as 1. The record's objects have
    // to follow the scene the callback made.
    EXPECT_EQ(ObjectNames(1), (std::vector<std::string>{"sphere", "recA"}));

    // A second controller without the recording types, hence the built-in type "navarrow" in its
    // description.
    MainController plain;
    ASSERT_EQ(plain.Init(MainController::TCallbacks(), nullptr), 0);
    std::string json = Scenes(R"({"id":6,"objects_list":[{"id":0,"type":"navarrow"}]})");
    ASSERT_TRUE(plain.InitSceneFromJson(reinterpret_cast<unsigned char*>(&json[0]), int(json.size()),
                                        MainController::TCallbacks()));
    ASSERT_EQ(plain.GetScenes().count(6), 1u);
    EXPECT_EQ(plain.GetScenes().find(6)->second->GetSceneObjectCount(), 1);
}

TEST_F(SceneDescriptionTest, CamerasReadTheirPoseAndScene)
{
    const std::string json = R"({"camera_section":{"available_cameras":[
        {"id":1},
        {"id":2,"properties":{"position_X":1.5,"position_Y":-2,"position_Z":3}},
        {"id":3,"properties":{"quatOrientation_X":0,"quatOrientation_Y":0,"quatOrientation_Z":0.7071,
                              "quatOrientation_W":0.7071,"source_scene":5}},
        {"id":4,"properties":{"source_scene":4294967294}}]}})";
    ASSERT_TRUE(FromJson(json, Recording()));
    // Camera 1 has no properties and gives no call, so entry 0 is camera 2.
    ASSERT_EQ(m_Cameras.size(), 3u);
    EXPECT_EQ(m_Cameras[0].id, 2u);
    EXPECT_EQ(m_Cameras[0].position.x, 1.5);
    EXPECT_EQ(m_Cameras[0].position.y, -2.0);
    EXPECT_EQ(m_Cameras[0].position.z, 3.0);
    // No orientation was given, so the camera gets the identity rotation: x is 0 and w is 1.
    EXPECT_EQ(m_Cameras[0].orientation.x, 0.f);
    EXPECT_EQ(m_Cameras[0].orientation.w, 1.f);
    // Scene 0 stands for a camera whose description names no scene.
    EXPECT_EQ(m_Cameras[0].scene, 0u);
    EXPECT_EQ(m_Cameras[1].scene, 5u);
    EXPECT_EQ(m_Cameras[1].orientation.z, 0.7071f);
    EXPECT_EQ(m_Cameras[1].orientation.w, 0.7071f);
    EXPECT_EQ(m_Cameras[1].position.x, 0.0);
    // The style containers' unset marker is no value.
    EXPECT_EQ(m_Cameras[2].scene, 0u);

    // Without a callback the registered scene makes the camera; a camera of no scene is skipped.
    ASSERT_EQ(C().CreateScene(5u).second, 0);
    ASSERT_TRUE(FromJson(json));
    // Looked up by the camera's id from the description, not by position: this is the only camera
    // in the scene.
    pz::shared_ptr<Camera> made = C().GetScenes().find(5)->second->GetCameraAt(3);
    ASSERT_TRUE(made);
    EXPECT_EQ(pz::StringA(made->GetCameraName()).GetString(), std::string("genericName"));
    // The tolerance is tight enough to show that the value is stored as given: normalising the
    // quaternion would make it 0.707107, about 7e-6 away.
    EXPECT_NEAR(made->GetOrientation().z, 0.7071, 1e-6);
    // Cameras 2 and 4 name no scene and were passed over; only camera 3 names scene 5.
    EXPECT_EQ(C().GetScenes().find(5)->second->GetCamerasList().size(), 1u);
}

// A view on a screen takes its rectangle and colour from the views section through "source_view",
// and its scene and camera from its own entry. The text must begin with an opening brace: the
// factory tests skip that one character to put further sections in front.
const char kScreens[] = R"({"views_section":{"views_list":[
      {"id":2,"bottomLeftX_Offset":0.25,"bottomLeftY_Offset":0.5,"width_ratio":0.5,"height_ratio":0.25,
       "background_color":4278255360},
      {"id":3,"width_ratio":1,"height_ratio":1}]},
    "screen_section":{"screens_list":[
      {"id":7,"views_container":{"views_list":[{"id":0,"source_scene":1,"source_camera":4,"source_view":3}]}},
      {"id":1,"views_container":{"views_list":[
          {"id":5,"source_scene":2,"source_camera":9},
          {"id":1,"source_scene":1,"source_camera":8,"source_data":6,"source_view":2},
          {"id":2,"source_view":99}]}}]}})";

// Screens and their views are visited by ascending id, so screen 1 comes before 7 although it is
// listed after it.
TEST_F(SceneDescriptionTest, ScreensAndViewsThroughTheCallbacks)
{
    EXPECT_EQ(InitDefault(kScreens), 0);
    // The screen view without "source_view" and the one naming no rectangle give no call.
    EXPECT_EQ(m_Calls, (Log{"screen 1", "view 2 on 1", "screen 7", "view 3 on 7"}));
    ASSERT_EQ(m_Views.size(), 2u);
    // The view's id is that of the rectangle, 2, while the entry on the screen has the id 1.
    const MainController::TViewParams& v = m_Views[0];
    EXPECT_EQ(v.cameraId, 8u);
    EXPECT_EQ(v.sceneId, 1u);
    // 4278255360 is 0xFF00FF00, above the range of a signed 32-bit int, so the colour has to stay
    // unsigned all the way.
    EXPECT_EQ(v.backgroundColor, 4278255360u);
    EXPECT_EQ(v.xRatio, 0.25);
    EXPECT_EQ(v.yRatio, 0.5);
    EXPECT_EQ(v.widthRatio, 0.5);
    EXPECT_EQ(v.heightRatio, 0.25);
    // Rectangle 3 gives no offsets and no colour, and all of them read as 0.
    EXPECT_EQ(m_Views[1].xRatio, 0.0);
    EXPECT_EQ(m_Views[1].backgroundColor, 0u);
}

TEST_F(SceneDescriptionTest, ARefusedScreenOrViewEndsTheBuild)
{
    // Screen 1 is the first one visited, so nothing of screen 7 may appear in the log.
    m_RefusedScreen = 1;
    EXPECT_EQ(InitDefault(kScreens), -5);
    EXPECT_EQ(m_Calls, (Log{"screen 1"}));

    m_Calls.clear();
    m_RefusedScreen = 0;
    m_RefusedView = 2;
    // A new controller, so that nothing from the first, broken-off build can affect the second.
    m_pController.reset(new MainController());
    ASSERT_EQ(C().Init(MainController::TCallbacks(), nullptr), 0);
    EXPECT_EQ(InitDefault(kScreens), -5);
    // The screen itself was accepted; the refused view alone is enough to end the build before
    // screen 7.
    EXPECT_EQ(m_Calls, (Log{"screen 1", "view 2 on 1"}));
}

// A present description that cannot be applied answers -5 and builds nothing (not 0, which the
// host would take for an applied description); a missing one is no description (0).
TEST_F(SceneDescriptionTest, DescriptionsThatCannotBeConvertedAnswerFailure)
{
    // A description known to be good, so its failure further down can only come from the removed
    // schema.
    const std::string sample = srw::WriteDescription(srw::SampleDescription());
    {
        qortest::ScopedCaptureLog log;
        // This is well-formed JSON; the conversion fails because the schema has no such key.
        EXPECT_EQ(InitDefault(R"({"scenes_section":{"unknown_key":1}})"), -5);
        ASSERT_EQ(log.Matching("Error creating protoStream").size(), 1u);
        EXPECT_NE(qortest::LoggedMessage(log.Matching("Error creating protoStream")[0])
                      .find("<Sphere><InitSceneFromJson> Error creating protoStream "),
                  std::string::npos);
        EXPECT_TRUE(m_Calls.empty());
        EXPECT_TRUE(C().GetScenes().empty());
    }
    // Now the description is good and the schema is gone, which must count as a failure too.
    std::filesystem::remove(m_Res + "/Data/SceneRes/Schemas/SceneResource_Schema.json");
    EXPECT_EQ(InitDefault(sample), -5);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_TRUE(m_Cameras.empty());

    // The schema is still missing here, yet the answer is 0: without a description nothing needs
    // converting.
    std::filesystem::remove(m_Res + "/Data/SceneRes/SceneConfig/SceneResource.json");
    EXPECT_EQ(C().Init(Recording(), nullptr), 0);
    // Init takes a mutable path, hence the string variable. A given path with no file behind it
    // counts as no description, just like the default one.
    std::u16string missing = u"/nonexistent/SceneResource.json";
    EXPECT_EQ(C().Init(Recording(), &missing[0]), 0);
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(SceneDescriptionTest, ConvertedSizeIsLoggedAndAGivenPathIsRead)
{
    ASSERT_TRUE(srw::WriteSchemaFile(m_Res));
    const std::string path = Save("elsewhere/mine.json", srw::WriteDescription(srw::SampleDescription()));
    qortest::ScopedCaptureLog log;
    // Widens the path one character at a time, which is right for plain ASCII paths only.
    std::u16string wide(path.begin(), path.end());
    EXPECT_EQ(C().Init(Recording(), &wide[0]), 0);
    ASSERT_EQ(log.Matching("JsonPRotoSize").size(), 1u);
    EXPECT_NE(qortest::LoggedMessage(log.Matching("JsonPRotoSize")[0]).find("<Sphere><InitSceneFromJson> JsonPRotoSize "),
              std::string::npos);
    // No file was saved at the default path in this test, so these calls can only come from the
    // given one.
    EXPECT_EQ(m_Calls, (Log{"scene 1", "screen 1", "view 1 on 1"}));
    EXPECT_EQ(m_Cameras.size(), 1u);
}

// The description is one 102,400-byte window: a document that ends inside it converts although
// the file goes on (150,000 bytes, which whole would not parse), one that ends beyond it does not.
TEST_F(SceneDescriptionTest, OnlyTheFirstWindowOfTheFileIsConverted)
{
    const std::string doc = Scenes(R"({"id":2,"objects_list":[{"id":0,"type":"recA"}]})");
    // Spaces fill the document up to exactly 102,400 bytes, and 47,600 letters follow. The spaces
    // are harmless to a JSON parser, while a single letter inside the window would break the
    // conversion.
    std::string inside = doc + std::string(102400 - doc.size(), ' ');
    inside += std::string(150000 - inside.size(), 'x');
    ASSERT_EQ(inside.size(), 150000u);
    EXPECT_EQ(InitDefault(inside), 0);
    EXPECT_EQ(m_Calls, (Log{"scene 2"}));

    m_Calls.clear();
    m_pController.reset(new MainController());
    ASSERT_EQ(C().Init(MainController::TCallbacks(), nullptr), 0);
    // The same length as before, but with the closing brace moved to the very last byte. As a
    // whole this is valid JSON; cut at the window it never closes.
    std::string beyond = doc.substr(0, doc.size() - 1) + std::string(150000 - doc.size(), ' ') + "}";
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(InitDefault(beyond), -5);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_EQ(log.Matching("Error creating protoStream").size(), 1u);
}

// A stream cut short logs and answers that it was not whole; it builds what the decoder filed,
// which is nothing while the root's struct never closed.
TEST_F(SceneDescriptionTest, ACutStreamBuildsWhatWasDecoded)
{
    const std::string schema = srw::SceneSchema();
    const std::string json = Scenes(R"({"id":1,"objects_list":[{"id":0,"type":"recA"}]},{"id":2})");
    // The streams wrap buffers that belong to the strings above, which therefore have to live as
    // long as the streams.
    pz::BinMem schemaStream(const_cast<char*>(schema.data()), schema.size(), false);
    pz::BinMem jsonStream(const_cast<char*>(json.data()), json.size(), false);
    pz::BinMem encoded(-1);
    pz::StringA error;
    ASSERT_TRUE(pz::JsonToProtoBuff::Encode(schemaStream, jsonStream, encoded, error));
    // A copy of the encoded bytes, so that the whole stream and the cut one are read from the same
    // data.
    std::string bytes(reinterpret_cast<const char*>(encoded.GetBuffer()), encoded.GetSize());
    pz::BinMem whole(&bytes[0], bytes.size(), false);
    // Reading everything first proves that the bytes are good, so the failure below is caused by
    // the cut alone.
    EXPECT_TRUE(C().ReadSceneProto(nullptr, &whole, Recording()));
    EXPECT_EQ(m_Calls, (Log{"scene 1", "scene 2"}));

    m_Calls.clear();
    // A new controller, so that the description checked below cannot be the one left by the whole
    // stream.
    m_pController.reset(new MainController());
    ASSERT_EQ(C().Init(MainController::TCallbacks(), nullptr), 0);
    qortest::ScopedCaptureLog log;
    // Four bytes fewer are enough: the outermost struct wraps the whole message, so any missing
    // tail leaves it open.
    pz::BinMem cut(&bytes[0], bytes.size() - 4, false);
    EXPECT_FALSE(C().ReadSceneProto(nullptr, &cut, Recording()));
    EXPECT_TRUE(m_Calls.empty());
    // A description container exists even after a failed read, but it holds no root record, so
    // code that walks it must expect a null there.
    ASSERT_TRUE(C().GetSceneDescription());
    EXPECT_EQ(C().GetSceneDescription()->GetStyleAtId(0), nullptr);
    EXPECT_EQ(log.Matching("<Sphere><ReadSceneProto> Error decoding stream").size(), 1u);
}

TEST_F(SceneDescriptionTest, ScreensFactoryPlacesViewsByTheirRatios)
{
    const std::string json = R"({"scenes_section":{"available_scenes":[{"id":1}]},
        "camera_section":{"available_cameras":[{"id":8,"properties":{"position_Z":3,"source_scene":1}}]},)" +
                             std::string(kScreens + 1);
    // No callbacks are given, so the controller makes scene 1 and puts camera 8 into it. The
    // factory below relies on both being there.
    ASSERT_TRUE(FromJson(json));
    qortest::FakeRenderer renderer;
    qortest::NullFontRenderer fonts;
    // The screens are 400 by 200, which the view's ratios are multiplied with below.
    C().CreateScreensFactory(C().GetSceneDescription().get(), 400, 200, &renderer, &fonts, 96, 1.0f);
    ASSERT_EQ(C().GetScreens().count(1), 1u);
    ASSERT_EQ(C().GetScreens().count(7), 1u);
    // Screen 7's view names camera 4, which scene 1 does not hold: the view is there, without a
    // camera, as the export writes such a view back.
    const IScreen::TViews& unseen = C().GetScreens().find(7)->second->GetViews();
    ASSERT_EQ(unseen.size(), 1u);
    EXPECT_EQ(unseen.begin()->second->GetCameraPtr(), nullptr);
    const IScreen::TViews& views = C().GetScreens().find(1)->second->GetViews();
    // Of the three entries on screen 1, the one without a rectangle and the one naming the unknown
    // rectangle 99 give no view. The view left is filed under its entry's id, 1, and not under the
    // rectangle's id, 2.
    ASSERT_EQ(views.size(), 1u);
    ASSERT_EQ(views.begin()->first, 1u);
    View* view = views.begin()->second.get();
    // From the ratios: x is 0.25 * 400 = 100, y is 0.5 * 200 = 100 measured from the bottom, the
    // width is 0.5 * 400 = 200 and the height 0.25 * 200 = 50.
    EXPECT_EQ(view->GetX(), 100.f);
    EXPECT_EQ(view->GetY(), 100.f);
    EXPECT_EQ(view->GetWidth(), 200.f);
    EXPECT_EQ(view->GetHeight(), 50.f);
    const pz::Envelope<float> ratios = view->GetSizeRatioFromScreen();
    EXPECT_EQ(ratios.left, 0.25f);
    EXPECT_EQ(ratios.top, 0.25f);
    // This is the width ratio and not an edge, which would be 0.25 + 0.5 = 0.75. Do not read the
    // envelope as an ordinary rectangle.
    EXPECT_EQ(ratios.right, 0.5f);
    EXPECT_EQ(ratios.bottom, 0.5f);
    // The view uses the very camera the scene holds, so moving that one moves the view.
    EXPECT_EQ(view->GetCameraPtr(), C().GetScenes().find(1)->second->GetCameraAt(8).get());
    EXPECT_EQ(C().GetScreens().find(1)->second->GetGLWrapper(), &renderer);
    // The views go before the renderer they registered with.
    m_pController.reset();
}

// A screen made before its GL context has no renderer: its views are built and initialised without
// one, the globe waiting for a renderer to draw through.
TEST_F(SceneDescriptionTest, ScreensFactoryWithoutRendererBuildsTheViews)
{
    // The scene holds a globe this time, since that is the object whose set-up would otherwise
    // reach for a renderer.
    const std::string json = R"({"scenes_section":{"available_scenes":[{"id":1,"objects_list":[{"id":0,"type":"sphere"}]}]},
        "camera_section":{"available_cameras":[{"id":8,"properties":{"position_Z":3,"source_scene":1}}]},)" +
                             std::string(kScreens + 1);
    ASSERT_TRUE(FromJson(json));
    // Both the renderer and the font renderer are null, and building the screens must not touch
    // either.
    C().CreateScreensFactory(C().GetSceneDescription().get(), 400, 200, nullptr, nullptr, 96, 1.0f);
    ASSERT_EQ(C().GetScreens().count(1), 1u);
    EXPECT_EQ(C().GetScreens().find(1)->second->GetViews().size(), 1u);
}

} // namespace MainControllerSceneDescription_test
} // namespace
