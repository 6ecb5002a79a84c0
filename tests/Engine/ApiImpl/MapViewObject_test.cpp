/*
 * Tests how a map view is built, made current, drawn over and destroyed, and how its marker and
 * path collections get shown. Recording doubles replace the services a view talks to and write
 * into one journal per test, so comparing that journal with a list checks both which calls came
 * and their order. The filter tests activate a view, then question the callbacks it registered in
 * the shared render parameters under its own address. The overlay tests take the draw callback the
 * view installed and run it by hand on a recording renderer. The collection tests set the view's
 * validity and screen themselves and read back layers and per-view states. The refusal tests fail
 * heap requests one by one and expect a whole object or none.
 */
#include "support/ShownRoutes.h"
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LayerRecordingMapView.h"
#include "support/MapViewFixture.h"
#include "support/OverlayManagerFakes.h"
#include "support/PlatformFixture.h"
#include "support/LentLandmarkStore.h"
#include "support/StubPoiScheme.h"
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/SceneView.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewObject_test {

namespace {

using Journal = std::vector<std::string>;

// Knows the one category 1, without a file behind it.
class RecordingStore : public qorImpl::CLandmarkStore {
public:
    // The journal is held by reference, so it must outlive the store. The id goes into the journal
    // text and into the categories handed out, which lets a test tell one store from another.
    RecordingStore(int id, Journal& journal) : m_id(id), m_journal(journal) {}
    void RemoveFromMapView(qorImpl::CMapView*) override { m_journal.push_back("store " + std::to_string(m_id) + " off view"); }
    // For any id but 1 the answer is -11 and the output object is not touched.
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override
    {
        return id == 1 ? out.Assign(qortest::CategoryOf(1, m_id)) : -11;
    }
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override
    {
        return list.AppendItem(qortest::CategoryOf(1, m_id));
    }

private:
    int m_id;
    Journal& m_journal;
};

// Records the manager's listeners and hands out the stores it was given, and else its map POI store.
class RecordingStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    explicit RecordingStoreMgr(Journal& journal) : m_journal(journal) {}
    // Returns whatever the test put in m_addResult. The call is written down and the pointer kept
    // even when that result is a failure, so a later removal can still be matched against it.
    int AddListener(qor::Listener<qor::ILandmarkStoreListener> listener) override
    {
        m_journal.push_back("add listener");
        // Kept as a bare address, for comparison in RemoveListener and for tests that ask who
        // registered. It is not cleared on removal.
        m_listener = listener.getRawPointer();
        // What the view had set up by the time it listened.
        if (auto* view = dynamic_cast<qorImpl::CMapView*>(m_listener)) {
            m_storesAtListen = view->LandmarkStores()->GetStoresCount();
            m_allPoiAtListen = view->LandmarkStores()->ContainsAllPOICategs();
        }
        return m_addResult;
    }
    // Compares addresses, so removing a listener other than the last one added shows up as "remove
    // another" and breaks the expected journal.
    void RemoveListener(qor::Listener<qor::ILandmarkStoreListener> listener) override
    {
        m_journal.push_back(listener.getRawPointer() == m_listener ? "remove listener" : "remove another");
    }
    // Each successful lookup counts as one use, and ReleaseLandmarkStore takes one off, so m_uses
    // is back at 0 exactly when every lookup was paired with a release. An unknown id returns null
    // before the count is raised and therefore needs no release.
    qorImpl::CLandmarkStoreBase* GetLandmarkStore(int id) override
    {
        const auto found = m_stores.find(id);
        if (found == m_stores.end() && id != kMapPoisStoreId)
            return nullptr;
        ++m_uses;
        // A store the test put in the map wins over the built-in one, even under the map POI id.
        // The cast gives both branches of the conditional the same pointer type.
        return found == m_stores.end() ? static_cast<qorImpl::CLandmarkStoreBase*>(&m_pois) : found->second.get();
    }
    void ReleaseLandmarkStore(qor::ILandmarkStore*) override { --m_uses; }

    // The answer for the next AddListener calls: 0 accepts the listener, and a test sets a
    // negative code to refuse it.
    int m_addResult = 0;
    int m_uses = 0;
    // Stays -1 until a view registers, so a count of 0 stores at that moment could be told from no
    // registration at all.
    int m_storesAtListen = -1;
    bool m_allPoiAtListen = false;
    qor::ILandmarkStoreListener* m_listener = nullptr;
    std::map<int, std::unique_ptr<RecordingStore>> m_stores;
    qorImpl::CMapPoiLandmarkStore m_pois{unsigned(kMapPoisStoreId)};

private:
    Journal& m_journal;
};

// Reports only that the traffic overlay was told to drop the view. The journal entry does not say
// which view, since the tests delete one at a time.
class RecordingTrafficManager : public CTrafficManager {
public:
    explicit RecordingTrafficManager(Journal& journal) : m_journal(journal) {}
    void RemoveFromMapView(qorImpl::CMapView*) override { m_journal.push_back("traffic off view"); }

private:
    Journal& m_journal;
};

// Owns its recording manager and hands out the same shared instance on each request, so whatever
// the view does with the traffic overlay lands in the test's journal.
class RecordingTraffic : public qorImpl::CTraffic {
public:
    explicit RecordingTraffic(Journal& journal) : m_manager(pz::make_shared<RecordingTrafficManager>(journal)) {}
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_manager; }

private:
    pz::shared_ptr<CTrafficManager> m_manager;
};

class RecordingNavigationSys : public CNavigationSys {
public:
    explicit RecordingNavigationSys(Journal& journal) : m_journal(journal) {}
    void RemoveNavigationEventsListener(void*) override { m_journal.push_back("navigation listener removed"); }

private:
    Journal& m_journal;
};

// Hands out the address of a member, so the navigation system lives exactly as long as this
// service.
class RecordingNavigation : public qorImpl::CNavigationService {
public:
    explicit RecordingNavigation(Journal& journal) : m_sys(journal) {}
    CNavigationSys* GetNavigationSys() override { return &m_sys; }

private:
    RecordingNavigationSys m_sys;
};

// A route's map presentation that records when it is told to forget a view.
class ForgettingPresentation : public IRouteDataProvider {
public:
    ForgettingPresentation(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    void ShowTurnArrow(unsigned, qorImpl::CMapView*, pz::Vec2<int>&, double&) override {}
    void HideTurnArrow(unsigned, qorImpl::CMapView*) override {}
    // A null view is spelled out in the entry, so a caller that passes null gives "route a off
    // view (null)" and fails the comparison instead of passing unseen.
    void RemoveFromMapView(qorImpl::CMapView* view) override { m_journal.push_back(m_name + " off view" + (view ? "" : " (null)")); }
    void AddToMapView(qorImpl::CMapView*, unsigned) override {}
    const dp::CDataProvider* GetWaypointsDataProvider() const override { return nullptr; }
    bool IsTrafficRouteLink(unsigned, unsigned) const override { return false; }
    bool IsTrafficRouteTile(unsigned) const override { return false; }

private:
    std::string m_name;
    Journal& m_journal;
};

// Only borrows the presentation, which the test keeps on its stack and which must outlive the
// route. Null is allowed and stands for a route that has nothing on the map.
class PresentedRoute : public CRouteSys {
public:
    explicit PresentedRoute(IRouteDataProvider* presentation) : m_presentation(presentation) {}
    IRouteDataProvider* GetDataProvider() const override { return m_presentation; }

private:
    IRouteDataProvider* m_presentation;
};

// Marks a null view in its entry in the same way as the route presentation does, so both the order
// and the argument of the call are checked.
class LeavingOverlayManager : public qortest::FakeOverlayManager {
public:
    LeavingOverlayManager(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    void RemoveFromMapView(qorImpl::CMapView* view) override { m_journal.push_back(m_name + " off view" + (view ? "" : " (null)")); }

private:
    std::string m_name;
    Journal& m_journal;
};

// Holds managers as a style's overlays do, and gives none back to the service when it goes.
class HeldOverlays : public qorImpl::COverlayCollection {
public:
    ~HeldOverlays() override { Clear(); }
    // Takes over the caller's reference and pairs it with an empty set. A null manager is stored
    // like any other, which lets a test put a gap in the list.
    void Hold(pz::shared_ptr<COverlayManager> manager) { m_overlays.push_back(TEntry(std::move(manager), pz::set<int>())); }
};

class OverlaysView : public qorImpl::CMapView {
public:
    using qorImpl::CMapView::CMapView;
    // After Init, which makes the view's own collection.
    HeldOverlays* UseHeldOverlays()
    {
        // The view's own collection is destroyed by the reset and the view owns the new one. The
        // returned pointer is only borrowed and ends with the view.
        auto* held = new HeldOverlays;
        m_overlayCollection.reset(held);
        return held;
    }
};

// A view whose validity the test decides.
class ToggledView : public qorImpl::CMapView {
public:
    using qorImpl::CMapView::CMapView;
    bool IsValid() const override { return m_valid; }
    bool m_valid = false;
};

// The one shared instance in which a view registers its filter callbacks. Asking it is how the
// tests see what an activation or a destruction changed.
pz::shared_ptr<dp::IExternalRenderParams> Params()
{
    return dp::IExternalRenderParams::Instance();
}

// Sets up a platform heap, a service registry and an SDK without any screen. That is enough for
// views which are constructed, activated and destroyed but not drawn.
class MapViewObjectTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        // The map's points of interest: a scheme of 200 categories behind the SDK's manager.
        m_scheme = std::make_unique<qortest::ScopedStubPoiScheme>(kPoiCategories);
        m_stores = std::make_unique<qortest::PoiStoreMgr>();
        // The registry is only lent the manager, and m_stores stays its owner. TearDown must
        // therefore drop the registry before the stores, or the registry would point at a deleted
        // manager.
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(m_stores.get()));
        // Checked here because the tests call through the pointer without looking. A fatal failure
        // in SetUp skips the test body, while TearDown still runs.
        ASSERT_TRUE(Params());
    }
    // The order matters: the SDK and the registry go first, then the manager the registry
    // borrowed, then the scheme. The base class comes last because it checks the platform heap for
    // leaks, so everything allocated there has to be gone by then.
    void TearDown() override
    {
        m_sdk.reset();
        m_registry.reset();
        m_stores.reset();
        m_scheme.reset();
        // The render parameters live on the platform heap until the SDK's release lets them go.
        sdk_internal::CDataProviderCustomization::Release();
        qortest::PlatformTest::TearDown();
    }
    // Also the number that separates the two filter modes: a view holding all 200 categories needs
    // no category callback, a view holding fewer does.
    static constexpr int kPoiCategories = 200;
    Journal m_journal;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    std::unique_ptr<qortest::ScopedStubPoiScheme> m_scheme;
    std::unique_ptr<qortest::PoiStoreMgr> m_stores;
};

TEST_F(MapViewObjectTest, ProduceFailsWithMinusFourteenAndLeavesNothingOnAnyRefusedAllocation)
{
    RecordingStoreMgr manager(m_journal);
    qorImpl::CMapView* view = nullptr;
    // A plain run with nothing refused comes first. It shows that one production and one release
    // give exactly one added and one removed listener, which the loop below relies on.
    ASSERT_EQ(qorImpl::CMapView::Produce(view, &manager, {}), 0);
    ASSERT_NE(view, nullptr);
    view->Release();
    EXPECT_EQ(m_journal, (Journal{"add listener", "remove listener"}));

    // Every allocation of the platform heap in turn refused: either the view is whole or there is
    // none, and the heap holds nothing of it afterwards (the platform fixture checks the leaks).
    bool refusedTheView = false;
    // A step refuses only the k-th request. When production makes fewer than k requests, nothing
    // is refused and the branch for a whole view is taken.
    for (uint64 k = 1; k <= 8; ++k) {
        m_journal.clear();
        // The output starts as a non-null address that is no view, so the null check after a
        // failure proves that Produce itself cleared it. The pointer is never followed.
        view = reinterpret_cast<qorImpl::CMapView*>(&manager);
        int result;
        {
            // The scope ends the refusals right after Produce, so the release and the checks run
            // on a working heap.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            result = qorImpl::CMapView::Produce(view, &manager, {});
        }
        if (result != 0) {
            EXPECT_EQ(result, -14) << k;
            EXPECT_EQ(view, nullptr) << k;
            refusedTheView = true;
        } else {
            ASSERT_NE(view, nullptr) << k;
            view->Release();
        }
        // A failure before the listener was added leaves 0 entries, and a view built and taken
        // down leaves 2. A lone "add listener" would make the size 1 and show a listener left
        // behind.
        EXPECT_EQ(m_journal.size() % 2, 0u) << "every listener added is removed: " << k;
    }
    // Without this the loop could pass with 8 successful productions and say nothing about
    // refusals.
    EXPECT_TRUE(refusedTheView);
}

// Each allocation of a production refused in turn: a view handed out has its overlay
// collection, whichever request the heap refused.
TEST_F(MapViewObjectTest, AProducedViewHasItsOverlayCollectionOrThereIsNoView)
{
    RecordingStoreMgr manager(m_journal);
    qortest::RefusalSweep sweep;
    // The sweep decides how many steps there are, so the test follows the number of requests a
    // production makes instead of fixing it.
    while (sweep.Next()) {
        SCOPED_TRACE("refused request " + std::to_string(sweep.Step()));
        qorImpl::CMapView* view = nullptr;
        int result;
        {
            // The guard refuses requests only while it lives. Ending it with this scope keeps the
            // checks and the release out of the refusals.
            auto refusing = sweep.Refusing();
            result = qorImpl::CMapView::Produce(view, &manager, {});
        }
        if (result == 0) {
            ASSERT_NE(view, nullptr);
            EXPECT_NE(view->OverlayCollection(), nullptr);
            view->Release();
        } else {
            EXPECT_EQ(result, -14);
            EXPECT_EQ(view, nullptr);
        }
    }
    // Proves that the sweep refused something; a sweep without a single refusal would check only
    // the ordinary case.
    EXPECT_GT(sweep.RefusedSteps(), 0u);
}

TEST_F(MapViewObjectTest, ProduceUnwindsAConstructionWhoseStoreListenerIsRefused)
{
    RecordingStoreMgr manager(m_journal);
    // The manager still records the call but answers -14, so the construction fails at the
    // listener, after the built-in stores are in. Produce has to hand the same code on and give no
    // view.
    manager.m_addResult = -14;
    qorImpl::CMapView* view = nullptr;
    EXPECT_EQ(qorImpl::CMapView::Produce(view, &manager, {}), -14);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(m_journal, (Journal{"add listener"})) << "a listener never added is not removed";
}

// Records the pairs the view's collection tells it of, from the moment it listens.
class PairListeningView : public qorImpl::CMapView {
public:
    using qorImpl::CMapView::CMapView;
    void ItemAdded(const qorImpl::CLandmarkCategory* category) override
    {
        heard.push_back("+" + std::to_string(category->GetLandmarkStoreId()) + "/" + std::to_string(category->GetId()));
    }
    Journal heard;
};

TEST_F(MapViewObjectTest, ConstructionAddsTheBuiltInStoresInOrderThenListens)
{
    RecordingStoreMgr manager(m_journal);
    qorImpl::CMapView view(&manager, {});
    const qorImpl::CLandmarkStoresCollection& stores = *view.LandmarkStores();
    ASSERT_EQ(stores.GetStoresCount(), 4);
    // The store type sits above bit 27 of the id: type 2 gives 0x10000000, type 3 gives
    // 0x18000000, type 4 gives 0x20000000 and type 5 gives 0x28000000. Type 1, 0x08000000, is
    // checked to be absent below.
    for (int type : {2, 3, 4, 5})
        EXPECT_TRUE(stores.Contains(type << 27)) << type;
    // The two counts show two ways of holding a store. The POI store lists each of its 200
    // categories, while a store taken as a whole lists none, so a count of 0 does not mean that
    // the store is missing.
    EXPECT_EQ(stores.GetCategoriesCount(0x18000000), kPoiCategories) << "every POI category";
    EXPECT_EQ(stores.GetCategoriesCount(0x10000000), 0) << "a whole store";
    EXPECT_TRUE(stores.ContainsAllPOICategs());
    EXPECT_FALSE(stores.Contains(1 << 27));
    EXPECT_EQ(manager.m_listener, static_cast<qor::ILandmarkStoreListener*>(&view));
    EXPECT_EQ(manager.m_storesAtListen, 4) << "the built-in stores are in before the manager is listened to";
    EXPECT_TRUE(manager.m_allPoiAtListen);

    // The item listener comes after the built-in stores: a later pair is heard, they were not.
    PairListeningView listening(&manager, {});
    EXPECT_TRUE(listening.heard.empty());
    // Category 7 is already in, since construction adds every POI category. It has to be removed
    // first so that adding it is a real change the listener hears of. The store id 0x18000000 is
    // 402653184 in the journal text.
    ASSERT_EQ(listening.LandmarkStores()->RemoveStoreCategoryId(0x18000000, 7), 0);
    ASSERT_EQ(listening.LandmarkStores()->AddStoreCategoryId(0x18000000, 7), 0);
    EXPECT_EQ(listening.heard, (Journal{"+402653184/7"}));
    // Both views are still alive here, so the balance also shows that a view does not hold on to a
    // store between calls.
    EXPECT_EQ(manager.m_uses, 0) << "every store asked for is given back";
}

// --- point-of-interest filters ---

TEST_F(MapViewObjectTest, AllPoiCategoriesRegisterOnlyTheStoreFilter)
{
    qorImpl::CMapView view(nullptr, {});
    ASSERT_TRUE(view.LandmarkStores()->ContainsAllPOICategs());
    // Activation registers the callbacks under the view's address, which is why the queries pass
    // the view as the key. With all 200 categories held, nothing has to be decided per category,
    // and only the id callback is registered.
    view.SetCurrentView(true);
    EXPECT_FALSE(Params()->HasPairCallback(&view));
    EXPECT_FALSE(Params()->HasStateCallback(&view));
    // The id callback is asked with a store type, not a full store id. It answers true for a type
    // the view does not hold: 3 and 2 give false, 1 gives true.
    ASSERT_TRUE(Params()->HasIdCallback(&view));
    // Types 2..5 are the view's, type 1 is not.
    EXPECT_FALSE(Params()->AskIdCallbacks(3));
    EXPECT_FALSE(Params()->AskIdCallbacks(2));
    EXPECT_TRUE(Params()->AskIdCallbacks(1));
    view.SetCurrentView(false);
    EXPECT_FALSE(Params()->HasIdCallback(&view));
}

TEST_F(MapViewObjectTest, CategoryFilterRemembersItsLastAnswerAndStartsAtZeroShown)
{
    qorImpl::CMapView view(nullptr, {});
    qorImpl::CLandmarkStoresCollection& stores = *view.LandmarkStores();
    // Leaves categories 100 and 0 out of 200, so the view no longer holds them all and has to
    // register the category callback on activation.
    stores.RemoveAllStoreCategories(0x18000000);
    stores.AddStoreCategoryId(0x18000000, 100);
    stores.AddStoreCategoryId(0x18000000, 0);
    view.SetCurrentView(true);
    ASSERT_TRUE(Params()->HasPairCallback(&view));
    EXPECT_FALSE(Params()->HasStateCallback(&view)) << "no category change function";
    EXPECT_TRUE(Params()->HasIdCallback(&view));

    struct Case {
        unsigned category;
        bool hidden;
    };
    // The third question repeats the second, so it is answered from the memory, and the fourth
    // goes back to an id that has been replaced there. The callback answers true for hidden: 100
    // is held and shown, 101 is not held and hidden.
    const Case cases[] = {{100, false}, {101, true}, {101, true}, {100, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Params()->AskPairCallbacks(c.category, 77), c.hidden) << c.category;

    // The answer for the same id is repeated without asking the collection again: it changes
    // under the filter, and the repeated id still answers the old value.
    stores.RemoveStoreCategoryId(0x18000000, 100);
    EXPECT_FALSE(Params()->AskPairCallbacks(100, 0)) << "remembered";
    EXPECT_TRUE(Params()->AskPairCallbacks(102, 0));
    EXPECT_TRUE(Params()->AskPairCallbacks(100, 0)) << "asked again after another id";

    view.SetCurrentView(false);
    EXPECT_FALSE(Params()->HasPairCallback(&view));
    EXPECT_FALSE(Params()->HasIdCallback(&view));
}

TEST_F(MapViewObjectTest, CategoryFilterMemoryStartsAtIdZeroNotHidden)
{
    qorImpl::CMapView view(nullptr, {});
    // Category 0 is not in the collection, yet the first question for it answers the initial
    // memory: shown.
    view.LandmarkStores()->RemoveAllStoreCategories(0x18000000);
    // Any held category other than 0 and 5 would do. Category 0 must be missing, because only then
    // does the answer from the initial memory differ from a real lookup.
    view.LandmarkStores()->AddStoreCategoryId(0x18000000, 4);
    view.SetCurrentView(true);
    // The memory starts as id 0, shown, so this question matches it and gives false. Asking 5
    // overwrites the memory with id 5, hidden, and the next question for 0 reaches the collection
    // and gives true.
    EXPECT_FALSE(Params()->AskPairCallbacks(0, 0));
    EXPECT_TRUE(Params()->AskPairCallbacks(5, 0));
    EXPECT_TRUE(Params()->AskPairCallbacks(0, 0)) << "once another id was asked, 0 is looked up";
    view.SetCurrentView(false);
}

TEST_F(MapViewObjectTest, SecondActivationKeepsTheFirstFunctionsAndDestructionLeavesNoEntry)
{
    auto view = std::make_unique<qorImpl::CMapView>(nullptr, qor::Listener<qor::IMapViewListener>());
    // Only the address is kept. After the view is gone it serves as a lookup key and is never
    // followed.
    const void* key = view.get();
    view->LandmarkStores()->RemoveStoreCategoryId(0x18000000, 3);
    // Two categories are removed so that the set stays incomplete when 3 comes back: 198 of 200,
    // then 199. With only 3 removed, adding it again would complete the set, and the second
    // activation would no longer be one that needs a category callback.
    view->LandmarkStores()->RemoveStoreCategoryId(0x18000000, 4);
    view->SetCurrentView(true);
    // The first function has its memory of id 3 (hidden); a second registration would start anew.
    EXPECT_TRUE(Params()->AskPairCallbacks(3, 0));
    view->LandmarkStores()->AddStoreCategoryId(0x18000000, 3);
    view->SetCurrentView(true);
    // A new function would start from its initial memory, look up 3, find it held again and answer
    // false. The answer true can only come from the first function's memory.
    EXPECT_TRUE(Params()->AskPairCallbacks(3, 0)) << "the first function, with its memory, stays";
    // The view is destroyed while still current, without a deactivation first, so removing the
    // callbacks is left to the destructor.
    view.reset();
    EXPECT_FALSE(Params()->HasPairCallback(key));
    EXPECT_FALSE(Params()->HasStateCallback(key));
    EXPECT_FALSE(Params()->HasIdCallback(key));
}

TEST_F(MapViewObjectTest, ActivationMakesTheViewCurrentWithNoticeBeforeTheFilters)
{
    // Declaring the object is all it takes to be notified; no call here registers it. It looks at
    // the filters from inside the notice, the only moment at which the order of the two steps can
    // be seen.
    struct Listener : qorImpl::ICurrentMapViewChangeListener {
        void OnCurrentViewChange(const qorImpl::CMapView* newView, const qorImpl::CMapView*) override
        {
            seen = newView;
            filtersThen = Params()->HasIdCallback(newView);
        }
        const qorImpl::CMapView* seen = nullptr;
        // Starts as true, so the later false proves that the notice came and found no filter yet.
        bool filtersThen = true;
    } listener;
    qorImpl::CMapView view(nullptr, {});
    qorImpl::CMapView::CSphereViewListener sphere(view);
    // Goes through the listener the scene view would call, so the whole path from the change of
    // state to the current view and its filters is covered.
    sphere.ActivateStateChanged(true);
    EXPECT_EQ(listener.seen, &view);
    EXPECT_FALSE(listener.filtersThen) << "current first, filters after";
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), &view);
    EXPECT_TRUE(Params()->HasIdCallback(&view));
    // Cleared so that a notice on deactivation would show up as a non-null pointer.
    listener.seen = nullptr;
    sphere.ActivateStateChanged(false);
    EXPECT_EQ(listener.seen, nullptr) << "no notice when it goes inactive";
    EXPECT_FALSE(Params()->HasIdCallback(&view));
    // Leaves the SDK without a current view before the local view goes out of scope.
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
}

// --- collections reaching the view ---

// --- destruction ---

TEST_F(MapViewObjectTest, DestructionTellsEveryServiceInOrderAndCancelsItsSingleShots)
{
    m_registry->m_pTraffic.reset(new RecordingTraffic(m_journal));
    m_registry->m_pNavigationService.reset(new RecordingNavigation(m_journal));
    RecordingStoreMgr manager(m_journal);
    // The shift binds tighter than the or, so this is type 1 with number 4: 134217728 + 4 =
    // 134217732. That number appears in the expected journal entry for the store.
    const int userStore = 1 << 27 | 4;
    manager.m_stores[userStore].reset(new RecordingStore(userStore, m_journal));
    // Takes the place of the manager's own POI store, so a call to it would be recorded. The
    // expected journal has no entry for it: of the two recording stores, only the user's is told.
    manager.m_stores[0x18000000].reset(new RecordingStore(0x18000000, m_journal));
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(timer, nullptr);

    auto* view = new OverlaysView(&manager, {});
    ASSERT_TRUE(view->Init());
    view->LandmarkStores()->AddAllStoreCategories(userStore);
    // Routes: with a presentation and without one.
    ForgettingPresentation first("route a", m_journal), second("route b", m_journal);
    qorImpl::CRoutesCollection& routes = *view->RoutesCollection();
    // The route without a presentation stands between the other two, so the entry for route b
    // shows that the destructor passes over the null and goes on.
    for (IRouteDataProvider* presentation : {static_cast<IRouteDataProvider*>(&first), static_cast<IRouteDataProvider*>(nullptr),
                                             static_cast<IRouteDataProvider*>(&second)})
        ASSERT_EQ(qortest::ShowRoute(routes, pz::make_shared<PresentedRoute>(presentation)), 0);
    HeldOverlays* overlays = view->UseHeldOverlays();
    overlays->Hold(pz::make_shared<LeavingOverlayManager>("overlay 1", m_journal));
    // An empty entry in the middle again, to show that a null manager does not end the walk over
    // the overlays.
    overlays->Hold(pz::shared_ptr<COverlayManager>());
    overlays->Hold(pz::make_shared<LeavingOverlayManager>("overlay 2", m_journal));
    view->SetCurrentView(true);
    bool fired = false;
    // A single shot with no delay, tied to the view's address. It is due at the next timer event,
    // so only the destructor's cancelling can keep it from firing.
    ASSERT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&fired] { fired = true; },
                                                                     static_cast<const void*>(view)));
    // Construction already wrote "add listener". Clearing here leaves exactly what the destructor
    // causes.
    m_journal.clear();
    const void* key = view;
    delete view;

    EXPECT_EQ(m_journal, (Journal{"route a off view", "route b off view", "traffic off view", "remove listener",
                                  "overlay 1 off view", "overlay 2 off view",
                                  "store " + std::to_string(userStore) + " off view", "navigation listener removed"}));
    EXPECT_EQ(manager.m_uses, 0) << "every store asked for is given back";
    EXPECT_FALSE(Params()->HasIdCallback(key));
    // Runs the timer after the view is gone. A shot left in the queue would set the flag here.
    timer->TimerEvent();
    EXPECT_FALSE(fired);
    m_registry->m_pTraffic.reset();
    m_registry->m_pNavigationService.reset();
}

// --- release ---

class MapViewReleaseTest : public qortest::MapViewTest {
protected:
    // Makes a view and attaches it to the whole of a screen on m_host. The caller owns the result
    // and has to call Release. The checks are EXPECTs because gtest's fatal ASSERT macros cannot
    // be used in a function that returns a value; the view may therefore be null.
    qorImpl::CMapView* AttachedView()
    {
        qorImpl::CMapView* view = nullptr;
        EXPECT_EQ(qorImpl::CMapView::Produce(view, nullptr, {}), 0);
        if (view != nullptr) {
            EXPECT_EQ(view->AttachRenderingArea(*MakeScreen(m_host), *m_camera, {0, 0, 1, 1}), 0);
        }
        return view;
    }
};

TEST_F(MapViewReleaseTest, ReleaseLogsDeletesAndGivesTheContextBack)
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CMapView* view = AttachedView();
    ASSERT_NE(view, nullptr);
    // Taken after attaching, so that only the calls made by Release are counted.
    const int made = m_host.makeCurrentCalls, done = m_host.doneCurrentCalls;
    qortest::ScopedCaptureLog log;
    char expected[64];
    // Built before Release, while the pointer still names a live view. The address ties the log
    // line to this very view.
    std::snprintf(expected, sizeof expected, "> Map service deleted (%p)", static_cast<void*>(view));
    view->Release();
    for (const qortest::LogLine& line : log.Matching(expected))
        EXPECT_NE(qortest::LoggedMessage(line).find("<SDK><"), std::string::npos) << line.text;
    // One context is made current for the deletion and one given back, so the two counters rise by
    // the same single step.
    EXPECT_EQ(m_host.makeCurrentCalls, made + 1);
    // Left current, the context stays on this thread and the render thread cannot take it.
    EXPECT_EQ(m_host.doneCurrentCalls, done + 1);
    EXPECT_EQ(log.Matching(expected).size(), 1u) << expected;
}

TEST_F(MapViewReleaseTest, ReleaseAfterTheShutDownOnlyLogsButStillGivesTheContextBack)
{
    qorImpl::CMapView* view = nullptr;
    {
        // The view is made under a valid SDK that ends with this scope, while the view itself goes
        // on living. This puts Release in the state after a shut-down.
        qortest::ScopedFakeSdk sdk;
        view = AttachedView();
    }
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(qorImpl::SDK::IsValid());
    const int done = m_host.doneCurrentCalls;
    qortest::ScopedCaptureLog log;
    view->Release();
    EXPECT_EQ(m_host.doneCurrentCalls, done + 1);
    EXPECT_EQ(log.Matching("Map service deleted").size(), 1u);
    // Still alive: the shut-down would own it; here the test frees it.
    qortest::ScopedFakeSdk sdk;
    // With a valid SDK in place again, the second Release does delete the view. Without it the
    // view would be leaked.
    view->Release();
}

TEST_F(MapViewReleaseTest, ReleaseWithoutAHostContextMakesNothingCurrent)
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CMapView* view = nullptr;
    // Produced but never attached, so there is no host whose context could be taken, and both
    // counters must stay at 0.
    ASSERT_EQ(qorImpl::CMapView::Produce(view, nullptr, {}), 0);
    view->Release();
    EXPECT_EQ(m_host.makeCurrentCalls, 0);
    EXPECT_EQ(m_host.doneCurrentCalls, 0);
}

} // namespace
} // namespace MapViewObject_test
} // namespace

namespace {
namespace MapViewObject_test_overlay {

// A scene view with a TROL image of its own.
class TrolSceneView : public SceneView {
public:
    // A null image is accepted and gives a scene view without one, which the focus frame test uses
    // to keep the image out of its quads.
    explicit TrolSceneView(pz::shared_ptr<pz::Offscreen> trol)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_trol(std::move(trol))
    {
    }
    pz::shared_ptr<pz::Offscreen> GetTROLOffscreen() const override { return m_trol; }

private:
    pz::shared_ptr<pz::Offscreen> m_trol;
};

// Keeps the textured quads: positions in eighths, texture coordinates and colour of each vertex.
class QuadRecorder : public qortest::GlobeRenderRecorder {
public:
    struct Vertex {
        short x, y;
        unsigned short u, v;
        uint8_t colour[4];
    };
    using qortest::GlobeRenderRecorder::DrawTriangles;
    void DrawTriangles(const renderer::IPackedPolygon& p) override
    {
        std::vector<Vertex> quad;
        const uint8_t* bytes = static_cast<const uint8_t*>(p.vertices);
        for (int i = 0; i < p.vertexCount; ++i) {
            Vertex v{};
            const uint8_t* at = bytes + size_t(i) * p.GetVertexSize();
            // The top byte of an attribute is its byte offset inside the vertex: 0x08000000 >> 24
            // is 8. The values are copied with memcpy because nothing promises that the address is
            // aligned for a short, and y follows x two bytes later.
            std::memcpy(&v.x, at + (p.GetPositionAttribute() >> 24), 2);
            std::memcpy(&v.y, at + (p.GetPositionAttribute() >> 24) + 2, 2);
            std::memcpy(&v.u, at + (p.GetTexCoordAttribute() >> 24), 2);
            std::memcpy(&v.v, at + (p.GetTexCoordAttribute() >> 24) + 2, 2);
            std::memcpy(v.colour, at + (p.GetColorAttribute() >> 24), 4);
            quad.push_back(v);
        }
        quads.push_back(quad);
    }
    std::vector<std::vector<Vertex>> quads;
};

class MapViewOverlayTest : public qortest::MapViewTest {
protected:
    // Attached over a host of dpi; the installed overlay procedure, then the scene view replaced.
    pz::function<void, NCScreenRenderer*> AttachAt(int dpi, pz::shared_ptr<IView> scripted)
    {
        // The dpi has to be set before attaching, because the overlay procedure takes its cursor
        // scale when it is installed.
        m_host.dpi = dpi;
        EXPECT_EQ(Attach(*MakeScreen(m_host), {0.f, 0.f, 1.f, 1.f}), 0);
        EXPECT_NE(m_view->GetScreenRenderer(), nullptr);
        // Falls back to an empty function when there is no renderer, so that the caller's own
        // check on the overlay fails instead of a null pointer being followed.
        pz::function<void, NCScreenRenderer*> overlay =
            m_view->GetScreenRenderer() ? m_view->GetScreenRenderer()->GetDrawCallback() : pz::function<void, NCScreenRenderer*>();
        // Done after attaching, which needs the real scene view. That one is kept in
        // m_realSceneView; passing null leaves it in place.
        if (scripted)
            m_realSceneView = m_view->Swap(scripted);
        return overlay;
    }
    static pz::shared_ptr<pz::Offscreen> Trol20x9()
    {
        auto image = pz::make_shared<pz::Offscreen>();
        // A row padding of 8 makes the stride 24, so a copy of the whole block would shear it.
        EXPECT_TRUE(image->Create(20, 9, pz::Offscreen::clrDepth256, pz::Offscreen::ctRGB, 8));
        // Each pixel gets its own value, from 1 to 1 + 19 + 160 = 180. All fit in a byte and none
        // is 0, so a 0 in the texture can only be padding, and a shifted row shows at once. Pixel
        // (0,1) holds 21 and lies at offset 24, not 20.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 20; ++x)
                image->GetImage()[y * image->GetStride() + x] = uint8_t(1 + x + 20 * y);
        return image;
    }
};

TEST_F(MapViewOverlayTest, CursorScaleIsFixedAtInstallation)
{
    const struct {
        int dpi;
        float armEnd; // the left arm reaches 20 units out
    } cases[] = {{96, 20.f}, {280, 40.f}, {140, 20.f}};
    // The arm is 20 long at 96 and 140 dpi and doubled at 280. With the cursor at x = 100, the
    // leftmost point is 100 - 20 + 0.5 = 80.5, or 60.5 for the doubled one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        pz::function<void, NCScreenRenderer*> overlay = AttachAt(c.dpi, nullptr);
        ASSERT_TRUE(overlay);
        ASSERT_EQ(m_view->SetCursorScreenPosition({100, 50}), 0);
        m_host.dpi = 999; // a later change of the screen does not reach the installed scale
        qortest::GlobeRenderRecorder gl;
        gl.SetViewport(0, 0, 800, 600);
        NCScreenRenderer renderer(&gl, nullptr);
        overlay(&renderer);
        ASSERT_EQ(gl.lines.size(), 1u);
        float minX = 1e9f;
        // The points are stored flat, three floats each with x first, hence the step of 3.
        for (size_t i = 0; i < gl.lines[0].points.size(); i += 3)
            minX = std::min(minX, gl.lines[0].points[i]);
        EXPECT_EQ(minX, 100 - c.armEnd + 0.5f);
        // Each round attaches anew, so the area has to be given up first for the next dpi to reach
        // a fresh installation.
        m_view->DetachRenderingArea();
    }
}

TEST_F(MapViewOverlayTest, TrolImageGoesRowByRowIntoAPowerOfTwoTextureDrawnTintedInTheCentre)
{
    pz::function<void, NCScreenRenderer*> overlay = AttachAt(96, pz::make_shared<TrolSceneView>(Trol20x9()));
    ASSERT_TRUE(overlay);
    // The cursor is switched off so that it adds nothing to what the recorder collects.
    m_view->GetRenderState()->m_cursorEnabled = 0;
    QuadRecorder gl;
    gl.SetViewport(0, 0, 800, 600);
    NCScreenRenderer renderer(&gl, nullptr);
    overlay(&renderer);
    EXPECT_TRUE(gl.Of("LoadTexture").empty()) << "the switch is off";

    m_view->GetRenderState()->m_trolDisplay = true;
    overlay(&renderer);
    const std::vector<std::string> loads = gl.Of("LoadTexture");
    ASSERT_EQ(loads.size(), 1u);
    // Both sides are rounded up to a power of two, 20 to 32 and 9 to 16. Searching backwards from
    // position 0 tests only whether the text begins this way.
    EXPECT_EQ(loads[0].rfind("LoadTexture(32x16 0x1080", 0), 0u) << loads[0];
    ASSERT_EQ(gl.textureBytes.size(), 1u);
    const std::vector<uint8_t>& texels = gl.textureBytes.begin()->second;
    ASSERT_EQ(texels.size(), 32u * 16u);
    // Rows start every 32 texels here but every 24 bytes in the image. Pixel (3,2) has the value 1
    // + 3 + 40 = 44 and must be at index 2 * 32 + 3 = 67. Everything right of column 19 or below
    // row 8 has to be 0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(texels[size_t(y) * 32 + x], x < 20 && y < 9 ? uint8_t(1 + x + 20 * y) : 0) << x << "," << y;
    EXPECT_EQ(gl.Of("DeleteTexture").size(), 1u) << "deleted in the same run";

    ASSERT_EQ(gl.quads.size(), 1u);
    const qor::RectType<int> v = m_view->GetViewport(true, true);
    // The divisor is a float so that an odd size keeps its half pixel. The image is centred on
    // this point, 10 to each side and 4.5 up and down.
    const float cx = v.x + v.width / 2.0f, cy = v.y + v.height / 2.0f;
    short minX = SHRT_MAX, maxX = SHRT_MIN, minY = SHRT_MAX, maxY = SHRT_MIN;
    unsigned short maxU = 0, maxV = 0;
    for (const QuadRecorder::Vertex& p : gl.quads[0]) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        maxU = std::max(maxU, p.u), maxV = std::max(maxV, p.v);
        // The four bytes are joined with the first one lowest, so 0x40000000 means three zero
        // bytes followed by 0x40.
        EXPECT_EQ(p.colour[0] | p.colour[1] << 8 | p.colour[2] << 16 | unsigned(p.colour[3]) << 24, 0x40000000u);
    }
    EXPECT_EQ(minX, NCScreenRenderer::ToEighths(cx - 10));
    EXPECT_EQ(maxX, NCScreenRenderer::ToEighths(cx + 10));
    EXPECT_EQ(minY, NCScreenRenderer::ToEighths(cy - 4.5f));
    EXPECT_EQ(maxY, NCScreenRenderer::ToEighths(cy + 4.5f));
    // The coordinates stop at 20 / 32 = 0.625 and 9 / 16 = 0.5625, the end of the image inside the
    // texture. Going on to 1 would draw the empty padding and squeeze the image.
    EXPECT_EQ(maxU, NCScreenRenderer::ToTexCoord(20.f / 32.f));
    EXPECT_EQ(maxV, NCScreenRenderer::ToTexCoord(9.f / 16.f));
}

TEST_F(MapViewOverlayTest, FocusFrameIsDrawnOnlyForAFocusRectangleAndIsCutToTheView)
{
    pz::function<void, NCScreenRenderer*> overlay = AttachAt(96, pz::make_shared<TrolSceneView>(nullptr));
    ASSERT_TRUE(overlay);
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    state.m_cursorEnabled = 0;
    state.m_focusViewportDisplay = true;
    QuadRecorder gl;
    gl.SetViewport(0, 0, 800, 600);
    NCScreenRenderer renderer(&gl, nullptr);
    // The display switch is on but no rectangle has been set yet, so the switch alone must not
    // produce a quad.
    overlay(&renderer);
    EXPECT_TRUE(gl.quads.empty()) << "an all-zero focus rectangle draws nothing";

    const qor::RectType<int> v = m_view->GetViewport(true, true);
    // Reaching the right and bottom edges (the view refuses a focus rectangle beyond them).
    ASSERT_EQ(m_view->SetFocusViewport({10, 20, v.width, v.height}), -15);
    ASSERT_EQ(m_view->SetFocusViewport({10, 20, v.width - 10, v.height - 20}), 0);
    overlay(&renderer);
    ASSERT_EQ(gl.quads.size(), 1u);
    const std::vector<std::string> loads = gl.Of("LoadTexture");
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(gl.textureBytes.size(), 1u);
    const std::vector<uint8_t>& texels = gl.textureBytes.begin()->second;
    const int side = 1024; // 800 x 600 in a power of two
    ASSERT_EQ(texels.size(), size_t(side) * side);
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[size_t(19) * side + 10], 0) << "above the frame";
    EXPECT_EQ(texels[size_t(20) * side + 9], 0) << "left of the frame";
    EXPECT_EQ(texels[size_t(21) * side], 0) << "a row filled past the edge runs into the next one";
    // The first texel inside the frame, at 20 * 1024 + 10 = 20490. Together with its neighbours
    // above and to the left it fixes the corner to the pixel, and the checks on the last column
    // and row do the same at the other end.
    EXPECT_EQ(texels[size_t(20) * side + 10], 0xc8);
    EXPECT_EQ(texels[size_t(v.height - 1) * side + v.width - 1], 0xc8);
    EXPECT_EQ(texels[size_t(v.height - 1) * side + v.width], 0) << "the padding stays clear";
    // The colour is the same at each vertex. Joined with the first byte lowest, 0x320000c8 is the
    // bytes c8, 00, 00, 32.
    for (const QuadRecorder::Vertex& p : gl.quads[0])
        EXPECT_EQ(p.colour[0] | p.colour[1] << 8 | p.colour[2] << 16 | unsigned(p.colour[3]) << 24, 0x320000c8u);
    EXPECT_EQ(gl.Of("DeleteTexture").size(), 1u);
}

} // namespace MapViewObject_test_overlay
} // namespace

namespace {
namespace MapViewObject_test_collections {

// Records the layers the collection asks of it; valid when the test says, on a screen the test
// names without attaching.
class ShowingView : public qortest::LayerRecordingMapView {
public:
    bool IsValid() const override { return valid; }
    // Only sets the pointer; nothing is attached on the screen's side. TearDown sets it back to
    // null before the view is destroyed.
    void PlaceOn(qorImpl::CScreen* screen) { m_screen = screen; }
    bool valid = false;
};

class MapViewCollectionTest : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_owned = std::make_unique<ShowingView>();
        // The handle adopts the view, and the view is told of it. Both here and in the tests that
        // destroy the view early, the handle is dropped before the view.
        m_handle = std::make_shared<qor::MapView>(&m_showing(), qor::AdoptTag{});
        m_showing().SetApiHandle(m_handle);
        m_collection.reset(qorImpl::CMarkerCollection::Produce(static_cast<qor::EMarkerType>(0), nullptr));
        ASSERT_TRUE(m_collection);
    }
    void TearDown() override
    {
        // The view is already gone in the tests that destroy it themselves, so everything that
        // touches it asks first.
        if (m_owned)
            m_showing().PlaceOn(nullptr);
        // Collections still listed are taken off the view while both exist, so that no collection
        // keeps a state for it.
        if (m_owned)
            for (qorImpl::CMapViewMarkerCollections* list : {&m_showing().MarkerCollections(), &m_showing().PathMarkerCollections()})
            for (int i = 0; i < list->GetCount(); ++i)
                list->GetCollection(i)->RemoveFromMapView(&m_showing());
        m_collection.reset();
        m_handle.reset();
        m_owned.reset();
        qortest::MapViewTest::TearDown();
    }
    static qor::MarkerCollectionRenderSettings Settings() { return qor::MarkerCollectionRenderSettings(qor::MarkerRenderSettings()); }
    std::unique_ptr<ShowingView> m_owned;
    // Follows the owning pointer without a check, so it must not be called once m_owned is reset.
    // Tests that destroy the view save its address beforehand.
    ShowingView& m_showing() { return *m_owned; }
    std::shared_ptr<qor::MapView> m_handle;
    std::unique_ptr<qorImpl::CMarkerCollection> m_collection;
};

TEST_F(MapViewCollectionTest, AValidViewShowsTheCollectionAtOnce)
{
    m_showing().valid = true;
    ASSERT_EQ(m_showing().MarkerCollections().AddCollection(*m_collection, Settings()), 0);
    // The layer exists as soon as the add returns, with no rendering in between, because the view
    // counts as valid.
    EXPECT_EQ(m_showing().m_created.size(), 1u) << "the point layer";
    EXPECT_NE(m_collection->GetRenderSettings(&m_showing()), nullptr);
}

// A layer the view refuses is told: the marker list answers the view's -1 and keeps nothing, a
// path finds no line sketches to go to (-14); once the view makes layers both are shown.
TEST_F(MapViewCollectionTest, ARefusedLayerIsToldAndLeavesNothingShown)
{
    m_showing().valid = true;
    // The point layer of the collection, then the line layer of the path sketches.
    m_showing().m_failing = {0, 1};
    qorImpl::CMapViewMarkerCollections& markers = m_showing().MarkerCollections();
    // A refused layer has to undo the whole add: the result is an error, the list stays empty and
    // the collection has no state for the view.
    EXPECT_EQ(markers.AddCollection(*m_collection, Settings()), -1);
    EXPECT_EQ(markers.GetCount(), 0);
    EXPECT_EQ(m_collection->GetRenderSettings(&m_showing()), nullptr);

    qorImpl::CPathCollection& paths = *m_showing().PathCollection();
    // Without an SDK to hand it to, the test frees the path itself once the collection let it go.
    std::unique_ptr<qorImpl::CPath> owned(new qorImpl::CPath());
    qorImpl::CPath* path = owned.get();
    const qor::Rgba border(1, 2, 3, 255), fill(4, 5, 6, 255);
    EXPECT_EQ(paths.AddPath(*path, border, fill, 0.5, 2.0), -14);
    EXPECT_EQ(paths.GetCount(), 0);
    EXPECT_EQ(path->GetRefCount(), 1) << "the collection keeps no reference";
    EXPECT_EQ(m_showing().PathMarkerCollections().FindSketches(qor::MT_Polyline), nullptr);

    // From here the view makes layers again. Adding the same two objects a second time shows that
    // the refused adds left nothing behind that would get in the way.
    m_showing().m_failing.clear();
    EXPECT_EQ(markers.AddCollection(*m_collection, Settings()), 0);
    EXPECT_NE(m_collection->GetRenderSettings(&m_showing()), nullptr);
    EXPECT_EQ(paths.AddPath(*path, border, fill, 0.5, 2.0), 0);
    qorImpl::CMarkerSketches* lines = m_showing().PathMarkerCollections().FindSketches(qor::MT_Polyline);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetCount(), 1);
    EXPECT_NE(lines->GetCore()->GetCurrentState(&m_showing()), nullptr);
    // Gives up the collection's reference. The count is then back at 1, the test's own, and only
    // then may the unique pointer free the path.
    paths.RemoveAllPaths();
    EXPECT_EQ(path->GetRefCount(), 1);
}

// Each request of an add refused in turn, on a fresh view: a path or collection is shown whole
// (listed, with its layer and state) or the add answers -14 and the view keeps nothing of it.
TEST_F(MapViewCollectionTest, EveryRefusedRequestOfAnAddLeavesItWholeOrAbsent)
{
    const qor::Rgba border(1, 2, 3, 255), fill(4, 5, 6, 255);
    for (bool path : {true, false}) {
        qortest::RefusalSweep sweep;
        while (sweep.Next()) {
            SCOPED_TRACE(std::string(path ? "path" : "collection") + ", refused request " + std::to_string(sweep.Step()));
            // A fresh view for each step, so whatever an earlier refusal left behind cannot hide
            // or cause a result in this one. The path and the lines are made before the refusals
            // start, so only the add itself is hit.
            ShowingView view;
            view.valid = true;
            // Without an SDK to hand it to, the test frees the path once the collection let it go.
            std::unique_ptr<qorImpl::CPath> owned(new qorImpl::CPath());
            qorImpl::CPath* shown = owned.get();
            std::unique_ptr<qorImpl::CMarkerCollection> lines(qorImpl::CMarkerCollection::Produce(qor::MT_Polyline, nullptr));
            ASSERT_TRUE(lines);
            int result;
            {
                auto refusing = sweep.Refusing();
                result = path ? view.PathCollection()->AddPath(*shown, border, fill, 0.5, 2.0)
                              : view.MarkerCollections().AddCollection(*lines, Settings());
            }
            // Looked up for both kinds of add. A collection goes to the marker list and not to the
            // path list, so its success branch does not use the result.
            qorImpl::CMarkerSketches* sketches = view.PathMarkerCollections().FindSketches(qor::MT_Polyline);
            if (result == 0) {
                if (path) {
                    EXPECT_EQ(view.PathCollection()->GetCount(), 1);
                    ASSERT_NE(sketches, nullptr);
                    EXPECT_EQ(sketches->GetCount(), 1);
                    EXPECT_NE(sketches->GetCore()->GetCurrentState(&view), nullptr);
                } else {
                    EXPECT_EQ(view.MarkerCollections().GetCount(), 1);
                    EXPECT_NE(lines->GetRenderSettings(&view), nullptr);
                }
                EXPECT_EQ(view.m_created.size(), 1u) << "the line layer";
            } else {
                EXPECT_EQ(result, -14);
                EXPECT_EQ(view.PathCollection()->GetCount(), 0);
                EXPECT_EQ(shown->GetRefCount(), 1);
                EXPECT_EQ(view.MarkerCollections().GetCount(), 0);
                EXPECT_EQ(lines->GetRenderSettings(&view), nullptr);
                // Sketches left behind are shown and empty; unshown ones are not kept.
                if (sketches) {
                    EXPECT_EQ(sketches->GetCount(), 0);
                    EXPECT_NE(sketches->GetCore()->GetCurrentState(&view), nullptr);
                } else {
                    // A layer the view could not make is recorded with the id -1 and has nothing
                    // to take back. The remaining ids must match the removed ones in number and
                    // order.
                    std::vector<long> made;
                    for (const auto& c : view.m_created)
                        if (c.id != -1)
                            made.push_back(c.id);
                    EXPECT_EQ(made, view.m_removed) << "every layer made is taken back";
                }
            }
            // The view is declared first and therefore destroyed last, after the path and the
            // lines. It has to let go of both here, while they still exist.
            view.PathCollection()->RemoveAllPaths();
            for (int i = 0; i < view.MarkerCollections().GetCount(); ++i)
                view.MarkerCollections().GetCollection(i)->RemoveFromMapView(&view);
            EXPECT_EQ(shown->GetRefCount(), 1);
        }
        EXPECT_GT(sweep.RefusedSteps(), 0u);
    }
}

TEST_F(MapViewCollectionTest, LinesOfThePathListAreShownAsPathsAndThoseOfTheMarkerListNot)
{
    m_showing().valid = true;
    const struct {
        bool pathList;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pathList ? "path list" : "marker list");
        std::unique_ptr<qorImpl::CMarkerCollection> lines(qorImpl::CMarkerCollection::Produce(qor::MT_Polyline, nullptr));
        ASSERT_TRUE(lines);
        // The collection is of the same type in both rounds, so the list it goes into is the only
        // thing that can decide whether it counts as paths.
        qorImpl::CMapViewMarkerCollections& list =
            c.pathList ? m_showing().PathMarkerCollections() : m_showing().MarkerCollections();
        ASSERT_EQ(list.AddCollection(*lines, Settings()), 0);
        const auto provider = lines->GetCore()->GetPolylinesProvider();
        ASSERT_TRUE(provider);
        EXPECT_EQ(provider->IsPaths(), c.pathList);
    }
}

TEST_F(MapViewCollectionTest, DestructionTakesTheViewOffItsMarkerCollections)
{
    m_showing().valid = true;
    ASSERT_EQ(m_showing().MarkerCollections().AddCollection(*m_collection, Settings()), 0);
    // Used after the view is gone, but only as a key to look up a state, never followed.
    const qorImpl::CMapView* gone = &m_showing();
    ASSERT_NE(m_collection->GetRenderSettings(gone), nullptr);
    m_handle.reset();
    m_owned.reset();
    // Kept, the state would name a view that no longer exists.
    EXPECT_EQ(m_collection->GetRenderSettings(gone), nullptr);
    EXPECT_FALSE(m_collection->GetCore()->HasViewStates());
}

TEST_F(MapViewCollectionTest, SketchesOfTheViewsListAreShownAndTheirCoresKeepNoStateOfAViewGone)
{
    m_showing().valid = true;
    qorImpl::CMarkerSketches* sketches = m_showing().MarkerCollections().GetSketches(0);
    ASSERT_NE(sketches, nullptr);
    EXPECT_EQ(m_showing().m_created.size(), 1u) << "the sketches' point layer";
    // Asking again for the same type returns the sketches already made, so no second layer
    // appears.
    EXPECT_EQ(m_showing().MarkerCollections().GetSketches(0), sketches);
    EXPECT_EQ(m_showing().m_created.size(), 1u) << "made once";
    // The application keeps a handle on the sketches' core past the view.
    const pz::shared_ptr<qorImpl::CMarkerCollectionCore> kept = sketches->GetCore();
    const qorImpl::CMapView* gone = &m_showing();
    ASSERT_NE(kept->GetCurrentState(gone), nullptr);
    m_handle.reset();
    m_owned.reset();
    EXPECT_EQ(kept->GetCurrentState(gone), nullptr);
    EXPECT_FALSE(kept->HasViewStates());
}

TEST_F(MapViewCollectionTest, AViewWaitingForItsScreenShowsACopyOnceTheQueueRuns)
{
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    // Pending render thread work is what makes an invalid view a waiting one. It decides that the
    // add is queued instead of being left unshown.
    ASSERT_TRUE(screen->HasRenderThreadWork());
    m_showing().PlaceOn(screen);
    {
        // The handle the list got goes before the batch runs: the batch holds its own.
        qorImpl::CMarkerCollection caller(*m_collection);
        ASSERT_EQ(m_showing().MarkerCollections().AddCollection(caller, Settings()), 0);
    }
    EXPECT_TRUE(m_showing().m_created.empty()) << "not before the render thread";
    // Set before the queue runs, so the batch finds a view that can make layers.
    m_showing().valid = true;
    screen->Render();
    EXPECT_EQ(m_showing().m_created.size(), 1u);
    // The state is visible through m_collection although a copy was added, so the copies share
    // what they hold.
    EXPECT_NE(m_collection->GetRenderSettings(&m_showing()), nullptr);
}

TEST_F(MapViewCollectionTest, AViewNeitherValidNorWaitingLeavesTheCollectionUnshown)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    m_showing().PlaceOn(screen);
    ASSERT_FALSE(screen->HasRenderThreadWork());
    // The add succeeds and the collection is listed, but with neither a valid view nor pending
    // work there is nothing to show it now or queue it for later. Being listed therefore does not
    // mean being shown.
    ASSERT_EQ(m_showing().MarkerCollections().AddCollection(*m_collection, Settings()), 0);
    EXPECT_EQ(m_showing().MarkerCollections().GetCount(), 1);
    EXPECT_TRUE(m_showing().m_created.empty());
    EXPECT_EQ(m_collection->GetRenderSettings(&m_showing()), nullptr);
}

} // namespace MapViewObject_test_collections
} // namespace
