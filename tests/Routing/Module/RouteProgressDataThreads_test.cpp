#include <Routing/Module/RouteProgressData.h>

#include <Routing/Module/RouteStateVector.h>

#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
namespace RouteProgressDataThreads_test {

using RouteAbortThreads = qortest::PlatformTest;

// The API thread raises the abort flag of a running calculation while the worker polls it with
// nothing else between them: the poll sees the stop (no hang), and what the raising thread wrote
// before it is visible to the worker that stops (release store, acquire load). Under
// ThreadSanitizer a plain flag reports the race.
TEST_F(RouteAbortThreads, AFlagRaisedOnAnotherThreadStopsAPollingWorker)
{
    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    ASSERT_TRUE(state);
    IRouteProgressData* progress = state->m_pProgress.get();
    ASSERT_NE(progress, nullptr);

    int reason = 0; // written before the flag, read after it: ordered only by the flag
    std::atomic<bool> polling{false};
    bool stopped = false;
    int seenReason = -1;
    std::thread worker([&] {
        polling.store(true, std::memory_order_relaxed);
        // A deadline instead of a hang when the stop is never seen.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (progress->IsAbortOperation()) {
                stopped = true;
                seenReason = reason;
                break;
            }
        }
    });
    while (!polling.load(std::memory_order_relaxed))
        std::this_thread::yield();
    reason = 11;
    progress->AbortOperation();
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(seenReason, 11);
    EXPECT_TRUE(state->GetProgress()->IsAbortOperation());
}

} // namespace RouteProgressDataThreads_test
} // namespace
