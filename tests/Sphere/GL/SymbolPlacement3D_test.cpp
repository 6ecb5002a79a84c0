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
#include <support/NeutralView.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

namespace {
namespace SymbolPlacement3D_test {

// The tests pass the item straight to PrepareRenderSymbol, so this override has nothing to do and
// returns false.
class Item : public ILabelItem {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
};

// Draws nothing; it is there to carry m_pCameraSpecific, which each test points at the globe's own
// state.
class PlainLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

// Counts the globe's requests for another frame.
struct RedrawView : qortest::NeutralView {
    int redraws = 0;
    void SetCullerUpdate() override {}
    void SetForceUpdateFlag() override {}
    void SetForceRedrawFlag() override { ++redraws; }
};

class SymbolPlacement3D : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that whatever is built there already meets a 3D map.
        m_fake.is3DMap = true;
        qortest::GlobeViewTest::SetUp();
        PlaceCamera(10, 20, 2000000);
    }
    // A pin with a three-letter name below it, anchored at the view's centre.
    static TSymbolProperties PinBelow(icon::IconImpl& pin)
    {
        TSymbolProperties props(pz::Vec2<double>(300, 400));
        props.m_icon = &pin;
        props.m_iconSize = 20;
        props.m_textSize = 12;
        props.m_checkSameText = false;
        props.m_textPosition = 1;
        return props;
    }
    // A member of the fixture, so it exists before SetUp runs and lasts until after TearDown.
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
    // Both passes keep the screen anchor at (300, 400) and differ only in the sign of the 3D
    // point, so a label missing in the second is missing because of the globe.
    for (const bool behind : {false, true}) {
        NCLabeller labeller;
        pz::Envelope<int> rect(0, 0, 600, 800, false);
        labeller.Init(nullptr, &fonts, rect, 96, 1);
        labeller.TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        // A new mask's bits are not cleared, and leftover ones could pass for occupied places.
        labeller.GetTrol()->Reset();
        TSymbolProperties props = PinBelow(pin);
        Item item;
        item.m_text = pz::StringW(u"Abc");
        item.m_point3D = behind ? front * -1.0 : front;
        const bool placed = labeller.GetSymbolRenderer()->PrepareRenderSymbol(
            props, &item, &labeller, &layer, m_camera.get(), m_view.get(), false, false, pz::Envelope<float>());
        EXPECT_EQ(placed, !behind);
        // One command for the icon and one for the text; none at all behind the globe shows that
        // the icon went too.
        EXPECT_EQ(labeller.GetCommands().size(), behind ? 0u : 2u);
        // The item is declared after the labeller and so destroyed first; no command is left when
        // it goes.
        labeller.GetCommands().clear();
        item.m_text = pz::StringW();
    }
}

// While a label is still fading the globe is asked for another frame; once at rest it is not.
TEST_F(SymbolPlacement3D, FadingAsksForAnotherFrameUntilItEnds)
{
    qortest::TenPixelFonts fonts;
    PlainLayer layer;
    layer.m_pCameraSpecific = State();
    RedrawView parent;
    m_view->SetParentView(&parent);
    icon::IconImpl pin(6000);
    pz::Vec2<int> centre(300, 400);
    const pz::Vec3<double> front = State()->ProjectScreenPointToSphere(centre, m_view.get(), m_camera.get());
    struct Case {
        const char* name;
        bool fadingOut;
        // Milliseconds added to the labeller's clock: when fading out, the moment the fade ends;
        // when fading in, the moment it began. The expected alphas fit linear fades of the full
        // 200: 200 * 150 / 250 = 120 going out, 200 * 150 / 300 = 100 coming in.
        int64 fadeInFromNow;
        bool placed;
        uint8 alpha;
        bool redraw;
    } cases[] = {
        {"fading out, 150 ms left", true, 150, true, 120, true},
        {"fading in, half way", false, -150, true, 100, true},
        {"faded in", false, -1000, true, 200, false},
        {"faded out", true, -10, false, 0, false},
    };
    for (const Case& c : cases) {
        NCLabeller labeller;
        pz::Envelope<int> rect(0, 0, 600, 800, false);
        labeller.Init(nullptr, &fonts, rect, 96, 1);
        labeller.GetTrol()->Reset();
        TSymbolProperties props = PinBelow(pin);
        // Below 255, so the rows show the fade scaling the label's own alpha: a finished fade-in
        // gives 200.
        props.m_alpha = 200;
        Item item;
        item.m_text = pz::StringW(u"Abc");
        item.m_point3D = front;
        item.m_flags = c.fadingOut ? ILabelItem::eFadingOut : 0;
        item.m_fadeInTime = labeller.GetElapsedTime() + c.fadeInFromNow;
        // The parent is shared by the cases; zeroed here, it counts this placement's requests
        // alone.
        parent.redraws = 0;
        const bool placed = labeller.GetSymbolRenderer()->PrepareRenderSymbol(
            props, &item, &labeller, &layer, m_camera.get(), m_view.get(), false, true, pz::Envelope<float>());
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_EQ(parent.redraws > 0, c.redraw) << c.name;
        // A faded-out label leaves no commands to look at, so that row's alpha is not compared.
        if (placed) {
            ASSERT_EQ(labeller.GetCommands().size(), 2u) << c.name;
            // The icon's alpha is the top byte of its packed colour; the text must fade in step
            // with it.
            EXPECT_EQ(labeller.GetCommands()[0].m_color >> 24, c.alpha) << c.name;
            EXPECT_EQ(labeller.GetCommands()[1].m_textState.m_color.Alpha(), c.alpha) << c.name;
        }
        labeller.GetCommands().clear();
        item.m_text = pz::StringW();
    }
    // The view belongs to the fixture and outlives the local parent, so it must not keep the
    // pointer.
    m_view->SetParentView(nullptr);
}

} // namespace SymbolPlacement3D_test
} // namespace
