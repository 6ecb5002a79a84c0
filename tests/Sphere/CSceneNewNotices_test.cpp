// The scene's change notices: the type, value and detail each one delivers (the detail of "none"
// is 4294967295, not -1), object changes through StateChangedByObject only, registration order,
// listeners of other types, the empty list a notice makes and the render-update callback.
#include <Sphere/CSceneNew.h>
#include <support/PlatformFixture.h>
#include <support/SceneStepObjects.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace CSceneNewNotices_test {

using qortest::NoticeListener;
using Log = std::vector<std::string>;

// The scene with its listener lists open to the test.
class NoticeScene : public qortest::OpenScene {
public:
    // Uses find, because the map's operator[] would create the very entry being asked about.
    bool HasList(int type) const { return m_Listeners.find(type) != m_Listeners.end(); }
    // Tells a missing list from an empty one: size_t(-1) means no entry for the type, 0 means an
    // entry without listeners. The HasList check must come before m_Listeners[type], which would
    // insert the entry.
    size_t Listeners(int type) { return HasList(type) ? m_Listeners[type].size() : size_t(-1); }
};

class SceneNoticesTest : public qortest::SceneOfTest<NoticeScene> {
protected:
    Log log;
};

// One row of the notice table. The call goes through ISceneUpdateNotifier, so it takes the route
// that holders of that interface use, and heard is the whole log line expected: listener name,
// then type, value and detail.
struct NoticeCase {
    const char* name;
    std::function<void(ISceneUpdateNotifier&)> send;
    UpdateListener::Type type;
    const char* heard;
};

TEST_F(SceneNoticesTest, EachNoticeReachesItsTypeWithItsValues)
{
    // A detail wider than 32 bits: 3 * 4294967296 + 2 = 12884901890. A notice that cut it to 32
    // bits would deliver 2. The shift needs an unsigned long of 64 bits.
    const unsigned long code = (3ul << 32) | 2ul;
    const NoticeCase cases[] = {
        {"SetUpdateScene", [](ISceneUpdateNotifier& n) { n.SetUpdateScene(); }, UpdateListener::eUpdateScene,
         "l:0,0,4294967295"},
        {"SetRedrawScene", [](ISceneUpdateNotifier& n) { n.SetRedrawScene(); }, UpdateListener::eRedrawScene,
         "l:1,1,4294967295"},
        {"SetUpdateDataProvider", [](ISceneUpdateNotifier& n) { n.SetUpdateDataProvider(); },
         UpdateListener::eUpdateData, "l:2,1,4294967295"},
        {"SetUpdateDataSet", [code](ISceneUpdateNotifier& n) { n.SetUpdateDataSet(12, code); },
         UpdateListener::eUpdateData, "l:2,12,12884901890"},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new scene and an empty log, so listeners and lines of the case
        // before cannot count in this one.
        scene.reset(new NoticeScene());
        log.clear();
        // A listener on each type; only the notice's own hears it.
        NoticeListener l0(log, "l"), l1(log, "l"), l2(log, "l");
        // The three listeners share the name "l", so a line does not show which of them wrote it.
        // The check of details further down does, since it looks into the one listener registered
        // for the notice's type.
        scene->RegisterUpdateListener(&l0, UpdateListener::eUpdateScene);
        scene->RegisterUpdateListener(&l1, UpdateListener::eRedrawScene);
        scene->RegisterUpdateListener(&l2, UpdateListener::eUpdateData);
        c.send(*scene);
        // Comparing the whole log also proves that the two listeners of the other types stayed
        // silent.
        EXPECT_EQ(log, Log({c.heard}));
        NoticeListener* heard = c.type == 0 ? &l0 : c.type == 1 ? &l1 : &l2;
        ASSERT_EQ(heard->details.size(), 1u);
        // A listener looking for -1 finds something else.
        if (std::string(c.name) != "SetUpdateDataSet")
            EXPECT_NE(heard->details[0], -1L);
        else
            EXPECT_EQ((unsigned long)heard->details[0], code);
    }
}

TEST_F(SceneNoticesTest, AnObjectChangeReachesOnlyTheObjectOperationOfRedrawListeners)
{
    qortest::OpenScene* s = scene.get();
    pz::shared_ptr<IGraphicObject> object(pz::make_shared<qortest::StepObject>(5, nullptr, "o"));
    // Inserted before any listener or callback is registered, so nothing the insertion may
    // announce can reach the log.
    s->InsertSceneElement(object);
    NoticeListener a(log, "a"), b(log, "b"), keepsDefault(log, "d", false), update(log, "u"), data(log, "x");
    scene->RegisterUpdateListener(&a, UpdateListener::eRedrawScene);
    // Registered between a and b, and absent from the expected log. b is still heard, so a
    // listener that writes nothing does not end the walk over the list.
    scene->RegisterUpdateListener(&keepsDefault, UpdateListener::eRedrawScene);
    scene->RegisterUpdateListener(&b, UpdateListener::eRedrawScene);
    scene->RegisterUpdateListener(&update, UpdateListener::eUpdateScene);
    scene->RegisterUpdateListener(&data, UpdateListener::eUpdateData);
    // The callback writes into the listeners' log, which makes its place in the order visible:
    // once, after b.
    scene->SetRenderUpdateCallback(pz::function<void>([this]() { log.push_back("callback"); }));
    scene->NotifyObjectHasChanged(object.get());
    EXPECT_EQ(log, Log({"a:object#5,1,1", "b:object#5,1,1", "callback"}));
}

TEST_F(SceneNoticesTest, ListenersHearInRegistrationOrderAndOtherTypesHearNothing)
{
    NoticeListener a(log, "A"), b(log, "B"), redrawOnly(log, "R");
    scene->RegisterUpdateListener(&a, UpdateListener::eUpdateScene);
    scene->RegisterUpdateListener(&b, UpdateListener::eUpdateScene);
    scene->RegisterUpdateListener(&redrawOnly, UpdateListener::eRedrawScene);
    scene->SetUpdateScene();
    // The second identical notice shows the order across notices: A, B, A, B, and not A, A, B, B
    // or a single pair.
    scene->SetUpdateScene();
    // Nothing is merged or remembered: each notice reaches every listener at once.
    EXPECT_EQ(log, Log({"A:0,0,4294967295", "B:0,0,4294967295", "A:0,0,4294967295", "B:0,0,4294967295"}));
}

TEST_F(SceneNoticesTest, WithoutListenersANoticeMakesAnEmptyListAndRunsTheCallback)
{
    int calls = 0;
    scene->SetRenderUpdateCallback(pz::function<void>([&calls]() { ++calls; }));
    // Must be asked before the notice below, which creates the entry. Afterwards Listeners answers
    // 0 and no longer size_t(-1).
    EXPECT_FALSE(scene->HasList(UpdateListener::eUpdateData));
    scene->SetUpdateDataSet(1, 2);
    EXPECT_EQ(scene->Listeners(UpdateListener::eUpdateData), 0u);
    EXPECT_EQ(calls, 1);
    // The data notice made a list for its own type only; the redraw list appears with the object
    // change that follows.
    EXPECT_FALSE(scene->HasList(UpdateListener::eRedrawScene));
    // With no redraw listener nobody receives the null object, yet the list is made and the
    // callback runs a second time.
    scene->NotifyObjectHasChanged(nullptr);
    EXPECT_EQ(scene->Listeners(UpdateListener::eRedrawScene), 0u);
    EXPECT_EQ(calls, 2);

    // With listeners, once after the last of them.
    NoticeListener a(log, "a");
    scene->RegisterUpdateListener(&a, UpdateListener::eUpdateScene);
    // Takes the place of the counting callback, so that the order of listener and callback can be
    // read from the log.
    scene->SetRenderUpdateCallback(pz::function<void>([this]() { log.push_back("callback"); }));
    scene->SetUpdateScene();
    EXPECT_EQ(log, Log({"a:0,0,4294967295", "callback"}));
}

} // namespace CSceneNewNotices_test
} // namespace
