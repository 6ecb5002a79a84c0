// Data sets finishing on the provider's thread while the API thread asks for the collection:
// the pending listeners are walked on the API thread only.
#include "support/OverlayServiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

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

} // namespace OverlayServiceThreads_test
} // namespace
