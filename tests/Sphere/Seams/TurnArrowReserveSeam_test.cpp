// What a turn arrow component reserves on a 3D map: the height of each point from the layer
// factory's terrain query (mode 1, built meshes first), points without height left out of the
// strip, the rest raised to 1 + height x 4.905038455501491e-9 before they are projected.
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/TurnArrowLayer.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {
namespace TurnArrowReserveSeam_test {

class Route : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("turn_arrow"); }
    int GetDataType() const override { return 5; }
};

class TurnArrowReserve3D : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        qortest::GlobeViewTest::SetUp();
        m_fake.is3DMap = true;
        PlaceCamera(10.0, 20.0, 3000000.0);
        ASSERT_TRUE(State());
        State()->SetMapZoomRange(12);
        // No style: no zoom window.
        m_layer.reset(new CLayerTurnArrow(m_globe.get(), nullptr, State(), nullptr, nullptr, m_route, m_collector,
                                          nullptr));
        m_layer->CreateEmptyComponent(m_component, 1);
        ASSERT_TRUE(m_component);
        m_centre = pz::Vec2<int>(10 * 3200000, 20 * 3200000);
        ASSERT_TRUE(m_mask.Create(pz::Envelope<int>(0, 0, 600, 800, false)));
        m_mask.Reset();
        ASSERT_TRUE(m_expected.Create(pz::Envelope<int>(0, 0, 600, 800, false)));
        m_expected.Reset();
    }
    void TearDown() override
    {
        m_mask.Destroy();
        m_expected.Destroy();
        m_component = pz::shared_ptr<IGraphicComponent>();
        m_layer.reset();
        qortest::GlobeViewTest::TearDown();
    }
    pz::Vec2<int> At(int i) const { return pz::Vec2<int>(m_centre.x + (i - 2) * 5000000, m_centre.y + (i % 2) * 8000000); }
    // The screen point of p raised by height, as the reservation must make it.
    pz::Vec2<int> Screen(const pz::Vec2<int>& p, int height) const
    {
        pz::Vec3<double> c = m_globe->TransformShiftedToCartesian(p);
        c.SetLength(1.0 + height * 4.905038455501491e-9);
        const pz::Vec2<double> s = m_view->TransformToScreen(c, nullptr);
        return pz::Vec2<int>(int(s.x), int(s.y));
    }
    std::vector<uint8> Bits(const NCTROL& m) const
    {
        return std::vector<uint8>(m.GetImage(), m.GetImage() + m.GetStride() * m.GetHeight());
    }

    qortest::ScopedFakeLayerFactory m_fake;
    Route m_route;
    pz::shared_ptr<ILabelCollector> m_collector = CLayerTurnArrow::ProduceLabelsCollector();
    std::unique_ptr<CLayerTurnArrow> m_layer;
    pz::shared_ptr<IGraphicComponent> m_component;
    pz::Vec2<int> m_centre;
    NCTROL m_mask;
    NCTROL m_expected;
};

TEST_F(TurnArrowReserve3D, PointsWithoutHeightLeaveTheStripAndTheOthersAreRaised)
{
    auto& c = static_cast<CVBOTurnArrow&>(*m_component);
    c.m_trolPolygons.resize(1);
    for (int i = 0; i < 5; ++i)
        c.m_trolPolygons[0].push_back(At(i));
    const pz::Vec2<int> gone = At(1);
    const int height = 20387200; // a tenth of the radius
    m_fake.elevationAt = [gone, height](const pz::Vec2<int>& p) { return p == gone ? INT_MIN : height; };
    c.Reserve(&m_mask, m_view.get(), m_camera.get());

    ASSERT_EQ(m_fake.elevationAsks.size(), 5u);
    for (const qortest::ScopedFakeLayerFactory::ElevationAsk& ask : m_fake.elevationAsks) {
        EXPECT_EQ(ask.mode, 1);
        EXPECT_FALSE(ask.first);
    }
    // The strip of the four points left: (0, 2, 3) and (2, 3, 4).
    const pz::Vec2<int> strip[4] = {Screen(At(0), height), Screen(At(2), height), Screen(At(3), height),
                                    Screen(At(4), height)};
    m_expected.Add(&strip[0], 3);
    m_expected.Add(&strip[1], 3);
    ASSERT_NE(Bits(m_expected), std::vector<uint8>(Bits(m_expected).size(), 0)) << "the strip is in view";
    EXPECT_EQ(Bits(m_mask), Bits(m_expected));

    // Flat, the same points mark another area: the height moved them.
    NCTROL flat;
    ASSERT_TRUE(flat.Create(pz::Envelope<int>(0, 0, 600, 800, false)));
    flat.Reset();
    const pz::Vec2<int> low[4] = {Screen(At(0), 0), Screen(At(2), 0), Screen(At(3), 0), Screen(At(4), 0)};
    flat.Add(&low[0], 3);
    flat.Add(&low[1], 3);
    EXPECT_NE(Bits(flat), Bits(m_expected));
}

TEST_F(TurnArrowReserve3D, AFlatMapAsksNoHeight)
{
    m_fake.is3DMap = false;
    auto& c = static_cast<CVBOTurnArrow&>(*m_component);
    c.m_trolPolygons.resize(1);
    for (int i = 0; i < 3; ++i)
        c.m_trolPolygons[0].push_back(At(i));
    m_fake.elevation = INT_MIN;
    c.Reserve(&m_mask, m_view.get(), m_camera.get());
    EXPECT_TRUE(m_fake.elevationAsks.empty());
    const pz::Vec2<int> s[3] = {Screen(At(0), 0), Screen(At(1), 0), Screen(At(2), 0)};
    m_expected.Add(s, 3);
    EXPECT_EQ(Bits(m_mask), Bits(m_expected));
}

} // namespace TurnArrowReserveSeam_test
} // namespace
