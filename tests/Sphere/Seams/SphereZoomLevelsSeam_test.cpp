// The elevated altitude on a 3D map (the fake layer factory says the style shows terrain): the
// weighted terrain under a 9 x 9 grid of the view, its floor, the jump that restarts the history,
// the eight-entry ring of means, and the camera altitude standing in when nothing is hit.
#include <Platform/Math/Geometry3D.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Culler.h>
#include <Sphere/IconData.h>
#include <Sphere/StyleContainer.h>
#include <support/FakeLayerFactory.h>
#include <support/FlatTerrainTile.h>
#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {
namespace SphereZoomLevelsSeam_test {

class ElevatedAltitude : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        m_fake.is3DMap = true;
        qortest::GlobeViewTest::SetUp();
    }
    // One frame's measurement with the camera straight down (or pitched) over (10, 20).
    float Frame(double meters, double pitchDeg = 0)
    {
        PlaceCamera(10, 20, meters, pitchDeg);
        m_globe->SetMapZoomRange(m_view.get(), m_camera.get());
        return m_globe->GetElevatedAltitude();
    }
    qortest::ScopedFakeLayerFactory m_fake;
};

TEST_F(ElevatedAltitude, LowCameraHoldsTheFloorWhileTheZoomComesFromTheHeight)
{
    ASSERT_TRUE(m_globe->HasElevation(m_view.get()));
    EXPECT_EQ(63.709999084472656, double(Frame(30)));
    EXPECT_EQ(17, m_globe->GetMapZoomLevel());
    const size_t rays = size_t(std::count(m_fake.calls.begin(), m_fake.calls.end(), "Is3DMap"));
    EXPECT_GE(rays, 81u) << "every grid point asks through the view's state";
}

TEST_F(ElevatedAltitude, NothingHitGivesTheCameraAltitudeUnfloored)
{
    EXPECT_EQ(63.709999084472656, double(Frame(30)));
    // Looking up from 30 m: no grid point meets the globe.
    EXPECT_NEAR(30.0, Frame(30, 180), 1e-4);
    EXPECT_EQ(17, m_globe->GetMapZoomLevel());
}

TEST_F(ElevatedAltitude, JumpRestartsTheHistoryWithOneEntry)
{
    EXPECT_NEAR(1000.0, Frame(1000), 1e-3);
    EXPECT_NEAR(1000.0, Frame(1000), 1e-3);
    EXPECT_EQ(13, m_globe->GetMapZoomLevel());
    // 4000 m higher is more than 200 m and the camera moved: the new height alone, not the mean
    // (7000 / 3) of the ring.
    EXPECT_NEAR(5000.0, Frame(5000), 1e-3);
    EXPECT_EQ(11, m_globe->GetMapZoomLevel());
    // A small move is no jump: the mean of the one entry and the sample.
    EXPECT_NEAR((5000.0 + 5190.0) / 2, Frame(5190), 1e-2);

    // A style change forgets the history: the next sample stands alone.
    IStyleContainer style;
    State()->InitStyle(&style);
    EXPECT_TRUE(State()->GetIconDataContainer());
    EXPECT_EQ("SetStyle", m_fake.calls.back());
    EXPECT_NEAR(5195.0, Frame(5195), 1e-2);
}

TEST_F(ElevatedAltitude, JumpNeedsMoreThanAFifthOfTheHeightBelow1000m)
{
    // Below 1000 m the threshold is a fifth of the new height: 80 m is more than 380 / 5 ...
    EXPECT_NEAR(300.0, Frame(300), 1e-3);
    EXPECT_NEAR(300.0, Frame(300), 1e-3);
    EXPECT_NEAR(380.0, Frame(380), 1e-3);
    // ... but 70 m is less than 370 / 5, so the sample joins the mean.
    m_globe->ClearElevatedAltitudeHistory();
    EXPECT_NEAR(300.0, Frame(300), 1e-3);
    EXPECT_NEAR(300.0, Frame(300), 1e-3);
    EXPECT_NEAR(970.0 / 3, Frame(370), 1e-3);
}

TEST_F(ElevatedAltitude, SlowDescentIsNoJumpHoweverFarTheMeanLags)
{
    // 9 m per frame from 300 m down to 120 m: the smoothed height falls far behind, beyond a fifth
    // of the height, but the camera never moves more than 10 m in a frame.
    float last = 0;
    for (int k = 0; k <= 20; ++k)
        last = Frame(300.0 - 9.0 * k);
    EXPECT_NEAR(238.0226, last, 1e-2);
}

TEST_F(ElevatedAltitude, FrameWithoutHitsRestartsTheHistory)
{
    EXPECT_NEAR(1000.0, Frame(1000), 1e-3);
    EXPECT_NEAR(1000.0, Frame(1000, 180), 1e-3) << "looking up: nothing hit";
    // No jump (100 m is below 200 m), and the ring is empty: the sample stands alone.
    EXPECT_NEAR(1100.0, Frame(1100), 1e-3);
}

TEST_F(ElevatedAltitude, RingKeepsTheMeansOfTheLastEightValues)
{
    // Climbing 8 m per frame never counts as a jump (the camera moves less than 10 m).
    std::vector<double> ring;
    // Well past two turns of the ring, so that its count cycles.
    for (int k = 0; k < 40; ++k) {
        const double e = 2000.0 + 8.0 * k;
        const size_t kept = std::min<size_t>(ring.size(), 7);
        double sum = e;
        for (size_t i = ring.size() - kept; i < ring.size(); ++i)
            sum += ring[i];
        const double v = sum / double(kept + 1);
        ring.push_back(v);
        EXPECT_NEAR(v, Frame(e), 2e-3) << "frame " << k;
    }
}

TEST_F(ElevatedAltitude, PitchedViewWeighsTheNearRowsMore)
{
    const double meters = 2000, raised = 500;
    PlaceCamera(10, 20, meters, 60);
    ASSERT_NEAR(60.0, m_view->GetViewedPitchDeg(), 1e-9);
    const pz::Vec2<int> size = m_view->GetViewSizes();
    const int kx = size.x / 8, ky = size.y / 8;
    ASSERT_EQ(0, size.x % 8 + size.y % 8);
    // Where the grid's rays (rows from the bottom edge) cross the height of the raised terrain:
    // a tile around rows 0 to 3 that rows 4 to 8 pass above.
    const double top = 1.0 + raised / 6371000.0;
    int left = INT_MAX, upper = INT_MAX, right = INT_MIN, lower = INT_MIN;
    std::vector<pz::Vec2<int>> beyond;
    for (int r = 0; r <= 8; ++r)
        for (int k = 0; k <= 8; ++k) {
            pz::Vec3<double> a, b, hits[2];
            m_view->GetRay(pz::Vec2<float>(float(k * kx) + 0.5f, float(size.y - r * ky) + 0.5f), a, b);
            int count = 0;
            ASSERT_TRUE(pz::Geometry3D<double>::RaySphereIntersection(a, b - a, m_globe->GetCenter(), top, count, hits))
                << r << "," << k;
            const pz::Vec2<int> s = m_globe->TransformCartesianToShifted(hits[0]);
            if (r >= 4) {
                beyond.push_back(s);
                continue;
            }
            left = std::min(left, s.x), right = std::max(right, s.x);
            upper = std::min(upper, s.y), lower = std::max(lower, s.y);
        }
    // Tile meshes are square: the side of the rows' width, the far edge just past row 3.
    const int margin = 2000; // about 70 m
    const int side = right - left + 2 * margin;
    ASSERT_GE(side, lower - upper + 2 * margin);
    pz::Envelope<int> envelope(left - margin, lower + margin - side, right + margin, lower + margin, false);
    for (const pz::Vec2<int>& s : beyond)
        ASSERT_FALSE(s.x >= envelope.left && s.x <= envelope.right && s.y >= envelope.top && s.y <= envelope.bottom)
            << "a far row's ray would reach the tile";

    const unsigned long id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(left, upper), 14);
    pz::shared_ptr<CTileRender> tile = State()->GetTileProperties(id, false);
    ASSERT_TRUE(tile);
    qortest::LayFlatTerrain(*tile, envelope, 16, int(raised * 32));
    State()->GetCuller()->GetVisTiles().push_back(tile);

    // Row r weighs 9 - 0.75 r at 60 degrees: the raised rows' 31.5 of 54. The heights measured
    // through the same pick (the mesh's single-precision vertices put them within half a metre).
    double sum = 0, weights = 0;
    for (int r = 0; r <= 8; ++r)
        for (int k = 0; k <= 8; ++k) {
            pz::Vec2<int> pixel(k * kx, size.y - r * ky);
            const pz::Vec3<double> hit = State()->ProjectScreenPointToSphere(pixel, m_view.get(), m_camera.get());
            const double h = ((hit - m_globe->GetCenter()).Length() - m_globe->GetRadius()) * 6371000.0;
            EXPECT_NEAR(r < 4 ? raised : 0.0, h, 0.5) << r << "," << k;
            sum += h * (9 - 0.75 * r);
            weights += 9 - 0.75 * r;
        }
    const double camera = m_globe->GetCameraAltitude(m_camera.get()) * 6371000.0;
    m_globe->SetMapZoomRange(m_view.get(), m_camera.get());
    EXPECT_NEAR(camera - sum / weights, m_globe->GetElevatedAltitude(), 1e-2);
    EXPECT_NEAR(meters - raised * 31.5 / 54, m_globe->GetElevatedAltitude(), 0.5);
    State()->GetCuller()->GetVisTiles().clear();
}

} // namespace SphereZoomLevelsSeam_test
} // namespace
