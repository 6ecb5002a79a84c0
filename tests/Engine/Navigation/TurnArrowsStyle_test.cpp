// The turn arrow line style of the current map view: widths from the route's render settings at
// the view's DPI and screen-to-world factor, colours, and the zoom-scaling flag; over a map view
// attached to a recorded screen whose scene view gives a fixed screen-to-world factor.
#include "support/FakeRouteSys.h"
#include "support/MapViewFixture.h"
#include "support/ShownRoutes.h"
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/Navigation/TurnArrowsDataProvider.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
namespace TurnArrowsStyle_test {

using qortest::FakeRouteSys;
using TSettings = qor::RouteRenderSettings;

// Unpacks the lowest byte first: 0x112233 gives Rgba(0x33, 0x22, 0x11, 0), and the tests expect
// the same 0x112233 back in the style's packed colour.
qor::Rgba Colour(uint32 v) { return qor::Rgba(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)); }

// A scene view whose screen-to-world factor is 0.4.
class FactorView : public SceneView {
public:
    FactorView() : SceneView(9, 0, 0, 400, 300, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}
    // The two factors are reciprocal (2.5 x 0.4 = 1). Both are written whatever the object is, but
    // only object 0 reports success.
    bool GetWorldToScreenAndScreenToWorldFactorsForObject(float& wts, float& stw, unsigned int object) const override
    {
        wts = 2.5f, stw = 0.4f;
        return object == 0;
    }
};

class SwappableMapView : public qortest::StyledMapView {
public:
    using qortest::StyledMapView::StyledMapView;
    // The by-value parameter holds the former view after the swap, so the caller gets it back and
    // can restore it later.
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        std::swap(m_view, view);
        return view;
    }
};

class TurnArrowsStyle : public qortest::MapViewTest {
protected:
    // The fixed-factor view goes in only after Init and Attach, so both work on the map view's own
    // scene view. The current map view must be set too, because UpdateProperties takes no view
    // argument.
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_view.reset(new SwappableMapView(qor::Listener<qor::IMapViewListener>(&m_listener)));
        ASSERT_TRUE(m_view->Init());
        m_host.dpi = 160;
        ASSERT_EQ(Attach(*MakeScreen(m_host), {0.f, 0.f, 1.f, 1.f}), 0);
        m_real = static_cast<SwappableMapView&>(*m_view).Swap(pz::make_shared<FactorView>());
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
        m_route = FakeRouteSys::New();
        m_provider = pz::make_shared<CTurnArrowsDataProvider>(m_route);
    }
    // Undoes SetUp before the base class tears down: the current-view pointer is cleared while the
    // map view still exists, and the map view gets its own scene view back.
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_provider.reset();
        static_cast<SwappableMapView&>(*m_view).Swap(m_real);
        m_real.reset();
        m_route.reset();
        qortest::MapViewTest::TearDown();
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    void Settings(const TSettings& settings)
    {
        ASSERT_EQ(qortest::ShowRoute(*m_view->RoutesCollection(), m_route, nullptr, nullptr, settings), 0);
    }
    // The style as read for "turn_arrow": widths 4 and 8, colours 0xAA and 0xBB, zoom-scaled.
    static TLineProperties Style()
    {
        TLineProperties style;
        style.m_width = 4;
        style.m_totalWidth = 8;
        style.m_color = 0xAA;
        style.m_borderColor = 0xBB;
        // Starts at 1 so that a cleared flag can be told from one left alone.
        style.m_zoomScaledWidths = 1;
        return style;
    }

    pz::shared_ptr<IView> m_real;
    pz::shared_ptr<FakeRouteSys> m_route;
    pz::shared_ptr<CTurnArrowsDataProvider> m_provider;
};

// The sizes in millimetres and the two int colours go into the render settings; the fields from
// width on are what the style must hold afterwards.
struct StyleCase {
    const char* name;
    double inner, outer;
    int innerColor, outerColor;
    double width, total;
    uint32 color, border;
    uint8 flag;
};

// The total is inner plus outer, 0.7875 + 0.3875 = 1.175 in the first case, except that an outer
// size of 0 makes it 0. One negative size keeps both widths and the flag, yet colours are still
// taken; a colour of 0 keeps the style's own.
TEST_F(TurnArrowsStyle, WidthsAndColoursOfTheRenderSettings)
{
    // 160 DPI, factor 0.4: w(mm) = round(mm x 160 / 2.54) x 0.4 / 32; w(1) = 63 x 0.0125,
    // w(0.5) = 31 x 0.0125, w(0.25) = 16 x 0.0125 (15.75 rounded up).
    const StyleCase cases[] = {
        {"InnerAndOuter", 1.0, 0.5, 0x112233, 0x445566, 0.7875, 0.7875 + 0.3875, 0x112233, 0x445566, 0},
        {"SmallSizesRoundToWholePixels", 0.5, 0.25, 0, 0, 0.3875, 0.3875 + 0.2, 0xAA, 0xBB, 0},
        {"OuterZeroGivesTotalZero", 1.0, 0.0, 0, 0, 0.7875, 0.0, 0xAA, 0xBB, 0},
        {"NegativeInnerKeepsWidthsButTakesColours", -1.0, 0.5, 0x112233, 0x445566, 4, 8, 0x112233, 0x445566, 1},
        {"NegativeOuterKeepsWidths", 1.0, -0.5, 0, 0x445566, 4, 8, 0xAA, 0x445566, 1},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.turnArrowInnerSizeMM = c.inner;
        settings.turnArrowOuterSizeMM = c.outer;
        settings.turnArrowInnerColor = Colour(uint32(c.innerColor));
        settings.turnArrowOuterColor = Colour(uint32(c.outerColor));
        Settings(settings);
        // UpdateProperties edits the style in place, so each case needs a fresh one; otherwise the
        // negative sizes would keep the previous case's widths instead of 4 and 8.
        TLineProperties style = Style();
        m_provider->UpdateProperties(12, style);
        // The factor is the float 0.4f, which is not exactly 0.4, so computed widths are compared
        // with a tolerance.
        EXPECT_NEAR(style.m_width, c.width, 1e-6);
        EXPECT_NEAR(style.m_totalWidth, c.total, 1e-6);
        EXPECT_EQ(style.m_color, c.color);
        EXPECT_EQ(style.m_borderColor, c.border);
        EXPECT_EQ(style.m_zoomScaledWidths, c.flag);
    }
}

// The route is not yet shown in the map view here, so no settings are found for it and the style
// keeps its widths and flag.
TEST_F(TurnArrowsStyle, NothingWithoutTheRoutesSettings)
{
    TLineProperties style = Style();
    m_provider->UpdateProperties(12, style);
    EXPECT_EQ(style.m_width, 4.0);
    EXPECT_EQ(style.m_zoomScaledWidths, 1);
    // Nor for a style that is not a line's.
    Settings(TSettings());
    TSymbolProperties symbol;
    m_provider->UpdateProperties(12, symbol);
    EXPECT_STREQ(m_provider->GetType().GetPtr(), "turn_arrow");
    EXPECT_EQ(m_provider->GetDataType(), 5);
    EXPECT_EQ(m_provider->GetReduceLevel(), 12);
    // The cast compares both pointers as the base type.
    EXPECT_EQ(m_provider->GetDataProvider().get(), static_cast<dp::CDataProvider*>(m_provider.get()));
}

} // namespace TurnArrowsStyle_test
} // namespace
