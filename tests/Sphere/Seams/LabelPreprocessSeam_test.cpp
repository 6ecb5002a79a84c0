// The label's default visibility test on a real globe and view: the 3D point made once from the
// anchor (lifted by the terrain on 3D maps, none while the terrain is unknown), the view's frustum,
// and the far hemisphere only at low tile levels.
#include <Sphere/Labels/ILabelItem.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeViewFixture.h>
#include <support/TileRenderFakes.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
namespace LabelPreprocessSeam_test {

class Label : public ILabelItem {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
};

double Length(const pz::Vec3<double>& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

pz::Vec2<int> Shifted(double lon, double lat) { return pz::Vec2<int>(int(lon * 3200000), int(lat * 3200000)); }

class LabelPreprocess : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        qortest::GlobeViewTest::SetUp();
        PlaceCamera(10, 20, 5 * 6371000.0);
        m_layer.m_pSphere = m_globe.get();
        m_layer.m_pCameraSpecific = State();
        ASSERT_NE(nullptr, m_layer.m_pCameraSpecific);
    }
    void TearDown() override
    {
        m_layer.m_pCameraSpecific = nullptr;
        m_label.reset(); // while the platform's heap still runs
        qortest::GlobeViewTest::TearDown();
    }
    Label& Fresh(double lon, double lat)
    {
        m_label.reset(new Label());
        m_label->m_position = Shifted(lon, lat);
        m_label->ResetLabel();
        return *m_label;
    }
    qortest::ScopedFakeLayerFactory m_fake;
    qortest::TileLayer m_layer;
    std::unique_ptr<Label> m_label;
};

const int kUnknown = int(0x80000000);

TEST_F(LabelPreprocess, ThreeDPointWaitsForTheTerrainThenIsLifted)
{
    m_fake.is3DMap = true;
    m_fake.elevation = kUnknown;
    Label& label = Fresh(12, 21);
    EXPECT_FALSE(label.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12));
    EXPECT_EQ(0.0, Length(label.m_point3D)) << "nothing computed while the terrain is unknown";
    EXPECT_FALSE(label.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12));
    ASSERT_EQ(2u, m_fake.elevationAsks.size()) << "asked again in the next frame";
    EXPECT_EQ(2, m_fake.elevationAsks[0].mode);
    EXPECT_TRUE(m_fake.elevationAsks[0].first);
    EXPECT_EQ(Shifted(12, 21), m_fake.elevationAsks[0].point);

    struct Case {
        int elevation; // 1/32 m
    } cases[] = {{0}, {32000}, {-12800}, {8848 * 32}};
    for (const Case& c : cases) {
        m_fake.elevation = c.elevation;
        Label& lifted = Fresh(12, 21);
        EXPECT_TRUE(lifted.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12)) << c.elevation;
        EXPECT_NEAR(1.0 + c.elevation * 4.905038455501491e-9, Length(lifted.m_point3D), 1e-13) << c.elevation;
        const pz::Vec3<double> flat = m_globe->TransformShiftedToCartesian(Shifted(12, 21));
        const double scale = Length(lifted.m_point3D) / Length(flat);
        EXPECT_NEAR(flat.x * scale, lifted.m_point3D.x, 1e-13) << "same direction";
        EXPECT_EQ(1, lifted.GetPositionState()) << "the bits stay; the point itself marks it valid";
    }
}

TEST_F(LabelPreprocess, FlatMapTakesTheGlobePointAndAKnownPointIsKept)
{
    Label& label = Fresh(12, 21);
    EXPECT_TRUE(label.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12));
    const pz::Vec3<double> flat = m_globe->TransformShiftedToCartesian(Shifted(12, 21));
    EXPECT_EQ(flat.x, label.m_point3D.x);
    EXPECT_EQ(flat.z, label.m_point3D.z);
    EXPECT_TRUE(m_fake.elevationAsks.empty());

    // A point already there is used as it is, even with the position state set: no layer call.
    m_fake.is3DMap = true;
    m_fake.elevation = kUnknown;
    m_fake.calls.clear();
    label.m_flags = uint8(label.m_flags | 0x38);
    EXPECT_TRUE(label.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12));
    EXPECT_TRUE(m_fake.elevationAsks.empty());
    EXPECT_TRUE(m_fake.calls.empty()) << "the layer factory is not asked anything";
    EXPECT_EQ(flat.x, label.m_point3D.x);
}

// Seen from 5 radii above (10, 20), longitude 100 on the same parallel is inside the frustum but
// on the far hemisphere.
TEST_F(LabelPreprocess, FarHemisphereFailsOnlyAtLevelEightAndBelow)
{
    struct Case {
        double lon;
        unsigned level;
        bool shown;
    } cases[] = {{100, 9, true}, {100, 17, true}, {100, 8, false}, {100, 0, false}, {40, 8, true}, {40, 3, true}};
    for (const Case& c : cases) {
        Label& label = Fresh(c.lon, 20);
        EXPECT_EQ(c.shown, label.Preprocess(&m_layer, m_camera.get(), m_view.get(), c.level)) << c.lon << " " << c.level;
    }
}

TEST_F(LabelPreprocess, OutsideTheFrustumIsNotShown)
{
    PlaceCamera(10, 20, 1000);
    Label& label = Fresh(60, 20);
    EXPECT_FALSE(label.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12));
    Label& below = Fresh(10, 20);
    EXPECT_TRUE(below.Preprocess(&m_layer, m_camera.get(), m_view.get(), 12));
}

} // namespace LabelPreprocessSeam_test
} // namespace
