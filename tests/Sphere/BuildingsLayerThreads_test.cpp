// The buildings layer's first builds racing on worker threads: the drawing mode is decided once,
// and every component of the layer is built the way that decision says.
#include <support/BuildingsLayerFixture.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
namespace BuildingsLayerThreads_test {

using qortest::BuildingsLayerTest;

// Flat terrain that records nothing, so that concurrent builds may ask it.
class QuietElevation : public qortest::GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool) override { return 640; }
};

TEST_F(BuildingsLayerTest, FirstBuildsAgreeOnOneDrawingMode)
{
    QuietElevation& terrain = AddLayerOf<QuietElevation>(2, 3, 1);
    CLayerFactoryProbe::SetElevationLayer(*m_factory, &terrain, true);
    m_style.Child(20).UInt32(100, 0); // flat style
    int texture = 0, volumes = 0;
    for (int round = 0; round < 40; ++round) {
        m_components.clear();
        MakeLayer();
        for (int k = 0; k < 5; ++k)
            Component({Square(10 * k, 0), Square(10 * k, 100)}, k == 2); // one cut tile
        std::vector<std::thread> builds;
        for (auto& c : m_components)
            builds.emplace_back([c] { c->BuildBuffers(); });
        for (std::thread& t : builds)
            t.join();
        const int mode = m_layer->GetDrawingMode();
        ASSERT_TRUE(mode == CLayerBuildings::eModeVolumes || mode == CLayerBuildings::eModeTexture);
        // The 3D builds on whole tiles have cleared the flat flag for good.
        EXPECT_FALSE(m_layer->IsFlat());
        EXPECT_EQ(m_layer->GetLayerType(), 0);
        for (auto& c : m_components)
            EXPECT_EQ(c->GetPrimitivePolygonBuffer() != nullptr, mode == CLayerBuildings::eModeTexture) << round;
        (mode == CLayerBuildings::eModeTexture ? texture : volumes) += 1;
    }
    RecordProperty("texture", texture);
    RecordProperty("volumes", volumes);
}

} // namespace BuildingsLayerThreads_test
} // namespace
