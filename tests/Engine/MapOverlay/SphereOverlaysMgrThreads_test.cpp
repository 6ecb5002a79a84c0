// A data set finishing on the provider's thread while the API thread reads the description.
#include <Engine/ApiImpl/OverlayServiceImpl.h>

#include "support/FakeSdkServices.h"
#include "support/SphereOverlaysMgrTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {
namespace SphereOverlaysMgrThreads_test {

using qortest::spheremgr::SphereOverlaysMgrTest;

TEST_F(SphereOverlaysMgrTest, DatasetFinishingOnAnotherThreadRefreshesOnTheApiThread)
{
    m_pCache->hasCustomInfo = false;
    m_pProvider = ProviderOf(2);
    CSphereOverlaysMgr& manager = Make();
    m_pCache->hasCustomInfo = true;
    std::atomic<bool> done{false};
    std::thread provider([&] {
        for (int i = 0; i < 20; ++i)
            m_pProvider->OnDatasetReady(true);
        done = true;
    });
    // The API thread keeps reading the description and running posted shots meanwhile.
    std::string name;
    while (!done) {
        name = Name(*manager.GetOverlayInfo());
        Tick();
    }
    provider.join();
    Tick();
    EXPECT_EQ(Name(*manager.GetOverlayInfo()), "Trails");
}

// Counts the availability checks the managers ask for.
class CheckCountingService : public qorImpl::COverlayService {
public:
    void CheckOverlaysInfoAvailability() const override { ++checks; }
    mutable int checks = 0;
};

// The listener is live from the manager's construction, before Produce makes it shared: a data set
// finishing on the provider's thread in between still reaches the manager.
TEST_F(SphereOverlaysMgrTest, DatasetFinishingWhileTheManagerIsProducedIsNotLost)
{
    qortest::ScopedRegistry registry;
    CheckCountingService service;
    registry.Lend(registry.m_pOverlayService, static_cast<qorImpl::COverlayService*>(&service));
    m_pManager = CSphereOverlaysMgr::Produce(
        m_pProvider, [](pz::shared_ptr<dp::COverlayDataProvider> provider, qor::IOverlayInfo* info) {
            pz::shared_ptr<CSphereOverlaysMgr> made(pz::make_shared<CSphereOverlaysMgr>(provider, info));
            std::thread([&provider] { provider->OnDatasetReady(true); }).join();
            return made;
        });
    ASSERT_TRUE(m_pManager);
    EXPECT_EQ(service.checks, 0);
    Tick();
    EXPECT_EQ(service.checks, 1);
    m_pManager.reset();
}

// The provider's thread keeps making items while the API thread lets the manager go: an item in
// the making must not hold the manager, or its last reference could end on the provider's thread,
// inside the listener call that the manager's going has to wait for.
TEST_F(SphereOverlaysMgrTest, ItemsInTheMakingDoNotKeepTheManager)
{
    const auto data = pz::make_shared<dp::COverlayDataProvider::COverlayItemData>(
        pz::shared_ptr<dp::COverlayDataProvider::COverlayTileData>());
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> made{0};
    std::thread provider([&] {
        while (!stop) {
            const dp::COverlayDataProvider::CListenerCall call(*m_pProvider);
            if (call && call->CreateSymbol(data))
                ++made;
        }
    });
    int kept = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        Make();
        const pz::weak_ptr<CSphereOverlaysMgr> weak = m_pManager;
        for (const uint64_t before = made; made < before + 3;)
            std::this_thread::yield();
        m_pManager.reset();
        kept += weak.expired() ? 0 : 1;
    }
    stop = true;
    provider.join();
    EXPECT_EQ(kept, 0) << "managers outliving their last owner on the API thread";
}

} // namespace SphereOverlaysMgrThreads_test
} // namespace
