// The road layer's line-properties cache read by builder threads (a copy under the layer's lock)
// while the render thread empties and refills it: every copy is a whole record of the style; and
// road components of one layer built at once, each link checked against the layer's filter.
#include <Sphere/Layers/LinksLayer.h>

#include "../../Src/Sphere/Src/LinksComponent.h"

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/LinkProviderTestSupport.h>
#include <support/PlatformFixture.h>
#include <support/RoadLayerRig.h>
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
        // On a busy machine the builders may start late: the cleaning goes on until they have
        // taken copies too, within a bound.
        for (int i = 0; i < 300 || (found.load() < 100 && i < 3000000); ++i) {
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

// The layer's filter attributes are one map for all its builders: each build fills and checks them
// under the layer's lock, so every build keeps exactly its own tile's tunnels.
TEST_F(LinksLayerThreads, BuildsAtOnceEachKeepTheirOwnFilteredLinks)
{
    qortest::TRoad tunnels{1};
    tunnels.filter = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "in", "64:string": "Class", "65:strings": ["Tunnel"]}])";
    qortest::RoadLayerRig rig(nullptr);
    ASSERT_TRUE(rig.Load({tunnels}, 14));
    constexpr int kThreads = 4, kLinks = 40, kRounds = 30;
    struct TBuild {
        pz::shared_ptr<IGraphicComponent> component;
        unsigned wantStep = 0;
    };
    std::vector<TBuild> builds(kThreads);
    // The stash has no lock of its own: the components are made here, each over a tile whose
    // tunnels are every (t + 2)-th link.
    for (int t = 0; t < kThreads; ++t) {
        const uint64 id = qttools::TTileIdOps64::BuildID64(uint32(t + 1), 1, 13);
        auto tile = pz::make_shared<dp::CLinkDataProvider::CLinkTile>(dp::TTileId(id));
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
        std::vector<qortest::HandLink> links;
        int kept = 0;
        for (int i = 0; i < kLinks; ++i) {
            const bool tunnel = i % (t + 2) == 0;
            kept += tunnel;
            std::vector<pz::Vec2<int>> v;
            for (int k = 0; k < 3; ++k)
                v.push_back(pz::Vec2<int>(e.left + 100 + 200 * k, e.top + 100 + 10 * i));
            links.push_back(qortest::HandLink(v, 1, 0, 0xFFFFFFFFu,
                                              DBReader::eDrawLinkMaster | (tunnel ? DBReader::eDrawLinkTunnel : 0u)));
        }
        ASSERT_TRUE(qortest::FillByHand(*tile, links));
        rig.m_layer->CreateEmptyComponent(builds[size_t(t)].component, id);
        ASSERT_TRUE(builds[size_t(t)].component);
        auto& c = static_cast<CVBOLinks&>(*builds[size_t(t)].component);
        c.m_tileId = id;
        c.m_tile = pz::shared_ptr<dp::ITile>(tile);
        c.m_pMarginPointsCreator = rig.m_margins.get();
        PrimitiveBufferPolyLine hinted;
        hinted.Setup(3 * kept, 0, nullptr);
        builds[size_t(t)].wantStep = hinted.GetVertexStep();
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> builders;
    for (int t = 0; t < kThreads; ++t)
        builders.emplace_back([&, t] {
            auto& c = static_cast<CVBOLinks&>(*builds[size_t(t)].component);
            for (int round = 0; round < kRounds; ++round) {
                c.Release(false);
                c.CreateBuffers();
                if (c.m_vPolylineBuffers.size() != 1 || c.m_vPolylineBuffers[0]->GetVertexStep() != builds[size_t(t)].wantStep)
                    wrong.fetch_add(1);
            }
        });
    for (std::thread& b : builders)
        b.join();
    EXPECT_EQ(wrong.load(), 0);
    builds.clear();
}

} // namespace LinksLayerThreads_test
} // namespace
