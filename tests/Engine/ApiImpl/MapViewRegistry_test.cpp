// The walks over the live map views through the rendering core's screens, the process-wide
// notices sent along them, and a second view over the camera of a first.
#include "support/ShownRoutes.h"
#include "support/FakeSdkServices.h"
#include "support/LentLandmarkStore.h"
#include "support/MapViewFixture.h"
#include "support/PlatformFixture.h"
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/ICamera.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewRegistry_test {

namespace {

using Heard = std::vector<std::string>;

// Notes what the process-wide notices ask of the scene view.
class NoticeSceneView : public SceneView {
public:
    // The journal is borrowed, not owned, so it must outlive the scene view. A recorder can stay
    // inside a view until TearDown swaps the former scene view back in.
    NoticeSceneView(Heard* heard, std::string name)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_heard(heard),
          m_name(std::move(name))
    {
    }
    // Notes the call without passing it on to SceneView, so a notice shows up in the journal and
    // nowhere else. CleanLabels does the same.
    void SetForceUpdateFlag() override { m_heard->push_back(m_name + ":update"); }
    void CleanLabels() override { m_heard->push_back(m_name + ":clean"); }

private:
    Heard* m_heard;
    std::string m_name;
};

// A map view that can be told apart in a walk by its name. It writes store removals into the same
// journal as the recording scene views, so the order between the two kinds of entry can be
// checked.
class NamedView : public qortest::StyledMapView {
public:
    NamedView(std::string name, Heard* heard) : m_name(std::move(name)), m_heard(heard) {}
    const std::string& Name() const { return m_name; }
    void onLandmarkStoreRemoved(unsigned int storeId) override
    {
        m_heard->push_back(m_name + ":store " + std::to_string(storeId));
    }

private:
    std::string m_name;
    Heard* m_heard;
};

// Collects the names in the order the walk visits the views. A view is added before keepGoing is
// asked, so the view at which the walk stops is still in the result. keepGoing is a plain function
// pointer: a lambda passed here must capture nothing.
Heard Walk(bool (*keepGoing)(const Heard&))
{
    Heard visited;
    qorImpl::CMapView::IterateMapViews(pz::function<bool, qorImpl::CMapView*>([&visited, keepGoing](qorImpl::CMapView* v) {
        // The cast gives null for a map view of another class, such as the fixture's own. It would
        // then appear as "fixture" and break an expected list rather than go unnoticed.
        const NamedView* named = dynamic_cast<const NamedView*>(v);
        visited.push_back(named ? named->Name() : "fixture");
        return keepGoing(visited);
    }));
    return visited;
}

bool Always(const Heard&)
{
    return true;
}

class MapViewRegistry : public qortest::MapViewTest {
protected:
    // A view named name, initialised and attached to area of screen over the fixture's camera.
    NamedView& AddView(const std::string& name, qorImpl::CScreen& screen, qor::RectType<float> area)
    {
        // Held by pointer, so the reference returned stays valid when later calls make the vector
        // grow.
        m_views.emplace_back(new NamedView(name, &m_heard));
        NamedView& view = *m_views.back();
        EXPECT_TRUE(view.Init());
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form. After a failure the test runs on.
        EXPECT_EQ(view.AttachRenderingArea(screen, *m_camera, area), 0) << name;
        return view;
    }
    // Puts a recording scene view in place of view's for the rest of the test.
    void Record(NamedView& view)
    {
        // Swap hands back the scene view it replaces. It is kept together with the view's raw
        // pointer, so the view must stay in m_views until TearDown has put it back.
        m_swapped.push_back({&view, view.Swap(pz::make_shared<NoticeSceneView>(&m_heard, view.Name()))});
    }
    void TearDown() override
    {
        // The order matters: the former scene views go back while the views still exist, then the
        // views go, and only then does the base fixture take down what they were attached to.
        for (auto& swapped : m_swapped)
            swapped.first->Swap(swapped.second);
        m_swapped.clear();
        m_views.clear();
        qortest::MapViewTest::TearDown();
    }

    // Declared before the views, so it is destroyed after them: they hold pointers to it.
    Heard m_heard;
    std::vector<std::unique_ptr<NamedView>> m_views;
    std::vector<std::pair<NamedView*, pz::shared_ptr<IView>>> m_swapped;
};

TEST_F(MapViewRegistry, WalkGoesScreenByScreenThenViewByViewAndStopsWhenAsked)
{
    qorImpl::CScreen* first = MakeScreen(m_host);
    qorImpl::CScreen* second = MakeScreen(m_otherHost);
    AddView("a1", *first, {0.f, 0.f, 0.5f, 1.f});
    AddView("b1", *second, {0.f, 0.f, 1.f, 1.f});
    // Attached after b1 but expected before it, which separates an order by screen from a plain
    // order of attachment.
    AddView("a2", *first, {0.5f, 0.f, 0.5f, 1.f});
    // The fixture's own view is not attached: it is not live.
    EXPECT_EQ(Walk(Always), (Heard{"a1", "a2", "b1"}));
    // After a1 the list holds 1 name and 1 < 2 goes on; after a2 it holds 2 and the answer is
    // false. a2 is the last view of its screen, so b1's absence shows that the stop ends the whole
    // walk and not just the current screen.
    EXPECT_EQ(Walk([](const Heard& v) { return v.size() < 2; }), (Heard{"a1", "a2"}));

    // The view object lives on in m_views; being attached is what makes it part of the walk.
    m_views[0]->DetachRenderingArea();
    EXPECT_EQ(Walk(Always), (Heard{"a2", "b1"})) << "a detached view leaves the walk";
}

TEST_F(MapViewRegistry, APlainCanvasOnTheScreenIsNoMapViewOfTheWalk)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    AddView("a", *screen, {0.f, 0.f, 0.5f, 1.f});
    qorImpl::CCanvas canvas;
    ASSERT_TRUE(canvas.Init());
    // The areas are left, top, width and height as fractions of the screen: the canvas takes the
    // quarter from 0.5 to 0.75. It is attached between the two views, so the walk has to step over
    // it and still reach b.
    ASSERT_EQ(canvas.AttachRenderingArea(*screen, {0.5f, 0.f, 0.25f, 1.f}), 0);
    AddView("b", *screen, {0.75f, 0.f, 0.25f, 1.f});
    EXPECT_EQ(canvas.AsMapView(), nullptr);
    EXPECT_EQ(Walk(Always), (Heard{"a", "b"}));
    // The canvas is a local and is gone before TearDown runs, so it leaves the screen here.
    canvas.DetachRenderingArea();
}

TEST_F(MapViewRegistry, AScreenWhoseHostIsGoneContributesNoViews)
{
    // A host owned by the test itself, so that it can end halfway through while m_host stays.
    auto host = std::make_shared<qortest::RecordingGLHost>();
    const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(host));
    ASSERT_EQ(made.second, 0);
    m_screens.emplace_back(made.first);
    qorImpl::CScreen* kept = MakeScreen(m_host);
    AddView("gone", *made.first, {0.f, 0.f, 1.f, 1.f});
    AddView("kept", *kept, {0.f, 0.f, 1.f, 1.f});
    // Both views count while both hosts live, so the drop to one below comes from the host alone:
    // "gone" is never detached.
    ASSERT_EQ(Walk(Always).size(), 2u);
    host.reset();
    EXPECT_EQ(Walk(Always), (Heard{"kept"}));
}

TEST_F(MapViewRegistry, ProcessWideNoticesReachEveryLiveViewWhateverItAnswers)
{
    qorImpl::CScreen* first = MakeScreen(m_host);
    qorImpl::CScreen* second = MakeScreen(m_otherHost);
    // Recording starts after the view is attached, so nothing that attaching asks of the scene
    // view gets into the journal.
    Record(AddView("a", *first, {0.f, 0.f, 0.5f, 1.f}));
    Record(AddView("b", *first, {0.5f, 0.f, 0.5f, 1.f}));
    Record(AddView("c", *second, {0.f, 0.f, 1.f, 1.f}));

    qorImpl::CMapView::RefreshAllActiveViews();
    qorImpl::CMapView::LanguageChanged();
    qorImpl::CMapView::RemoveLmsFromAllViews(7);
    // The whole journal is compared at once: each notice reaches all three views, across both
    // screens, before the next begins. Refreshing arrives as an update, the language change as a
    // label clean-up, and the store removal with its id.
    EXPECT_EQ(m_heard, (Heard{"a:update", "b:update", "c:update", "a:clean", "b:clean", "c:clean", "a:store 7",
                              "b:store 7", "c:store 7"}));
}

TEST_F(MapViewRegistry, ASecondViewOnTheCameraOfAFirstStandsWhereTheFirstStands)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    NamedView& first = AddView("first", *screen, {0.f, 0.f, 0.5f, 1.f});
    ASSERT_TRUE(first.View()->GetCameraView());
    ASSERT_TRUE(first.View()->GetCameraView()->Set2DScreenPos(pz::Vec2<double>(0.25, 0.375), false));

    NamedView& second = AddView("second", *screen, {0.5f, 0.f, 0.5f, 1.f});
    ASSERT_TRUE(second.View()->GetCameraView());
    // Two separate camera views, so the equal positions below mean that the position was carried
    // over, not that one object was read twice.
    ASSERT_NE(second.View()->GetCameraView(), first.View()->GetCameraView());
    pz::Vec2<double> position;
    pz::Vec2<int> size;
    ASSERT_TRUE(second.View()->GetCameraView()->Get2DScreenPos(position, size));
    EXPECT_DOUBLE_EQ(position.x, 0.25);
    EXPECT_DOUBLE_EQ(position.y, 0.375);
    EXPECT_EQ(second.GetRenderState()->m_cursorEnabled, 1) << "the first does not follow";
}

// Following switches the cursor off; a view turned to the camera of a following view does so
// on its own. (A new attachment cannot show it: a new camera view sets its camera at rest.)
TEST_F(MapViewRegistry, AViewTurnedToTheCameraOfAFollowingViewFollowsAlong)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    NamedView& first = AddView("first", *screen, {0.f, 0.f, 0.5f, 1.f});
    const std::shared_ptr<qorImpl::CCamera> own = MakeCamera();
    m_views.emplace_back(new NamedView("second", &m_heard));
    NamedView& second = *m_views.back();
    ASSERT_TRUE(second.Init());
    // Attached by hand since AddView would use the fixture's camera, and the second view must
    // start on one of its own.
    ASSERT_EQ(second.AttachRenderingArea(*screen, *own, {0.5f, 0.f, 0.5f, 1.f}), 0);

    const pz::shared_ptr<::ICamera> camera = first.View()->GetCamera();
    ASSERT_TRUE(camera);
    camera->SetTrackingMode(nullptr);
    ASSERT_TRUE(first.IsFollowingPosition(true));
    // Following in the first view leaves the second alone while the cameras differ, so the change
    // below is due to SetCamera.
    EXPECT_FALSE(second.IsFollowingPosition(true));
    EXPECT_EQ(second.GetRenderState()->m_cursorEnabled, 1);

    ASSERT_EQ(second.SetCamera(*m_camera), 0);
    ASSERT_EQ(second.View()->GetCamera(), camera);
    EXPECT_TRUE(second.IsFollowingPosition(true));
    EXPECT_EQ(second.GetRenderState()->m_cursorEnabled, 0) << "following began in the second view";
}

TEST_F(MapViewRegistry, MapUpdatesRedrawAndAReplacedWorldMapDropsTheRoutes)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    NamedView& view = AddView("v", *screen, {0.f, 0.f, 1.f, 1.f});
    Record(view);
    using Kind = DBReader::IUpdateListener::TUpdType;
    const struct {
        unsigned kind;
        size_t routesLeft;
        Heard heard;
    } cases[] = {{0, 2, {}},
                 {1, 2, {}},
                 {2, 2, {}},
                 // The emptied list's notice, then the update's own redraw.
                 {3, 0, {"v:update", "v:update"}},
                 {4, 2, {"v:update"}},
                 {5, 2, {"v:update"}}};
    for (const auto& c : cases) {
        // Only kind 3 empties the list, so without this the routes of one case would add to the
        // next: 2 left over and 2 new would make 4.
        view.RoutesCollection()->RemoveAll();
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(qortest::ShowRoute(*view.RoutesCollection(), pz::make_shared<CRouteSys>()), 0);
        // Showing a route redraws the view too; those entries must not count as the update's.
        m_heard.clear();
        view.MapUpdated(Kind(c.kind));
        EXPECT_EQ(m_heard, c.heard) << "kind " << c.kind;
        EXPECT_EQ(view.RoutesCollection()->GetRoutes().size(), c.routesLeft) << "kind " << c.kind;
    }
}

TEST_F(MapViewRegistry, RouteNoticesRedrawOnlyAValidView)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    NamedView& view = AddView("v", *screen, {0.f, 0.f, 1.f, 1.f});
    Record(view);
    // The cast picks the overload for routes, as ItemAdded also takes a category. The notice
    // redraws without needing the route, so null will do.
    view.ItemAdded(static_cast<const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute>*>(nullptr));
    view.ItemRemoved(static_cast<const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute>*>(nullptr));
    EXPECT_EQ(m_heard, (Heard{"v:update", "v:update"}));

    // The fixture's own view is not attached.
    m_view->ItemAdded(static_cast<const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute>*>(nullptr));
    m_view->MapUpdated(DBReader::IUpdateListener::TUpdType(4));
    EXPECT_EQ(m_heard.size(), 2u);
}

using qortest::OneStoreService;

TEST_F(MapViewRegistry, AnAddedCategoryBringsItsStoreOrShowsThePointsOfInterest)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    NamedView& view = AddView("v", *screen, {0.f, 0.f, 1.f, 1.f});
    Record(view);
    sdk_internal::TCollection* sdk = sdk_internal::TCollection::Get();
    ASSERT_NE(sdk, nullptr);
    std::unique_ptr<qorImpl::CLandmarkStoreMgr> saved = std::move(sdk->m_pLandmarkStoreMgr);
    sdk->m_pLandmarkStoreMgr.reset(new OneStoreService(&m_heard));
    auto& service = static_cast<OneStoreService&>(*sdk->m_pLandmarkStoreMgr);
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    ASSERT_TRUE(params);
    // Only the addresses count, as keys for adding and removing the callbacks. The offset from the
    // array's start gives the number in the journal: the second owner is 1.
    int owners[2];
    for (int& owner : owners)
        params->AddCallbacks(&owner, {}, dp::IExternalRenderParams::TStateCallback([this, &owner, &owners](uint32 id, bool on) {
                                 m_heard.push_back("visibility " + std::to_string(&owner - owners) + ": " +
                                                   std::to_string(id) + " " + std::to_string(on));
                             }),
                             {});

    // A category's id and its store's id decide what happens before the redraw that ends every
    // case. Id 17 in store 0x18000000 tells both owners "17 1", while id 4 in store 0x10000000
    // only redraws.
    const struct {
        const char* what;
        qorImpl::CLandmarkCategory category;
        Heard heard;
    } cases[] = {
        {"a user store's", qortest::CategoryOf(4, OneStoreService::kStore), {"store added, in use 1", "v:update"}},
        {"of a user store there is none of", qortest::CategoryOf(4, 0x08000006), {"v:update"}},
        {"a point-of-interest category", qortest::CategoryOf(17, 0x18000000),
         {"visibility 0: 17 1", "visibility 1: 17 1", "v:update"}},
        {"of another kind of store", qortest::CategoryOf(4, 0x10000000), {"v:update"}},
        {"of no store", qortest::CategoryOf(4, -1), {"v:update"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_heard.clear();
        view.ItemAdded(&c.category);
        EXPECT_EQ(m_heard, c.heard);
        EXPECT_EQ(service.store.GetUseCount(), 0) << "the use count is given back";
    }
    m_heard.clear();
    // The category that reached the owners above is used again. Those callbacks hang on no view,
    // so an empty journal shows that an unattached view does not even get as far as them.
    m_view->ItemAdded(&cases[2].category);
    EXPECT_EQ(m_heard, Heard{}) << "the fixture's view is not attached";

    // The callbacks capture the test and its local array, so they are removed before either goes.
    for (int& owner : owners)
        params->RemoveCallbacks(&owner);
    sdk->m_pLandmarkStoreMgr = std::move(saved);
}

using MapViewRegistryNoCore = qortest::PlatformTest;

TEST_F(MapViewRegistryNoCore, WithoutARenderingCoreNothingIsVisitedAndNoneIsMade)
{
    qortest::ScopedRegistry registry;
    EXPECT_EQ(Walk(Always), Heard{});
    qorImpl::CMapView::RefreshAllActiveViews();
    qorImpl::CMapView::LanguageChanged();
    qorImpl::CMapView::RemoveLmsFromAllViews(1);
    // Asked last, with false so that the question itself makes no core: it shows that neither the
    // walk nor the three notices made one.
    EXPECT_FALSE(qorImpl::SDK::GetSphereRender(false).first);
}

} // namespace

} // namespace MapViewRegistry_test
} // namespace
