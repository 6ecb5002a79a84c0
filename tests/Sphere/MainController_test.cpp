// The main controller: production and initialisation, screen and scene ids, deletion refused while
// someone else holds the object, the default scene with its globe, the camera-view look-up and the
// order in which a controller lets its screens and scenes go.
#include <Sphere/MainController.h>
#include <Sphere/BasicObject.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>

#include <DataProvider/DataProviderController.h>

#include <support/ApiThreadFixture.h>
#include <support/DataProviderTestSupport.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace MainController_test {

using Log = std::vector<std::string>;

// A scene view that writes down its frames and its end, showing the camera the test gives it.
class ShowingView : public SceneView {
public:
    // The nulls leave the view without a scene, so it can stand on a screen by itself. It keeps a
    // reference to log, which has to outlive it.
    ShowingView(unsigned int id, std::string name, Log& log)
        : SceneView(id, 0, 0, 10, 10, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_name(std::move(name)),
          m_log(log)
    {
    }
    // Written from the destructor so that the teardown test can compare the end of a view with the
    // end of a globe.
    ~ShowingView() override { m_log.push_back(m_name + " gone"); }
    void Update() override {}
    void Render() override { m_log.push_back(m_name + ".Render"); }
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_shownView; }
    // Looks through camera, as an attached camera would, without a scene behind it.
    void Show(pz::shared_ptr<Camera> camera)
    {
        // Both members are set to the same camera, so GetCamera and GetCameraView agree as they
        // would on a real view.
        m_Camera = camera;
        m_shownView = pz::make_shared<C3DCameraView>(camera);
    }

    pz::shared_ptr<C3DCameraView> m_shownView;

private:
    std::string m_name;
    Log& m_log;
};

// A globe stand-in that writes down its Init and its end.
Log* g_pGlobeLog = nullptr;
// A maker passes its object nothing but the id, so the log has to be reached through the global
// pointer.
class LoggingGlobe : public IGraphicObject {
public:
    explicit LoggingGlobe(long id) : IGraphicObject(id) {}
    // The pointer may be null, because a globe can also be made and freed while no fixture has set
    // a log.
    ~LoggingGlobe() override
    {
        if (g_pGlobeLog)
            g_pGlobeLog->push_back("globe gone");
    }
    bool Init() override
    {
        if (g_pGlobeLog)
            g_pGlobeLog->push_back("globe Init");
        return true;
    }
};

// Holds one controller per test. The log is declared before the controller, so views and globes
// that still write to it end first.
class MainControllerTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pController = MainController::Produce();
        ASSERT_TRUE(m_pController);
        g_pGlobeLog = &m_Log;
    }
    void TearDown() override
    {
        // The controller goes while the log pointer is still set, so that the end of its globes is
        // recorded. The pointer is cleared next, before the log itself is destroyed.
        m_pController.reset();
        g_pGlobeLog = nullptr;
        ApiThreadTest::TearDown();
    }
    // Replaces the built-in "sphere" maker, so it affects only the scenes made after the call.
    void UseLoggingGlobe()
    {
        m_pController->InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"sphere"), reinterpret_cast<void*>(&IGraphicObject::createInstance<LoggingGlobe>));
    }
    // The screen must exist, as the handle is dereferenced without a check. That handle ends with
    // the call and the reference does not count as a holder, so using it never blocks a deletion.
    ScreenController& Screen(unsigned int id)
    {
        return static_cast<ScreenController&>(*m_pController->GetScreen(id).first);
    }
    // The screen owns the view. The reference returned is good until the view or its screen is
    // deleted.
    ShowingView& AddView(unsigned int screen, unsigned int id, std::string name)
    {
        pz::shared_ptr<SceneView> view = pz::make_shared<ShowingView>(id, std::move(name), m_Log);
        EXPECT_EQ(Screen(screen).InsertSceneView(view), 0);
        return static_cast<ShowingView&>(*view);
    }
    static CSceneNew* Scene(MainController::TSceneRecord const& record)
    {
        return static_cast<CSceneNew*>(record.first.get());
    }

    qortest::ScopedFakeMapCache m_MapCache;
    qortest::GlobeRenderRecorder m_Recorder;
    Log m_Log;
    pz::shared_ptr<MainController> m_pController;
};

TEST_F(MainControllerTest, ProduceInitialisesWithoutMakingAnything)
{
    EXPECT_EQ(MainController::Instance(), m_pController.get());
    EXPECT_NE(dp::CDataProviderController::GetInstance(), nullptr);
    std::vector<std::u16string> names;
    for (auto const& entry : m_pController->GetObjectFactory())
        names.push_back(entry.first.GetPtr());
    // The factory hands out its entries sorted by name, so the expected list is in that order.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"genericObject", u"groundObject", u"navarrow", u"sphere"}));
    // Each maker makes its class under the id given.
    const struct {
        const char16_t* name;
        // A check of the real class. The two makers of plain basic objects also rule out
        // FreeObject, so a mix-up with "genericObject" would be noticed.
        bool (*is)(IGraphicObject*);
    } makers[] = {
        {u"sphere", [](IGraphicObject* o) { return dynamic_cast<CSphere*>(o) != nullptr; }},
        {u"navarrow", [](IGraphicObject* o) { return dynamic_cast<BasicObject*>(o) && !dynamic_cast<FreeObject*>(o); }},
        {u"genericObject", [](IGraphicObject* o) { return dynamic_cast<FreeObject*>(o) != nullptr; }},
        {u"groundObject", [](IGraphicObject* o) { return dynamic_cast<BasicObject*>(o) && !dynamic_cast<FreeObject*>(o); }},
    };
    for (auto const& m : makers) {
        auto found = m_pController->GetObjectFactory().find(pz::StringW(m.name));
        ASSERT_NE(found, m_pController->GetObjectFactory().end());
        // The 7 is an arbitrary id that has to come back from the object, which shows that the
        // maker passes it on.
        pz::shared_ptr<IGraphicObject> made = found->second(7);
        ASSERT_TRUE(made);
        EXPECT_TRUE(m.is(made.get()));
        EXPECT_EQ(made->GetObjectId(), 7);
    }
    // The factory matches case and all.
    EXPECT_EQ(m_pController->GetObjectFactory().find(pz::StringW(u"Sphere")), m_pController->GetObjectFactory().end());
    // Scenes and screens come only on request; even the default scene waits for the first
    // GetScene.
    EXPECT_TRUE(m_pController->GetScenes().empty());
    EXPECT_TRUE(m_pController->GetScreens().empty());
    EXPECT_FALSE(m_pController->GetDefScene());
}

TEST_F(MainControllerTest, ReleaseClearsTheInstanceOnlyForItself)
{
    {
        // Built directly and initialised beside the produced controller. When it ends at the
        // closing brace, the instance still belongs to the other one and must stay.
        MainController other;
        EXPECT_EQ(other.Init(MainController::TCallbacks(), nullptr), 0);
    }
    EXPECT_EQ(MainController::Instance(), m_pController.get());
    m_pController.reset();
    EXPECT_EQ(MainController::Instance(), nullptr);
}

TEST_F(MainControllerTest, InitWithCallbacksIsRefusedOnceAScreenExists)
{
    // Counts the calls of all four callbacks; it stays at 0 because Init runs none of them here.
    int called = 0;
    MainController::TCallbacks all;
    all.scene = [&called](unsigned int) { return ++called, true; };
    all.camera = [&called](unsigned int, unsigned int, pz::Vec3<double>, pz::Quat<float>) { return ++called, true; };
    all.screen = [&called](unsigned int) { return ++called, true; };
    all.view = [&called](MainController::TViewParams const&) { return ++called, true; };
    // A set with one callback missing counts as partial, and such a set is accepted even when a
    // screen exists.
    MainController::TCallbacks three = all;
    three.view = nullptr;

    // A second initialisation would drop the scene manager, and with it its hold on scene 1.
    ASSERT_EQ(m_pController->CreateScene(false).second, 1);
    // The count includes the manager's hold. If Init built a new manager, the scene would lose a
    // holder and the comparison below would show it.
    const long holders = m_pController->GetScenes().begin()->second.use_count();
    dp::CDataProviderController* providers = dp::CDataProviderController::GetInstance();
    EXPECT_EQ(m_pController->Init(MainController::TCallbacks(), nullptr), 0);
    EXPECT_EQ(m_pController->Init(three, nullptr), 0);
    EXPECT_EQ(m_pController->Init(all, nullptr), 0) << "no screen yet: the description is read";
    EXPECT_EQ(m_pController->GetScenes().size(), 1u);
    EXPECT_EQ(m_pController->GetScenes().begin()->second.use_count(), holders) << "the manager still holds its scene";
    EXPECT_EQ(dp::CDataProviderController::GetInstance(), providers);
    // The four built-in makers are neither doubled nor lost by repeated calls.
    EXPECT_EQ(m_pController->GetObjectFactory().size(), 4u);
    ASSERT_EQ(m_pController->CreateScreen(100, 100, 96, 1.0f, nullptr, nullptr).second, 1);
    // Only the combination of a full set and an existing screen gives -2.
    EXPECT_EQ(m_pController->Init(all, nullptr), -2);
    EXPECT_EQ(m_pController->Init(three, nullptr), 0) << "a partial set only initialises";
    EXPECT_EQ(called, 0);
}

// Whatever allocation fails, Produce answers a complete controller that is the instance, or
// nothing with no instance.
TEST_F(MainControllerTest, ProduceThatCannotInitialiseAnswersNothing)
{
    // Removes the fixture's controller, so that the instance seen in the loop can only come from
    // the Produce under test.
    m_pController.reset();
    bool failedAfterMaking = false;
    // In round k the k-th memory request fails. The 400 is a ceiling for the loop, which normally
    // ends at the break below.
    for (uint64 k = 1; k < 400; ++k) {
        pz::shared_ptr<MainController> made;
        uint64 requests = 0;
        {
            // The fault covers only the making. The request count is read inside the same block,
            // before the plan is lifted.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            made = MainController::Produce();
            requests = pz::MemMgr::GetRequestCount();
        }
        SCOPED_TRACE(k);
        if (made) {
            EXPECT_EQ(MainController::Instance(), made.get());
            EXPECT_EQ(made->GetObjectFactory().size(), 4u);
        } else {
            EXPECT_EQ(MainController::Instance(), nullptr);
            // A failure at k = 1 may hit the controller's own memory; later ones can fall inside
            // the initialisation, which is the case to be reached.
            failedAfterMaking |= k > 1;
        }
        // If a making needs 150 requests, for example, round 151 is the first one without a fault
        // and the loop stops there.
        if (requests < k)
            break; // the k-th request never came: every later plan succeeds as well
    }
    EXPECT_TRUE(failedAfterMaking) << "some refusal fell inside the initialisation";
}

// A host's own maker stored before the initialisation stands beside the four; a refused
// initialisation leaves the controller uninitialised, so that the next one completes it.
TEST_F(MainControllerTest, InitKeepsEarlierEntriesAndStartsOverAfterARefusal)
{
    {
        MainController fresh;
        // Stored before Init, so it has to survive it: one own maker and the four built-in ones
        // make 5.
        fresh.InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"custom"), reinterpret_cast<void*>(&IGraphicObject::createInstance<LoggingGlobe>));
        EXPECT_EQ(fresh.Init(MainController::TCallbacks(), nullptr), 0);
        EXPECT_EQ(fresh.GetObjectFactory().size(), 5u);
    }
    int refusals = 0;
    for (uint64 k = 1; k < 400; ++k) {
        // A new controller for each k, because a second Init on a complete one would prove nothing
        // about recovery.
        MainController controller;
        int first = 0;
        uint64 requests = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            first = controller.Init(MainController::TCallbacks(), nullptr);
            requests = pz::MemMgr::GetRequestCount();
        }
        // The fault was never reached, so all the points of failure have been tried.
        if (requests < k)
            break;
        // Init may succeed in spite of a failed request; such a round has no refusal to recover
        // from.
        if (first == 0)
            continue;
        SCOPED_TRACE(k);
        ++refusals;
        EXPECT_EQ(first, -5);
        // Tried again on the same controller with the fault lifted, so whatever the failed attempt
        // left behind must not stand in the way.
        EXPECT_EQ(controller.Init(MainController::TCallbacks(), nullptr), 0);
        EXPECT_EQ(controller.GetObjectFactory().size(), 4u);
        // Making a scene shows that the second attempt built a working scene manager and not just
        // the factory.
        EXPECT_EQ(controller.CreateScene(false).second, 1);
    }
    // Guards the loop itself: without one refusal the checks above would never have run.
    EXPECT_GT(refusals, 0);
}

TEST_F(MainControllerTest, ScreenIdsAreTheLargestPlusOne)
{
    // Unlike GetScene, the look-up without an id makes nothing when there is no screen.
    EXPECT_EQ(m_pController->GetScreen().second, -1);
    // Without an id the call picks one and answers it. With an id, as for screen 5 below, success
    // is 0, so the two results must be read differently.
    MainController::TScreenRecord first = m_pController->CreateScreen(100, 80, 96, 1.0f, &m_Recorder, nullptr);
    ASSERT_TRUE(first.first);
    EXPECT_EQ(first.second, 1);
    EXPECT_EQ(Screen(1).GetGLWrapper(), &m_Recorder);
    MainController::TScreenRecord five = m_pController->CreateScreen(5, 100, 80, 96, 1.0f);
    ASSERT_TRUE(five.first);
    EXPECT_EQ(five.second, 0);
    EXPECT_EQ(Screen(5).GetGLWrapper(), nullptr);
    // The largest id is 5, so the next is 6; the free ids 2 to 4 are not filled.
    EXPECT_EQ(m_pController->CreateScreen(100, 80, 96, 1.0f, nullptr, nullptr).second, 6);

    // A used id is refused and the screen there kept.
    MainController::TScreenRecord again = m_pController->CreateScreen(5, 10, 10, 96, 1.0f);
    EXPECT_EQ(again.second, -4);
    EXPECT_FALSE(again.first);
    MainController::TScreenRecord withRenderer = m_pController->CreateScreen(5, 10, 10, 96, 1.0f, &m_Recorder, nullptr);
    // The form with a renderer answers a used id with -5, where the one without it answers -4.
    EXPECT_EQ(withRenderer.second, -5);
    EXPECT_FALSE(withRenderer.first);
    EXPECT_EQ(m_pController->GetScreen(5).first.get(), five.first.get());
    // The refused call brought a renderer along; the screen in place must not have taken it over.
    EXPECT_EQ(Screen(5).GetGLWrapper(), nullptr);
    // A free id below the largest is accepted when it is asked for.
    MainController::TScreenRecord three = m_pController->CreateScreen(3, 10, 10, 96, 1.0f, &m_Recorder, nullptr);
    EXPECT_EQ(three.second, 0);
    EXPECT_EQ(Screen(3).GetGLWrapper(), &m_Recorder);

    // Without an id the answer is the screen with the lowest one.
    EXPECT_EQ(m_pController->GetScreen().first.get(), first.first.get());
    EXPECT_EQ(m_pController->GetScreen(4).second, -1);
    EXPECT_FALSE(m_pController->GetScreen(4).first);
}

TEST_F(MainControllerTest, DeleteScreenWaitsForOtherHolders)
{
    pz::shared_ptr<IScreen> held = m_pController->CreateScreen(100, 80, 96, 1.0f, nullptr, nullptr).first;
    // The registry and held both hold the screen. One holder besides the registry is enough to
    // refuse when deleting by id.
    EXPECT_EQ(m_pController->DeleteScreen(1), -2);
    EXPECT_EQ(m_pController->GetScreen(1).second, 0);
    held.reset();
    EXPECT_EQ(m_pController->DeleteScreen(1), 0);
    EXPECT_EQ(m_pController->GetScreen(1).second, -1);
    EXPECT_EQ(m_pController->DeleteScreen(1), -1);

    // Through a handle, which itself counts; a third holder refuses.
    pz::shared_ptr<IScreen> handle = m_pController->CreateScreen(100, 80, 96, 1.0f, nullptr, nullptr).first;
    pz::shared_ptr<IScreen> other = handle;
    // The registry, handle and other make three holders, one more than this form allows.
    EXPECT_EQ(m_pController->DeleteScreen(handle), -2);
    EXPECT_TRUE(handle);
    other.reset();
    EXPECT_EQ(m_pController->DeleteScreen(handle), 0);
    // A successful deletion empties the caller's handle, whereas a refused one leaves it as it
    // was.
    EXPECT_FALSE(handle);
    EXPECT_TRUE(m_pController->GetScreens().empty());
    // Made outside the controller, so it is not in the registry; the answer is -1 and the handle
    // is kept.
    pz::shared_ptr<IScreen> stranger = pz::make_shared<ScreenController>(10u, 10u, 96u, 1.0f);
    EXPECT_EQ(m_pController->DeleteScreen(stranger), -1);
    EXPECT_TRUE(stranger);
}

// A walk's copy holds every screen while it lasts, and does not count as a holder: a screen
// deleted meanwhile leaves the registry, and lives on until the walk (and any copy of it) ends.
// Anyone else holding the screen still refuses the deletion.
TEST_F(MainControllerTest, AWalksCopyDoesNotKeepAScreenFromBeingDeleted)
{
    for (int id = 1; id <= 2; ++id)
        ASSERT_EQ(m_pController->CreateScreen(100, 80, 96, 1.0f, nullptr, nullptr).second, id);
    // A weak pointer does not count as a holder, and the handle it is taken from ends with the
    // statement, so the deletion below is not held up.
    pz::weak_ptr<IScreen> first(m_pController->GetScreen(1).first);
    {
        MainController::TScreens walk = m_pController->GetScreens();
        const MainController::TScreens copy = walk;
        ASSERT_EQ(walk.size(), 2u);
        // Succeeds although walk and copy both hold the screen, because the holds of a walk are
        // left out of the count.
        EXPECT_EQ(m_pController->DeleteScreen(1), 0);
        walk.clear();
        EXPECT_FALSE(first.expired()) << "the copy of the walk still holds it";
        pz::shared_ptr<IScreen> handle = m_pController->GetScreen(2).first;
        pz::shared_ptr<IScreen> other = handle;
        // An ordinary second handle refuses as usual, even with the walk's holds present.
        EXPECT_EQ(m_pController->DeleteScreen(handle), -2);
        other.reset();
        EXPECT_EQ(m_pController->DeleteScreen(handle), 0);
        // The copy still lists both screens, although the registry is empty by now.
        EXPECT_EQ(copy.size(), 2u);
    }
    // The copy ended with the block and was the last to hold the screen.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(m_pController->GetScreens().empty());
}

// The walk in place holds each screen as the copy does, on the stack for a few screens and over
// the copy beyond: the same order, the same holds, given back once it ends or stops.
TEST_F(MainControllerTest, VisitScreensWalksInIdOrderHoldingEachAndGivesTheHoldsBack)
{
    // One count small enough for the holds on the stack and one beyond it, so both ways of walking
    // are run.
    for (unsigned int screens : {3u, 20u}) {
        SCOPED_TRACE(screens);
        std::vector<unsigned int> ids;
        // 7 shares no factor with 3 or 20, so no id comes twice. For 20 screens the row begins 1,
        // 8, 15, 2.
        for (unsigned int i = 0; i < screens; ++i)
            ids.push_back((i * 7) % screens + 1); // every id once, not in order
        for (unsigned int id : ids)
            ASSERT_EQ(m_pController->CreateScreen(id, 100, 80, 96, 1.0f).second, 0);
        // Plain addresses in id order. They hold nothing, so they do not get in the way of the
        // deletions below.
        std::vector<ScreenController const*> expected;
        for (unsigned int id = 1; id <= screens; ++id)
            expected.push_back(&Screen(id));
        pz::weak_ptr<IScreen> second(m_pController->GetScreen(2).first);

        std::vector<ScreenController const*> seen;
        EXPECT_TRUE(m_pController->VisitScreens([&](ScreenController const& screen) {
            // Runs during the visit to screen 1. Screen 2 is then still ahead, and the walk has to
            // reach it on the strength of its own hold.
            if (seen.empty()) {
                // Deleted meanwhile: it leaves the registry, the walk still reaches it alive.
                EXPECT_EQ(m_pController->DeleteScreen(2), 0);
                EXPECT_FALSE(m_pController->GetScreen(2).first);
            }
            seen.push_back(&screen);
            return true;
        }));
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(second.expired()) << "the walk let go of the deleted screen";

        seen.clear();
        EXPECT_FALSE(m_pController->VisitScreens([&](ScreenController const& screen) {
            seen.push_back(&screen);
            // Answers true after the first screen and false after the second, which stops the walk
            // and makes VisitScreens answer false.
            return seen.size() < 2;
        }));
        // Screen 2 is gone, so the second one visited is screen 3, at index 2. The address at
        // index 1 belongs to a freed screen and must not be followed.
        EXPECT_EQ(seen, (std::vector<ScreenController const*>{expected[0], expected[2]}));

        // No hold is left counted: another holder still refuses the deletion.
        pz::shared_ptr<IScreen> handle = m_pController->GetScreen(1).first;
        EXPECT_EQ(m_pController->DeleteScreen(1), -2);
        handle.reset();
        // Screen 2 was deleted during the walk and answers -1. Emptying the registry here lets the
        // next round start with the same ids.
        for (unsigned int id = 1; id <= screens; ++id)
            EXPECT_EQ(m_pController->DeleteScreen(id), id == 2 ? -1 : 0);
        EXPECT_TRUE(m_pController->GetScreens().empty());
    }
}

TEST_F(MainControllerTest, RenderScreensInAscendingIdOrder)
{
    // Made in the order 3, 1, 2, so that an output sorted by id cannot come from the order of
    // making.
    for (unsigned int id : {3u, 1u, 2u}) {
        ASSERT_EQ(m_pController->CreateScreen(id, 100, 80, 96, 1.0f, &m_Recorder, nullptr).second, 0);
        // Each screen gets a view with id 1: view ids need to be unique only within their screen.
        AddView(id, 1, "screen" + std::to_string(id));
    }
    EXPECT_EQ(m_pController->RenderScreens(), 0);
    EXPECT_EQ(m_Log, (Log{"screen1.Render", "screen2.Render", "screen3.Render"}));
}

TEST_F(MainControllerTest, GetSceneMakesTheDefaultSceneWithItsGlobeOnce)
{
    MainController::TSceneRecord first = m_pController->GetScene();
    ASSERT_TRUE(first.first);
    // The scene made on demand is answered with 0, as an existing one is, and not with its id.
    EXPECT_EQ(first.second, 0);
    EXPECT_EQ(m_pController->GetDefScene().get(), first.first.get());
    ASSERT_EQ(Scene(first)->GetSceneObjectCount(), 1);
    IGraphicObject* globe = Scene(first)->GetSceneObject(0);
    ASSERT_NE(globe, nullptr);
    EXPECT_NE(dynamic_cast<CSphere*>(globe), nullptr);
    // The globe gets its type as its name, unlike objects made by CreateObjectInScene, whose name
    // is empty.
    EXPECT_EQ(std::u16string(globe->GetName().GetPtr()), u"sphere");
    EXPECT_EQ(globe->GetSceneNotifier(), static_cast<ISceneUpdateNotifier*>(Scene(first)));

    MainController::TSceneRecord second = m_pController->GetScene();
    EXPECT_EQ(second.first.get(), first.first.get());
    EXPECT_EQ(second.second, 0);
    // The second call found the scene and did not add another globe.
    EXPECT_EQ(Scene(first)->GetSceneObjectCount(), 1);

    // CreateScene makes a further scene each time and answers its id, here 1 + 1 = 2, with a globe
    // of its own.
    MainController::TSceneRecord two = m_pController->CreateScene(true);
    ASSERT_TRUE(two.first);
    EXPECT_EQ(two.second, 2);
    ASSERT_EQ(Scene(two)->GetSceneObjectCount(), 1);
    EXPECT_NE(Scene(two)->GetSceneObject(0), globe);
    EXPECT_NE(dynamic_cast<CSphere*>(Scene(two)->GetSceneObject(0)), nullptr);
    EXPECT_EQ(m_pController->GetScene(2).first.get(), two.first.get());
}

TEST_F(MainControllerTest, GlobeIsInsertedThenInitialised)
{
    UseLoggingGlobe();
    MainController::TSceneRecord scene = m_pController->CreateScene(true);
    ASSERT_EQ(scene.second, 1);
    // A single entry: one Init, and no further globe that was made and dropped again.
    EXPECT_EQ(m_Log, (Log{"globe Init"}));
    ASSERT_EQ(Scene(scene)->GetSceneObjectCount(), 1);
    EXPECT_EQ(Scene(scene)->GetSceneObject(0)->GetObjectId(), 0);
}

TEST_F(MainControllerTest, SceneIdsAndTheSceneWithoutAGlobe)
{
    // The suffix picks the overload that takes an id. The one with a bool chooses the id itself
    // and lets the caller ask for a globe.
    MainController::TSceneRecord two = m_pController->CreateScene(2u);
    ASSERT_TRUE(two.first);
    EXPECT_EQ(two.second, 0);
    EXPECT_EQ(Scene(two)->GetSceneObjectCount(), 0);
    EXPECT_FALSE(m_pController->GetDefScene()) << "scene 1 was never made";
    EXPECT_EQ(m_pController->CreateScene(2u).second, -4);
    EXPECT_EQ(m_pController->GetScene(2).first.get(), two.first.get());
    EXPECT_EQ(m_pController->CreateScene(false).second, 3);
    // With a scene present none is made, so the default scene 1 is still missing.
    EXPECT_EQ(m_pController->GetScene().first.get(), two.first.get()) << "the lowest id";

    // Without a "sphere" maker the scene is registered bare and answered with -5.
    m_pController->InsertIGraphicObjectElementInObjectFactory(const_cast<char16_t*>(u"sphere"), nullptr);
    MainController::TSceneRecord bare = m_pController->CreateScene(true);
    EXPECT_EQ(bare.second, -5);
    // Unlike other failures this one comes with a handle: the scene is registered as 4 and stays,
    // so a caller must not take -5 to mean that there is no scene.
    ASSERT_TRUE(bare.first);
    EXPECT_EQ(Scene(bare)->GetSceneObjectCount(), 0);
    EXPECT_EQ(m_pController->GetScene(4).first.get(), bare.first.get());
    EXPECT_FALSE(m_pController->CreateDefaultSphere(4));
    EXPECT_EQ(m_pController->CreateDefaultScene(), -5);
    // The default scene exists after the failure as well, only without its globe.
    EXPECT_TRUE(m_pController->GetDefScene());
    EXPECT_EQ(m_pController->GetScene(9).second, -1);
}

// The scene manager's own reference to a scene it made does not keep the scene from a deletion
// (else every deleted scene would stay for the controller's life); any other holder does.
TEST_F(MainControllerTest, DeleteSceneLetsTheManagersReferenceGo)
{
    ASSERT_EQ(m_pController->CreateScene(false).second, 1);
    // Taken as a weak pointer, so that watching the scene does not itself refuse the deletion.
    pz::weak_ptr<CSceneNew> first = m_pController->GetScenes().begin()->second;
    EXPECT_EQ(m_pController->DeleteScene(1), 0);
    EXPECT_EQ(m_pController->GetScene(1).second, -1);
    EXPECT_TRUE(first.expired()) << "the manager let go of the deleted scene";

    // The registry is empty again, so numbering restarts at 1.
    ASSERT_EQ(m_pController->CreateScene(false).second, 1);
    pz::shared_ptr<IScene> handle = m_pController->GetScene(1).first;
    EXPECT_EQ(m_pController->DeleteScene(1), -2) << "a holder besides the registry and the manager";
    EXPECT_EQ(m_pController->GetScene(1).second, 0);
    pz::shared_ptr<IScene> second = handle;
    // The handle passed in is allowed for, but second is one holder too many.
    EXPECT_EQ(m_pController->DeleteScene(handle), -2);
    EXPECT_TRUE(handle);
    second.reset();
    EXPECT_EQ(m_pController->DeleteScene(handle), 0);
    EXPECT_FALSE(handle);
    EXPECT_EQ(m_pController->GetScene(1).second, -1);
    EXPECT_EQ(m_pController->DeleteScene(7), -1);
    pz::shared_ptr<IScene> stranger = pz::make_shared<CSceneNew>(1L);
    EXPECT_EQ(m_pController->DeleteScene(stranger), -1);
    m_pController->UpdateObjectInScene(7, 0); // an unknown scene: nothing
}

// A view borrows the scene it draws and its camera's scene: a deletion waits for the view, or
// the view's end would reach the freed scene.
TEST_F(MainControllerTest, DeleteSceneWaitsForTheViewsThatShowIt)
{
    ASSERT_EQ(m_pController->CreateScreen(100, 80, 96, 1.0f, nullptr, nullptr).second, 1);
    const struct {
        const char* how;
        // True puts the scene itself into the view; false lets the view reach it only through a
        // camera that the scene made.
        bool drawn;
        bool keepView; // left on the screen for the controller's teardown
    } cases[] = {{"drawn", true, false}, {"through its camera", false, false}, {"drawn till teardown", true, true}};
    // Counts on over the cases, so each view gets a fresh id on the shared screen.
    unsigned int viewId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        MainController::TSceneRecord record = m_pController->CreateScene(false);
        const unsigned int sceneId = static_cast<unsigned int>(record.second);
        ASSERT_GT(sceneId, 0u);
        CSceneNew* scene = Scene(record);
        pz::shared_ptr<ICamera> camera =
            scene->CreateCamera(pz::Vec3<double>(0, 0, 3e7), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        ASSERT_TRUE(camera);
        pz::shared_ptr<SceneView> view;
        if (c.drawn) {
            view = pz::make_shared<SceneView>(++viewId, 0, 0, 10, 10, static_cast<ISceneCore*>(scene), nullptr,
                                              nullptr, 96, 1.0, nullptr, false);
            EXPECT_EQ(Screen(1).InsertSceneView(view), 0);
        } else {
            ShowingView& showing = AddView(1, ++viewId, "v");
            // Makes a Camera handle that shares ownership with the ICamera one, so there is one
            // count of holders and not two that would each free the camera.
            showing.Show(pz::shared_ptr<Camera>(camera, dynamic_cast<Camera*>(camera.get())));
        }
        // The test lets go of the view, the camera and, below, the scene. What refuses the
        // deletion after that can only be the view on the screen.
        view.reset();
        camera.reset();
        pz::weak_ptr<IScene> weak = record.first;
        record.first.reset();

        EXPECT_EQ(m_pController->DeleteScene(sceneId), -2) << "a view shows it";
        EXPECT_EQ(m_pController->GetScene(sceneId).second, 0);
        // The last case leaves the view on the screen and its scene in the registry, for the
        // controller to take down in the right order.
        if (c.keepView)
            break;
        // With the view gone nothing borrows the scene any more, and the same call that was
        // refused now succeeds.
        EXPECT_EQ(Screen(1).DeleteView(viewId), 0);
        EXPECT_EQ(m_pController->DeleteScene(sceneId), 0) << "the view is gone";
        EXPECT_TRUE(weak.expired());
    }
    // Done here and not left to TearDown, so that the end of the controller with a view still on
    // its scene is part of this test.
    m_pController.reset();
}

TEST_F(MainControllerTest, AppropriateViewIsOnTheLowestScreenThenView)
{
    pz::shared_ptr<Camera> shared = pz::make_shared<Camera>();
    pz::shared_ptr<Camera> alone = pz::make_shared<Camera>();
    pz::shared_ptr<Camera> unseen = pz::make_shared<Camera>();
    // Screen 2 is made before screen 1, so the order of making and the order of ids lead to
    // different answers.
    ASSERT_EQ(m_pController->CreateScreen(2, 100, 80, 96, 1.0f).second, 0);
    ASSERT_EQ(m_pController->CreateScreen(1, 100, 80, 96, 1.0f).second, 0);
    struct Shown {
        unsigned int screen, view;
        pz::shared_ptr<Camera> camera;
    } shown[] = {{2, 1, shared}, {1, 7, shared}, {1, 3, shared}, {1, 2, alone}};
    // Filled in the order of the table above: index 2 is view 3 on screen 1, and index 3 is view 2
    // on the same screen.
    std::vector<pz::shared_ptr<C3DCameraView>> cameraViews;
    for (Shown const& s : shown) {
        ShowingView& view = AddView(s.screen, s.view, "v");
        view.Show(s.camera);
        EXPECT_EQ(view.GetCamera().get(), s.camera.get());
        cameraViews.push_back(view.m_shownView);
    }
    // Three views show this camera. Screen 1 wins over screen 2 although the view there has the
    // lower id 1, and on screen 1 view 3 wins over view 7, which was added earlier.
    EXPECT_EQ(m_pController->GetAppropriateView(shared).get(), cameraViews[2].get()) << "screen 1, view 3";
    EXPECT_EQ(m_pController->GetAppropriateView(alone).get(), cameraViews[3].get());
    EXPECT_FALSE(m_pController->GetAppropriateView(unseen));
    EXPECT_FALSE(m_pController->GetAppropriateView(pz::shared_ptr<ICamera>()));
}

TEST_F(MainControllerTest, TeardownLetsTheScreensGoBeforeTheScenes)
{
    UseLoggingGlobe();
    pz::weak_ptr<IScene> kept;
    {
        ASSERT_EQ(m_pController->CreateScene(true).second, 1);
        // A second scene, held by the test as well as by the controller. The first one, with the
        // globe, has no holder outside.
        pz::shared_ptr<IScene> outside = m_pController->CreateScene(false).first;
        kept = outside;
        ASSERT_EQ(m_pController->CreateScreen(100, 80, 96, 1.0f, nullptr, nullptr).second, 1);
        AddView(1, 1, "view");
        // Drops the globe's Init, so that only what happens during the teardown is compared.
        m_Log.clear();
        m_pController.reset();
        // The globe ends with its scene, so its entry stands for the end of scene 1. The view has
        // to come first, because it may still reach a scene while it ends.
        EXPECT_EQ(m_Log, (Log{"view gone", "globe gone"}));
        EXPECT_FALSE(kept.expired()) << "a scene held elsewhere outlives the controller";
    }
    // The handle outside ended with the block and was the last holder of the second scene.
    EXPECT_TRUE(kept.expired());
}

} // namespace MainController_test
} // namespace
