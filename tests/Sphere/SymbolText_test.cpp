/*
 * Checks the symbol renderer's label helpers against tables of inputs and expected results: where
 * text sits beside an icon, how a name is split into words and balanced into lines, how alpha
 * moves during a fade, and the bounds of a turned rectangle. Line balancing needs a renderer
 * instance, initialised with a drawing double and a font double before use. The other checks call
 * static functions, so the state of a fade lives in the test's own variables, passed in and read
 * back after each call.
 */
#include <Sphere/Labels/CSymbolRenderer.h>

#include <support/CaptureLog.h>
#include <support/LabelAtlasDoubles.h>
#include <support/TenPixelFonts.h>
#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each UTF-16 unit is cut to one char, so only ASCII words compare faithfully, which holds for the
// names used here.
std::vector<std::string> Narrow(const pz::vector<pz::StringW>& words)
{
    std::vector<std::string> out;
    for (const pz::StringW& w : words) {
        std::string s;
        for (const char16_t* p = w.GetPtr(); *p; ++p)
            s += char(*p);
        out.push_back(s);
    }
    return out;
}

TEST(SymbolTextTables, IconTextPositionsAndDirections)
{
    // Alignment counts down the columns: value / 3 is left, middle or right and value % 3 is top,
    // middle or bottom. Position 1 moves the point by 5 to y = 105 and gives alignment 3, the
    // text's top middle. Position 3 pairs x = 103 with the left column, whereas the corner
    // positions 5 to 8 pair 97 with the left column and 103 with the right. In the flags, 16 goes
    // with y = 105 and 8 with y = 95.
    struct Case {
        uint8 position;
        float x, y;
        uint8 alignment;
        uint8 dirFlags;
    } cases[] = {
        {1, 100, 105, 3, 20}, {2, 100, 95, 5, 12}, {3, 103, 100, 1, 2}, {4, 97, 100, 7, 1},
        {5, 97, 105, 0, 18},  {6, 103, 95, 8, 9},  {7, 103, 105, 6, 17}, {8, 97, 95, 2, 10},
        {9, 100, 100, 4, 0},
    };
    for (const Case& c : cases) {
        // No row expects -1 or 99, so an output left unwritten fails the comparison.
        pz::Vec2<float> out(-1, -1);
        CSymbolRenderer::TTextAlignment alignment = 99;
        CSymbolRenderer::GetIconTextPos(c.position, pz::Vec2<float>(100, 100), 3, 5, out, alignment);
        EXPECT_EQ(out.x, c.x) << int(c.position);
        EXPECT_EQ(out.y, c.y) << int(c.position);
        EXPECT_EQ(alignment, c.alignment) << int(c.position);
        EXPECT_EQ(CSymbolRenderer::GetPoiTextDirFlags(c.position), c.dirFlags) << int(c.position);
    }
    EXPECT_EQ(CSymbolRenderer::GetPoiTextDirFlags(0), 0);
    EXPECT_EQ(CSymbolRenderer::GetPoiTextDirFlags(10), 0);
}

class SymbolTextAssert : public qortest::PlatformTest {};

TEST_F(SymbolTextAssert, UnknownIconTextPositionAssertsAndKeepsOutputs)
{
    // The assert is seen only as a captured log message, so the capture has to exist before the
    // call. The starting values 7, 8 and 42 show that nothing was written.
    qortest::ScopedCaptureLog log;
    pz::Vec2<float> out(7, 8);
    CSymbolRenderer::TTextAlignment alignment = 42;
    CSymbolRenderer::GetIconTextPos(10, pz::Vec2<float>(1, 1), 1, 1, out, alignment);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(alignment, 42);
    EXPECT_FALSE(log.Matching("false").empty());
}

TEST(SymbolTextTables, RenderingPositionOfEachAlignment)
{
    const pz::Envelope<float> rect(10, 20, 30, 60, false);
    const double xs[3] = {10, 20, 30}, ys[3] = {20, 40, 60};
    // Alignment 5, for example, gives xs[1] = 20 and ys[2] = 60, the middle of the bottom edge.
    for (uint8 a = 0; a < 9; ++a) {
        pz::Vec2<double> out;
        CSymbolRenderer::GetLabelRenderingPosition(a, out, rect);
        EXPECT_EQ(out.x, xs[a / 3]) << int(a);
        EXPECT_EQ(out.y, ys[a % 3]) << int(a);
    }
    pz::Vec2<double> out;
    // Nine is one past the last alignment; both coordinates then take the largest signed 32-bit
    // integer instead of a point on the rectangle.
    CSymbolRenderer::GetLabelRenderingPosition(9, out, rect);
    EXPECT_EQ(out.x, 2147483647.0);
    EXPECT_EQ(out.y, 2147483647.0);
}

class SymbolTextWords : public qortest::PlatformTest {};

TEST_F(SymbolTextWords, CountsAndKeepsShortPairsWhole)
{
    // A run of spaces and semicolons acts as one separator and yields no empty words. Two short
    // words stay together as one entry, so "Le Mans" counts 1, while the longer "Hamburg Altona"
    // splits and "de" among three words is counted by itself.
    struct Case {
        const char16_t* text;
        int count;
        std::vector<std::string> words;
    } cases[] = {
        {u"Rio de Janeiro", 3, {"Rio", "de", "Janeiro"}},
        {u"Le Mans", 1, {"Le Mans"}},
        {u"  ;; ; ", 0, {}},
        {u"New;;York  City", 3, {"New", "York", "City"}},
        {u"Hamburg Altona", 2, {"Hamburg", "Altona"}},
    };
    for (const Case& c : cases) {
        pz::vector<pz::StringW> words;
        EXPECT_EQ(CSymbolRenderer::GetNumberOfWords(c.text, words), c.count);
        EXPECT_EQ(Narrow(words), c.words);
    }
}

// The renderer is given the addresses of both doubles, so they are declared before it and outlive
// it; TearDown drops it before the platform goes down.
class SymbolBalance : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        symbols.reset(new CSymbolRenderer);
        ASSERT_TRUE(symbols->Init(&gl, &fonts));
    }
    void TearDown() override
    {
        symbols.reset();
        PlatformTest::TearDown();
    }
    std::vector<std::string> Balance(std::vector<std::string> in, int width, unsigned target)
    {
        pz::vector<pz::StringW> words;
        for (const std::string& s : in)
            words.push_back(pz::StringW(s.c_str()));
        // The vector is both input and output: words go in and finished lines come back in their
        // place. A target of 0 makes the function work one out from width and the word count.
        symbols->BalanceNameMultipleLines(width, words, int(in.size()), false, target);
        return Narrow(words);
    }
    qortest::AtlasRenderer gl;
    qortest::TenPixelFonts fonts;
    std::unique_ptr<CSymbolRenderer> symbols;
};

TEST_F(SymbolBalance, BreaksAtTheTargetButNeverBeforeShortWords)
{
    // Target 60: "Saint" (50) + "Pierre" (60) passes it; "de" (3 or fewer) never starts a line.
    EXPECT_EQ(Balance({"Saint", "Pierre", "de", "Miquelon"}, 0, 60),
              (std::vector<std::string>{"Saint", "Pierre de", "Miquelon"}));
    // Each word is wider than the target of 10, yet the three-letter ones cannot start a line, so
    // all four stay together.
    EXPECT_EQ(Balance({"Aaaa", "bbb", "ccc", "ddd"}, 0, 10), (std::vector<std::string>{"Aaaa bbb ccc ddd"}));
}

TEST_F(SymbolBalance, TargetFromWidthAndWordCount)
{
    // Two words: target = width x 1.4 = 140; 70 + 70 reaches it.
    EXPECT_EQ(Balance({"Aaaaaaa", "Bbbbbbb"}, 100, 0), (std::vector<std::string>{"Aaaaaaa", "Bbbbbbb"}));
    // The words measure 70 + 60 = 130, short of 140, and share a line; a ten-pixel space, if
    // counted, would reach 140 and split them.
    EXPECT_EQ(Balance({"Aaaaaaa", "Bbbbbb"}, 100, 0), (std::vector<std::string>{"Aaaaaaa Bbbbbb"}));
    // Three or four words: d = 2, target (int)(200 x 1.4 / 2) = 140.
    EXPECT_EQ(Balance({"Aaaaaaa", "Bbbbbb", "Cccc"}, 200, 0), (std::vector<std::string>{"Aaaaaaa Bbbbbb", "Cccc"}));
    // Five words: d = 3, target (int)(300 x 1.4 / 3) = 140.
    EXPECT_EQ(Balance({"Aaaaaaa", "Bbbbbb", "Cccc", "Dddd", "Eeee"}, 300, 0),
              (std::vector<std::string>{"Aaaaaaa Bbbbbb", "Cccc Dddd Eeee"}));
}

TEST(SymbolFading, FadeInAndOut)
{
    // Fading in, reference is the start and alpha is maxAlpha x elapsed / 300, held between 0 and
    // maxAlpha: 200 x 150 / 300 = 100. Fading out, reference is the end and alpha is maxAlpha x
    // remaining / 250: 200 x 150 / 250 = 120. When no time remains, a fade-out returns false,
    // clears the flag and sets the end to -1, whereas a completed fade-in still returns true.
    struct Case {
        bool fadingOut;
        long now, reference;
        uint8 maxAlpha;
        uint8 alpha;
        bool result;
        bool flagAfter;
        long endAfter;
    } cases[] = {
        {false, 1000, 1000, 200, 0, true, false, 5},
        {false, 1150, 1000, 200, 100, true, false, 5},
        {false, 1300, 1000, 200, 200, true, false, 5},
        {false, 2000, 1000, 200, 200, true, false, 5},
        {false, 900, 1000, 200, 0, true, false, 5},
        {true, 1000, 1150, 200, 120, true, true, 5},
        {true, 1000, 1250, 255, 255, true, true, 5},
        {true, 1000, 1001, 255, 1, true, true, 5},
        {true, 1000, 1000, 255, 0, false, false, -1},
        {true, 1000, 900, 255, 0, false, false, -1},
    };
    for (const Case& c : cases) {
        bool flag = c.fadingOut;
        long reference = c.reference, end = 5;
        uint8 alpha = 77;
        EXPECT_EQ(CSymbolRenderer::DoFading(flag, c.now, reference, end, alpha, nullptr, c.maxAlpha), c.result)
            << c.now << " " << c.reference;
        EXPECT_EQ(alpha, c.alpha) << c.now << " " << c.reference;
        EXPECT_EQ(flag, c.flagAfter);
        EXPECT_EQ(end, c.endAfter);
    }
}

TEST(SymbolFading, CheckAndStartFade)
{
    long now = 1000;
    uint8 alpha = 0;
    // An end of -1 means no fade is running; the flag then decides whether one starts, at full
    // alpha and ending 250 ms from now.
    long end = -1;
    EXPECT_FALSE(CSymbolRenderer::CheckAndStartFade(end, now, false, alpha, 200));
    EXPECT_EQ(end, -1);
    EXPECT_EQ(alpha, 200);
    EXPECT_TRUE(CSymbolRenderer::CheckAndStartFade(end, now, true, alpha, 200));
    EXPECT_EQ(end, 1250);
    EXPECT_EQ(alpha, 200);
    // A running fade goes on even with the flag false: 150 ms left gives 200 x 150 / 250 = 120.
    end = 1150;
    EXPECT_TRUE(CSymbolRenderer::CheckAndStartFade(end, now, false, alpha, 200));
    EXPECT_EQ(alpha, 120);
    // This end is 251 ms old, so it is cleared to -1 and, although the flag is true, no new fade
    // starts in the same call.
    end = 749; // more than 250 ms past
    EXPECT_FALSE(CSymbolRenderer::CheckAndStartFade(end, now, true, alpha, 200));
    EXPECT_EQ(end, -1);
    end = 900; // past, but not by 250: clamped to 0
    EXPECT_TRUE(CSymbolRenderer::CheckAndStartFade(end, now, false, alpha, 200));
    EXPECT_EQ(alpha, 0);
}

TEST(SymbolFading, CheckAndStartFadeIn)
{
    uint8 alpha = 9;
    // The flag has to agree with start: false begins a fade when start is -1, true carries on one
    // already begun, and the two mixed cases return false.
    long start = -1;
    EXPECT_TRUE(CSymbolRenderer::CheckAndStartFadeIn(start, 1000, false, alpha, 200));
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(alpha, 0);
    EXPECT_FALSE(CSymbolRenderer::CheckAndStartFadeIn(start, 1100, false, alpha, 200));
    EXPECT_TRUE(CSymbolRenderer::CheckAndStartFadeIn(start, 1150, true, alpha, 200));
    // 200 x 150 / 300, counted from 1000, so the refused call at 1100 did not move start.
    EXPECT_EQ(alpha, 100);
    start = -1;
    EXPECT_FALSE(CSymbolRenderer::CheckAndStartFadeIn(start, 1150, true, alpha, 200));
}

TEST(SymbolRotate, BoundingBoxOfTurnedRectangle)
{
    pz::Envelope<double> out;
    // The angle is in degrees and the turn is about the centre (20, 10): the half sizes 20 and 10
    // swap, giving x from 10 to 30 and y from -10 to 30.
    CSymbolRenderer::RotateRectangle(pz::Envelope<double>(0, 0, 40, 20, false), out, 90);
    EXPECT_NEAR(out.left, 10, 1e-4);
    EXPECT_NEAR(out.top, -10, 1e-4);
    EXPECT_NEAR(out.right, 30, 1e-4);
    EXPECT_NEAR(out.bottom, 30, 1e-4);
}

} // namespace
