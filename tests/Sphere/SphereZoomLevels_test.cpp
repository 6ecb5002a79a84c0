// The globe's zoom levels: both altitude tables, the conversions between zoom levels and camera
// altitudes with their clamps, the reference altitude factor, the world/screen factors and, on a
// flat map, the camera altitude standing in for the elevated altitude.
#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
namespace SphereZoomLevels_test {

// The globe with its tables; the view is not used by the conversions.
using ZoomLevels = qortest::GlobeViewTest;

TEST_F(ZoomLevels, TablesHoldEveryLevelFromTheDeepestAltitudeUp)
{
    const double t18[18] = {13107200, 6553600, 3276800, 1638400, 819200, 409600, 204800, 102400, 51200,
                            25600,    12800,   6400,    3200,    1600,   800,    400,    200,    100};
    const double t21[21] = {12582912, 6291456, 3145728, 1572864, 786432, 393216, 196608, 98304, 49152, 24576, 12288,
                            6144,     3072,    1536,    768,     384,    192,    96,     48,    24,    12};
    for (int level = 0; level < 18; ++level)
        EXPECT_EQ(t18[level], m_globe->GetReferenceAltitude(level, false)) << "level " << level;
    for (int level = 0; level < 21; ++level)
        EXPECT_EQ(t21[level], m_globe->GetReferenceAltitude(level, true)) << "level " << level;
    // Clamped to the table.
    EXPECT_EQ(12.0f, m_globe->GetReferenceAltitude(25, true));
    EXPECT_EQ(13107200.0f, m_globe->GetReferenceAltitude(-3, false));
    float lo = -1, hi = -1;
    m_globe->GetZoomLevelBoundaries(lo, hi, false);
    EXPECT_EQ(0.0f, lo);
    EXPECT_EQ(17.0f, hi);
    m_globe->GetZoomLevelBoundaries(lo, hi, true);
    EXPECT_EQ(20.0f, hi);

    // Doubled in single precision from the deepest level up: a factor whose multiples are not
    // exact in double shows the single-precision chain.
    m_globe->SetReferenceAltitudeFactor(2.0f);
    EXPECT_EQ(2.0f, m_globe->GetReferenceAltitudeFactor());
    EXPECT_EQ(200.0f, m_globe->GetReferenceAltitude(17, false));
    EXPECT_EQ(24.0f, m_globe->GetReferenceAltitude(20, true));
    EXPECT_EQ(26214400.0f, m_globe->GetReferenceAltitude(0, false));
    // NaN is refused: the factor and both tables stay.
    m_globe->SetReferenceAltitudeFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(2.0f, m_globe->GetReferenceAltitudeFactor());
    EXPECT_EQ(200.0f, m_globe->GetReferenceAltitude(17, false));
    EXPECT_EQ(24.0f, m_globe->GetReferenceAltitude(20, true));
    EXPECT_EQ(16.5f, m_globe->GetZoomLevelForAltitude(300.0, false));
    m_globe->SetReferenceAltitudeFactor(1.1f);
    EXPECT_EQ(double(float(100.0f * 1.1f)), m_globe->GetAltitudeForZoomLevel(17, false));
    EXPECT_EQ(double(float(100.0f * 1.1f) * 131072.0f), m_globe->GetAltitudeForZoomLevel(0, false));
}

TEST_F(ZoomLevels, ZoomForAltitudeIsLinearInMetresAndClampsAtTheEnds)
{
    struct {
        double meters;
        bool table21;
        float zoom;
    } const cases[] = {
        {150, false, 16.5f},       {1000, false, 13.75f},     {100, false, 17.0f}, {50, false, 17.0f},
        {0, false, 17.0f},         {13107201, false, 0.0f},   {13107200, false, 0.0f},
        {18, true, 19.5f},         {6, true, 20.0f},          {12582913, true, 0.0f},
        {1433600, false, 3.25f},   {-5, false, 17.0f},
        // These two converge only in the search's seventh round.
        {4915200, false, 1.5f},    {144, true, 16.5f},
        {std::numeric_limits<double>::quiet_NaN(), false, 0.0f},
        {std::numeric_limits<double>::quiet_NaN(), true, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.zoom, m_globe->GetZoomLevelForAltitude(c.meters, c.table21))
            << c.meters << " m, table21 " << c.table21;
    // Every level's own altitude gives the level back, in both tables.
    for (int level = 0; level <= 17; ++level)
        EXPECT_EQ(float(level), m_globe->GetZoomLevelForAltitude(m_globe->GetReferenceAltitude(level, false), false));
    for (int level = 0; level <= 20; ++level)
        EXPECT_EQ(float(level), m_globe->GetZoomLevelForAltitude(m_globe->GetReferenceAltitude(level, true), true));
}

TEST_F(ZoomLevels, AltitudeForZoomInterpolatesAndClampsTheLevel)
{
    struct {
        float zoom;
        bool table21;
        double meters;
    } const cases[] = {
        {16.5f, false, 150},     {3.25f, false, 1433600}, {17.5f, false, 100}, {-0.5f, false, 13107200},
        {16.5f, true, 144},      {21.0f, true, 12},       {0.0f, false, 13107200}, {17.0f, false, 100},
        {-3.0f, true, 12582912}, {18.5f, true, 36},
        // Far beyond the deepest level: still the deepest altitude.
        {3e9f, false, 100},      {std::numeric_limits<float>::infinity(), true, 12},
        {std::numeric_limits<float>::infinity(), false, 100},
        {-std::numeric_limits<float>::infinity(), false, 13107200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.meters, m_globe->GetAltitudeForZoomLevel(c.zoom, c.table21))
            << "zoom " << c.zoom << ", table21 " << c.table21;
    // Through the graphic-object interface the scene views use.
    IGraphicObject* object = m_globe.get();
    EXPECT_EQ(150.0, object->GetAltitudeForZoomLevel(16.5f, false));
    EXPECT_EQ(16.5f, object->GetZoomLevelForAltitude(150.0, false));
}

TEST_F(ZoomLevels, BinarySearchCodes)
{
    CSphere::TAltitudeTable one, four;
    const CSphere::TAltitudeTable empty;
    one[0] = 100.0;
    const double falling[4] = {800.0, 400.0, 200.0, 100.0};
    for (int level = 0; level < 4; ++level)
        four[level] = falling[level];
    int a = -1, b = -1;
    EXPECT_EQ(0, m_globe->BinarySearchRangeDescendedSort(empty, 5.0, a, b));
    EXPECT_EQ(4, m_globe->BinarySearchRangeDescendedSort(one, 50.0, a, b));
    EXPECT_EQ(0, a);
    EXPECT_EQ(3, m_globe->BinarySearchRangeDescendedSort(one, 150.0, a, b));
    EXPECT_EQ(1, m_globe->BinarySearchRangeDescendedSort(one, 100.0, a, b));
    EXPECT_EQ(2, m_globe->BinarySearchRangeDescendedSort(four, 300.0, a, b));
    EXPECT_EQ(2, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(1, m_globe->BinarySearchRangeDescendedSort(four, 400.0, a, b));
    EXPECT_EQ(1, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(4, m_globe->BinarySearchRangeDescendedSort(four, 10.0, a, b));
    EXPECT_EQ(3, a);

    // A table too long for seven rounds: not found, though an eighth round would converge.
    CSphere::TAltitudeTable longTable;
    for (int level = 0; level < 34; ++level)
        longTable[level] = 1000.0 - level;
    EXPECT_EQ(0, m_globe->BinarySearchRangeDescendedSort(longTable, 998.5, a, b));
}

TEST(ElevatedHistoryCount, StaysBoundedWithTheSameRingSlots)
{
    // Against the count that grows by one per sample: the same slot, the same "ring full" answer
    // and the same divisor, for many more samples than the ring holds.
    int bounded = 0;
    for (long long samples = 0; samples < 1000; ++samples) {
        ASSERT_LT(bounded, 16) << "after " << samples << " samples";
        EXPECT_EQ(samples % 8, bounded % 8) << samples;
        EXPECT_EQ(samples >= 8, bounded >= 8) << samples;
        EXPECT_EQ(std::min(samples + 1, 8LL), std::min(bounded + 1, 8)) << samples;
        bounded = CSphere::NextElevatedHistoryCount(bounded);
    }
}

// The factors and the flat map's zoom need a view with a state: the view's renderer makes it.
class ZoomFactors : public qortest::GlobeViewTest {
protected:
    void PlaceCamera(double meters) { qortest::GlobeViewTest::PlaceCamera(10, 20, meters); }
};

TEST_F(ZoomFactors, FlatMapTakesTheCameraAltitudeAndTheFactorsTheHalfwayAltitude)
{
    PlaceCamera(150);
    m_globe->SetMapZoomRange(m_view.get(), m_camera.get());
    EXPECT_NEAR(150.0, m_globe->GetElevatedAltitude(), 1e-4) << "no floor on a flat map";
    EXPECT_EQ(16, m_globe->GetMapZoomLevel());
    PlaceCamera(30);
    m_globe->SetMapZoomRange(m_view.get(), m_camera.get());
    EXPECT_NEAR(30.0, m_globe->GetElevatedAltitude(), 1e-4);
    EXPECT_EQ(17, m_globe->GetMapZoomLevel());

    // Level 16: halfway between 200 and 100 m is 150 m; a frustum with t1 + t2 = 1 covers 150 m.
    PlaceCamera(150);
    m_globe->SetMapZoomRange(m_view.get(), m_camera.get());
    NCFrustumClip::TFrustumData angles;
    angles.top = 45;
    angles.bottom = 0;
    angles.left = angles.right = 30;
    m_view->GetFrustum()->Init(angles);
    m_globe->SetWorldToScreenFactor(m_view.get());
    m_globe->SetScreenToWorldFactor(m_view.get());
    EXPECT_NEAR(800.0 / 150.0, m_globe->GetWorldToScreenFactor(), 1e-6);
    EXPECT_FLOAT_EQ(5.3333335f, m_globe->GetWorldToScreenFactor());
    EXPECT_FLOAT_EQ(0.1875f, m_globe->GetScreenToWorldFactor());

    // The view's copies are the state's, which the frame step fills.
    CSphereDataCameraSpecific* state = m_globe->GetSphereDataCameraSpecific(m_view.get());
    ASSERT_NE(state, nullptr);
    state->SetWorldToScreenFactor(2.5f);
    state->SetScreenToWorldFactor(0.4f);
    state->SetMapZoomRange(9);
    float w2s = 0, s2w = 0;
    EXPECT_TRUE(m_globe->GetWorldToScreenAndScreenToWorldFactors(w2s, s2w, m_view.get()));
    EXPECT_EQ(2.5f, w2s);
    EXPECT_EQ(0.4f, s2w);
    EXPECT_EQ(9, m_globe->GetCurrentZoomLevel(m_view.get()));
    EXPECT_FALSE(m_globe->HasElevation(m_view.get()));
    C3DCameraView other(m_camera);
    EXPECT_FALSE(m_globe->GetWorldToScreenAndScreenToWorldFactors(w2s, s2w, &other)) << "no state";
    EXPECT_EQ(-1, m_globe->GetCurrentZoomLevel(&other));
}

// The projection's drawing near and far follow the elevated altitude the view's state holds: at
// 20 km above the sphere over terrain 15 km high the camera is close to the ground.
TEST_F(ZoomFactors, ViewProjectsFromTheStatesElevatedAltitude)
{
    m_camera->SetFocusObject(m_globe.get());
    PlaceCamera(20000);
    const float farAway = m_view->GetDrawingPerspective().m[14];
    m_globe->GetSphereDataCameraSpecific(m_view.get())->SetElevatedAltitude(5000.0f);
    ASSERT_TRUE(m_view->ComputeCamera());
    const float close = m_view->GetDrawingPerspective().m[14];
    // -2 f n / (f - n): (1e-4, 100) far away, (1e-6, 0.004) near the ground.
    EXPECT_NEAR(-2e-4, farAway, 1e-8);
    EXPECT_NEAR(-2e-6, close, 1e-9);
}

} // namespace SphereZoomLevels_test
} // namespace
