// Data sets finishing on the provider's thread while the API thread asks for the collection:
// the pending listeners are walked on the API thread only.
#include "support/Eventually.h"
#include "support/OverlayServiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace OverlayServiceThreads_test {

using qortest::overlayservice::Journal;
using qortest::overlayservice::JournalProgress;
using qortest::overlayservice::OverlayServiceTest;

TEST_F(OverlayServiceTest, DatasetsFinishingOnTheProviderThreadCompletePendingListenersOnTheApiThread)
{
    Keep(3);
    ASSERT_TRUE(S().CreateOverlayManager(3));
    dp::COverlayDataProvider& late = KeepWithoutInfo(2);
    ASSERT_TRUE(S().CreateOverlayManager(2));
    JournalProgress app(m_Heard, "app");
    std::atomic<bool> done{false};
    std::thread provider([&] {
        for (int i = 0; i < 50; ++i)
            late.OnDatasetReady(true);
        done = true;
    });
    // The API thread keeps asking (a pending entry each time) and running the posted checks.
    int asked = 0;
    while (!done) {
        bool available = true;
        S().GetOverlayCollection(qor::Listener<qor::IProgressListener>(&app), available);
        EXPECT_FALSE(available);
        ++asked;
        Tick();
    }
    provider.join();
    Tick();
    EXPECT_EQ(std::count(m_Heard.begin(), m_Heard.end(), "app:start"), asked);
    EXPECT_EQ(std::count(m_Heard.begin(), m_Heard.end(), "app:done0:"), 0) << "the info is still missing";

    InfoArrives(late);
    EXPECT_EQ(std::count(m_Heard.begin(), m_Heard.end(), "app:done0:"), asked);
}

// Records the threads the availability checks run on.
class CheckThreadsService : public qorImpl::COverlayService {
public:
    void CheckOverlaysInfoAvailability() const override
    {
        {
            std::lock_guard<std::mutex> lock(m_Sync);
            m_Threads.push_back(std::this_thread::get_id());
        }
        qorImpl::COverlayService::CheckOverlaysInfoAvailability();
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_Sync);
        return m_Threads;
    }

private:
    mutable std::mutex m_Sync;
    mutable std::vector<std::thread::id> m_Threads;
};

// The check walks what the API thread changes: a data set finished on the provider's thread is
// checked on the API thread, once it runs its posted work.
TEST_F(OverlayServiceTest, AvailabilityIsCheckedOnTheApiThreadOnly)
{
    auto service = std::make_unique<CheckThreadsService>();
    const CheckThreadsService& checking = *service;
    m_pRegistry->Lend(m_pRegistry->m_pOverlayService, static_cast<qorImpl::COverlayService*>(service.get()));
    m_pService = std::move(service);
    dp::COverlayDataProvider& late = KeepWithoutInfo(2);
    ASSERT_TRUE(S().CreateOverlayManager(2));
    std::thread([&] { late.OnDatasetReady(true); }).join();
    EXPECT_TRUE(checking.Threads().empty()) << "checked on the provider's thread";
    Tick();
    EXPECT_EQ(checking.Threads(), std::vector<std::thread::id>({std::this_thread::get_id()}));
}

// Runs the test's action when a manager in the making asks for the grabber wish.
class WishWatchingService : public qorImpl::COverlayService {
public:
    bool IsOverlayOfflineDataGrabberEnabled(int overlayUid) const override
    {
        if (m_OnWish) {
            const std::function<void()> once = std::move(m_OnWish);
            m_OnWish = nullptr;
            once();
        }
        return qorImpl::COverlayService::IsOverlayOfflineDataGrabberEnabled(overlayUid);
    }
    // Once.
    mutable std::function<void()> m_OnWish;
};

// The manager is made under the registry's read lock: a provider registering on another thread
// meanwhile waits until the making is over (and the making takes no second read hold behind that
// waiting writer, or it would hang).
TEST_F(OverlayServiceTest, ManagerIsMadeWhileTheRegistryIsReadLocked)
{
    auto service = std::make_unique<WishWatchingService>();
    WishWatchingService& watching = *service;
    m_pRegistry->Lend(m_pRegistry->m_pOverlayService, static_cast<qorImpl::COverlayService*>(service.get()));
    m_pService = std::move(service);

    std::atomic<bool> registered{false};
    bool registeredWhileMaking = true;
    pz::shared_ptr<dp::COverlayDataProvider> late;
    std::thread registrar;
    watching.m_OnWish = [&] {
        registrar = std::thread([&] {
            late = ProviderOf(5);
            registered = true;
        });
        // A registration that is not held back ends well within this.
        registeredWhileMaking = qortest::Eventually([&] { return registered.load(); }, 200);
    };
    const pz::shared_ptr<COverlayManager> manager = S().CreateOverlayManager(1);
    ASSERT_TRUE(registrar.joinable());
    registrar.join();
    EXPECT_TRUE(manager);
    EXPECT_FALSE(registeredWhileMaking) << "the provider registered while its registry was being read";
    EXPECT_TRUE(registered);
    EXPECT_TRUE(late);
}

} // namespace OverlayServiceThreads_test
} // namespace
