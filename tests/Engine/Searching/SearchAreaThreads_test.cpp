// The circle works its envelope out on first use, from whichever thread asks first: the request's
// thread and the search worker ask at once and must both see the same four values (run under
// ThreadSanitizer, which sees an unguarded fill).
#include <Engine/Searching/AtomicSearchObj.h>

#include "../../support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace SearchAreaThreads_test {
namespace {

class SearchAreaThreads : public qortest::PlatformTest {};

TEST_F(SearchAreaThreads, CircleEnvelopeAskedFromTwoThreadsAtOnce)
{
    for (int round = 0; round < 50; ++round) {
        const pz::shared_ptr<TSearchInput::ISearchArea> circle =
            TSearchInput::ISearchArea::ProduceCircleArea(pz::Vec2<int>(36800000 + round, 167000000), 1500);
        ASSERT_TRUE(circle);
        std::atomic<int> ready{0};
        pz::Envelope<int> seen[2];
        const auto ask = [&](int i) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            seen[i] = circle->GetEnvelope();
        };
        std::thread request(ask, 0), worker(ask, 1);
        request.join();
        worker.join();
        EXPECT_EQ(seen[0].left, seen[1].left);
        EXPECT_EQ(seen[0].top, seen[1].top);
        EXPECT_EQ(seen[0].right, seen[1].right);
        EXPECT_EQ(seen[0].bottom, seen[1].bottom);
        EXPECT_LT(seen[0].left, seen[0].right) << "a computed envelope";
    }
}

} // namespace
} // namespace SearchAreaThreads_test
