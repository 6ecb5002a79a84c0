// The public transport overlay's point of interest filter asked by several drawing threads at
// once: each answer belongs to its own question.
#include "support/PublicTransportOverlayTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace PublicTransportOverlayMgrThreads_test {

using namespace qortest::ptoverlay;

// Drawing threads ask in turn: the cached key and answer must stay one pair.
TEST_F(PublicTransportOverlayMgrTest, FilterCacheHoldsKeyAndAnswerTogetherAcrossThreads)
{
    qortest::ScopedCountryMap probe({{"FRA", 0, 0, {}}});
    const uint32 inFrance = ParisTile(probe);
    const uint32 elsewhere = probe.TileAt(pz::Vec2<int>(int(-70.0 * 3200000), int(-30.0 * 3200000)));
    ASSERT_NE(inFrance, elsewhere);
    qortest::ScopedCountryMap map({{"FRA", 0, 0, {}}}, {{1}}, {{qortest::TileUnitKey(inFrance), 0}});
    ASSERT_TRUE(map.IsValid());
    CPublicTransportOverlayMgr& m = MakeCovering();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50000; ++i) {
                const bool france = ((i + t) & 1) != 0;
                if (m.IsPOICategFiltered(3, france ? inFrance : elsewhere) != france)
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace PublicTransportOverlayMgrThreads_test
} // namespace
