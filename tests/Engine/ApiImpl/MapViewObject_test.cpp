#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/MapViewFixture.h"
#include "support/PlatformFixture.h"
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewObject_test {

namespace {

using Journal = std::vector<std::string>;

class RecordingStore : public qorImpl::CLandmarkStore {
public:
    RecordingStore(int id, Journal& journal) : m_id(id), m_journal(journal) {}
    void RemoveFromMapView(qorImpl::CMapView*) override { m_journal.push_back("store " + std::to_string(m_id) + " off view"); }

private:
    int m_id;
    Journal& m_journal;
};

// Records the manager's listeners and hands out the stores it was given.
class RecordingStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    explicit RecordingStoreMgr(Journal& journal) : m_journal(journal) {}
    int AddListener(qor::Listener<qor::ILandmarkStoreListener> listener) override
    {
        m_journal.push_back("add listener");
        m_listener = listener.getRawPointer();
        return m_addResult;
    }
    void RemoveListener(qor::Listener<qor::ILandmarkStoreListener> listener) override
    {
        m_journal.push_back(listener.getRawPointer() == m_listener ? "remove listener" : "remove another");
    }
    qorImpl::CLandmarkStore* GetLandmarkStore(int id) override
    {
        const auto found = m_stores.find(id);
        if (found == m_stores.end())
            return nullptr;
        ++m_uses;
        return found->second.get();
    }
    void ReleaseLandmarkStore(qorImpl::CLandmarkStore*) override { --m_uses; }

    int m_addResult = 0;
    int m_uses = 0;
    qor::ILandmarkStoreListener* m_listener = nullptr;
    std::map<int, std::unique_ptr<RecordingStore>> m_stores;

private:
    Journal& m_journal;
};

class RecordingTrafficManager : public CTrafficManager {
public:
    explicit RecordingTrafficManager(Journal& journal) : m_journal(journal) {}
    void RemoveFromMapView(qorImpl::CMapView*) override { m_journal.push_back("traffic off view"); }

private:
    Journal& m_journal;
};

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

class RecordingNavigation : public qorImpl::CNavigationService {
public:
    explicit RecordingNavigation(Journal& journal) : m_sys(journal) {}
    CNavigationSys* GetNavigationSys() override { return &m_sys; }

private:
    RecordingNavigationSys m_sys;
};

// A view whose validity the test decides.
class ToggledView : public qorImpl::CMapView {
public:
    using qorImpl::CMapView::CMapView;
    bool IsValid() const override { return m_valid; }
    bool m_valid = false;
};

pz::shared_ptr<dp::IExternalRenderParams> Params()
{
    return dp::IExternalRenderParams::Instance();
}

class MapViewObjectTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        ASSERT_TRUE(Params());
    }
    void TearDown() override
    {
        m_sdk.reset();
        m_registry.reset();
        qortest::PlatformTest::TearDown();
    }
    Journal m_journal;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
};

TEST_F(MapViewObjectTest, ProduceFailsWithMinusFourteenAndLeavesNothingOnAnyRefusedAllocation)
{
    RecordingStoreMgr manager(m_journal);
    qorImpl::CMapView* view = nullptr;
    ASSERT_EQ(qorImpl::CMapView::Produce(view, &manager, {}), 0);
    ASSERT_NE(view, nullptr);
    view->Release();
    EXPECT_EQ(m_journal, (Journal{"add listener", "remove listener"}));

    // Every allocation of the platform heap in turn refused: either the view is whole or there is
    // none, and the heap holds nothing of it afterwards (the platform fixture checks the leaks).
    bool refusedTheView = false;
    for (uint64 k = 1; k <= 8; ++k) {
        m_journal.clear();
        view = reinterpret_cast<qorImpl::CMapView*>(&manager);
        int result;
        {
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
        EXPECT_EQ(m_journal.size() % 2, 0u) << "every listener added is removed: " << k;
    }
    EXPECT_TRUE(refusedTheView);
}

TEST_F(MapViewObjectTest, ProduceUnwindsAConstructionWhoseStoreListenerIsRefused)
{
    RecordingStoreMgr manager(m_journal);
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
    void ItemAdded(int storeId, int categoryId) override
    {
        heard.push_back("+" + std::to_string(storeId) + "/" + std::to_string(categoryId));
    }
    Journal heard;
};

TEST_F(MapViewObjectTest, ConstructionAddsTheBuiltInStoresInOrderThenListens)
{
    RecordingStoreMgr manager(m_journal);
    qorImpl::CMapView view(&manager, {});
    const qorImpl::CLandmarkStoresCollection& stores = *view.LandmarkStores();
    ASSERT_EQ(stores.GetStoresCount(), 4);
    for (int type : {2, 3, 4, 5})
        EXPECT_TRUE(stores.Contains(type << 27)) << type;
    EXPECT_TRUE(stores.Contains(0x18000000, 12345)) << "whole stores";
    EXPECT_TRUE(stores.ContainsAllPOICategs());
    EXPECT_FALSE(stores.Contains(1 << 27));
    EXPECT_EQ(manager.m_listener, static_cast<qor::ILandmarkStoreListener*>(&view));

    // The item listener comes after the built-in stores: a later pair is heard, they were not.
    PairListeningView listening(&manager, {});
    EXPECT_TRUE(listening.heard.empty());
    listening.LandmarkStores()->Add(1 << 27, 7);
    EXPECT_EQ(listening.heard, (Journal{"+134217728/7"}));
}

TEST(LandmarkStoresCollection, WholeStoresLeaveOutCategoriesAndListedOnesEmptyAway)
{
    qorImpl::CLandmarkStoresCollection stores;
    stores.AddAllStoreCategories(0x18000000);
    stores.RemoveStoreCategoryId(0x18000000, 5);
    EXPECT_FALSE(stores.Contains(0x18000000, 5));
    EXPECT_TRUE(stores.Contains(0x18000000, 6));
    EXPECT_FALSE(stores.ContainsAllPOICategs());
    stores.Add(0x18000000, 5);
    EXPECT_TRUE(stores.ContainsAllPOICategs());

    stores.Add(1 << 27, 9);
    EXPECT_TRUE(stores.Contains(1 << 27, 9));
    EXPECT_FALSE(stores.Contains(1 << 27, 8));
    stores.RemoveStoreCategoryId(1 << 27, 9);
    EXPECT_FALSE(stores.Contains(1 << 27)) << "the last category took the store";
    EXPECT_EQ(stores.GetStoresCount(), 1);
    EXPECT_EQ(stores.GetStoreId(0), 0x18000000);
    EXPECT_EQ(stores.GetStoreId(1), -1);
    EXPECT_EQ(stores.GetStoreId(-1), -1);
}

// --- point-of-interest filters ---

TEST_F(MapViewObjectTest, AllPoiCategoriesRegisterOnlyTheStoreFilter)
{
    qorImpl::CMapView view(nullptr, {});
    ASSERT_TRUE(view.LandmarkStores()->ContainsAllPOICategs());
    view.SetCurrentView(true);
    EXPECT_FALSE(Params()->HasPairCallback(&view));
    EXPECT_FALSE(Params()->HasStateCallback(&view));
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
    stores.RemoveAllStoreCategories(0x18000000);
    stores.Add(0x18000000, 100);
    stores.Add(0x18000000, 0);
    view.SetCurrentView(true);
    ASSERT_TRUE(Params()->HasPairCallback(&view));
    EXPECT_FALSE(Params()->HasStateCallback(&view)) << "no category change function";
    EXPECT_TRUE(Params()->HasIdCallback(&view));

    struct Case {
        unsigned category;
        bool hidden;
    };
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
    view.LandmarkStores()->Add(0x18000000, 4);
    view.SetCurrentView(true);
    EXPECT_FALSE(Params()->AskPairCallbacks(0, 0));
    EXPECT_TRUE(Params()->AskPairCallbacks(5, 0));
    EXPECT_TRUE(Params()->AskPairCallbacks(0, 0)) << "once another id was asked, 0 is looked up";
    view.SetCurrentView(false);
}

TEST_F(MapViewObjectTest, SecondActivationKeepsTheFirstFunctionsAndDestructionLeavesNoEntry)
{
    auto view = std::make_unique<qorImpl::CMapView>(nullptr, qor::Listener<qor::IMapViewListener>());
    const void* key = view.get();
    view->LandmarkStores()->RemoveStoreCategoryId(0x18000000, 3);
    view->LandmarkStores()->RemoveStoreCategoryId(0x18000000, 4);
    view->SetCurrentView(true);
    // The first function has its memory of id 3 (hidden); a second registration would start anew.
    EXPECT_TRUE(Params()->AskPairCallbacks(3, 0));
    view->LandmarkStores()->Add(0x18000000, 3);
    view->SetCurrentView(true);
    EXPECT_TRUE(Params()->AskPairCallbacks(3, 0)) << "the first function, with its memory, stays";
    view.reset();
    EXPECT_FALSE(Params()->HasPairCallback(key));
    EXPECT_FALSE(Params()->HasStateCallback(key));
    EXPECT_FALSE(Params()->HasIdCallback(key));
}

TEST_F(MapViewObjectTest, ActivationMakesTheViewCurrentWithNoticeBeforeTheFilters)
{
    struct Listener : qorImpl::ICurrentMapViewChangeListener {
        void OnCurrentViewChange(const qorImpl::CMapView* newView, const qorImpl::CMapView*) override
        {
            seen = newView;
            filtersThen = Params()->HasIdCallback(newView);
        }
        const qorImpl::CMapView* seen = nullptr;
        bool filtersThen = true;
    } listener;
    qorImpl::CMapView view(nullptr, {});
    qorImpl::CMapView::CSphereViewListener sphere(view);
    sphere.ActivateStateChanged(true);
    EXPECT_EQ(listener.seen, &view);
    EXPECT_FALSE(listener.filtersThen) << "current first, filters after";
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), &view);
    EXPECT_TRUE(Params()->HasIdCallback(&view));
    listener.seen = nullptr;
    sphere.ActivateStateChanged(false);
    EXPECT_EQ(listener.seen, nullptr) << "no notice when it goes inactive";
    EXPECT_FALSE(Params()->HasIdCallback(&view));
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
}

// --- collections reaching the view ---

TEST_F(MapViewObjectTest, CollectionOfAViewNeitherValidNorWaitingIsNotShown)
{
    ToggledView view(nullptr, {});
    ASSERT_TRUE(view.Init());
    std::unique_ptr<qorImpl::CMarkerCollection> collection(
        qorImpl::CMarkerCollection::Produce(static_cast<qor::EMarkerType>(0), nullptr));
    ASSERT_TRUE(collection);
    EXPECT_EQ(view.MarkerCollections().Add(*collection, qor::MarkerCollectionRenderSettings(qor::MarkerRenderSettings())), 0);
    EXPECT_EQ(view.MarkerCollections().GetCount(), 1);
    EXPECT_EQ(collection->GetRenderSettings(&view), nullptr);
}

// --- destruction ---

TEST_F(MapViewObjectTest, DestructionTellsEveryServiceInOrderAndCancelsItsSingleShots)
{
    m_registry->m_pTraffic.reset(new RecordingTraffic(m_journal));
    m_registry->m_pNavigationService.reset(new RecordingNavigation(m_journal));
    RecordingStoreMgr manager(m_journal);
    const int userStore = 1 << 27 | 4;
    manager.m_stores[userStore].reset(new RecordingStore(userStore, m_journal));
    manager.m_stores[0x18000000].reset(new RecordingStore(0x18000000, m_journal));
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(timer, nullptr);

    auto* view = new qorImpl::CMapView(&manager, {});
    ASSERT_TRUE(view->Init());
    view->LandmarkStores()->AddAllStoreCategories(userStore);
    view->SetCurrentView(true);
    bool fired = false;
    ASSERT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&fired] { fired = true; },
                                                                     static_cast<const void*>(view)));
    m_journal.clear();
    const void* key = view;
    delete view;

    EXPECT_EQ(m_journal, (Journal{"traffic off view", "remove listener", "store " + std::to_string(userStore) + " off view",
                                  "navigation listener removed"}));
    EXPECT_EQ(manager.m_uses, 0) << "every store asked for is given back";
    EXPECT_FALSE(Params()->HasIdCallback(key));
    timer->TimerEvent();
    EXPECT_FALSE(fired);
    m_registry->m_pTraffic.reset();
    m_registry->m_pNavigationService.reset();
}

// --- release ---

class MapViewReleaseTest : public qortest::MapViewTest {
protected:
    qorImpl::CMapView* AttachedView()
    {
        qorImpl::CMapView* view = nullptr;
        EXPECT_EQ(qorImpl::CMapView::Produce(view, nullptr, {}), 0);
        if (view != nullptr)
            EXPECT_EQ(view->AttachRenderingArea(*MakeScreen(m_host), *m_camera, {0, 0, 1, 1}), 0);
        return view;
    }
};

TEST_F(MapViewReleaseTest, ReleaseLogsDeletesAndGivesTheContextBack)
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CMapView* view = AttachedView();
    ASSERT_NE(view, nullptr);
    const int made = m_host.makeCurrentCalls, done = m_host.doneCurrentCalls;
    qortest::ScopedCaptureLog log;
    char expected[64];
    std::snprintf(expected, sizeof expected, "> Map service deleted (%p)", static_cast<void*>(view));
    view->Release();
    for (const qortest::LogLine& line : log.Matching(expected))
        EXPECT_NE(qortest::LoggedMessage(line).find("<SDK><"), std::string::npos) << line.text;
    EXPECT_EQ(m_host.makeCurrentCalls, made + 1);
    // Left current, the context stays on this thread and the render thread cannot take it.
    EXPECT_EQ(m_host.doneCurrentCalls, done + 1);
    EXPECT_EQ(log.Matching(expected).size(), 1u) << expected;
}

TEST_F(MapViewReleaseTest, ReleaseAfterTheShutDownOnlyLogsButStillGivesTheContextBack)
{
    qorImpl::CMapView* view = nullptr;
    {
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
    view->Release();
}

TEST_F(MapViewReleaseTest, ReleaseWithoutAHostContextMakesNothingCurrent)
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CMapView* view = nullptr;
    ASSERT_EQ(qorImpl::CMapView::Produce(view, nullptr, {}), 0);
    view->Release();
    EXPECT_EQ(m_host.makeCurrentCalls, 0);
    EXPECT_EQ(m_host.doneCurrentCalls, 0);
}

} // namespace
} // namespace MapViewObject_test
} // namespace
