// The road layer's line-properties cache read by builder threads (a copy under the layer's lock)
// while the render thread empties and refills it: every copy is a whole record of the style.
#include <Sphere/Layers/LinksLayer.h>

#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace LinksLayerThreads_test {

using LinksLayerThreads = qortest::PlatformTest;

TEST_F(LinksLayerThreads, CopiesTakenWhileTheCacheIsCleanedAreWhole)
{
    // Two road styles of widths 4 and 6 at every zoom.
    std::string layers;
    for (int id : {3, 4})
        layers += std::string(layers.empty() ? "" : ", ") + "{\"1:uint32\": " + std::to_string(id) +
                  ", \"20:nested\": [{\"29:nested\": [{\"33:nested\": [{\"34:nested\": [{\"1:uint32\": 0, "
                  "\"8:double\": " + std::to_string(id + id - 4) + "}]}]}]}]}";
    pz::shared_ptr<CStyleContainer> holder;
    IStyleContainer* set = qortest::LoadStyleAt("{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, "
                                                "\"8:nested\": [{\"9:nested\": [" + layers + "]}]}]}]}}",
                                                holder, {5, 1, 8});
    ASSERT_NE(set, nullptr);
    {
        pz::vector<IStyleContainer*> styles;
        styles.push_back(set->GetStyleAtId(3));
        styles.push_back(set->GetStyleAtId(4));
        std::unique_ptr<CSphereDataCameraSpecific> state(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        state->SetMapZoomRange(14);
        CLayerLinks layer(nullptr, nullptr, state.get(), nullptr, nullptr, &styles);
        layer.UpdateLayerDataFromStyle();
        TLineProperties first, second;
        ASSERT_TRUE(layer.GetLineProperties(styles[0], 14, first));
        ASSERT_TRUE(layer.GetLineProperties(styles[1], 14, second));
        ASSERT_NE(first.m_width, second.m_width);

        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0}, found{0};
        std::vector<std::thread> builders;
        for (int t = 0; t < 4; ++t)
            builders.emplace_back([&, t] {
                while (!stop.load()) {
                    const size_t which = size_t(t % 2);
                    TLineProperties copy;
                    if (layer.GetLineProperties(styles[which], 14, copy)) {
                        found.fetch_add(1);
                        const TLineProperties& want = which ? second : first;
                        if (copy.m_width != want.m_width || copy.m_totalWidth != want.m_totalWidth)
                            wrong.fetch_add(1);
                    }
                    // A reader of the whole cache holds the lock.
                    pz::ThreadSyncLock lock(layer.GetLock());
                    for (const auto& entry : layer.GetLinePropertiesCache())
                        if (entry.second.size() > 1)
                            wrong.fetch_add(1);
                }
            });
        for (int i = 0; i < 300; ++i) {
            layer.CleanCachedLayerProperties();
            layer.UpdateLayerDataFromStyle();
        }
        stop.store(true);
        for (std::thread& b : builders)
            b.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(found.load(), 0);
    }
    holder.reset();
}

} // namespace LinksLayerThreads_test
} // namespace
