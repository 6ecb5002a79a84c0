/*
 * Renders whole road signs into fake bitmaps and checks result codes, layout numbers and pixels.
 * SetUp lends a font renderer to the registry, loads a country table and opens an icon database of
 * flat colours, so a pixel's colour tells what put it there. A test then usually calls Sign(),
 * which fills the fake sign store, links it and assigns it to a new record, and renders that
 * record's sign image. The next Sign() call replaces the record, so an image reference taken
 * earlier must not be used after it. The recolouring test needs none of this and passes one-pixel
 * pieces straight to a static function.
 */
#include "support/CaptureLog.h"
#include "support/CoreScreenSlot.h"
#include "support/CountriesResource.h"
#include "support/FakeAdjustableBitmap.h"
#include "support/FakeRDSigns.h"
#include "support/FontFolder.h"
#include "support/IconDbSamples.h"
#include "support/IconDbTest.h"
#include "support/ImageCompare.h"
#include "support/NullFontRenderer.h"
#include "support/PlatformFixture.h"
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SignpostDrawing_test {

using qorImpl::CSignpostDetails;
using qorImpl::CSignpostIcon;
using qorImpl::TSignpostRenderParameters;
using Bitmap = qortest::FakeAdjustableBitmap;

// Border-piece designs whose recolouring factor is exactly 1 (all border) and 0 (all background).
constexpr uint32_t kAllBorder = 0x78F0F8, kAllBackground = 0x982860;
constexpr uint32_t kSymbol = 0x3366CC;
// These three carry an alpha byte of 0xFF, while Rgb() returns 0xRRGGBB. Mask them with 0xFFFFFF
// before testing for equality; Close() looks at the low three bytes alone and takes them as they
// are.
constexpr uint32_t kBorder = 0xFFC02020u, kBackground = 0xFF20A040u, kText = 0xFFFFFF00u;

// One colour over the whole icon keeps pixel checks independent of the size the icon is scaled to.
icondbwriter::IconRecord Solid(int32_t key, uint32_t colour)
{
    icondbwriter::IconRecord r = qortest::CvgRecord(key);
    r.bytes = qortest::SampleCvg(colour);
    return r;
}

// Every icon of the sign, less those named.
std::vector<icondbwriter::IconRecord> SignIcons(std::vector<int32_t> without = {})
{
    std::vector<icondbwriter::IconRecord> icons;
    auto add = [&](int32_t key, uint32_t colour) {
        if (std::find(without.begin(), without.end(), key) == without.end())
            icons.push_back(Solid(key, colour));
    };
    // The panel behind an exit number on a DEU sign, needed by the test that merges an exit-number
    // row.
    add(6070, 0x808080);
    add(16043, kSymbol);
    // Nine border pieces. Key 24262 is the centre and recolours fully to the sign's background;
    // the other eight recolour fully to the border colour, so a thick frame comes out in two exact
    // colours.
    for (int32_t key = 24259; key <= 24267; ++key)
        add(key, key == 24262 ? kAllBackground : kAllBorder);
    return icons;
}

// DEU without shields, so that a road code cannot be drawn.
resourcewriter::TCountries Countries()
{
    resourcewriter::TCountries r;
    resourcewriter::TCountry deu;
    deu.iso3 = "DEU";
    deu.iso2 = "DE";
    // An index into r.images, which holds the single picture written below.
    deu.flag = 0;
    r.countries = {deu};
    r.languages = {{"eng", {{"Germany", {}}}, {}}};
    qortest::CvgWriter image;
    image.Size(4, 4).FillRect(0, 0, 4, 4, 0x0000FF).End();
    r.images = {std::string(image.Decoded().begin(), image.Decoded().end())};
    return r;
}

// The SDK's font renderer is DejaVu from the test's folder; the icon service reads SignIcons.
class SignpostDrawingTest : public qortest::IconDbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the registry and the icon database used below
        // belong to it. The ASSERTs leave SetUp at once, so TearDown has to cope with members that
        // are still empty.
        IconDbTest::SetUp();
        m_Folder = std::make_unique<qortest::ScopedFolder>("signpost-drawing");
        m_pFont = qortest::LoadLinkedRenderer(*m_Folder, 11);
        ASSERT_TRUE(m_pFont);
        Registry().Lend(Registry().m_pFontRenderer, m_pFont.get());
        const std::string countries = m_Folder->File("Countries.proto");
        qortest::WriteCountriesFile(countries, Countries());
        m_Countries = CCountryDataResource::CreateInstance(
            pz::StringW(countries.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_Countries);
        OpenIconDb("signpost-drawing", SignIcons());
    }
    void TearDown() override
    {
        // The record was assigned from m_Signs, so it goes before the signs are released.
        m_pRecord.reset();
        m_Signs.Release();
        CCountryDataResource::SetInstance(nullptr);
        m_Countries.reset();
        // Everything of the platform's heap goes before the platform stops.
        Registry().Lend(Registry().m_pFontRenderer, static_cast<pz::FontRenderer*>(nullptr));
        // Only now may the renderer be freed: the registry held a plain pointer to it until the
        // line above took it back.
        m_pFont.reset();
        m_Folder.reset();
        IconDbTest::TearDown();
    }

    // A sign of rows text rows ("Row 1", ...) in the colours, or unset colours.
    CSignpostDetails& Sign(int rows, bool colours = true, bool roadInfo = false, int firstType = 1)
    {
        // Rows are numbered from 1, each with one item in column 1. Only the first can have
        // another type; with type 2 its text becomes "A7", otherwise it stays "Row 1".
        m_Signs.store.clear();
        for (int r = 1; r <= rows; ++r) {
            qortest::FakeSign sign;
            sign.type = r == 1 ? firstType : 1;
            sign.text = r == 1 && firstType == 2 ? "A7" : "Row " + std::to_string(r);
            sign.shield = 1;
            sign.row = static_cast<uint8_t>(r);
            sign.column = 1;
            m_Signs.store.push_back(sign);
        }
        // kBlack in all three places is how a sign says that its colours are unset.
        // UnsetColoursAreWhiteBehindBlack shows the effect: the background comes out white, not
        // black.
        m_Signs.background = colours ? kBackground : CSignpostIcon::kBlack;
        m_Signs.border = colours ? kBorder : CSignpostIcon::kBlack;
        m_Signs.text = colours ? kText : CSignpostIcon::kBlack;
        m_Signs.Link();
        // Destroys the previous record together with its sign image. The store must be filled and
        // linked before Assign() reads it.
        m_pRecord = std::make_unique<CSignpostDetails>(roadInfo);
        m_pRecord->Assign(&m_Signs, pz::StringW("DEU"));
        return *m_pRecord;
    }

    std::unique_ptr<qortest::ScopedFolder> m_Folder;
    std::unique_ptr<pz::FontRenderer> m_pFont;
    pz::shared_ptr<CCountryDataResource> m_Countries;
    qortest::FakeSigns m_Signs;
    std::unique_ptr<CSignpostDetails> m_pRecord;
};

// The bitmap's pixels as R, G, B: colour type 0 lays a pixel out blue first, type 1 red first.
qortest::RgbaImage Pixels(const Bitmap& bitmap)
{
    const int w = bitmap.size().width, h = bitmap.size().height;
    const bool wide = bitmap.encoding() == qor::EPixelFormat(6);
    // Lines are padded to a multiple of four bytes. A three-byte bitmap 57 pixels wide has 171
    // bytes of pixels and a stride of 174 / 4 * 4 = 172; four-byte lines need no padding.
    const int stride = (w * (wide ? 4 : 3) + 3) / 4 * 4;
    return qortest::ToRgba(bitmap.Pixels().data(), w, h, stride,
                           wide ? qortest::PixelFormat::RGBX32 : qortest::PixelFormat::BGR24);
}

// R, G, B of a pixel.
uint32_t Rgb(const qortest::RgbaImage& image, int x, int y)
{
    const unsigned char* p = image.At(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Colours within tolerance per channel (a blend rounds).
bool Close(uint32_t a, uint32_t b, int tolerance)
{
    // Channels are compared one by one, because a difference of the whole numbers would let a
    // small change in red outweigh everything in green and blue.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Each case names the parameters and what the image reports after rendering: a null pointer gives
// border 10, thick, 3 rows; 9 rows are cut to 5; a border of 0 selects the default, 3 pixels at 96
// dpi, which the thick border doubles to 6.
TEST_F(SignpostDrawingTest, ParametersAndTheirDefaults)
{
    struct Case {
        const char* name;
        bool given;
        TSignpostRenderParameters p;
        int border;
        bool thick;
        int rows;
    } const cases[] = {
        {"none", false, {}, 10, true, 3},
        {"rows above 5", true, {4, false, 9, false}, 4, false, 5},
        {"default border", true, {0, true, 2, false}, 6, true, 2}, // mm(0.25) at 96 dpi, doubled
    };
    for (const Case& c : cases) {
        CSignpostIcon& image = Sign(2).GetSignpostImage();
        Bitmap bitmap(300, 120);
        EXPECT_EQ(0, image.Render(bitmap, c.given ? &c.p : nullptr)) << c.name;
        EXPECT_EQ(c.border, image.GetBorderWidth()) << c.name;
        EXPECT_EQ(c.thick, image.IsThickBorder()) << c.name;
        EXPECT_EQ(c.rows, image.GetMaxRows()) << c.name;
    }
    // Road information reads the first field only.
    CSignpostIcon& road = Sign(1, true, true).GetSignpostImage();
    Bitmap bitmap(300, 120);
    // The same parameter pointer is read as a single 32-bit value when the record is in
    // road-information mode. The null render afterwards shows that the value is reset to 0 and not
    // carried over from the render before.
    const uint32_t value = 0xFF123456u;
    road.Render(bitmap, &value);
    EXPECT_EQ(value, road.GetRoadInfoValue());
    road.Render(bitmap, nullptr);
    EXPECT_EQ(0u, road.GetRoadInfoValue());
}

// One image is rendered twice to show that the dpi is taken anew from the bitmap. The expected
// values agree with rounding the dots and adding 2: 0.25 * 192 / 25.4 = 1.89 gives 2 + 2 = 4, and
// at 96 dpi 0.94 gives 1 + 2 = 3.
TEST_F(SignpostDrawingTest, BitmapDpiElseNinetySix)
{
    CSignpostIcon& image = Sign(1).GetSignpostImage();
    Bitmap bitmap(300, 120);
    bitmap.dpi = 192;
    ASSERT_EQ(0, image.Render(bitmap, nullptr));
    EXPECT_EQ(4, image.Mm(0.25f)) << "mm at 192 dpi";
    bitmap.dpi = 0;
    ASSERT_EQ(0, image.Render(bitmap, nullptr));
    EXPECT_EQ(3, image.Mm(0.25f)) << "no screen: 96";
}

TEST_F(SignpostDrawingTest, PlainBitmapGetsTheSymbolScaledWhateverTheRecord)
{
    for (int rows : {1, 4}) {
        CSignpostIcon& image = Sign(rows).GetSignpostImage();
        Bitmap bitmap(57, 33);
        // The cast to the base interface picks the overload that draws the symbol alone. One row
        // and four rows must give the same picture, with the symbol's colour at the corners, the
        // edge middles and the centre.
        ASSERT_EQ(0, image.Render(static_cast<qor::IBitmap&>(bitmap))) << rows;
        const qortest::RgbaImage pixels = Pixels(bitmap);
        for (int y : {0, 16, 32})
            for (int x : {0, 28, 56})
                EXPECT_TRUE(Close(kSymbol, Rgb(pixels, x, y), 1)) << rows << " at " << x << ", " << y;
    }
}

// The size limits are tested from both sides: 64 wide or 31 high fails, 65 by 32 is drawn. The
// same two small sizes return -15 with the usual border and -21 once the border is 0, so the
// border decides which check stops the render.
TEST_F(SignpostDrawingTest, ResultCodes)
{
    struct Case {
        const char* name;
        int w, h, encoding, bytes;
        bool noPixels, noBorder;
        int result;
    } const cases[] = {
        {"no height", 300, 0, 6, 4, false, false, -15},
        {"no depth", 300, 120, 4, 4, false, false, -15},
        {"no pixels", 300, 120, 6, 4, true, false, -15},
        {"64 wide", 64, 120, 6, 4, false, false, -15},
        {"31 high", 300, 31, 6, 4, false, false, -15},
        {"64 wide, no border", 64, 120, 6, 4, false, true, -21},
        {"31 high, no border", 300, 31, 6, 4, false, true, -21},
        {"65 by 32", 65, 32, 6, 4, false, false, 0},
    };
    for (const Case& c : cases) {
        CSignpostIcon& image = Sign(1).GetSignpostImage();
        if (c.noBorder)
            image.SetBorderSizePx(0.0, false, true);
        Bitmap bitmap(c.w, c.h, c.encoding, c.bytes);
        bitmap.noPixels = c.noPixels;
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(c.result, image.Render(bitmap, nullptr)) << c.name;
        // Pixel access that was begun must be ended on the failing paths too, or a real bitmap
        // would stay locked.
        EXPECT_EQ(bitmap.begun, bitmap.ended) << c.name;
    }
    CSignpostIcon orphan(false);
    Bitmap bitmap(300, 120);
    EXPECT_EQ(-11, orphan.Render(bitmap, nullptr)) << "no record";
    {
        qortest::ScopedCaptureLog log;
        // The first item is a road code and the DEU entry has no shields, so this one item fails
        // the whole render.
        EXPECT_EQ(-36, Sign(2, true, false, 2).GetSignpostImage().Render(bitmap, nullptr)) << "no shield";
    }
    Registry().Lend(Registry().m_pIconService, static_cast<icon::Service*>(nullptr));
    EXPECT_EQ(-11, Sign(1).GetSignpostImage().Render(bitmap, nullptr)) << "no icon service";
    // Reopening also brings an icon service back after it was withdrawn above; without one the
    // last check would see -11 instead of -36.
    OpenIconDb("signpost-drawing", SignIcons({16043}));
    TSignpostRenderParameters symbol;
    symbol.symbolOnly = true;
    EXPECT_EQ(-36, Sign(1).GetSignpostImage().Render(bitmap, &symbol)) << "no symbol icon";
}

// A map view lending its own text renderer, or one without a software renderer.
class FontMapView : public qorImpl::CMapView {
public:
    struct Fonts : qortest::NullFontRenderer {
        pz::FontRenderer* inner = nullptr;
        pz::FontRenderer* GetInternalFontRenderer() override { return inner; }
    };
    // The view lives on the test's stack, so a release must not delete it.
    void Release() override {}
    renderer::IFontRenderer* GetFontRenderer() const override { return lends ? &fonts : nullptr; }
    // Mutable because the const getter hands out a non-const pointer to it.
    mutable Fonts fonts;
    bool lends = true;
};

// The primary map view's text renderer comes first, the SDK's only when the view has none; a view
// whose renderer has no software renderer fails the render rather than falling back.
TEST_F(SignpostDrawingTest, PrimaryMapViewsFontRendererFirst)
{
    qorImpl::CScreen screen;
    FontMapView view;
    qortest::CoreScreenSlot slot(&screen);
    ASSERT_TRUE(slot.Ok());
    slot.AddView(&view);
    // Precondition for all the cases: if the view were not the primary one, those expecting the
    // SDK's renderer would pass without testing the order.
    ASSERT_EQ(qorImpl::SDK::GetPrimaryMapView(), static_cast<qorImpl::CMapView*>(&view));
    Bitmap bitmap(300, 120);
    struct Case {
        const char* name;
        bool lends, inner, sdk;
        int result;
    } const cases[] = {
        {"view's software renderer, no SDK one", true, true, false, 0},
        {"view's renderer without a software one", true, false, true, -11},
        {"view without a renderer: the SDK's", false, false, true, 0},
        {"no renderer anywhere", false, false, false, -11},
    };
    for (const Case& c : cases) {
        view.lends = c.lends;
        view.fonts.inner = c.inner ? m_pFont.get() : nullptr;
        // Set anew for each case, since the registry keeps what the case before lent. In the first
        // case the SDK has none, so success can only come from the view's renderer.
        Registry().Lend(Registry().m_pFontRenderer, c.sdk ? m_pFont.get() : static_cast<pz::FontRenderer*>(nullptr));
        EXPECT_EQ(c.result, Sign(1).GetSignpostImage().Render(bitmap, nullptr)) << c.name;
    }
    Registry().Lend(Registry().m_pFontRenderer, m_pFont.get());
}

// The primary screen's dpi serves bitmaps without their own once a screen answers, and is kept for
// the process after; so this runs in a child process of its own.
TEST_F(SignpostDrawingTest, PrimaryScreensDpiIsKeptOnceItAnswers)
{
    struct Screen : qorImpl::CScreen {
        int dpi = 0;
        int GetDPI() const override { return dpi; }
    };
    // The steps depend on their order. An answer of 0 is not kept, so 96 dpi is used; 192 is kept;
    // the bitmap's own 96 still wins over it; and with the slot gone the kept 192 applies again.
    // Any failed step turns ok false and skips the renders after it.
    auto run = [&] {
        Screen screen;
        CSignpostIcon& image = Sign(1).GetSignpostImage();
        Bitmap bitmap(300, 120);
        bool ok = true;
        {
            // The slot's scope ends before the last render, which therefore runs without a primary
            // screen.
            qortest::CoreScreenSlot slot(&screen);
            ok = slot.Ok();
            ok = ok && image.Render(bitmap, nullptr) == 0 && image.Mm(0.25f) == 3; // answers 0: 96
            screen.dpi = 192;
            ok = ok && image.Render(bitmap, nullptr) == 0 && image.Mm(0.25f) == 4;
            bitmap.dpi = 96;
            ok = ok && image.Render(bitmap, nullptr) == 0 && image.Mm(0.25f) == 3; // the bitmap's own
            bitmap.dpi = 0;
        }
        ok = ok && image.Render(bitmap, nullptr) == 0 && image.Mm(0.25f) == 4; // kept without a screen
        // Leaves the child at once, without destructors or the fixture's TearDown. The exit status
        // is all that reaches the parent, so a failing step shows there as code 1.
        std::_Exit(ok ? 0 : 1);
    };
    // Re-run rather than forked: the platform has threads of its own.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The style is a global flag of the test library, so the former value is put back after the
    // check for the tests that follow.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(SignpostDrawingTest, NoRowsForTheItemsLogsAndEndsOnlyTheItemLoop)
{
    CSignpostIcon& image = Sign(2).GetSignpostImage();
    Bitmap bitmap(300, 31);
    qortest::ScopedCaptureLog log;
    // The item loop ends in each measuring pass; the render goes on to its empty drawing stage.
    EXPECT_EQ(-15, image.Render(bitmap, nullptr));
    const auto lines = log.Matching("Signpost icon layout problem. Bitmap size: 300, 31, text Row 1");
    ASSERT_EQ(2u, lines.size()) << "one per measuring pass";
    EXPECT_EQ(1, lines[0].level);
    EXPECT_TRUE(log.Matching("Row 2").empty()) << "the first item ends the loop";
    // No item was placed, so the needed width is nothing but the left and right margins.
    EXPECT_EQ(image.GetMargin() * 2, image.GetNeededWidth());
}

TEST_F(SignpostDrawingTest, UnsetColoursAreWhiteBehindBlack)
{
    CSignpostIcon& image = Sign(1, false).GetSignpostImage();
    TSignpostRenderParameters thin;
    thin.thickBorder = false;
    Bitmap bitmap(300, 120);
    ASSERT_EQ(0, image.Render(bitmap, &thin));
    const qortest::RgbaImage pixels = Pixels(bitmap);
    // The two sample points hold while the border is 6 to 12 pixels wide: column 5 must still be
    // border and (12, 12) already background.
    EXPECT_EQ(0x000000u, Rgb(pixels, 5, 60)) << "border";
    EXPECT_EQ(0xFFFFFFu, Rgb(pixels, 12, 12)) << "background";
    // One row, centred: its dark pixels lie about the middle of the bitmap.
    int top = 120, bottom = -1;
    for (int y = 10; y < 110; ++y)
        for (int x = 30; x < 270; ++x)
            if (Close(Rgb(pixels, x, y), 0, 1)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // This has to stop the test when no dark pixel was found. top would still be 120 and bottom
    // -1, and their mean, 59, would pass the centring check below.
    ASSERT_LE(top, bottom) << "black text";
    EXPECT_NEAR(60, (top + bottom) / 2, 4);
}

// An exit-number row taken into the text row below it when one row shows: a text the fit stage
// drops (one character) leaves the merged row without its text, so it is measured again without
// compaction; a text that stays keeps the merged row.
TEST_F(SignpostDrawingTest, ADroppedMergedTextMeasuresAgainWithoutCompaction)
{
    struct Case {
        const char* text;
        bool compaction;
        size_t rows;
    } const cases[] = {{"XY", true, 1}, {"X", false, 2}};
    for (const Case& c : cases) {
        m_Signs.store.clear();
        qortest::FakeSign exit;
        exit.type = 4;
        exit.text = "12";
        exit.row = exit.column = 1;
        qortest::FakeSign text;
        text.type = 1;
        text.text = c.text;
        text.row = 2;
        text.column = 1;
        // Built by hand because Sign() gives every row after the first type 1 and always writes
        // "Row n". The exit number sits in row 1 and the text in row 2, while only one row may
        // show.
        m_Signs.store = {exit, text};
        m_Signs.Link();
        m_pRecord = std::make_unique<CSignpostDetails>(false);
        m_pRecord->Assign(&m_Signs, pz::StringW("DEU"));
        CSignpostIcon& image = m_pRecord->GetSignpostImage();
        TSignpostRenderParameters p;
        p.maxRows = 1;
        Bitmap bitmap(150, 40);
        ASSERT_EQ(0, image.Render(bitmap, &p)) << c.text;
        EXPECT_EQ(c.compaction, image.IsCompactionAllowed()) << c.text;
        // With "X" the list holds two rows although maxRows is 1: without compaction the exit
        // number and the text each keep a row, and the first row then counts no text.
        ASSERT_EQ(c.rows, image.GetRows().size()) << c.text;
        EXPECT_EQ(1, image.GetRows()[0].exitNumbers) << c.text;
        EXPECT_EQ(c.compaction ? 1 : 0, image.GetRows()[0].texts) << c.text;
        EXPECT_EQ(1, bitmap.adjusts) << c.text << ": one cycle";
        EXPECT_EQ(1, bitmap.begun) << c.text << ": one drawing";
    }
}

// Rendering changes the font size on the shared renderer. The width of one word serves as a
// fingerprint of font, size and style. Height 120 covers a render that succeeds and 31 one that
// fails with -15, so both ways out must restore the state.
TEST_F(SignpostDrawingTest, FontStateComesBackAfterEveryRender)
{
    m_pFont->SetFontInsideLine(m_pFont->m_pCurFont, 11, pz::FontRenderer::PFontStyle(1));
    const int before = m_pFont->GetTextWidthFT_(u"Row", -1, -1, 0, 0, 0, 0);
    for (int h : {120, 31}) {
        Bitmap bitmap(300, h);
        Sign(3).GetSignpostImage().Render(bitmap, nullptr);
        EXPECT_EQ(before, m_pFont->GetTextWidthFT_(u"Row", -1, -1, 0, 0, 0, 0)) << h;
    }
}

// Measuring and drawing are separate: the bitmap may be asked for its size several times, but its
// pixels are opened once. Only the bitmap that takes the offered width ends up exactly as wide as
// the sign needs; the others need only be wide enough.
TEST_F(SignpostDrawingTest, LoopFollowsTheBitmapsAnswers)
{
    struct Case {
        const char* name;
        Bitmap::Fit fit;
        int width, adjusts;
    } const cases[] = {
        {"keeps", Bitmap::Fit::Keeps, 300, 1},
        {"takes the width", Bitmap::Fit::TakesWidth, 600, 1},
        // Another height on every answer: the cycles stop at their bound and draw the last size.
        {"oscillates", Bitmap::Fit::Oscillates, 300, CSignpostIcon::kMaxRenderCycles},
    };
    for (const Case& c : cases) {
        CSignpostIcon& image = Sign(2).GetSignpostImage();
        Bitmap bitmap(c.width, 120, 6, 4, c.fit);
        ASSERT_EQ(0, image.Render(bitmap, nullptr)) << c.name;
        EXPECT_EQ(c.adjusts, bitmap.adjusts) << c.name;
        EXPECT_EQ(1, bitmap.begun) << c.name << ": measured without pixels, drawn once";
        EXPECT_EQ(1, bitmap.ended) << c.name;
        EXPECT_GT(image.GetNeededWidth(), 2 * image.GetMargin()) << c.name;
        EXPECT_LE(image.GetNeededWidth(), bitmap.size().width) << c.name;
        if (c.fit == Bitmap::Fit::TakesWidth) {
            EXPECT_EQ(image.GetNeededWidth(), bitmap.size().width) << c.name << ": the sign's own width";
        }
    }
}

TEST_F(SignpostDrawingTest, ThickBorderPiecesBypassTheRenderCache)
{
    CSignpostIcon& image = Sign(1).GetSignpostImage();
    Bitmap bitmap(300, 120);
    ASSERT_EQ(0, image.Render(bitmap, nullptr));
    // Swapped for a database without pieces: a piece drawn at its frame size again can only come
    // from the cache, where it must not be. Another icon drawn after the sign is cached.
    pz::Offscreen corner, symbol;
    // 10 by 10 is the size of a corner under the default border of 10. Any other size would miss
    // the cache in any case and prove nothing.
    ASSERT_TRUE(corner.Create(10, 10, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 4));
    ASSERT_TRUE(symbol.Create(9, 9, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 4));
    // Runs after the sign so that it fails to be cached if the sign's render left caching switched
    // off.
    ASSERT_EQ(0, m_pService->Render(symbol, icon::IconImpl(16043)));
    const std::string other = (m_Dir / "other.db").string();
    std::string error;
    // An empty database: from here on a successful render can only be served from the cache.
    ASSERT_TRUE(icondbwriter::WriteIconDb(other, {}, error)) << error;
    ASSERT_EQ(0, m_pService->Open(std::filesystem::path(other).u16string().c_str(), false, true));
    EXPECT_NE(0, m_pService->Render(corner, icon::IconImpl(24266))) << "a piece was cached";
    EXPECT_EQ(0, m_pService->Render(symbol, icon::IconImpl(16043))) << "the flag stayed set";
}

TEST_F(SignpostDrawingTest, AFailingPieceOnlyStopsTheFrame)
{
    OpenIconDb("signpost-drawing", SignIcons({24262}));
    CSignpostIcon& image = Sign(1).GetSignpostImage();
    Bitmap bitmap(300, 120);
    ASSERT_EQ(0, image.Render(bitmap, nullptr));
    const qortest::RgbaImage pixels = Pixels(bitmap);
    // An exact match is possible because this piece recolours to the border colour with no
    // blending.
    EXPECT_EQ(kBorder & 0xFFFFFF, Rgb(pixels, 2, 2)) << "the corner before the centre is drawn";
    bool text = false;
    // Neither the border nor the background is within 1 of the text colour, so a single hit proves
    // that text was drawn.
    for (int y = 0; y < 120 && !text; ++y)
        for (int x = 20; x < 280 && !text; ++x)
            text = Close(Rgb(pixels, x, y), kText, 1);
    EXPECT_TRUE(text) << "the rows are drawn after the frame stopped";
}

class SignpostRecolour : public qortest::PlatformTest {};

TEST_F(SignpostRecolour, ThreePixelCasesAndSaturation)
{
    // With alpha 0 and 128 the pixel's own colour is ignored: it takes the border colour, and its
    // alpha scales the border's, 128 * 128 / 255 = 64. Opaque pixels are mixed as background + t *
    // (border - background). For black, t is about 1.31: red is 64 + 128 * 1.31, about 231, while
    // blue, 240 - 224 * 1.31, falls below zero and is held at 0.
    const uint32_t border = 0x80C02010u, background = 0xFF4080F0u;
    struct Case {
        const char* name;
        uint8_t in[4]; // colour-type-0 memory order, alpha last
        uint8_t out[4];
    } const cases[] = {
        {"transparent", {1, 2, 3, 0}, {0x10, 0x20, 0xC0, 0}},
        {"half", {1, 2, 3, 128}, {0x10, 0x20, 0xC0, 64}},
        {"all border, t = 1", {248, 240, 120, 255}, {0x10, 0x20, 0xC0, 0x80}},
        {"all background, t = 0", {96, 40, 152, 255}, {0xF0, 0x80, 0x40, 0xFF}},
        // t = 0.5 between them.
        {"half way", {172, 140, 136, 255}, {0x80, 0x50, 0x80, 0xBF}},
        // t near 1.3 and 2.3: without saturation the channels wrap round their byte.
        {"black", {0, 0, 0, 255}, {0, 2, 231, 89}},
        {"yellow", {255, 255, 0, 255}, {0, 0, 255, 0}},
    };
    // Both byte orders must give the same colours; reading the result back through first and third
    // lets one table serve them.
    for (int type : {0, 1}) {
        for (const Case& c : cases) {
            pz::Offscreen piece;
            ASSERT_TRUE(piece.Create(1, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::PColorTypes(type), 4));
            uint8_t* p = piece.GetImage();
            // Colour type 1 keeps its first and third byte the other way round.
            const int first = type ? 2 : 0, third = type ? 0 : 2;
            p[first] = c.in[0], p[1] = c.in[1], p[third] = c.in[2], p[3] = c.in[3];
            CSignpostIcon::RecolourBorderPiece(piece, border, background);
            const uint8_t got[4] = {p[first], p[1], p[third], p[3]};
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(int(c.out[i]), int(got[i]), 1) << c.name << " type " << type << " byte " << i;
        }
    }
}

// Border and background where they belong, and every pixel of another colour inside the margins.
TEST_F(SignpostDrawingTest, SignsOfOneToFiveRows)
{
    struct Size {
        int w, h;
    } const sizes[] = {{300, 120}, {600, 200}};
    for (const Size& size : sizes)
        for (int rows = 1; rows <= 5; ++rows)
            for (bool thick : {false, true})
                for (int bytes : {3, 4}) {
                    const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h) + "-" +
                                             std::to_string(rows) + (thick ? "-thick-" : "-thin-") +
                                             std::to_string(bytes * 8);
                    CSignpostIcon& image = Sign(rows).GetSignpostImage();
                    TSignpostRenderParameters p;
                    p.thickBorder = thick;
                    // The highest row count accepted, so that a sign of five rows shows them all.
                    p.maxRows = 5;
                    Bitmap bitmap(size.w, size.h, bytes == 4 ? 6 : 1, bytes);
                    ASSERT_EQ(0, image.Render(bitmap, &p)) << name;
                    const qortest::RgbaImage pixels = Pixels(bitmap);
                    const int b = image.GetBorderWidth(), m = image.GetMargin();
                    // The expected picture: border and background, with the row content copied
                    // from the actual one wherever it lies inside the margins.
                    qortest::RgbaImage expected(size.w, size.h);
                    int content = 0;
                    for (int y = 0; y < size.h; ++y)
                        for (int x = 0; x < size.w; ++x) {
                            // The outer b pixels on each side. Everything further in starts out as
                            // background.
                            const bool band = x < b || y < b || x >= size.w - b || y >= size.h - b;
                            const uint32_t want = (band ? kBorder : kBackground) & 0xFFFFFF;
                            const uint32_t got = Rgb(pixels, x, y);
                            const bool inside = x >= m && x < size.w - m && y >= m && y < size.h - m;
                            // With a thick border, the border colour is accepted anywhere, since
                            // the pieces' inner edges reach past the band. A thin border has to
                            // match exactly.
                            const bool frame = thick ? (got == (kBorder & 0xFFFFFF) || got == want) : got == want;
                            uint32_t shown = want;
                            // Because row content is copied from the actual picture, the
                            // comparison can fail only outside the margins, where a pixel of a
                            // foreign colour leaves the wanted colour in the expected picture.
                            if (inside && !frame) {
                                shown = got;
                                ++content;
                            } else if (thick && got == (kBorder & 0xFFFFFF) && !band) {
                                shown = got; // a piece's antialiased seam in the border colour
                            }
                            unsigned char* e = expected.At(x, y);
                            e[0] = uint8_t(shown >> 16), e[1] = uint8_t(shown >> 8), e[2] = uint8_t(shown);
                        }
                    // A sign with no rows drawn would match its expected picture perfectly, so the
                    // content is counted separately.
                    EXPECT_GT(content, 50) << name << ": the rows show";
                    EXPECT_TRUE(qortest::ImagesMatch(pixels, expected, 0, "signpost-" + name)) << name;
                }
}

} // namespace SignpostDrawing_test
} // namespace
