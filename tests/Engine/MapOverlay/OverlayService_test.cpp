#include <Engine/ApiImpl/OverlayServiceImpl.h>

#include <Engine/MapRes/WorldMapDB.h>

#include "support/OverlayManagerFakes.h"
#include "support/OverlayServiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace OverlayService_test {

using qortest::overlayservice::Journal;
using qortest::overlayservice::JournalCollectionListener;
using qortest::overlayservice::JournalProgress;
using qortest::overlayservice::OverlayServiceTest;

constexpr uint32 kTransit = qorImpl::COverlayService::kPublicTransportOverlayId;

// The transit id gets the public transport manager, told the language (its provider flushes and
// decodes its texts again) before the one notification; any other overlay id a sphere manager;
// the same id again the same manager, silently.
TEST_F(OverlayServiceTest, CreatesTheManagerOfEachIdOnceAndAnnouncesIt)
{
    dp::COverlayDataProvider& transitProvider = Keep(kTransit);
    qortest::JournalListener flushes("transit", &m_Heard);
    transitProvider.AddListener(&flushes);
    JournalCollectionListener listener(m_Heard, "updated");
    S().AddUpdateListener(&listener);

    EXPECT_FALSE(S().GetOverlayManager(kTransit)) << "looking up makes nothing";
    const pz::shared_ptr<COverlayManager> transit = S().CreateOverlayManager(kTransit);
    ASSERT_TRUE(transit);
    EXPECT_NE(dynamic_cast<CPublicTransportOverlayMgr*>(transit.get()), nullptr);
    EXPECT_EQ(m_Heard, Journal({"transit: clean", "updated"})) << "told the language, then announced";

    const pz::shared_ptr<COverlayManager> sphere = S().CreateOverlayManager(1);
    ASSERT_TRUE(sphere);
    EXPECT_NE(dynamic_cast<CSphereOverlaysMgr*>(sphere.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CPublicTransportOverlayMgr*>(sphere.get()), nullptr);

    EXPECT_EQ(S().CreateOverlayManager(kTransit), transit);
    EXPECT_EQ(S().GetOverlayManager(1), sphere);
    EXPECT_EQ(m_Heard, Journal({"transit: clean", "updated", "updated"})) << "an id already listed is not announced again";
    ASSERT_EQ(S().GetCount(), 2);
    EXPECT_EQ(S().GetOverlay(0)->GetUid(), int(kTransit)) << "in creation order";
    EXPECT_EQ(S().GetOverlay(1)->GetUid(), 1);

    m_Heard.clear();
    S().LanguageChanged();
    EXPECT_EQ(std::count(m_Heard.begin(), m_Heard.end(), "transit: clean"), 1) << "a new language reaches it";
    transitProvider.RemoveListener(&flushes);
}

TEST_F(OverlayServiceTest, NoManagerWithoutControllerProviderOrProduction)
{
    JournalCollectionListener listener(m_Heard, "updated");
    S().AddUpdateListener(&listener);
    pz::shared_ptr<dp::COverlayDataProvider> undecodable;
    struct Case {
        const char* what;
        std::function<uint32()> arrange;
    };
    const Case cases[] = {
        {"no provider of that id", []() { return 99u; }},
        {"the manager cannot be made",
         [&]() {
             m_pCache->customInfo = std::string("ores\xff\xff\xff\x7f garbage");
             undecodable = ProviderOf(40);
             return 40u;
         }},
        {"no controller",
         [&]() {
             m_pCache->customInfo = qortest::spheremgr::NamedInfo("Trails", 7, 2);
             undecodable.reset();
             m_pProvider.reset();
             m_pController.reset();
             return 1u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32 id = c.arrange();
        EXPECT_FALSE(S().CreateOverlayManager(id));
        EXPECT_EQ(S().GetCount(), 0);
        EXPECT_TRUE(m_Heard.empty());
    }
}

// Journals the language and online changes it is told, under its overlay id.
class JournalManager : public qortest::FakeOverlayManager {
public:
    JournalManager(const qor::IOverlayInfo* info, Journal& journal) : FakeOverlayManager(info), m_Journal(journal) {}
    void LanguageChanged() override { m_Journal.push_back(std::to_string(GetOverlayUid()) + ":language"); }
    void SetOnlineMode(bool online) override
    {
        m_Journal.push_back(std::to_string(GetOverlayUid()) + (online ? ":online" : ":offline"));
    }
    Journal& m_Journal;
};

// Lists managers without their providers.
class ListingService : public qorImpl::COverlayService {
public:
    void List(const pz::shared_ptr<COverlayManager>& manager) { m_overlays.push_back(TEntry(manager, pz::set<int>())); }
};

// The SDK settings' changes reach every listed manager, in list order.
TEST_F(OverlayServiceTest, LanguageAndOnlineChangesReachEveryManagerInOrder)
{
    qortest::FakeOverlayInfo second(20), first(10);
    ListingService service;
    service.List(pz::make_shared<JournalManager>(&second, m_Heard));
    service.List(pz::make_shared<JournalManager>(&first, m_Heard));
    service.SetOnlineMode(false);
    service.LanguageChanged();
    service.SetOnlineMode(true);
    EXPECT_EQ(m_Heard, Journal({"20:offline", "10:offline", "20:language", "10:language", "20:online", "10:online"}));
}

// Without a listed manager every request by id fails, the grabber wish aside.
TEST_F(OverlayServiceTest, RequestsForAnUnlistedOverlayFail)
{
    JournalProgress app(m_Heard, "app");
    EXPECT_EQ(S().EnableOverlay(1, -1), -11);
    EXPECT_EQ(S().DisableOverlay(1, -1), -11);
    EXPECT_FALSE(S().IsOverlayEnabled(1, -1));
    EXPECT_FALSE(S().IsOverlayOfflineDataGrabberSupported(1));
    EXPECT_EQ(S().GrabOverlayOfflineData(1, qor::Listener<qor::IProgressListener>(&app)), -11);
    S().CancelGrabOverlayOfflineData(1);
    Tick();
    EXPECT_TRUE(m_Heard.empty());
}

TEST_F(OverlayServiceTest, RequestsForAListedOverlayGetTheManagersAnswers)
{
    ASSERT_TRUE(S().CreateOverlayManager(1));
    EXPECT_TRUE(S().IsOverlayOfflineDataGrabberSupported(1));
    EXPECT_TRUE(S().IsOverlayEnabled(1, -1));
    EXPECT_EQ(S().DisableOverlay(1, -1), 0);
    EXPECT_FALSE(S().IsOverlayEnabled(1, -1));
    EXPECT_EQ(S().EnableOverlay(1, 5), -4) << "the sphere manager switches the whole overlay only";
    EXPECT_FALSE(S().IsOverlayEnabled(1, 5));
    EXPECT_EQ(S().EnableOverlay(1, -1), 0);
    EXPECT_TRUE(S().IsOverlayEnabled(1, -1));
}

// The wish is kept apart from the manager: made before the manager exists, it is applied when
// the manager is made.
TEST_F(OverlayServiceTest, GrabberWishBeforeAndWithTheManager)
{
    EXPECT_FALSE(S().IsOverlayOfflineDataGrabberEnabled(1));
    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(1), 0);
    EXPECT_TRUE(S().IsOverlayOfflineDataGrabberEnabled(1));
    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(1), -5);
    EXPECT_EQ(S().DisableOverlayOfflineDataGrabber(1), 0);
    EXPECT_FALSE(S().IsOverlayOfflineDataGrabberEnabled(1));
    EXPECT_EQ(S().DisableOverlayOfflineDataGrabber(1), -11);

    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(1), 0);
    const pz::shared_ptr<COverlayManager> manager = S().CreateOverlayManager(1);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->IsOfflineDataGrabberEnabled()) << "the wish reaches a manager made later";
    EXPECT_EQ(S().DisableOverlayOfflineDataGrabber(1), 0);
    EXPECT_FALSE(manager->IsOfflineDataGrabberEnabled());
    EXPECT_FALSE(S().IsOverlayOfflineDataGrabberEnabled(1)) << "the manager answers";
    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(1), 0);
    EXPECT_TRUE(manager->IsOfflineDataGrabberEnabled());
    EXPECT_TRUE(S().IsOverlayOfflineDataGrabberEnabled(1));

    // The public transport manager does not take the wish at creation.
    Keep(kTransit);
    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(int(kTransit)), 0);
    const pz::shared_ptr<COverlayManager> transit = S().CreateOverlayManager(kTransit);
    ASSERT_TRUE(transit);
    EXPECT_FALSE(transit->IsOfflineDataGrabberEnabled());
    EXPECT_FALSE(S().IsOverlayOfflineDataGrabberEnabled(int(kTransit))) << "the manager answers";
    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(int(kTransit)), -5) << "the wish stays";
}

// The grab of a listed overlay is the world map's: refused while the online tiles are offline,
// started otherwise, its outcome reaching the application's listener.
TEST_F(OverlayServiceTest, GrabGoesToTheWorldMapWithTheListener)
{
    qortest::FakeOnlineServices* online = m_pRegistry->UseOnlineServices();
    ASSERT_NE(online, nullptr);
    m_pRegistry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
    ASSERT_TRUE(m_pRegistry->m_pWorldMap);
    ASSERT_TRUE(S().CreateOverlayManager(1));
    JournalProgress app(m_Heard, "app");
    EXPECT_EQ(S().GrabOverlayOfflineData(1, qor::Listener<qor::IProgressListener>(&app)), -24);
    online->m_Online.insert(11);
    EXPECT_EQ(S().GrabOverlayOfflineData(1, qor::Listener<qor::IProgressListener>(&app)), 0);
    Tick();
    // A database without installed maps has nothing to grab.
    EXPECT_EQ(m_Heard, Journal({"app:done-11:"}));
    S().CancelGrabOverlayOfflineData(1);
    Tick();
    m_pRegistry->m_pWorldMap.reset();
}

// An overlay provider that counts the cancellations it is asked for.
class CancelCountingProvider : public dp::COverlayDataProvider {
public:
    void CancelAllRequests() override
    {
        ++m_Cancels;
        dp::COverlayDataProvider::CancelAllRequests();
    }
    int m_Cancels = 0;
};

// Cancelling reaches the provider of a listed overlay only.
TEST_F(OverlayServiceTest, CancelReachesTheProviderOfAListedOverlayOnly)
{
    m_pRegistry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
    ASSERT_TRUE(m_pRegistry->m_pWorldMap);
    const pz::shared_ptr<CancelCountingProvider> provider = pz::make_shared<CancelCountingProvider>();
    ASSERT_TRUE(provider);
    provider->Init(6, 50);
    S().CancelGrabOverlayOfflineData(50);
    EXPECT_EQ(provider->m_Cancels, 0) << "no manager listed yet";
    ASSERT_TRUE(S().CreateOverlayManager(50));
    S().CancelGrabOverlayOfflineData(50);
    EXPECT_EQ(provider->m_Cancels, 1);
    S().CancelGrabOverlayOfflineData(1);
    EXPECT_EQ(provider->m_Cancels, 1);
    // The manager holds the provider: it goes first.
    S().ClearUnreferencedOverlays();
    m_pRegistry->m_pWorldMap.reset();
}

TEST_F(OverlayServiceTest, CollectionWithoutManagersIsAvailableAndLeavesTheListenerAlone)
{
    JournalProgress app(m_Heard, "app");
    bool available = false;
    const qor::IOverlayCollection& collection =
        S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&app), available);
    EXPECT_TRUE(available);
    EXPECT_EQ(&collection, static_cast<const qor::IOverlayCollection*>(&S()));
    EXPECT_EQ(collection.GetCount(), 0);
    Tick();
    EXPECT_TRUE(m_Heard.empty());
}

// While an info is missing each call with a set listener starts it and keeps it; the last info
// completes them all in call order, once.
TEST_F(OverlayServiceTest, PendingListenersCompleteWhenTheLastInfoArrives)
{
    dp::COverlayDataProvider& late = KeepWithoutInfo(2);
    ASSERT_TRUE(S().CreateOverlayManager(1));
    ASSERT_TRUE(S().CreateOverlayManager(2));
    JournalProgress first(m_Heard, "first"), second(m_Heard, "second");
    bool available = true;
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&first), available);
    EXPECT_FALSE(available);
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&second), available);
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&first), available);
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(), available);
    EXPECT_EQ(m_Heard, Journal({"first:start", "second:start", "first:start"}));

    S().CheckOverlaysInfoAvailability();
    Tick();
    EXPECT_EQ(m_Heard.size(), 3u) << "still missing: nothing completes";

    InfoArrives(late);
    EXPECT_EQ(m_Heard, Journal({"first:start", "second:start", "first:start", "first:done0:", "second:done0:",
                                "first:done0:"}));
    S().CheckOverlaysInfoAvailability();
    Tick();
    EXPECT_EQ(m_Heard.size(), 6u) << "the pending list was emptied";
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&first), available);
    EXPECT_TRUE(available);
    EXPECT_EQ(m_Heard.size(), 6u);
}

// The application asks again from its completion while an info went missing meanwhile: that
// call joins a fresh pending list, completed by the next arrival, not lost with the old one.
TEST_F(OverlayServiceTest, AListenerAskingAgainFromItsCompletionWaitsForTheNextArrival)
{
    dp::COverlayDataProvider& late = KeepWithoutInfo(2);
    ASSERT_TRUE(S().CreateOverlayManager(2));
    JournalProgress again(m_Heard, "again"), last(m_Heard, "last");
    struct AskingAgain : JournalProgress {
        using JournalProgress::JournalProgress;
        void notifyComplete(int result, qor::String hint) override
        {
            JournalProgress::notifyComplete(result, hint);
            if (m_Then)
                std::exchange(m_Then, nullptr)();
        }
        std::function<void()> m_Then;
    } first(m_Heard, "first");
    bool available = true;
    first.m_Then = [&]() {
        m_pCache->hasCustomInfo = false;
        S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&again), available);
        EXPECT_FALSE(available);
    };
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&first), available);
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&last), available);

    InfoArrives(late);
    EXPECT_EQ(m_Heard, Journal({"first:start", "last:start", "first:done0:", "again:start", "last:done0:"}));
    m_Heard.clear();
    InfoArrives(late);
    EXPECT_EQ(m_Heard, Journal({"again:done0:"}));
}

// A manager held by a collection survives; once the collection let it go the service drops it
// and notifies once.
TEST_F(OverlayServiceTest, DropsOnlyManagersNobodyElseHolds)
{
    ASSERT_TRUE(S().CreateOverlayManager(1));
    Keep(2);
    ASSERT_TRUE(S().CreateOverlayManager(2));
    Keep(3);
    ASSERT_TRUE(S().CreateOverlayManager(3));
    JournalCollectionListener listener(m_Heard, "updated");
    S().AddUpdateListener(&listener);
    auto view = std::make_unique<qorImpl::COverlayCollection>();
    qorImpl::COverlayCollection other;
    ASSERT_EQ(view->AddOnlineOverlay(1), 0);
    ASSERT_EQ(other.AddOnlineOverlay(2), 0);
    ASSERT_EQ(other.AddOnlineOverlay(3), 0);

    S().ClearUnreferencedOverlays();
    S().RemoveOverlayManager(2);
    EXPECT_EQ(S().GetCount(), 3);
    EXPECT_TRUE(m_Heard.empty()) << "nothing went, nothing is told";

    ASSERT_EQ(view->RemoveOverlay(1), 0);
    EXPECT_TRUE(S().GetOverlayManager(1)) << "still listed until the next clearing";
    ASSERT_EQ(other.RemoveOverlay(3), 0);
    S().ClearUnreferencedOverlays();
    EXPECT_EQ(m_Heard, Journal({"updated"}));
    ASSERT_EQ(S().GetCount(), 1);
    EXPECT_EQ(S().GetOverlay(0)->GetUid(), 2);

    {
        // The collection's destruction gives its managers back.
        qorImpl::COverlayCollection last;
        ASSERT_EQ(last.AddOnlineOverlay(2), 0);
        other.RemoveAll();
    }
    EXPECT_EQ(S().GetCount(), 0);
    EXPECT_EQ(m_Heard, Journal({"updated", "updated"}));
}

// Listeners are called from a copy: registration changes made during a call count from the next
// notification, while one destroyed meanwhile is not called after its end.
TEST_F(OverlayServiceTest, ListenersAreCalledOnceEachFromACopy)
{
    JournalCollectionListener a(m_Heard, "a"), b(m_Heard, "b"), c(m_Heard, "c");
    S().AddUpdateListener(&a);
    S().AddUpdateListener(&b);
    S().AddUpdateListener(&a);
    a.m_Then = [&]() {
        S().RemoveUpdateListener(&b);
        S().AddUpdateListener(&c);
    };
    S().NotifyCollectionUpdated();
    EXPECT_EQ(m_Heard, Journal({"a", "b"}));
    m_Heard.clear();
    S().NotifyCollectionUpdated();
    EXPECT_EQ(m_Heard, Journal({"a", "c"}));

    m_Heard.clear();
    {
        JournalCollectionListener gone(m_Heard, "gone");
        S().AddUpdateListener(&gone);
    }
    S().NotifyCollectionUpdated();
    EXPECT_EQ(m_Heard, Journal({"a", "c"})) << "a destroyed listener unregistered itself";

    m_Heard.clear();
    auto doomed = std::make_unique<JournalCollectionListener>(m_Heard, "doomed");
    S().AddUpdateListener(doomed.get());
    c.m_Then = [&]() { doomed.reset(); };
    S().NotifyCollectionUpdated();
    EXPECT_EQ(m_Heard, Journal({"a", "c"})) << "destroyed during the call, it is not called after its end";
    S().RemoveUpdateListener(&a);
    S().RemoveUpdateListener(&c);
}

// The end empties the list without notice, lets the managers go and leaves the pending
// listeners uncompleted.
TEST_F(OverlayServiceTest, DestructionDropsEverythingSilently)
{
    dp::COverlayDataProvider& late = KeepWithoutInfo(2);
    pz::weak_ptr<COverlayManager> manager = S().CreateOverlayManager(2);
    ASSERT_FALSE(manager.expired());
    JournalCollectionListener listener(m_Heard, "updated");
    S().AddUpdateListener(&listener);
    JournalProgress app(m_Heard, "app");
    bool available = true;
    S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&app), available);
    ASSERT_FALSE(available);
    EXPECT_EQ(S().EnableOverlayOfflineDataGrabber(7), 0);
    m_Heard.clear();

    m_pRegistry->Lend(m_pRegistry->m_pOverlayService, static_cast<qorImpl::COverlayService*>(nullptr));
    m_pService.reset();
    Tick();
    EXPECT_TRUE(manager.expired());
    EXPECT_TRUE(m_Heard.empty());
    InfoArrives(late);
    EXPECT_TRUE(m_Heard.empty());
}

} // namespace OverlayService_test
} // namespace
