// The layer factory's link seam: this program's own definitions (support/FakeLayerFactory.cpp)
// answer in place of the sphere library's neutral ones, while the rest of the library (the globe,
// the camera) links as usual. Two copies of the members would not link at all.
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLayerFactory.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace CLayerFactorySeam_test {

class CLayerFactorySeamTest : public qortest::PlatformTest {
protected:
    qortest::ScopedFakeCameraClock m_clock;
};

TEST_F(CLayerFactorySeamTest, TheProgramsOwnDefinitionsAnswer)
{
    qortest::ScopedFakeLayerFactory fake;
    fake.is3DMap = true;
    fake.boxes[5] = {-320, 281600, 4};

    // The library's globe and camera beside the fake factory.
    CSphere sphere(0);
    Camera camera;
    ASSERT_TRUE(camera.SetPosition(pz::Vec3<double>(0, 0, 2), false));
    EXPECT_NEAR(sphere.GetCameraAltitude(&camera), 1.0, 1e-12);

    CLayerFactory factory;
    factory.Init(&sphere, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fake.lastInit.sphere, &sphere);
    EXPECT_TRUE(factory.Is3DMap());
    int lo = 0, hi = 0;
    unsigned long tile = 0;
    EXPECT_TRUE(factory.GetAABox(5, lo, hi, tile));
    EXPECT_EQ(lo, -320);
    EXPECT_EQ(hi, 281600);
    EXPECT_EQ(tile, 4u);
    lo = 7;
    EXPECT_FALSE(factory.GetAABox(6, lo, hi, tile));
    EXPECT_EQ(lo, 7) << "a tile without a box leaves the outputs alone";
    factory.TriggerTextureRegeneration(5);
    const std::vector<std::string> want = {"CLayerFactory()", "Init", "Is3DMap", "GetAABox(5)", "GetAABox(6)",
                                           "TriggerTextureRegeneration(5)"};
    EXPECT_EQ(fake.calls, want);
}

} // namespace CLayerFactorySeam_test
} // namespace
