// The camera's flights: the ceiling a globe flight climbs to.
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/FakeCameraClock.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
namespace CameraFlights_test {

const double kEarthM = 6371000.0;

// The unit-sphere point at (lon, lat) degrees, altitudeM above the sphere.
pz::Vec3<double> At(double lonDeg, double latDeg, double altitudeM)
{
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lonDeg, latDeg));
    p.SetLength(1.0 + altitudeM / kEarthM);
    return p;
}

class CameraFlightsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000, 5000));
        m_camera.reset(new Camera());
    }
    void TearDown() override
    {
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<Camera> m_camera;
};

TEST_F(CameraFlightsTest, CeilingIsAThirdOfTheArcCappedAndNeverBelowAnEnd)
{
    struct {
        const char* what;
        pz::Vec3<double> from, to;
        double ceiling, tolerance;
    } const cases[] = {
        {"20 degrees on the ground", At(0, 0, 0), At(20, 0, 0), 740558.0, 1.0},
        {"90 degrees, capped", At(0, 0, 0), At(90, 0, 0), 1500000.0, 1e-6},
        {"20 degrees from 30 km", At(0, 0, 30000), At(20, 0, 0), 246606.0, 1.0},
        {"20 degrees to 30 km", At(0, 0, 0), At(20, 0, 30000), 246606.0, 1.0},
        {"just 20 km high: one third only", At(0, 0, 20000), At(20, 0, 0), 740558.0, 1.0},
        {"start above the arc's ceiling", At(0, 0, 0), At(1, 0, 2000000), 2000000.0, 1e-3},
        {"end above the cap", At(0, 0, 1800000), At(90, 0, 0), 1800000.0, 1e-3},
        {"same point", At(10, 10, 0), At(10, 10, 0), 0.0, 1e-6},
    };
    for (const auto& c : cases) {
        double ceiling = -1.0;
        EXPECT_TRUE(m_camera->ComputeFlightCeiling(c.from, c.to, ceiling));
        EXPECT_NEAR(c.ceiling, ceiling, c.tolerance) << c.what;
    }
}

TEST_F(CameraFlightsTest, EachCameraOwnsAnUnsetAltitudeProfile)
{
    double altitude = -1.0;
    EXPECT_FALSE(m_camera->GetAltitudeProfile().GetAltitude(0.5, altitude));
    EXPECT_EQ(0.0, altitude);
}

} // namespace CameraFlights_test
} // namespace
