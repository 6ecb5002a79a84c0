// The per-view layer factory before the layer framework lands: a factory without layers, whose
// containers the globe and the scene view read through pointers that are never null.
#include <Sphere/Layers/CLayerFactory.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace CLayerFactory_test {

class CLayerFactoryTest : public qortest::PlatformTest {};

TEST_F(CLayerFactoryTest, NoLayersAndNoTerrain)
{
    CLayerFactory factory;
    factory.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    factory.SetStyle(nullptr);
    ASSERT_NE(factory.GetVisibleLayers(), nullptr);
    EXPECT_TRUE(factory.GetVisibleLayers()->empty());
    ASSERT_NE(factory.GetCustomLayersMap(), nullptr);
    EXPECT_TRUE(factory.GetCustomLayersMap()->empty());
    EXPECT_FALSE(factory.Is3DMap());
    EXPECT_EQ(factory.GetElevationOnPoint(pz::Vec2<int>(1, 2), eElevationOnPointBilinear, false, false), 0);
    int lo = 5, hi = 6;
    unsigned long tile = 7;
    EXPECT_FALSE(factory.GetAABox(1, lo, hi, tile));
    EXPECT_EQ(factory.GetCollisionOffset(pz::Vec3<double>(0, 0, 2), nullptr, nullptr, 1e-5), 2147483647);
    pz::vector<unsigned long> ids;
    EXPECT_FALSE(factory.GetLayersByType(u"atmosphere", ids));
    EXPECT_TRUE(ids.empty());
}

} // namespace CLayerFactory_test
} // namespace
