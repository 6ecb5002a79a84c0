#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/FakeRDSigns.h"
#include "support/FontFolder.h"
#include "support/MapSchemeFixture.h"
#include "support/SdkObjectTest.h"
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/CVGRenderer.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Graphics/SoftDrawContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SignpostElements_test {

using qorImpl::CSignpostDetails;
using qorImpl::CSignpostIcon;
using qorImpl::TSIRowDescriptor;

using qortest::FakeSign;

// LOW's shield: one colour at a third of its opacity, every pixel blended over the surface's
// background.
qortest::CvgWriter FaintShield()
{
    qortest::CvgWriter faint;
    faint.Size(20, 16)
        .Shape(21, qortest::CvgWriter::kFillColor | qortest::CvgWriter::kStrokeNone |
                       (qortest::CvgWriter::kAllDefaults & ~qortest::CvgWriter::kDefFillOpacity))
        .Nums({0, 0, 20, 16})
        .U32(0x2060A0)
        .Num(1.0 / 3)
        .End();
    return faint;
}

// DEU (type 1 without prefix, type 3 with prefix and two lines), ITA, CHN, GBR without shields,
// BAD (bottom above top) and NAN whose type-1 text rectangles have no height, BIG whose text
// rectangle is a thousand shields tall, LOW whose shield is faint, ZZZ without a default shield.
resourcewriter::TCountries Countries()
{
    using resourcewriter::TCountry;
    using resourcewriter::TCountryShield;
    resourcewriter::TCountries r;
    // A drawable shield: the stream ends.
    qortest::CvgWriter image;
    image.Size(20, 16).FillRect(0, 0, 20, 16, 0x0000FF).End();
    const qortest::CvgWriter faint = FaintShield();
    r.images = {std::string(image.Decoded().begin(), image.Decoded().end()),
                std::string(faint.Decoded().begin(), faint.Decoded().end())};
    auto shield = [](uint32_t type, std::array<float, 4> rect, uint32_t picture = 0) {
        TCountryShield s;
        s.type = type;
        s.image = picture;
        s.textRect = rect;
        s.textColor = 0xFFFFFFFFu;
        s.usePrefix = 0;
        s.allowTwoLines = 0;
        return s;
    };
    const std::array<float, 4> normal{0.125f, 0.25f, 0.875f, 0.75f};
    auto country = [&](const char* iso, const char* iso2, std::vector<TCountryShield> shields) {
        TCountry c;
        c.iso3 = iso;
        c.iso2 = iso2;
        c.flag = 0;
        c.shields = shields;
        return c;
    };
    TCountryShield autobahn = shield(3, normal);
    autobahn.usePrefix = 1;
    autobahn.allowTwoLines = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In code order, as the reader wants them.
    r.countries = {country("BAD", "BD", {shield(1, {0.125f, 0.75f, 0.875f, 0.25f})}),
                   country("BIG", "BG", {shield(1, {0.125f, 0.0f, 0.875f, 1000.0f})}),
                   country("CHN", "CN", {shield(1, normal)}), country("DEU", "DE", {shield(1, normal), autobahn}),
                   country("GBR", "GB", {}), country("ITA", "IT", {shield(1, normal)}),
                   country("LOW", "LW", {shield(1, normal, 1)}),
                   country("NAN", "NA", {shield(1, {0.125f, nan, 0.875f, 0.75f})}), country("ZZZ", "ZZ", {})};
    r.languages = {{"eng", {{"Bad", {}}, {"Big", {}}, {"China", {}}, {"Germany", {}}, {"UK", {}}, {"Italy", {}}, {"Low", {}}, {"Nan", {}},
                            {"", {}}}, {}}};
    return r;
}

// DejaVu at size 11 measures; the countries resource above is the current one.
class SignpostElementsTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_Folder = std::make_unique<qortest::ScopedFolder>("signpost-elements");
        m_pFont = qortest::LoadLinkedRenderer(*m_Folder, 11);
        ASSERT_TRUE(m_pFont);
        const std::string countries = m_Folder->File("Countries.proto");
        qortest::WriteCountriesFile(countries, Countries());
        m_Countries = CCountryDataResource::CreateInstance(
            pz::StringW(countries.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_Countries);
        m_pDc = std::make_unique<pz::SoftDrawContext32>();
        ASSERT_TRUE(m_pDc->Create(300, 120, pz::Offscreen::otMemory));
    }
    void TearDown() override
    {
        qortest::ClearMapSchemeStatics();
        m_pDc.reset();
        m_pRecord.reset();
        m_Signs.Release();
        CCountryDataResource::SetInstance(nullptr);
        m_Countries.reset();
        m_pFont.reset();
        m_Folder.reset();
        SdkObjectTest::TearDown();
    }

    // A record of one item of type and text on a sign of country.
    void Fill(int type, const char* text, const char* country, int shieldType = 1, int pictogram = 12345,
              bool roadInfo = false)
    {
        FakeSign sign;
        sign.type = type;
        sign.text = text;
        sign.shield = shieldType;
        sign.row = sign.column = 1;
        sign.pictogram = pictogram;
        sign.sameLevel = false;
        m_Signs.store = {sign};
        m_Signs.Link();
        m_pRecord = std::make_unique<CSignpostDetails>(roadInfo);
        m_pRecord->Assign(&m_Signs, pz::StringW(country));
        m_pRecord->GetSignpostImage().SetLayoutProperties(0, 0, 255);
    }
    const qor::ISignpostItem& Item() const { return *m_pRecord->GetItems().GetItem(0); }
    CSignpostIcon& Image() { return m_pRecord->GetSignpostImage(); }
    // A text row from 0 to width, height tall.
    static TSIRowDescriptor Row(int width, int height)
    {
        TSIRowDescriptor row;
        row.texts = 1;
        row.rowRight = row.innerRight = width;
        row.height = height;
        return row;
    }
    int Width(const std::u16string& text) { return m_pFont->GetTextWidthFT_(text.c_str(), -1, -1, 0, 0, 0, 0); }
    // The shield of "7" in DEU's text rectangle at the largest regular font not taller than
    // height, found by trying every font size; width 0 when none is.
    CSignpostIcon::TShieldGeometry LargestShield(int height)
    {
        pz::StringW lines[1] = {pz::StringW(u"7")};
        CSignpostIcon::TShieldGeometry geometry, chosen;
        for (unsigned size = 2; size < 200; ++size) {
            EXPECT_TRUE(m_pFont->SetFont(m_pFont->m_pCurFont, size, pz::FontRenderer::fsRegular));
            EXPECT_TRUE(CSignpostIcon::GetShieldGeometry(pz::Envelope<float>(0.125f, 0.25f, 0.875f, 0.75f, false),
                                                         m_pFont.get(), lines, 1, geometry));
            if (geometry.height > float(height))
                break;
            chosen = geometry;
        }
        return chosen;
    }

    std::unique_ptr<qortest::ScopedFolder> m_Folder;
    std::unique_ptr<pz::FontRenderer> m_pFont;
    pz::shared_ptr<CCountryDataResource> m_Countries;
    qortest::FakeSigns m_Signs;
    std::unique_ptr<CSignpostDetails> m_pRecord;
    std::unique_ptr<pz::SoftDrawContext32> m_pDc;
    const pz::Envelope<int> m_Clip{0, 0, 300, 120, false};
};

std::u16string Units(const pz::StringW& text)
{
    return text.GetPtr() ? std::u16string(text.GetPtr()) : std::u16string();
}

TEST_F(SignpostElementsTest, TooWideTextKeepsItsLongestFittingEndWithEllipsis)
{
    struct Case {
        std::u16string text;
        bool rightToLeft;
    } const cases[] = {
        {u"Frankfurt am Main Flughafen", false},
        {u"\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD \u05D4\u05E2\u05EA\u05D9\u05E7\u05D4", true},
    };
    for (const Case& c : cases) {
        Fill(1, "x", "DEU");
        const int space = Width(c.text) / 2;
        bool fits = false;
        int width = 0;
        const std::u16string shown = Units(Image().FitText(pz::StringW(c.text.c_str()), space, m_pFont.get(), fits, width));
        ASSERT_TRUE(fits);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_LE(width, space);
        EXPECT_EQ(width, Width(shown));
        // The visual form of a right-to-left text is reversed: its visual tail is kept.
        std::u16string visual = Units(Image().FitText(pz::StringW(c.text.c_str()), 100000, m_pFont.get(), fits, width));
        const size_t k = shown.size() - 1;
        if (c.rightToLeft) {
            EXPECT_EQ(u'\u2026', shown.front());
            EXPECT_EQ(visual.substr(visual.size() - k), shown.substr(1));
            EXPECT_GT(Width(u"\u2026" + visual.substr(visual.size() - k - 1)), space) << "a longer tail fits";
        } else {
            EXPECT_EQ(u'\u2026', shown.back());
            EXPECT_EQ(visual.substr(0, k), shown.substr(0, k));
            EXPECT_GT(Width(visual.substr(0, k + 1) + u"\u2026"), space) << "a longer head fits";
        }
    }
}

TEST_F(SignpostElementsTest, FitStageDropsTextsThatCannotShowTwoCharacters)
{
    struct Case {
        const char* text;
        int width;
        CSignpostIcon::eRenderStage stage;
        bool placed;
    } const cases[] = {
        {"Frankfurt", 300, CSignpostIcon::eFit, true},
        {"Frankfurt", 12, CSignpostIcon::eFit, false},    // not "Fr…"
        {"Frankfurt", 12, CSignpostIcon::eMeasure, true}, // measuring keeps the last form tried
        {"F", 300, CSignpostIcon::eFit, false},
        {"F", 300, CSignpostIcon::eMeasure, true},
    };
    for (const Case& c : cases) {
        Fill(1, c.text, "DEU");
        TSIRowDescriptor row = Row(c.width, 20);
        EXPECT_TRUE(Image().RenderText(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), c.stage));
        EXPECT_EQ(c.placed, row.placed) << c.text << " " << c.width << " " << c.stage;
        EXPECT_EQ(c.placed, row.penX > 0) << c.text << " " << c.width << " " << c.stage;
        EXPECT_EQ(std::string(c.text), std::string(pz::StringA(Image().GetRowString()).GetPtr()));
    }
}

TEST_F(SignpostElementsTest, ShieldTextDropsThePrefixAndSplitsAtTheHyphen)
{
    struct Case {
        const char16_t* text;
        bool prefix, twoLines;
        int count;
        const char16_t* first;
        const char16_t* second;
    } const cases[] = {
        {u"A7", false, false, 1, u"7", u""},         {u"A7", true, false, 1, u"A7", u""},
        {u"B27-Nord", true, true, 2, u"B27", u"Nord"}, {u"B27-Nord", true, false, 1, u"B27-Nord", u""},
        {u"E45-1", false, true, 2, u"45", u"1"},       {u"Ring", false, false, 1, u"", u""},
    };
    for (const Case& c : cases) {
        pz::StringW lines[2];
        EXPECT_EQ(c.count, CSignpostIcon::SplitShieldText(pz::StringW(c.text), c.prefix, c.twoLines, lines));
        EXPECT_EQ(std::u16string(c.first), Units(lines[0]));
        EXPECT_EQ(std::u16string(c.second), Units(lines[1]));
    }
}

TEST_F(SignpostElementsTest, ShieldTooTallAtTheStartIsUsedAtTheStartSize)
{
    Fill(2, "A7", "DEU");
    TSIRowDescriptor row = Row(300, 2);
    ASSERT_TRUE(Image().RenderRoadCode(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eMeasure));
    // v = 140 gives int(140 * 1.4 / 25.4 + 0.5) + 2 = 10.
    ASSERT_TRUE(m_pFont->SetFont(m_pFont->m_pCurFont, 10, pz::FontRenderer::fsRegular));
    pz::StringW lines[1] = {pz::StringW(u"7")};
    CSignpostIcon::TShieldGeometry geometry;
    ASSERT_TRUE(CSignpostIcon::GetShieldGeometry(pz::Envelope<float>(0.125f, 0.25f, 0.875f, 0.75f, false),
                                                 m_pFont.get(), lines, 1, geometry));
    EXPECT_EQ(int(geometry.width), row.penX);
    EXPECT_EQ(int(geometry.height), row.iconHeight);
    EXPECT_EQ(1, row.iconsPlaced);
}

TEST_F(SignpostElementsTest, ShieldGrowsToTheLargestSizeThatFitsTheRow)
{
    Fill(2, "A7", "DEU");
    for (int height : {20, 40, 80}) {
        TSIRowDescriptor row = Row(300, height);
        ASSERT_TRUE(Image().RenderRoadCode(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eFit));
        ASSERT_TRUE(row.placed) << height;
        // Steps of mm(0.25) in v move the font by at most one size: the search ends at the
        // largest font whose shield is not taller than the row.
        const CSignpostIcon::TShieldGeometry chosen = LargestShield(height);
        ASSERT_GT(chosen.width, 0.0f);
        EXPECT_EQ(int(chosen.width), row.penX) << height << " px row";
    }
}

TEST_F(SignpostElementsTest, ShieldWithoutTextHeightIsInvalidNotEndless)
{
    for (const char* country : {"BAD", "NAN", "BIG"}) {
        Fill(2, "A7", country);
        TSIRowDescriptor row = Row(300, 30);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Image().RenderRoadCode(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eMeasure))
            << country;
        EXPECT_FALSE(row.placed);
        EXPECT_FALSE(log.Matching("false").empty()) << country;
    }
    pz::StringW lines[1] = {pz::StringW(u"7")};
    CSignpostIcon::TShieldGeometry geometry;
    const float inf = std::numeric_limits<float>::infinity();
    for (const pz::Envelope<float>& rect :
         {pz::Envelope<float>(0.5f, 0.25f, 0.5f, 0.75f, false), pz::Envelope<float>(0.5f, 0.25f, 0.25f, 0.75f, false),
          pz::Envelope<float>(0.0f, 0.0f, inf, 0.75f, false), pz::Envelope<float>(0.0f, 0.0f, 1.5f, 0.75f, false),
          // A sliver of a rectangle makes a shield far wider or taller than any picture.
          pz::Envelope<float>(0.0f, 0.25f, 0.001f, 0.75f, false), pz::Envelope<float>(0.0f, 0.25f, 1e-30f, 0.75f, false), pz::Envelope<float>(0.0f, 0.0f, 0.75f, 1e-30f, false)})
        EXPECT_FALSE(CSignpostIcon::GetShieldGeometry(rect, m_pFont.get(), lines, 1, geometry));
}

TEST_F(SignpostElementsTest, MissingShieldLogsTheCountryAndFails)
{
    Fill(2, "M1", "GBR");
    TSIRowDescriptor row = Row(300, 30);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Image().RenderRoadCode(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eMeasure));
    const std::vector<qortest::LogLine> lines = log.Matching("Invalid ISO code: GBR");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(4, lines[0].level);
    EXPECT_NE(std::string::npos, lines[0].text.find("<SDK><"));
}

TEST_F(SignpostElementsTest, UnshowableIconsPlaceNothingAndSucceed)
{
    Fill(4, "12", "DEU");
    // Row height - mm(0.5) = 9 - 4 is already below the second text height 6.
    TSIRowDescriptor low = Row(300, 9);
    EXPECT_TRUE(Image().RenderExitNumber(Item(), 0, m_Clip, low, CSignpostIcon::kWhite, *m_pDc, m_pFont.get(),
                                         CSignpostIcon::eMeasure));
    EXPECT_FALSE(low.placed);
    // A panel that holds the number: a square of row height - mm(0.5) / 2; a pending
    // highlight of a text row starts on the row's left.
    TSIRowDescriptor tall = Row(300, 40);
    tall.highlightPending = true;
    EXPECT_TRUE(Image().RenderExitNumber(Item(), 0, m_Clip, tall, CSignpostIcon::kWhite, *m_pDc, m_pFont.get(),
                                         CSignpostIcon::eMeasure));
    EXPECT_EQ(38, tall.penX);
    EXPECT_EQ(38, tall.firstIconWidth);
    EXPECT_EQ(1, tall.side);
    ASSERT_TRUE(m_pFont->SetFontInsideLine(m_pFont->m_pCurFont, Image().GetCurrentTextHeight(),
                                           pz::FontRenderer::PFontStyle(1)));
    EXPECT_GE(Width(Units(Image().GetRowString())), 38);

    Fill(6, "", "DEU");
    TSIRowDescriptor row = Row(300, 40);
    EXPECT_TRUE(Image().RenderPictogram(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eFit));
    EXPECT_FALSE(row.placed);

    icon::IconImpl panel(1);
    uint32_t colour = 0;
    EXPECT_FALSE(Image().GetCountryPropertiesForExitNumber(Item(), panel, colour));
    EXPECT_EQ(0u, colour);
    Fill(4, "12", "DEU");
    EXPECT_TRUE(Image().GetCountryPropertiesForExitNumber(Item(), panel, colour));
    EXPECT_EQ(6070, panel.GetUid());
    EXPECT_EQ(CSignpostIcon::kBlack, colour);
}

TEST_F(SignpostElementsTest, FitStageLeavesOutAnIconPastTheInnerRight)
{
    Fill(4, "12", "DEU");
    TSIRowDescriptor row = Row(30, 40);
    EXPECT_TRUE(Image().RenderExitNumber(Item(), 0, m_Clip, row, CSignpostIcon::kWhite, *m_pDc, m_pFont.get(),
                                         CSignpostIcon::eFit));
    EXPECT_FALSE(row.placed);
    EXPECT_EQ(0, row.penX);
}

TEST_F(SignpostElementsTest, HighlightedTextSetsTheRowSide)
{
    struct Case {
        int type;
        const char* country;
        bool pending, merged;
        int plainKind, side;
    } const cases[] = {
        {7, "DEU", true, false, 0, 1},  // the row's only kind is the highlight: the box spans it
        {7, "DEU", true, false, 2, 3},  // after a plain text the box starts inside the row
        {7, "DEU", true, true, 2, 1},   // merged rows box the text alone
        {7, "DEU", false, false, 0, 0}, // no highlight pending
        {3, "ITA", true, false, 0, 1},  // type 3 is an other destination in Italy
        {3, "DEU", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        Fill(c.type, "Centro", c.country);
        TSIRowDescriptor row = Row(300, 20);
        row.highlightPending = c.pending;
        row.merged = c.merged;
        row.plainItemKind = c.plainKind;
        ASSERT_TRUE(Image().RenderText(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eMeasure));
        EXPECT_EQ(c.side, row.side) << c.type << " " << c.country << " " << c.merged << " " << c.plainKind;
    }
}

TEST_F(SignpostElementsTest, HighlightedRoadCodeTakesTheShieldColoursInTheFitStage)
{
    Fill(2, "A7", "DEU");
    for (bool highlight : {true, false}) {
        TSIRowDescriptor row = Row(300, 30);
        row.roadCodes = 1;
        row.roadCodeHighlight = highlight;
        ASSERT_TRUE(Image().RenderRoadCode(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eFit));
        EXPECT_EQ(highlight ? 1 : 0, row.side);
        EXPECT_EQ(highlight ? 0xFFFFFFFFu : CSignpostIcon::kBlack, row.highlightTextColor);
        // The shield picture is one rectangle of 0x0000FF: the fill is that colour again.
        EXPECT_EQ(highlight ? 0xFF0000FFu : CSignpostIcon::kWhite, row.highlightFillColor);
    }
}

// A shield is drawn over the sign's background (in road-information mode over the road-information
// value), not the drawing core's white: its translucent pixels (and so the box behind a highlighted
// road code) hold that colour blended in, with no white fringe. The caller's background is back
// afterwards.
TEST_F(SignpostElementsTest, ShieldIsDrawnOverTheSignsBackground)
{
    auto dominantOver = [](uint32_t background) {
        const qortest::CvgWriter faint = FaintShield();
        pz::Offscreen picture;
        EXPECT_TRUE(picture.Create(20, 16, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 0));
        pz::BinMem bytes;
        const qortest::CvgWriter::Bytes& image = faint.Image();
        bytes.Write(image.data(), image.size());
        bytes.SeekStart();
        const uint32_t saved = pz::CCVGRenderer::GetBackground();
        pz::CCVGRenderer::SetBackground(background);
        pz::CCVGMgr mgr;
        // Shields are drawn to scale, which keeps cairo's blend over the background.
        EXPECT_TRUE(mgr.LoadCVG(picture, bytes, pz::CCVGMgr::TScale{1, 1}, pz::CCVGMgr::TRotate(), false));
        pz::CCVGRenderer::SetBackground(saved);
        return CSignpostIcon::FindDominantColor(picture);
    };
    constexpr uint32_t kSign = 0xFF808080u, kRoadInfo = 0xFF20C040u;
    const uint32_t overSign = dominantOver(kSign), overRoadInfo = dominantOver(kRoadInfo);
    ASSERT_NE(overSign, dominantOver(pz::CCVGRenderer::kBackground)) << "the fixture must tell the two apart";
    ASSERT_NE(overSign, overRoadInfo) << "the fixture must tell the two apart";

    // In road-information mode the shield stands on the road-information value instead.
    for (bool roadInfo : {false, true}) {
        Fill(2, "A7", "LOW", 1, 12345, roadInfo);
        Image().SetBackgroundColor(kSign);
        Image().SetRoadInfoValue(kRoadInfo);
        pz::CCVGRenderer::SetBackground(0x123456);
        TSIRowDescriptor row = Row(300, 30);
        row.roadCodes = 1;
        row.roadCodeHighlight = true;
        ASSERT_TRUE(Image().RenderRoadCode(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eFit));
        const uint32_t after = pz::CCVGRenderer::GetBackground();
        pz::CCVGRenderer::SetBackground(pz::CCVGRenderer::kBackground);
        EXPECT_EQ(roadInfo ? overRoadInfo : overSign, row.highlightFillColor)
            << roadInfo << " " << std::hex << row.highlightFillColor;
        EXPECT_EQ(0x123456u, after);
    }
}

// The box behind a highlighted road code takes the shield's own colour: the dominant colour goes
// back into the drawing context, so its channels must come out where they went in.
TEST_F(SignpostElementsTest, DrawnRoadCodeBoxHasTheShieldsColour)
{
    Fill(2, "A7", "DEU");
    auto pixel = [&](int x, int y) {
        const uint8_t* p = m_pDc->GetImage() + y * m_pDc->GetStride() + x * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    std::memset(m_pDc->GetImage(), 0xFF, size_t(m_pDc->GetStride()) * 120);
    TSIRowDescriptor row = Row(300, 30);
    row.roadCodes = 1;
    row.roadCodeHighlight = true;
    ASSERT_TRUE(Image().RenderRoadCode(Item(), 10, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eDraw));
    EXPECT_EQ(1, row.side);
    ASSERT_GT(row.penX, 2);
    // Left edge of the shield (outside its text band) and the box's far right.
    EXPECT_EQ(pixel(2, 25), pixel(299, 11)) << std::hex << pixel(2, 25) << " " << pixel(299, 11);
    EXPECT_NE(0xFFFFFFu, pixel(299, 11));
}

TEST_F(SignpostElementsTest, DrawnOtherDestinationGetsItsBoxAndTheFittedText)
{
    Fill(7, "Frankfurt am Main Flughafen Terminal", "DEU");
    auto pixel = [&](int x, int y) {
        const uint8_t* p = m_pDc->GetImage() + y * m_pDc->GetStride() + x * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    std::memset(m_pDc->GetImage(), 0xFF, size_t(m_pDc->GetStride()) * 120);
    TSIRowDescriptor row = Row(150, 20);
    row.highlightPending = true;
    row.baselineOffset = 15;
    TSIRowDescriptor fit = row;
    ASSERT_TRUE(Image().RenderText(Item(), 10, m_Clip, fit, *m_pDc, m_pFont.get(), CSignpostIcon::eFit));
    ASSERT_TRUE(Image().RenderText(Item(), 10, m_Clip, row, *m_pDc, m_pFont.get(), CSignpostIcon::eDraw));
    EXPECT_EQ(fit.penX, row.penX) << "drawing advances as fitting did";
    EXPECT_EQ(1, row.side);
    // The box spans the row on a white sign in 0xCCCCCC; the text is drawn inside it, left of
    // the pen; nothing below the row.
    EXPECT_EQ(0xCCCCCCu, pixel(149, 11));
    EXPECT_EQ(0xCCCCCCu, pixel(0, 29));
    EXPECT_EQ(0xFFFFFFu, pixel(151, 11));
    EXPECT_EQ(0xFFFFFFu, pixel(10, 31));
    int dark = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < row.penX; ++x)
            dark += (pixel(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 20);
    for (int y = 10; y < 30; ++y)
        for (int x = row.penX + 1; x < 150; ++x)
            ASSERT_EQ(0xCCCCCCu, pixel(x, y)) << x << " " << y << ": drawn past the fitted text";
}

TEST_F(SignpostElementsTest, PictogramsAreTheDefaultSchemesSymbols)
{
    // Symbol 12345 of the default (first) scheme is a blue square; 999 has none.
    namespace msw = mapschemewriter;
    qortest::CvgWriter square;
    square.Size(16, 16).FillRect(0, 0, 16, 16, 0x0000FF).End();
    msw::TMapScheme m;
    m.blobs = std::vector<std::string>{std::string(square.Decoded().begin(), square.Decoded().end())};
    m.schemes.resize(1);
    m.schemes[0].id = std::string("default-day");
    msw::TChain symbol;
    symbol.id = 12345;
    symbol.icon = msw::BlobReference(*m.blobs, 0);
    m.schemes[0].symbols = {symbol};
    const std::string path = m_Folder->File("MapScheme.proto");
    std::ofstream(path, std::ios::binary) << msw::WriteMapScheme(m);
    const std::u16string path16(path.begin(), path.end());
    // The process keeps the scheme only while someone holds it.
    const auto scheme = mapcustomization::CMapSchemeResource::Instance(path16.c_str());
    ASSERT_TRUE(scheme);

    struct Case {
        int pictogram;
        CSignpostIcon::eRenderStage stage;
        int pen;
    } const cases[] = {
        {12345, CSignpostIcon::eMeasure, 36}, // a square of row height - mm(0.5)
        {12345, CSignpostIcon::eDraw, 36},
        {999, CSignpostIcon::eFit, 0},
        {999, CSignpostIcon::eDraw, 0},
    };
    for (const Case& c : cases) {
        Fill(6, "", "DEU", 1, c.pictogram);
        std::memset(m_pDc->GetImage(), 0xFF, size_t(m_pDc->GetStride()) * 120);
        TSIRowDescriptor row = Row(300, 40);
        row.iconTotal = 2; // not centred alone: drawn at the pen
        EXPECT_TRUE(Image().RenderPictogram(Item(), 0, m_Clip, row, *m_pDc, m_pFont.get(), c.stage));
        EXPECT_EQ(c.pen, row.penX) << c.pictogram << " " << c.stage;
        if (c.stage == CSignpostIcon::eDraw && c.pen > 0) {
            // Blended at (pen x, y + mm(0.5) / 4): the square's middle is no longer white.
            const uint8_t* p = m_pDc->GetImage() + 19 * m_pDc->GetStride() + 18 * 4;
            EXPECT_NE(0xFFFFFFu, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    }
}

// A road code over a long destination in 300 x 120, worked out by hand from the font's own
// measures: margin 6 (thin border 3), 108 px of height, both rows max(mm(1) + 2 mm(0.5), T) high
// with the gap of "_" between them, the text grown in steps of mm(0.25) while they fit.
TEST_F(SignpostElementsTest, TwoRowSignMatchesTheLayoutWorkedOutByHand)
{
    const char* destination = "Frankfurt am Main Flughafen Terminal 2 Ankunft";
    FakeSign road;
    road.type = 2;
    road.text = "A7";
    road.shield = 1;
    road.row = road.column = 1;
    FakeSign text;
    text.type = 1;
    text.text = destination;
    text.row = 2;
    text.column = 1;
    m_Signs.store = {road, text};
    m_Signs.Link();
    m_pRecord = std::make_unique<CSignpostDetails>(false);
    m_pRecord->Assign(&m_Signs, pz::StringW("DEU"));
    CSignpostIcon& image = Image();
    image.SetLayoutProperties(0, 0, 255);
    ASSERT_EQ(6, image.GetMargin());

    auto height = [&](const std::u16string& t, int* ascent = nullptr) {
        int top = 0, bottom = 0;
        m_pFont->GetTextWidthFT_(t.c_str(), -1, -1, 0, 0, &top, &bottom);
        if (ascent)
            *ascent = top;
        return top + std::abs(bottom);
    };
    const std::u16string long16 = Units(pz::StringW(destination));
    unsigned expected = 0;
    int rowHeight = 0, gap = 0, textHeight = 0, ascent = 0;
    for (unsigned c = 11; c <= 47; c += 3) {
        ASSERT_TRUE(m_pFont->SetFontInsideLine(m_pFont->m_pCurFont, c, pz::FontRenderer::PFontStyle(1)));
        int a = 0;
        const int th = height(long16, &a);
        const int t = std::max(height(u"Aq"), th), g = height(u"_");
        const int h = std::max(6 + 2 * 4, t);
        if (2 * h + g > 108)
            break;
        expected = c, rowHeight = h, gap = g, textHeight = th, ascent = a;
    }
    ASSERT_GT(expected, 0u);

    TSIRowDescriptor::list rows;
    ASSERT_TRUE(m_pFont->SetFont(m_pFont->m_pCurFont, 11, pz::FontRenderer::fsRegular));
    ASSERT_EQ(2, image.ProcessAvailableSpace(pz::Envelope<int>(0, 0, 300, 120, false), m_pFont.get(), rows));
    EXPECT_EQ(expected, image.GetCurrentTextHeight());
    // Row boxes: (6, 6) to (294, 6 + H), then after the gap (6, 6 + H + G) to (294, 6 + 2H + G).
    const int tops[2] = {6, 6 + rowHeight + gap};
    int y = 6;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rowHeight, rows[i].height) << i;
        EXPECT_EQ(0, rows[i].spacing) << i;
        EXPECT_EQ(tops[i], y) << i;
        y += rows[i].height + rows[i].spacing + rows[i].gapBelow;
        rows[i].rowLeft = rows[i].innerLeft = rows[i].penX = 6;
        rows[i].rowRight = rows[i].innerRight = 294;
    }
    EXPECT_EQ(gap, rows[0].gapBelow);
    EXPECT_EQ((rowHeight - textHeight) / 2 + ascent, rows[1].baselineOffset);

    // The shield: the largest font whose shield is not taller than the row, centred alone.
    ASSERT_TRUE(image.RenderRoadCode(*m_pRecord->GetItems().GetItem(0), tops[0], m_Clip, rows[0], *m_pDc,
                                     m_pFont.get(), CSignpostIcon::eFit));
    const CSignpostIcon::TShieldGeometry chosen = LargestShield(rowHeight);
    EXPECT_EQ(6 + int(chosen.width), rows[0].penX);
    TSIRowDescriptor draw = rows[0];
    draw.iconTotal = 1;
    draw.iconsPlaced = 0;
    EXPECT_EQ(150 - int(chosen.width) / 2,
              image.GetIconXPos(draw, pz::Envelope<int>(0, 0, int(chosen.width), 1, false), m_Clip));

    // The destination: its longest head with the ellipsis within 288 px, from x 6.
    ASSERT_TRUE(m_pFont->SetFontInsideLine(m_pFont->m_pCurFont, expected, pz::FontRenderer::PFontStyle(1)));
    ASSERT_TRUE(image.RenderText(*m_pRecord->GetItems().GetItem(1), tops[1], m_Clip, rows[1], *m_pDc,
                                 m_pFont.get(), CSignpostIcon::eFit));
    size_t k = long16.size();
    while (k > 0 && Width(long16.substr(0, k) + u"\u2026") > 288)
        --k;
    ASSERT_LT(k, long16.size() - 1) << "the destination should not fit whole";
    EXPECT_EQ(6 + Width(long16.substr(0, k) + u"\u2026"), rows[1].penX);
}

} // namespace SignpostElements_test
} // namespace
