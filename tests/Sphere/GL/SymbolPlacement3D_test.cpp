// The symbol renderer on a 3D map: a label whose anchor lies behind the globe is hidden, its text
// with its icon, while the same label in front is shown. The map reports 3D through the fake
// layer factory this program links.
#include <Sphere/Labels/CSymbolRenderer.h>

#include <Icon/IconImpl.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/RenderLayer.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeViewFixture.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

namespace {
namespace SymbolPlacement3D_test {

class Item : public ILabelItem {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
};

class PlainLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

class SymbolPlacement3D : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        m_fake.is3DMap = true;
        qortest::GlobeViewTest::SetUp();
        PlaceCamera(10, 20, 2000000);
    }
    qortest::ScopedFakeLayerFactory m_fake;
};

TEST_F(SymbolPlacement3D, TextIsHiddenWithAnIconBehindTheGlobe)
{
    ASSERT_TRUE(State()->Is3DMap());
    qortest::TenPixelFonts fonts;
    PlainLayer layer;
    layer.m_pCameraSpecific = State();
    icon::IconImpl pin(6000);
    // The point under the view's centre, and its antipode.
    pz::Vec2<int> centre(300, 400);
    const pz::Vec3<double> front = State()->ProjectScreenPointToSphere(centre, m_view.get(), m_camera.get());
    ASSERT_NE(front.x, -10.0);
    for (const bool behind : {false, true}) {
        NCLabeller labeller;
        pz::Envelope<int> rect(0, 0, 600, 800, false);
        labeller.Init(nullptr, &fonts, rect, 96, 1);
        labeller.TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        labeller.GetTrol()->Reset();
        TSymbolProperties props(pz::Vec2<double>(300, 400));
        props.m_icon = &pin;
        props.m_iconSize = 20;
        props.m_textSize = 12;
        props.m_checkSameText = false;
        props.m_textPosition = 1;
        Item item;
        item.m_text = pz::StringW(u"Abc");
        item.m_point3D = behind ? front * -1.0 : front;
        const bool placed = labeller.GetSymbolRenderer()->PrepareRenderSymbol(
            props, &item, &labeller, &layer, m_camera.get(), m_view.get(), false, false, pz::Envelope<float>());
        EXPECT_EQ(placed, !behind);
        EXPECT_EQ(labeller.GetCommands().size(), behind ? 0u : 2u);
        labeller.GetCommands().clear();
        item.m_text = pz::StringW();
    }
}

} // namespace SymbolPlacement3D_test
} // namespace
