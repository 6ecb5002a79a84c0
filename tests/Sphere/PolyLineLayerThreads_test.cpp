// The polyline layer's line-properties cache read by builder threads (a copy under the layer's
// lock) while the render thread empties and refills it: every tile is built either with the
// style's whole record or with none, never with a half-written one.
#include <Sphere/Layers/PolyLineLayer.h>

#include "../../Src/Sphere/Src/PolyLineComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/GenericTilesTestSupport.h>
#include <support/LineStyleSupport.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace PolyLineLayerThreads_test {

using PolyLineLayerThreads = qortest::PlatformTest;

// Lets four builder threads, each on its own tile, race against a thread that keeps emptying and
// refilling the layer's line-properties cache. A build made before the race measures the floats of
// a fully styled line; every later build must give that count or zero. Tiles and margin creators
// are set up before any thread starts. The customization defined here adds no line properties of
// its own, so the look of a line comes from the style.
class Plain : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("plain"); }
    int GetDataType() const override { return 2; }
};

TEST_F(PolyLineLayerThreads, BuildsWhileTheCacheIsCleanedSeeWholeRecords)
{
    // Declared outside the inner block so that the style tree outlives the layer that reads it.
    pz::shared_ptr<CStyleContainer> holder;
    IStyleContainer* set = qortest::LoadStyleAt(qortest::StyleJson({{3, -1, -1}}, ""), holder, {5, 1, 8});
    ASSERT_NE(set, nullptr);
    {
        pz::vector<IStyleContainer*> styles;
        styles.push_back(set->GetStyleAtId(3));
        std::unique_ptr<CSphereDataCameraSpecific> state(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        // The same level as in the tile ids below, so that the cache is filled for the zoom the
        // tiles are built at.
        state->SetMapZoomRange(14);
        Plain custom;
        CLayerPolyline layer(nullptr, nullptr, state.get(), nullptr, nullptr, custom, &styles);
        layer.UpdateLayerDataFromStyle();

        constexpr int kThreads = 4;
        std::vector<pz::shared_ptr<IGraphicComponent>> tiles;
        std::vector<std::unique_ptr<CMarginPointsCreator>> creators;
        for (int t = 0; t < kThreads; ++t) {
            pz::shared_ptr<IGraphicComponent> c;
            const uint64 id = qttools::TTileIdOps64::BuildID64(uint32(10 + t), 10, 14);
            layer.CreateEmptyComponent(c, id);
            ASSERT_TRUE(c);
            c->m_tileId = id;
            c->m_tile = pz::make_shared<qortest::ListPolylineTile>(
                std::vector<qortest::ListPolygon>{qortest::ListPolygon({{100, 100}, {900, 400}, {1500, 300}})});
            creators.emplace_back(new CMarginPointsCreator);
            // The tile gets a bare pointer; the creators vector owns the object. Each tile has its
            // own, so builders do not share one.
            static_cast<CVBOPolyLine&>(*c).m_pMarginPointsCreator = creators.back().get();
            tiles.push_back(c);
        }
        auto& first = static_cast<CVBOPolyLine&>(*tiles[0]);
        ASSERT_TRUE(first.Build());
        const unsigned whole = first.m_pLineBuffer->GetFloatsUsed(true);
        ASSERT_GT(whole, 0u);
        first.Release(true);

        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0}, found{0};
        std::vector<std::thread> builders;
        for (int t = 0; t < kThreads; ++t)
            builders.emplace_back([&, t] {
                auto& c = static_cast<CVBOPolyLine&>(*tiles[size_t(t)]);
                while (!stop.load()) {
                    // A built tile refuses another Build until it is released, so each round
                    // starts here.
                    c.Release(true);
                    if (!c.Build() || !c.m_pLineBuffer) {
                        wrong.fetch_add(1);
                        continue;
                    }
                    // Zero floats means that the build met the emptied cache, which is allowed;
                    // any count other than zero or the whole one means a mixed record.
                    const unsigned used = c.m_pLineBuffer->GetFloatsUsed(true);
                    if (used == whole)
                        found.fetch_add(1);
                    else if (used != 0)
                        wrong.fetch_add(1);
                }
            });
        // Each round ends with a fill, so the cache stays filled after the loop and the wait for a
        // styled build can end.
        for (int i = 0; i < 300; ++i) {
            layer.CleanCachedLayerProperties();
            layer.UpdateLayerDataFromStyle();
        }
        // At least one build after the last fill.
        while (found.load() == 0)
            std::this_thread::yield();
        stop.store(true);
        // Joined before the tiles are released here, since a running builder would still be using
        // them.
        for (std::thread& b : builders)
            b.join();
        for (auto& c : tiles)
            c->Release(true);
        EXPECT_EQ(wrong.load(), 0);
    }
    holder.reset();
}

} // namespace PolyLineLayerThreads_test
} // namespace
