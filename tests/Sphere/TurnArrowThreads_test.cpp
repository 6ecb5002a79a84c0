// The turn arrows' label step on a worker while the render thread draws the same tile, as the
// frame loop runs them: the label task is posted before the tile textures are drawn and waited
// for only after. Under ThreadSanitizer a task reading the element outlines that the drawing
// rewrites is reported; the polygons must be those of the drawing before the task was posted.
#include <Sphere/Layers/TurnArrowLayer.h>

#include <DataProvider/PolylineDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/SphereViewState.h>
#include <support/FakeRenderer.h>
#include <support/FakeTurnArrowElement.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TurnArrowTiles.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace TurnArrowThreads_test {


class Route : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("turn_arrow"); }
    int GetDataType() const override { return 5; }
    void UpdateProperties(unsigned, TProperties& properties) const override
    {
        static_cast<TLineProperties&>(properties).m_width = 3;
        static_cast<TLineProperties&>(properties).m_totalWidth = 5;
    }
};

class TurnArrowThreads : public qortest::PlatformTest {};

TEST_F(TurnArrowThreads, TheLabelTaskReadsOnlyTheOutlinesCopiedBeforeTheTileIsDrawn)
{
    qortest::ScopedFakeTurnArrows fake;
    fake.record = false;
    qortest::FakeRenderer renderer;
    Route route;
    CSphereDataCameraSpecific state(nullptr, nullptr, nullptr);
    state.SetMapZoomRange(12);
    qortest::StyleNode style;
    style.UInt32(1, 3);
    pz::vector<IStyleContainer*> styles;
    styles.push_back(&style);
    pz::shared_ptr<ILabelCollector> collector = CLayerTurnArrow::ProduceLabelsCollector();
    {
        CLayerTurnArrow layer(nullptr, &renderer, &state, nullptr, nullptr, route, collector, &styles);
        const uint64 id = qttools::TTileIdOps64::BuildID64(2200, 1300, 12);
        pz::shared_ptr<IGraphicComponent> component;
        layer.CreateEmptyComponent(component, id);
        ASSERT_TRUE(component);
        auto tile = pz::make_shared<qortest::TurnArrowTile>();
        const pz::Envelope<int> e = component->m_envelope;
        for (int a = 0; a < 8; ++a) {
            std::vector<pz::Vec2<int>> points;
            for (int i = 0; i < 40; ++i)
                points.emplace_back(e.left + 1000 * a + 10 * i, e.top + 500 + 7 * i);
            tile->items.emplace_back(points, 0);
        }
        component->m_tile = pz::shared_ptr<dp::ITile>(tile);
        auto& arrows = static_cast<CVBOTurnArrow&>(*component);
        ASSERT_TRUE(arrows.CreateTurnArrows());
        arrows.Upload();
        layer.RenderToTexture(256, component, nullptr, nullptr);

        NCLabeller labeller;
        for (int frame = 1; frame <= 50; ++frame) {
            // CollectLabels: the copy on this thread, then the task on a worker.
            component->PrepareLabelCollection();
            std::thread worker([&component, &labeller] { component->CullAndCollectLabels(component, nullptr, &labeller); });
            // RenderToTexture: every element's outline is made again, moved by this frame.
            fake.outlineShift = pz::Vec2<int>(frame, frame);
            layer.RenderToTexture(256, component, nullptr, nullptr);
            // EndCollecting waits for the task.
            worker.join();
            const CVBOTurnArrow::TTrolPolygons& polygons = arrows.GetTrolPolygons();
            ASSERT_EQ(polygons.size(), 16u);
            ASSERT_FALSE(polygons[0].empty());
            EXPECT_EQ(polygons[0][0].x, e.left + 10 + (frame - 1)) << "frame " << frame << ": the previous drawing's";
            labeller.GetReservations().clear();
        }
    }
}

} // namespace TurnArrowThreads_test
} // namespace
