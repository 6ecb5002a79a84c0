// The turn arrows' label step on a worker while the render thread draws the same tile, as the
// frame loop runs them: the label task is posted before the tile textures are drawn and waited
// for only after. Under ThreadSanitizer a task reading the element outlines that the drawing
// rewrites is reported; the polygons must be those of the drawing before the task was posted.
// Also the layer factory's label step emptying the labeller's reservations while a task of an
// earlier step still registers one.
#include <Sphere/Layers/TurnArrowLayer.h>

#include <DataProvider/PolylineDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/SphereViewState.h>
#include <support/FakeRenderer.h>
#include <support/FakeTurnArrowElement.h>
#include <support/LayerFactoryFixture.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TurnArrowTiles.h>

#include <gtest/gtest.h>

#include <atomic>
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

// A label task that keeps registering its reservation until the test lets it end.
class LingeringReserver : public IGraphicComponent,
                          public ITrolReserve,
                          public pz::enable_shared_from_this<LingeringReserver> {
public:
    LingeringReserver() : IGraphicComponent(nullptr, pz::Envelope<int>()) {}
    void Upload() override {}
    void Render(int) override {}
    void CreateBuffers() override {}
    void Reserve(NCTROL*, C3DCameraView*, Camera*) override {}
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller* labeller) override
    {
        started = true;
        for (int i = 0; i < 100000 && !stop; ++i)
            labeller->ReserveTrol(pz::shared_ptr<ITrolReserve>(shared_from_this()));
    }
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
};

class TurnArrowLabelSteps : public qortest::LayerFactoryTest {};

// Two label steps without a drawn frame between them (the view's update ran twice before it was
// rendered), so nothing waited for the first step's tasks.
TEST_F(TurnArrowLabelSteps, TheNextStepEmptiesTheReservationsUnderTheLabellersLock)
{
    qortest::ScriptLayer& layer = AddLayer(2, 3);
    const pz::shared_ptr<LingeringReserver> lingering = pz::make_shared<LingeringReserver>();
    lingering->m_pLayer = &layer;
    lingering->m_tileId = Id(10, 10, 12);
    lingering->m_tile = pz::make_shared<dp::ITile>(lingering->m_tileId);
    AddTile(lingering->m_tileId)->GetGraphicComponents().push_back(lingering);
    m_factory->CollectLabels(m_view.get(), m_camera.get(), &Labeller());
    while (!lingering->started)
        std::this_thread::yield();
    Tiles().clear();
    m_factory->CollectLabels(m_view.get(), m_camera.get(), &Labeller());
    lingering->stop = true;
    lingering->WaitSessionCollectLabels();
    for (const pz::weak_ptr<ITrolReserve>& entry : Labeller().GetReservations())
        ASSERT_EQ(entry.lock().get(), static_cast<ITrolReserve*>(lingering.get()));
}

} // namespace TurnArrowThreads_test
} // namespace
