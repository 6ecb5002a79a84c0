// The scene view's loaded style applied to a real scene and camera without globe: the labeller's
// list emptied, every object's style for this view, the forced scene update of the next frame; a
// load that fails hands nothing on; SetStyle, a reload and a camera of another scene apply the
// stored root, never a missing one; a view without scene or camera stores and registers only.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>
#include <StyleWriter/StyleWriter.h>
#include <support/CaptureLog.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLabeller.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reads and clears the view's update state.
class SceneViewStyleProbe {
public:
    explicit SceneViewStyleProbe(SceneView& v) : view(v) {}
    SceneView& view;
    int ForcedUpdate() const { return view.m_nForcedUpdate; }
    bool ForceUpdate() const { return view.m_bForceUpdate; }
    void Settle()
    {
        view.m_bForceUpdate = false;
        view.m_bRedraw = false;
        view.m_nForcedUpdate = -1;
    }
};

namespace {
namespace SceneViewStyle_test {

using Log = std::vector<std::string>;

Log* g_pLog = nullptr;

std::string Ptr(const void* p) { return p ? "@" + std::to_string(reinterpret_cast<uintptr_t>(p)) : "null"; }

void RecordSources(IStyleContainer* sources)
{
    if (g_pLog)
        g_pLog->push_back("sources " + Ptr(sources));
}

// An object that writes down the style it is given, for which camera view, and its updates.
struct StyledObject : IGraphicObject {
    explicit StyledObject(long id) : IGraphicObject(id) {}
    void InitStyle(C3DCameraView* view, IStyleContainer* style) override
    {
        Note("InitStyle " + Ptr(view) + " " + Ptr(style));
    }
    bool Update(C3DCameraView*, Camera*, NCLabeller*) override { return Note("Update"), true; }
    void Note(const std::string& s)
    {
        if (g_pLog)
            g_pLog->push_back(std::to_string(GetObjectId()) + " " + s);
    }
};

std::string Write(const std::string& json)
{
    std::string bytes, error;
    EXPECT_TRUE(stylewriter::WriteStyle(json, bytes, error)) << error;
    return bytes;
}

// Sources (root > 1 > 77 > 2), a background layer whose colour has two zoom stops (20 > 21 > 22,
// field 10) and a second layer without paint.
const char* const kStyle = R"({"header": {"contentType": 2, "contentNumber": 16}, "root": {
  "1:nested": [{"77:nested": [
     {"1:uint32": 5, "2:string": "imagery", "2:nested": [{"40:string": "wmts", "34:string": "http://a",
      "35:string": "http://b", "36:string": "WebMercator", "37:string": "x", "38:bool": true}]}]}],
  "5:nested": [{"7:nested": [{"1:uint32": 1, "2:string": "set", "8:nested": [{"9:nested": [
     {"1:uint32": 2, "2:string": "background", "40:string": "background",
      "20:nested": [{"21:nested": [{"22:nested": [{"57:uint32": 0, "23:nested": [
          {"1:uint32": 4, "10:uint32": 4278190335}, {"1:uint32": 9, "10:uint32": 4294901760}]}]}]}]},
     {"1:uint32": 6, "2:string": "land", "40:string": "polygon"}]}]}]}]}})";

// A second scene, with its own object, for the camera change.
struct Scenes {
    qortest::OpenScene first, second;
};

class SceneViewStyle : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        g_pLog = &log;
        labeller.log = &log;
        MainController::SetSourcesFromStyleProc(RecordSources);
        scenes.reset(new Scenes());
        for (long id : {5, 6})
            Insert(scenes->first, id);
        Insert(scenes->second, 8);
    }
    void TearDown() override
    {
        view.reset();
        scenes.reset();
        MainController::SetSourcesFromStyleProc(nullptr);
        g_pLog = nullptr;
        qortest::PlatformTest::TearDown();
    }
    static void Insert(CSceneNew& scene, long id)
    {
        pz::shared_ptr<IGraphicObject> object = pz::make_shared<StyledObject>(id);
        scene.InsertSceneElement(object);
    }
    static pz::shared_ptr<Camera> NewCamera(CSceneNew& scene)
    {
        pz::shared_ptr<ICamera> c =
            scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        return pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
    }
    // A view of the first scene through a new camera of it, its flags settled.
    SceneView& Make()
    {
        view.reset(new SceneView(3, 0, 0, 64, 48, &scenes->first, &renderer, nullptr, 96, 1.0, nullptr, false));
        view->Init(&renderer, nullptr, NewCamera(scenes->first), 96);
        Probe().Settle();
        log.clear();
        return *view;
    }
    int Load(const std::string& bytes, unsigned long* styleId = nullptr)
    {
        return view->SetStyleFromProtoBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<int>(bytes.size()), styleId);
    }
    IStyleContainer* Root() const
    {
        return view->GetStyleContainer() ? view->GetStyleContainer()->GetStyleAtId(0) : nullptr;
    }
    // What the first scene's objects are handed for the view's camera view, after the label list.
    Log Applied(IStyleContainer* root) const
    {
        const std::string tail = " " + Ptr(view->GetCameraView().get()) + " " + Ptr(root);
        return {"ClearLabelsList", "5 InitStyle" + tail, "6 InitStyle" + tail};
    }
    SceneViewStyleProbe Probe() const { return SceneViewStyleProbe(*view); }

    Log log;
    qortest::ScopedFakeLabeller labeller;
    qortest::ScopedFakeCameraClock clock;
    qortest::FakeRenderer renderer;
    std::unique_ptr<Scenes> scenes;
    std::unique_ptr<SceneView> view;
};

// The caller's bytes are not copied: they go before the tree is read (ASan sees any reference
// left into them); the earlier tree lives on while someone holds it.
TEST_F(SceneViewStyle, ALoadAppliesTheRootForThisViewAndTheNextFrameUpdatesTheScene)
{
    Make();
    const std::string bytes = Write(kStyle);
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    unsigned long id = 0;
    ASSERT_EQ(view->SetStyleFromProtoBuffer(copy.get(), static_cast<int>(bytes.size()), &id), 0);
    copy.reset();
    EXPECT_EQ(id, (2ul << 32) | 16);
    IStyleContainer* root = Root();
    ASSERT_NE(root, nullptr);
    Log expected = {"sources " + Ptr(root->GetStyleAtId(1))};
    for (const std::string& line : Applied(root))
        expected.push_back(line);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Probe().ForcedUpdate(), 1);
    EXPECT_TRUE(Probe().ForceUpdate());
    IStyleContainer* record = root->GetStyleAtId(1)->GetStyleAtId(5)->GetStyleAtId(2);
    ASSERT_NE(record, nullptr);
    pz::StringW url;
    ASSERT_TRUE(record->GetStringValue(34, url));
    EXPECT_EQ(std::u16string(url.GetString()), u"http://a");

    log.clear();
    view->Update();
    EXPECT_EQ(Probe().ForcedUpdate(), -1);
    EXPECT_NE(std::find(log.begin(), log.end(), "5 Update"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "6 Update"), log.end());

    const pz::shared_ptr<CStyleContainer> earlier = view->GetCStyleContainer();
    ASSERT_EQ(Load(Write(R"({"root": {"3:nested": [{"4:nested": [{"2:string": "other"}]}]}})")), 0);
    EXPECT_NE(view->GetCStyleContainer(), earlier);
    IStyleContainer* layer = earlier->GetStyleAtId(0)->GetStyleAtId(5)->GetStyleAtId(1)->GetStyleAtId(8)->GetStyleAtId(2);
    ASSERT_NE(layer, nullptr);
    IStyleContainer* stops = layer->GetStyleAtId(20)->GetStyleAtId(21)->GetStyleAtId(22);
    ASSERT_NE(stops, nullptr);
    unsigned int colour = 0;
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(colour, stops, 10, 9, 0));
    EXPECT_EQ(colour, 4294901760u);
}

// Loads that fail keep the view's style, the one its scene's layers still point into, and hand
// nothing on: no sources, no label list, no scene style, no forced update.
TEST_F(SceneViewStyle, AFailedLoadHandsNothingOn)
{
    const std::string good = Write(kStyle);
    std::string badHeader = good;
    badHeader[1] = '!';
    struct Case {
        const char* name;
        std::function<int(SceneView&)> load;
        int result;
        const char* logged;
    };
    unsigned long id = 0;
    const Case cases[] = {
        {"missing file", [](SceneView& v) { return v.SetStyleFromProtoFile(u"/nonexistent/x.style", true, nullptr); },
         -3, nullptr},
        {"bad header, id asked",
         [&](SceneView& v) {
             return v.SetStyleFromProtoBuffer(reinterpret_cast<const unsigned char*>(badHeader.data()),
                                              int(badHeader.size()), &id);
         },
         -1, nullptr},
        {"cut stream",
         [&](SceneView& v) {
             return v.SetStyleFromProtoBuffer(reinterpret_cast<const unsigned char*>(good.data()),
                                              int(good.size() - 3), nullptr);
         },
         -1, "<Sphere><SceneView::ReadProto> Error decoding stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        ASSERT_EQ(Load(good), 0);
        const pz::shared_ptr<CStyleContainer> before = view->GetCStyleContainer();
        IStyleContainer* oldRoot = Root();
        Probe().Settle();
        log.clear();
        qortest::ScopedCaptureLog captured;
        EXPECT_EQ(c.load(*view), c.result);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(Probe().ForcedUpdate(), -1);
        EXPECT_FALSE(Probe().ForceUpdate());
        EXPECT_EQ(view->GetCStyleContainer(), before);
        EXPECT_EQ(Root(), oldRoot);
        ASSERT_EQ(captured.lines().size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(qortest::LoggedMessage(captured.lines()[0]), c.logged);
        }
        // The kept style is still the one a reload applies.
        view->SetForceReloadFlag();
        EXPECT_EQ(log, Applied(oldRoot));
        EXPECT_EQ(Probe().ForcedUpdate(), 1);
    }
}

// A stream that decodes whole but leaves no root (the root refused by the heap) loads nothing:
// -1, no error logged, nothing handed on, neither the null root nor its sources; the style
// loaded before stays.
TEST_F(SceneViewStyle, AStreamThatDecodesWithoutRootLoadsNothing)
{
    Make();
    const std::string bytes = Write(kStyle);
    ASSERT_EQ(Load(bytes), 0);
    pz::shared_ptr<CStyleContainer> current = view->GetCStyleContainer();
    qortest::ScopedCaptureLog quiet;
    int rootless = 0;
    uint64 refused = 1;
    for (uint64 k = 1; refused; ++k) {
        log.clear();
        Probe().Settle();
        int result = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            result = Load(bytes);
            refused = faults.Refused();
        }
        if (result == 0) {
            ASSERT_NE(Root(), nullptr) << k;
            EXPECT_EQ(log.size(), 4u) << k;
            current = view->GetCStyleContainer();
            continue;
        }
        EXPECT_EQ(result, -1) << k;
        EXPECT_TRUE(log.empty()) << k;
        EXPECT_EQ(Probe().ForcedUpdate(), -1) << k;
        EXPECT_EQ(view->GetCStyleContainer(), current) << k;
        // A refused request logs too; only the decoding error tells a cut from a rootless run.
        const bool decodeError = !quiet.Matching("Error decoding stream").empty();
        quiet.Clear();
        if (!decodeError)
            ++rootless;
    }
    EXPECT_GT(rootless, 0);
}

// A holder without root (ReadProto of nothing) is no style: a reload only asks for the forced
// update and a camera of another scene applies nothing.
TEST_F(SceneViewStyle, AHolderWithoutRootIsNoStyle)
{
    Make();
    ASSERT_EQ(Load(Write(kStyle)), 0);
    view->ReadProto(nullptr, nullptr);
    ASSERT_NE(view->GetStyleContainer(), nullptr);
    EXPECT_TRUE(view->GetStyleContainer()->GetStyleContainers().empty());
    Probe().Settle();
    log.clear();
    view->SetForceReloadFlag();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Probe().ForcedUpdate(), 1);
    EXPECT_FALSE(Probe().ForceUpdate());
    view->ChangeCamera(NewCamera(scenes->second));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("InitStyle") != std::string::npos; }),
              0);
}

// SetStyle hands any style on; a camera of another scene applies the stored root there.
TEST_F(SceneViewStyle, SetStyleAndACameraOfAnotherSceneApplyTheStyle)
{
    Make();
    pz::shared_ptr<CStyleContainer> style = pz::make_shared<CStyleContainer>();
    view->SetStyle(style.get());
    EXPECT_EQ(log, Applied(style.get()));
    EXPECT_TRUE(Probe().ForceUpdate());
    EXPECT_EQ(Probe().ForcedUpdate(), -1);

    ASSERT_EQ(Load(Write(kStyle)), 0);
    IStyleContainer* root = Root();
    log.clear();
    EXPECT_EQ(view->ChangeCamera(NewCamera(scenes->second)), 1);
    const std::string applied = "8 InitStyle " + Ptr(view->GetCameraView().get()) + " " + Ptr(root);
    EXPECT_NE(std::find(log.begin(), log.end(), applied), log.end());
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("InitStyle") != std::string::npos; }),
              1);
}

// Without labeller, camera view or scene the style is stored and its sources registered; the
// camera of a scene applies it when it arrives.
TEST_F(SceneViewStyle, AViewWithoutSceneStoresTheStyleUntilACameraArrives)
{
    view.reset(new SceneView(3, 0, 0, 64, 48, nullptr, &renderer, nullptr, 96, 1.0, nullptr, false));
    ASSERT_EQ(Load(Write(kStyle)), 0);
    IStyleContainer* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(log, Log{"sources " + Ptr(root->GetStyleAtId(1))});
    log.clear();
    EXPECT_EQ(view->AttachCamera(NewCamera(scenes->first)), 0);
    const Log applied = Applied(root);
    for (const std::string& line : {applied[1], applied[2]})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

} // namespace SceneViewStyle_test
} // namespace
