// Country labels: made once from the country data resource into the labeller's own list while the
// globe is seen from far away, then each places, pads, highlights and fades itself.
#include <Sphere/Labels/CountryLabelsCollector.h>

#include <DBTools/CountryData.h>
#include <Platform/IO/FileTestUtil.h>
#include <Platform/Utils/System.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/SphereViewState.h>
#include <support/CountriesResource.h>
#include <support/LabelScreen.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CountryLabelsCollector_test {

// A layer whose filter rejects what the test names.
class FilterLayer : public CLayerNodes {
public:
    using CLayerNodes::CLayerNodes;
    bool HasFilters() const override { return !m_rejected.empty(); }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer*) override
    {
        const auto iso = attributes.find(pz::StringW(u"Country ISO code"));
        const auto name = attributes.find(pz::StringW(u"Name"));
        m_asked.push_back(std::u16string(iso->second.GetText().GetString()) + u"=" +
                          std::u16string(name->second.GetText().GetString()));
        return m_rejected != std::u16string(iso->second.GetText().GetString());
    }
    std::u16string m_rejected;
    std::vector<std::u16string> m_asked;
};

// DEU, ITA and CHN with reference points, GBR without one, SEP named by separators only and ZZZ
// without a name.
resourcewriter::TCountries Countries()
{
    using resourcewriter::TCountry;
    resourcewriter::TCountries r;
    r.images = {qortest::TinyCountryImage(8, 8, 0xFF)};
    auto country = [](const char* iso, float lon, float lat) {
        TCountry c;
        c.iso3 = iso;
        c.flag = 0;
        if (lon != 0 || lat != 0)
            c.referencePoint = std::make_pair(lon, lat);
        return c;
    };
    r.countries = {country("DEU", 10.5f, 51.25f), country("ITA", 12.5f, -42.0f), country("CHN", 104.0f, 35.0f),
                   country("GBR", 0, 0), country("SEP", 20.0f, 20.0f), country("ZZZ", 1.0f, 1.0f)};
    r.languages = {{"eng", {{"Germany", {}}, {"Italy", {}}, {"People's Republic", {}}, {"United Kingdom", {}},
                            {" ;; ", {}}, {"", {}}}, {}}};
    return r;
}

class CountryLabelsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        const std::string path = m_scratch / "Countries.proto";
        qortest::WriteCountriesFile(path, Countries());
        m_countries = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_countries);
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        m_state->SetMapZoomRange(4);
        m_style->UInt32(52, 2).UInt32(1, 77);
        m_style->Child(20);
        m_styles.push_back(m_style.get());
        m_collector = CLayerNodes::ProduceCountryLabelsCollector();
        m_layer.reset(new FilterLayer(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr, &m_styles, m_collector));
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
    }
    void TearDown() override
    {
        m_labeller.reset();
        m_layer.reset();
        m_collector = pz::shared_ptr<ILabelCollector>();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_state.reset();
        m_globe.reset();
        m_countries.reset();
        // Platform heap blocks go before the platform does.
        m_styles = pz::vector<IStyleContainer*>();
        m_style.reset();
        PlatformTest::TearDown();
    }
    void Collect()
    {
        pz::shared_ptr<IGraphicComponent> none;
        pz::shared_ptr<dp::ITile> noTile;
        m_collector->CullAndCollectLabels(none, m_view.get(), m_labeller.get(), noTile, m_layer.get(), false);
    }
    std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> texts;
        for (const pz::shared_ptr<ILabelItem>& label : m_labeller->GetCountryLabels())
            texts.push_back(std::u16string(label->m_text.GetString()));
        return texts;
    }
    ILabelItem& Label(size_t i) { return *m_labeller->GetCountryLabels()[i]; }
    // The camera half a radius above the label's anchor, looking down on it.
    void LookAt(const ILabelItem& label)
    {
        ASSERT_TRUE(qortest::LookDownAt(*m_camera, *m_view, m_globe->TransformShiftedToCartesian(label.m_position)));
    }
    // A placement pass of one label on a clear mask with the rectangles taken.
    bool Prepare(ILabelItem& label, const std::vector<pz::Envelope<int>>& taken = {})
    {
        m_labeller->GetCommands().clear();
        m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        m_labeller->GetTrol()->Reset();
        for (const pz::Envelope<int>& r : taken)
            m_labeller->TrolAdd(r);
        return label.PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), nullptr);
    }
    // Shown in the last pass and faded in long ago: drawn at the full text alpha.
    static void Settled(ILabelItem& label)
    {
        label.m_placementRank = 1;
        label.m_fadeInTime = pz::System::GetTimeEllapsedFrom(0) - 10000;
    }

    qortest::FileScratch m_scratch;
    pz::shared_ptr<CCountryDataResource> m_countries;
    qortest::ViewportRenderer m_gl;
    qortest::TenPixelFonts m_fonts;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::unique_ptr<qortest::StyleNode> m_style{new qortest::StyleNode};
    pz::vector<IStyleContainer*> m_styles;
    pz::shared_ptr<ILabelCollector> m_collector;
    std::unique_ptr<FilterLayer> m_layer;
    std::unique_ptr<NCLabeller> m_labeller;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
};

TEST_F(CountryLabelsTest, TheListIsBuiltOnceBelowZoomNine)
{
    m_state->SetMapZoomRange(9);
    Collect();
    EXPECT_TRUE(Texts().empty());
    m_state->SetMapZoomRange(1); // below value 52
    Collect();
    EXPECT_TRUE(Texts().empty());
    // No value 53: up to 17, as everywhere else, so level 8 takes part.
    m_state->SetMapZoomRange(8);
    Collect();
    // GBR has no reference point and ZZZ no name.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Germany", u"Italy", u"People's Republic", u" ;; "}));
    EXPECT_EQ(Label(0).m_position, pz::Vec2<int>(33600000, 164000000));
    EXPECT_EQ(Label(1).m_position, pz::Vec2<int>(40000000, -134400000));
    EXPECT_EQ(Label(0).m_layerId, 77u);
    EXPECT_TRUE(Label(0).IsSelectable());
    EXPECT_NE(Label(0).GetTileObject(), nullptr);
    m_state->SetMapZoomRange(3);
    Collect();
    EXPECT_EQ(Texts().size(), 4u);

    // A zero upper bound is the same as none.
    m_labeller->ClearLabelsList();
    m_labeller->GetCountryLabels().clear();
    m_style->UInt32(53, 0);
    m_state->SetMapZoomRange(8);
    Collect();
    EXPECT_EQ(Texts().size(), 4u);
    LookAt(Label(0));
    EXPECT_TRUE(Prepare(Label(0)));
    m_style->UInt32(53, 7);
    EXPECT_FALSE(Prepare(Label(0)));
}

TEST_F(CountryLabelsTest, TheLayersFilterSeesIsoCodeAndName)
{
    m_layer->m_rejected = u"ITA";
    Collect();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Germany", u"People's Republic", u" ;; "}));
    EXPECT_EQ(m_layer->m_asked[0], u"DEU=Germany");
    EXPECT_EQ(m_layer->m_asked[1], u"ITA=Italy");
}

TEST_F(CountryLabelsTest, AShownLabelQueuesItsTextAndReservesItsPlace)
{
    Collect();
    ILabelItem& germany = Label(0);
    LookAt(germany);
    Settled(germany);
    ASSERT_TRUE(Prepare(germany));
    ASSERT_EQ(m_labeller->GetCommands().size(), 1u);
    const RenderCommand& line = m_labeller->GetCommands()[0];
    EXPECT_EQ(std::u16string(line.m_text.GetString()), u"Germany");
    EXPECT_NE(germany.m_point3D, pz::Vec3<double>(0, 0, 0));
    // The line's box: 70 pixels wide about the view's centre, and reserved in the mask.
    const pz::Envelope<int> box = static_cast<ISelectableLabel&>(germany).GetTextRectangle();
    EXPECT_EQ(box.right - box.left, 70);
    EXPECT_NEAR((box.left + box.right) / 2, 640, 1);
    EXPECT_TRUE(m_labeller->TrolIntersects(box));
    // The point stays through a reset.
    const pz::Vec3<double> point = germany.m_point3D;
    germany.ResetLabel();
    EXPECT_EQ(germany.m_point3D, point);

    germany.m_highlighted = 1;
    ASSERT_TRUE(Prepare(germany));
    ASSERT_EQ(m_labeller->GetCommands().size(), 1u);
    EXPECT_EQ(m_labeller->GetCommands()[0].m_textState.m_color.value, 0xFFFF8C2Eu);
    EXPECT_EQ(m_labeller->GetCommands()[0].m_textState.m_outlineColor.value, 0xFFFFFFFFu);
}

TEST_F(CountryLabelsTest, TheTestRectangleIsPaddedByFifteenPixels)
{
    Collect();
    ILabelItem& germany = Label(0);
    LookAt(germany);
    ASSERT_TRUE(Prepare(germany));
    const pz::Envelope<int> box = static_cast<ISelectableLabel&>(germany).GetTextRectangle();
    germany.m_placementRank = 0;
    germany.m_fadeInTime = -1;
    // A newcomer does not show beside a one-pixel column 14 pixels off its text, and does 16 off.
    auto column = [&box](int x) { return pz::Envelope<int>(x, box.top - 30, x + 1, box.bottom + 30, false); };
    EXPECT_FALSE(Prepare(germany, {column(box.right + 14)}));
    EXPECT_TRUE(Prepare(germany, {column(box.right + 16)}));
    EXPECT_FALSE(Prepare(germany, {column(box.left - 15)}));
    EXPECT_TRUE(Prepare(germany, {column(box.left - 17)}));
}

// The style's rotation turns the padded test rectangle about the anchor and the reserved line box
// about its own centre: a line 70 pixels wide turned by 90 degrees stands upright.
TEST_F(CountryLabelsTest, TheStylesRotationTurnsTheTestRectangleAndTheReservedBox)
{
    Collect();
    ILabelItem& germany = Label(0);
    LookAt(germany);
    ASSERT_TRUE(Prepare(germany));
    const pz::Envelope<int> flat = static_cast<ISelectableLabel&>(germany).GetTextRectangle();
    const int cx = (flat.left + flat.right) / 2, cy = (flat.top + flat.bottom) / 2;
    // A column 30 pixels beside the centre and a row 40 above it.
    const pz::Envelope<int> column(cx + 30, cy - 5, cx + 31, cy + 5, false);
    const pz::Envelope<int> row(cx - 5, cy - 42, cx + 5, cy - 38, false);
    auto fresh = [&germany] {
        germany.m_placementRank = 0;
        germany.m_fadeInTime = -1;
    };
    fresh();
    EXPECT_FALSE(Prepare(germany, {column})) << "level: the column is inside the padded rectangle";
    fresh();
    EXPECT_TRUE(Prepare(germany, {row}));

    m_style->Child(20).Child(46).Child(37).Child(0).Double(55, 90.0);
    fresh();
    EXPECT_TRUE(Prepare(germany, {column})) << "upright: the column is beside it";
    ASSERT_EQ(m_labeller->GetCommands().size(), 1u);
    EXPECT_NEAR(m_labeller->GetCommands()[0].m_textDirection.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m_labeller->GetCommands()[0].m_textDirection.y, 1.0f, 1e-6f);
    // The reserved box is the line's box turned about the line's centre, upright too.
    const int px = int(m_labeller->GetCommands()[0].m_textPosition.x);
    const int py = int(m_labeller->GetCommands()[0].m_textPosition.y);
    EXPECT_TRUE(m_labeller->TrolIntersects(pz::Envelope<int>(px, py - 30, px + 1, py - 29, false)));
    EXPECT_FALSE(m_labeller->TrolIntersects(pz::Envelope<int>(px + 30, py, px + 31, py + 1, false)));
    fresh();
    EXPECT_FALSE(Prepare(germany, {row})) << "upright: the row crosses it";
}

TEST_F(CountryLabelsTest, AHiddenLabelFadesOutOverHalfASecond)
{
    Collect();
    ILabelItem& germany = Label(0);
    LookAt(germany);
    Settled(germany);
    const std::vector<pz::Envelope<int>> everything = {pz::Envelope<int>(0, 0, 1280, 720, false)};
    const int64 before = pz::System::GetTimeEllapsedFrom(0);
    ASSERT_TRUE(Prepare(germany, everything)) << "still drawn while it fades";
    EXPECT_TRUE(germany.m_flags & ILabelItem::eFadingOut);
    EXPECT_GE(germany.m_fadeOutTime, before + 500);
    EXPECT_LE(germany.m_fadeOutTime, pz::System::GetTimeEllapsedFrom(0) + 500);
    EXPECT_EQ(m_labeller->GetCommands().size(), 1u);
    // Half way: half the alpha.
    germany.m_fadeOutTime = pz::System::GetTimeEllapsedFrom(0) + 250;
    ASSERT_TRUE(Prepare(germany, everything));
    const uint32 alpha = m_labeller->GetCommands()[0].m_textState.m_color.value >> 24;
    EXPECT_NEAR(double(alpha), 127.5, 3.0);
    // Over: not shown, the fade-out time back to unset.
    germany.m_fadeOutTime = pz::System::GetTimeEllapsedFrom(0) - 1;
    EXPECT_FALSE(Prepare(germany, everything));
    EXPECT_EQ(germany.m_fadeOutTime, -1);
    EXPECT_FALSE(germany.m_flags & ILabelItem::eFadingOut);
}

TEST_F(CountryLabelsTest, ANewLabelFadesInAndANameOfSeparatorsIsHidden)
{
    Collect();
    ILabelItem& germany = Label(0);
    LookAt(germany);
    ASSERT_TRUE(Prepare(germany));
    EXPECT_NE(germany.m_fadeInTime, -1);
    EXPECT_EQ(m_labeller->GetCommands()[0].m_textState.m_color.value >> 24, 0u) << "the fade starts transparent";
    ILabelItem& separators = Label(3);
    LookAt(separators);
    EXPECT_FALSE(Prepare(separators));
    EXPECT_TRUE(m_labeller->GetCommands().empty());
}

} // namespace CountryLabelsCollector_test
} // namespace
