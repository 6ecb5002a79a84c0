// Terrain queries asked from an API thread between frames, under the lock the frames hold, while
// the frames on the render thread cross the elevation layer's window and rebuild tile meshes on
// the worker pool (run under ThreadSanitizer too).
#include <support/ElevationLayerFakes.h>
#include <support/LayerFactoryFixture.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
namespace LayerFactoryTerrainThreads_test {

class LayerFactoryTerrainThreads : public qortest::LayerFactoryTest {};

TEST_F(LayerFactoryTerrainThreads, QueriesBetweenFramesSeeWholeMeshes)
{
    qortest::GridElevationLayer& layer = AddLayerOf<qortest::GridElevationLayer>(2, 3, 1);
    StyleOf(layer).UInt32(52, 10);
    std::vector<pz::Vec2<int>> points;
    for (uint32 c = 0; c < 4; ++c) {
        const uint64 id = Id(600 + c, 650, 11);
        pz::shared_ptr<CTileRender> tile = AddTile(id);
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, envelope);
        tile->Init(envelope);
        points.emplace_back((envelope.left + envelope.right) / 2, (envelope.top + envelope.bottom) / 2);
    }
    std::mutex sdkLock; // stands for the global SDK lock
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::thread api([&] {
        while (!done.load()) {
            std::lock_guard<std::mutex> hold(sdkLock);
            for (const auto& p : points) {
                const int h = m_factory->GetElevationOnPoint(p, eElevationOnPointBilinear, false, false);
                // A flat map answers 0; over the meshes or the layer the grid's heights.
                EXPECT_TRUE(h == 0 || h == layer.HeightAt(p)) << h;
            }
            int lo = 0, hi = 0;
            unsigned long source = ~0ul;
            if (m_factory->Is3DMap()) {
                EXPECT_TRUE(m_factory->GetAABox(Id(600, 650, 11), lo, hi, source));
            }
            m_factory->GetCollisionOffset(pz::Vec3<double>(0, 0, 1.0001), nullptr, nullptr, 1e-5);
            layer.calls.clear();
            answered.fetch_add(1);
        }
    });
    for (int frame = 0; frame < 200 || answered.load() < 20; ++frame) {
        std::lock_guard<std::mutex> hold(sdkLock);
        State()->SetMapZoomRange(frame % 6 < 3 ? 9 : 10);
        m_factory->HandleElevationLayer();
        Load();
    }
    done.store(true);
    api.join();
    std::lock_guard<std::mutex> hold(sdkLock);
    WaitAll();
    size_t meshes = 0;
    for (auto& tile : Tiles())
        meshes += tile->HasMeshCreated() ? 1 : 0;
    EXPECT_EQ(meshes, Tiles().size()) << "the frames built no meshes to race with";
}

} // namespace LayerFactoryTerrainThreads_test
} // namespace
