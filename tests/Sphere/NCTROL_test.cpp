// The occupancy mask: its sizing and clearing, rectangle fills and the stepped rectangle test
// against a pixel-by-pixel reference, polygons (a row of more crossings than it keeps), thick
// lines and the segment tests.
#include <Sphere/Labels/NCTROL.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

namespace {
namespace NCTROL_test {

using NCTROLTest = qortest::PlatformTest;

pz::Envelope<int> Rect(int l, int t, int r, int b) { return pz::Envelope<int>(l, t, r, b, false); }

// A mask of w x h, stepped and cleared as its users make it.
void Make(NCTROL& mask, int w, int h)
{
    ASSERT_TRUE(mask.Create(Rect(0, 0, w, h)));
    mask.DPIUpdate(96);
    mask.Reset();
}

int Pixel(const NCTROL& mask, int x, int y) { return mask.GetPixel(pz::Vec2<int>(x, y), true); }

// The rows of the mask as '#' and '.', for messages and exact comparisons.
std::string Rows(const NCTROL& mask, int top, int bottom, int left, int right)
{
    std::string out;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            out += Pixel(mask, x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

TEST_F(NCTROLTest, CreateSizesTheBitmapAndKeepsItForTheSameOrAZeroSide)
{
    NCTROL mask;
    EXPECT_FALSE(mask.IsValid());
    EXPECT_TRUE(mask.IsDirty());
    struct Case {
        int w, h, stride;
    } cases[] = {{1, 1, 1}, {8, 3, 1}, {9, 3, 2}, {16, 2, 2}, {17, 2, 3}, {1920, 1080, 240}};
    for (const Case& c : cases) {
        NCTROL m;
        ASSERT_TRUE(m.Create(Rect(0, 0, c.w, c.h)));
        EXPECT_EQ(c.stride, m.GetStride()) << c.w;
        EXPECT_EQ(c.w, m.GetWidth());
        EXPECT_EQ(c.h, m.GetHeight());
    }

    Make(mask, 40, 20);
    const uint8* bits = mask.GetImage();
    mask.Add(Rect(1, 1, 3, 3));
    EXPECT_TRUE(mask.Create(Rect(0, 0, 40, 20)));
    EXPECT_EQ(bits, mask.GetImage()) << "the same rectangle keeps the bitmap";
    EXPECT_TRUE(mask.IsDirty());
    EXPECT_EQ(1, Pixel(mask, 1, 1)) << "and its bits";
    EXPECT_TRUE(mask.Create(Rect(0, 0, 0, 20)));
    EXPECT_EQ(bits, mask.GetImage()) << "a zero side keeps the old bitmap";
    EXPECT_EQ(0, mask.GetWidth());
}

TEST_F(NCTROLTest, AFailedCreateLeavesNoBitmapAndDrawingDoesNothing)
{
    NCTROL mask;
    Make(mask, 16, 16);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(100));
        EXPECT_FALSE(mask.Create(Rect(0, 0, 64, 64)));
    }
    EXPECT_FALSE(mask.IsValid());
    mask.Add(Rect(0, 0, 10, 10));
    mask.DrawLine(0, 0, 10, 10);
    const pz::Vec2<int> tri[] = {{0, 0}, {10, 0}, {0, 10}};
    mask.Add(tri, 3);
    EXPECT_FALSE(mask.Intersects(Rect(0, 0, 64, 64)));
    EXPECT_EQ(0, Pixel(mask, 5, 5));
    EXPECT_EQ(nullptr, mask.GetOffscreen().get());
    EXPECT_FALSE(mask.Create(Rect(0, 0, 40000, 10))) << "beyond the side cap";
}

TEST_F(NCTROLTest, AttachDrawsOnTheCallersBitmapWithoutOwningIt)
{
    uint8 bits[3 * 4] = {};
    NCTROL mask;
    mask.DPIUpdate(96);
    mask.Attach(bits, pz::Offscreen::POffscreenInfo(-20, 4, pz::Offscreen::clrDepth2, pz::Offscreen::ctRGB, 0, false));
    EXPECT_EQ(3, mask.GetStride()) << "(|w| + 7) / 8";
    NCTROL plain;
    plain.Attach(bits, pz::Offscreen::POffscreenInfo(20, 4, pz::Offscreen::clrDepth2, pz::Offscreen::ctRGB, 0, false));
    plain.Add(Rect(8, 1, 17, 2));
    EXPECT_EQ(0xFF, bits[3 + 1]);
    EXPECT_EQ(0x01, bits[3 + 2]) << "least significant bit first";
    plain.Detach();
    EXPECT_FALSE(plain.IsValid());
    // Destroying both masks must leave the stack array alone (ASan would report a bad free).
}

// A zero-width rect keeps the old bitmap but may be taller than it: the clear must stay within the
// bitmap it has (the guard bytes after the caller's rows show a write past them).
TEST_F(NCTROLTest, ResetAfterAZeroSideClearsOnlyTheBitmapItKept)
{
    uint8 bits[3 * 4 + 8];
    std::memset(bits, 0xAA, sizeof bits);
    NCTROL mask;
    mask.Attach(bits, pz::Offscreen::POffscreenInfo(20, 4, pz::Offscreen::clrDepth2, pz::Offscreen::ctRGB, 0, false));
    ASSERT_TRUE(mask.Create(Rect(0, 0, 0, 40)));
    mask.Reset();
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(0, bits[i]) << "row byte " << i;
    for (size_t i = 12; i < sizeof bits; ++i)
        EXPECT_EQ(0xAA, bits[i]) << "guard byte " << i;
    mask.Detach();

    NCTROL owned;
    Make(owned, 16, 2);
    ASSERT_TRUE(owned.Create(Rect(0, 0, 0, 5000)));
    owned.Reset(); // ASan reports a heap overflow if the clear follows the new height
}

TEST_F(NCTROLTest, ResetClearsOnlyADirtyMaskAndKeepsTheTextsOfAFrameWithoutBits)
{
    NCTROL mask;
    Make(mask, 32, 8);
    EXPECT_FALSE(mask.IsDirty());
    mask.GetPlacedTexts().Add(u"Main", pz::Vec2<int>(5, 5), -1);
    mask.Reset();
    // Kept as the placement expects: nothing drawn, so nothing is cleared, texts included.
    EXPECT_EQ(1u, mask.GetPlacedTexts().GetCount());
    mask.Add(Rect(0, 0, 32, 8));
    EXPECT_TRUE(mask.IsDirty());
    mask.Reset();
    EXPECT_FALSE(mask.IsDirty());
    EXPECT_EQ(0u, mask.GetPlacedTexts().GetCount());
    EXPECT_FALSE(mask.Intersects(Rect(0, 0, 32, 8)));
}

// Pixel-by-pixel reference of the fill and of the stepped test, on random rectangles.
TEST_F(NCTROLTest, RectangleFillsAndTestsMatchAPixelReference)
{
    const int W = 75, H = 23;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xs(-10, W + 10), ys(-5, H + 5);
    for (int round = 0; round < 200; ++round) {
        NCTROL mask;
        Make(mask, W, H);
        std::vector<char> ref(size_t(W * H), 0);
        for (int k = 0; k < 3; ++k) {
            int l = xs(rng), r = xs(rng), t = ys(rng), b = ys(rng);
            mask.Add(Rect(l, t, r, b));
            for (int y = std::max(t, 0); y < std::min(b, H); ++y)
                for (int x = std::max(l, 0); x < std::min(r, W); ++x)
                    ref[size_t(y * W + x)] = 1;
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(ref[size_t(y * W + x)], Pixel(mask, x, y)) << x << "," << y << " round " << round;
        for (int k = 0; k < 20; ++k) {
            const int l = xs(rng), r = xs(rng), t = ys(rng), b = ys(rng);
            bool hit = false;
            const int cl = std::max(l, 0), cr = std::min(r, W), ct = std::max(t, 0), cb = std::min(b, H);
            if (cl < cr && ct < cb) {
                std::vector<int> rows;
                for (int y = ct; y < cb; y += 2)
                    rows.push_back(y);
                rows.push_back(cb - 1);
                for (int y : rows)
                    for (int x = cl; x < cr; ++x)
                        hit = hit || ref[size_t(y * W + x)];
            }
            ASSERT_EQ(hit, mask.Intersects(Rect(l, t, r, b))) << l << "," << t << "," << r << "," << b;
        }
    }
}

TEST_F(NCTROLTest, RectangleTestEdges)
{
    NCTROL mask;
    Make(mask, 64, 32);
    // An obstacle on the second row of the probe only: the test steps over it (kept: the
    // placement tests every second row for speed).
    mask.Add(Rect(0, 11, 64, 12));
    EXPECT_FALSE(mask.Intersects(Rect(10, 10, 30, 14)));
    EXPECT_TRUE(mask.Intersects(Rect(10, 10, 30, 12))) << "as the last row it is always looked at";
    EXPECT_TRUE(mask.Intersects(Rect(10, 11, 30, 14)));

    mask.Add(Rect(20, 20, 20, 30));
    EXPECT_EQ(0, Pixel(mask, 20, 20)) << "zero width sets nothing";
    mask.Add(Rect(20, 20, 21, 21));
    EXPECT_FALSE(mask.Intersects(Rect(20, 20, 20, 22))) << "and finds nothing";

    mask.Add(Rect(60, 28, 80, 40));
    EXPECT_EQ(1, Pixel(mask, 63, 31)) << "clipped, not dropped";
    EXPECT_TRUE(mask.Intersects(Rect(62, 30, 100, 100)));

    EXPECT_EQ(1, mask.GetPixel(pz::Vec2<int>(64, 0), false)) << "x = right is outside";
    EXPECT_EQ(0, mask.GetPixel(pz::Vec2<int>(63, 0), false));

    // Touching the mask's left edge still runs the bit test (and finds nothing there).
    EXPECT_TRUE(mask.TestVisibility(Rect(-10, 0, 0, 5)));
    EXPECT_FALSE(mask.TestVisibility(Rect(-10, 0, -1, 5)));
    EXPECT_FALSE(mask.TestVisibility(Rect(0, 11, 5, 12)));
}

TEST_F(NCTROLTest, PolygonsFillWholePixelsBetweenTruncatedCrossings)
{
    NCTROL mask;
    Make(mask, 12, 8);
    const pz::Vec2<int> tri[] = {{1, 1}, {9, 1}, {1, 7}, {1, 1}};
    mask.Add(tri, 4);
    EXPECT_EQ("............\n"
              ".#########..\n"
              ".#######....\n"
              ".######.....\n"
              ".#####......\n"
              ".###........\n"
              ".##.........\n"
              "............\n",
              Rows(mask, 0, 8, 0, 12));
}

// Crossings of an edge whose quotient is negative truncate toward zero (not toward minus infinity):
// row 2 starts at 10 - 1, not at 10 - 2.
TEST_F(NCTROLTest, NegativeCrossingsTruncateTowardZero)
{
    NCTROL mask;
    Make(mask, 12, 8);
    const pz::Vec2<int> tri[] = {{2, 7}, {10, 1}, {10, 7}};
    mask.Add(tri, 3);
    EXPECT_EQ("............\n"
              "............\n"
              ".........##.\n"
              "........###.\n"
              "......#####.\n"
              ".....######.\n"
              "....#######.\n"
              "............\n",
              Rows(mask, 0, 8, 0, 12));
}

// Thick lines in every direction: each set pixel lies near the segment, the pixels along its
// middle are set, and the band is about as wide as asked.
TEST_F(NCTROLTest, ThickLinesStayAroundTheirSegmentInEveryDirection)
{
    const int W = 120, H = 120, cx = 60, cy = 60;
    for (int step = 0; step < 24; ++step) {
        const double a = step * 3.14159265358979 / 12;
        const int x1 = cx + int(std::lround(45 * std::cos(a))), y1 = cy + int(std::lround(45 * std::sin(a)));
        NCTROL mask;
        Make(mask, W, H);
        const pz::Vec2<int> run[] = {{cx, cy}, {x1, y1}};
        mask.Add(run, 2, 8.0f);
        const double dx = x1 - cx, dy = y1 - cy, len = std::sqrt(dx * dx + dy * dy);
        int set = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!Pixel(mask, x, y))
                    continue;
                ++set;
                const double t = ((x - cx) * dx + (y - cy) * dy) / len;
                const double d = std::fabs((x - cx) * dy - (y - cy) * dx) / len;
                // Corners floored to whole pixels and inclusive crossings: up to 2 pixels of slack.
                ASSERT_LE(d, 4.0 + 2.0) << "pixel " << x << "," << y << " step " << step;
                ASSERT_GE(t, -2.0) << step;
                ASSERT_LE(t, len + 2.0) << step;
            }
        for (double t = 2; t < len - 2; t += 1)
            EXPECT_EQ(1, Pixel(mask, int(std::lround(cx + dx * t / len)), int(std::lround(cy + dy * t / len))))
                << "middle at " << t << " step " << step;
        EXPECT_GT(set, int(len * 8 * 0.8)) << step;
        EXPECT_LT(set, int((len + 2) * 10 * 1.2)) << step;
    }
}

// A row keeps its first 64 crossings: a comb of 50 teeth crossing one row 100 times fills the
// first 32 teeth and writes nothing past its buffer.
TEST_F(NCTROLTest, APolygonRowOfMoreThan64CrossingsKeepsTheFirst64)
{
    NCTROL mask;
    Make(mask, 512, 32);
    std::vector<pz::Vec2<int>> comb;
    comb.push_back({0, 0});
    for (int k = 0; k < 50; ++k) {
        if (k > 0)
            comb.push_back({10 * k, 4});
        comb.push_back({10 * k, 20});
        comb.push_back({10 * k + 5, 20});
        if (k < 49)
            comb.push_back({10 * k + 5, 4});
    }
    comb.push_back({495, 0});
    mask.Add(comb.data(), int(comb.size()));
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(k < 32 ? 1 : 0, Pixel(mask, 10 * k + 2, 10)) << "tooth " << k;
        EXPECT_EQ(0, Pixel(mask, 10 * k + 7, 10)) << "gap " << k;
    }
    EXPECT_EQ(1, Pixel(mask, 490, 2)) << "the bar above the teeth crosses the rows only twice";
}

// Corners far off the screen: an edge from INT_MIN to INT_MAX makes a crossing product beyond 64
// bits, yet the crossing itself lies between the edge's ends. Row y fills 0 to y.
TEST_F(NCTROLTest, PolygonCrossingsOfEdgesSpanningTheWholeIntRange)
{
    NCTROL mask;
    Make(mask, 8, 8);
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    const pz::Vec2<int> tri[] = {{hi, hi}, {lo, lo}, {lo, hi}};
    mask.Add(tri, 3);
    EXPECT_EQ("#.......\n"
              "##......\n"
              "###.....\n"
              "####....\n"
              "#####...\n"
              "######..\n"
              "#######.\n"
              "########\n",
              Rows(mask, 0, 8, 0, 8));
}

TEST_F(NCTROLTest, ThickLines)
{
    for (int pen : {0, 1, 2}) {
        NCTROL mask;
        Make(mask, 40, 20);
        mask.SetPenSize(pen);
        mask.DrawLine(10, 10, 30, 10);
        EXPECT_EQ(1, Pixel(mask, 20, 9)) << pen;
        EXPECT_EQ(1, Pixel(mask, 20, 10)) << pen;
        EXPECT_EQ(0, Pixel(mask, 20, 8)) << pen;
        EXPECT_EQ(0, Pixel(mask, 20, 11)) << pen << ": 2 pixels wide";
        EXPECT_EQ(1, Pixel(mask, 30, 10)) << "the end column is in";
        EXPECT_EQ(0, Pixel(mask, 9, 10)) << "ends are not extended";
    }
    // Vertical run of width 6: corners at x - 3 and x + 3.
    NCTROL mask;
    Make(mask, 40, 40);
    const pz::Vec2<int> run[] = {{20, 5}, {20, 30}};
    mask.Add(run, 2, 6.0f);
    // Columns 17 to 23: the crossings are inclusive on both sides.
    EXPECT_EQ(".......#######......\n", Rows(mask, 15, 16, 10, 30));
    mask.Reset();
    mask.Add(run, 1, 6.0f);
    EXPECT_TRUE(mask.IsDirty()) << "marked dirty even with one point";
    mask.Reset();

    mask.TrolMoveTo(5, 5);
    mask.TrolLineTo(35, 5);
    mask.TrolLineTo(5, 35);
    EXPECT_EQ(1, Pixel(mask, 30, 5)) << "first line";
    EXPECT_EQ(1, Pixel(mask, 5, 30)) << "second line, from the same start";
    EXPECT_EQ(0, Pixel(mask, 30, 30));
    mask.Reset();
    mask.DrawLine(7, 7, 7, 7);
    EXPECT_FALSE(mask.Intersects(Rect(0, 0, 40, 40))) << "a line of no length draws nothing";
}

TEST_F(NCTROLTest, SegmentTests)
{
    NCTROL mask;
    Make(mask, 100, 20);
    mask.Add(Rect(42, 10, 43, 11)); // one pixel, between the samples 40 and 44
    const NTSeg along = {0.0f, 10.0f, 1.0f, 0.0f, 60.0f};
    EXPECT_FALSE(mask.Intersects(&along, 1)) << "samples every 4 pixels miss it";
    mask.Add(Rect(44, 10, 45, 11));
    EXPECT_TRUE(mask.Intersects(&along, 1));
    const NTSeg outside = {-50.0f, 10.0f, 1.0f, 0.0f, 95.0f};
    EXPECT_TRUE(mask.Intersects(&outside, 1)) << "samples outside are skipped, inside ones count";
    EXPECT_FALSE(mask.Intersects(&along, 0));

    int flags = 0;
    EXPECT_TRUE(mask.IsOverlapping(&along, 1, flags));
    EXPECT_EQ(1, flags);
    flags = 0;
    const NTSeg leaves = {40.0f, 10.0f, 1.0f, 0.0f, 70.0f};
    EXPECT_FALSE(mask.IsOverlapping(&leaves, 1, flags)) << "a sample hits, but the end is outside";
    EXPECT_EQ(2, flags);
    flags = 0;
    const NTSeg clear = {0.0f, 2.0f, 1.0f, 0.0f, 90.0f};
    EXPECT_FALSE(mask.IsOverlapping(&clear, 1, flags));
    EXPECT_EQ(0, flags);
    // The walk starts on the rounded start pixel; the later ones are truncated.
    NCTROL dot;
    Make(dot, 20, 20);
    dot.Add(Rect(10, 10, 11, 11));
    const NTSeg roundsUp = {9.6f, 10.4f, 0.0f, 1.0f, 3.0f};
    flags = 0;
    EXPECT_TRUE(dot.IsOverlapping(&roundsUp, 1, flags)) << "(9.6, 10.4) tests pixel (10, 10) first";
    EXPECT_EQ(1, flags);
    const NTSeg truncatedLater = {10.6f, 6.6f, 0.0f, 1.0f, 4.0f};
    flags = 0;
    EXPECT_TRUE(dot.IsOverlapping(&truncatedLater, 1, flags)) << "(11, 7), then (10.6, 10.6) truncated to (10, 10)";
    flags = 8;
    EXPECT_FALSE(mask.IsOverlapping(&along, 0, flags));
    EXPECT_EQ(8, flags) << "no segments, flags untouched";
}

// A float distance stops growing by 4 at 2^26: the walk of a segment that long, standing still (no
// direction), must still end (a walk summing its distance never returns; the test's timeout shows it).
TEST_F(NCTROLTest, AnOverlapWalkBeyondFloatStepsEnds)
{
    NCTROL mask;
    Make(mask, 20, 20);
    const NTSeg still = {5.0f, 5.0f, 0.0f, 0.0f, 1.0e8f};
    int flags = 0;
    EXPECT_FALSE(mask.IsOverlapping(&still, 1, flags));
    EXPECT_EQ(0, flags);
    mask.Add(Rect(5, 5, 6, 6));
    EXPECT_TRUE(mask.IsOverlapping(&still, 1, flags));
}

TEST_F(NCTROLTest, OffscreenShowsSetBitsAs0xFF)
{
    NCTROL mask;
    Make(mask, 10, 3);
    mask.Add(Rect(8, 1, 10, 2));
    const pz::shared_ptr<pz::Offscreen> image = mask.GetOffscreen();
    ASSERT_TRUE(image);
    EXPECT_EQ(10, image->GetInfo().nWidth);
    const byte* row = image->GetImage() + image->GetStride();
    EXPECT_EQ(0, row[7]);
    EXPECT_EQ(0xFF, row[8]);
    EXPECT_EQ(0xFF, row[9]);

    const std::string path =
        (std::filesystem::temp_directory_path() / ("nctrol_" + std::to_string(::getpid()) + ".bmp")).string();
    const std::u16string wide(path.begin(), path.end());
    ASSERT_TRUE(mask.SaveBMP(wide.c_str()));
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    file.read(magic, 2);
    EXPECT_EQ('B', magic[0]);
    EXPECT_EQ('M', magic[1]);
    file.close();
    std::filesystem::remove(path);
}

} // namespace NCTROL_test
} // namespace
