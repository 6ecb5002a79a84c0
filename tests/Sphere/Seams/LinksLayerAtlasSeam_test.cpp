// The road layer and the line-pattern atlas of its map operations: a tile matrix binds the atlas
// only when no texture is bound, and the stash hands each component the atlas and the margin
// points creator.
#include <Sphere/Layers/LinksLayer.h>

#include "../../../Src/Sphere/Src/LinksComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <support/FakeRenderContainerSeams.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace LinksLayerAtlasSeam_test {

// Answers with the id the test has put in bound, whatever texture type is asked for, so the
// layer's check for a bound texture can be steered without binding anything.
class BoundRenderer : public qortest::FakeRenderer {
public:
    uint32 GetActiveTexture(TTextureType) const override { return bound; }
    uint32 bound = kNone;
};

using LinksLayerAtlas = qortest::PlatformTest;

TEST_F(LinksLayerAtlas, TileMatrixBindsTheAtlasOnlyWithoutATexture)
{
    // The log and the seams stand outside the inner block, so they outlive the atlas, the margins
    // and the operations, which may still write steps while they are destroyed.
    std::vector<std::string> log;
    qortest::ScopedFakeRenderContainerSeams seams(&log);
    {
        CMapTexture atlas;
        CMarginPointsCreator margins;
        MapOperations operations;
        operations.Init(&atlas, &margins, nullptr);
        BoundRenderer renderer;
        CLayerLinks layer(nullptr, &renderer, nullptr, nullptr, &operations, nullptr);
        const pz::Envelope<int> source(0, 0, 4096, 4096, false);
        const pz::Envelope<float> window(0.0f, 0.0f, 1.0f, 1.0f, false);
        // The first value is the one for which the atlas must be prepared, so one log line is
        // expected; with 7 bound the count must be 0.
        for (uint32 bound : {0xFFFFFFFFu, 7u}) {
            SCOPED_TRACE(bound);
            renderer.bound = bound;
            // Cleared in each pass, since building the objects or the pass before may have left
            // the same line in the log.
            log.clear();
            layer.PrepareTileMatrix(source, window);
            EXPECT_EQ(std::count(log.begin(), log.end(), "PrepareMapTexture(0,0,0)"), bound == 7u ? 0 : 1);
        }

        pz::shared_ptr<IGraphicComponent> component;
        layer.CreateEmptyComponent(component, qttools::TTileIdOps64::BuildID64(5, 5, 14));
        ASSERT_TRUE(component);
        // The stash, not the layer's creation call, is what fills in both pointers checked below,
        // so this step has to come before the cast component is read.
        layer.m_pStash->Preprocess(component);
        const auto& links = static_cast<const CVBOLinks&>(*component);
        EXPECT_EQ(links.m_pMapTexture, &atlas);
        EXPECT_EQ(links.m_pMarginPointsCreator, &margins);
    }
}

} // namespace LinksLayerAtlasSeam_test
} // namespace
