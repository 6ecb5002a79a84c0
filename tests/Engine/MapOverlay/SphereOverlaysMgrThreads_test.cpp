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

} // namespace SphereOverlaysMgrThreads_test
} // namespace
