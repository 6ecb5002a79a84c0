// A data set finishing on the provider's thread while the API thread reads the description.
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

} // namespace SphereOverlaysMgrThreads_test
} // namespace
