/*
 * Runs the thick line engine and checks which pixels it covers and how strongly. Most tests go
 * through a probe engine whose m_Coverage maps each pixel to its coverage, where 256 is a whole
 * pixel, so geometry can be checked without colours. The fixture's Probe() builds such an engine
 * over an image the fixture owns; a test then draws with Polyline or LineT, or pushes raw
 * crossings and calls DrawBuffer, and compares the map. The tests of large images, of the writers
 * and of the working buffer use real drawing contexts and compare image bytes.
 */
#include "DrawTest.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {
namespace ThickLine_test {

using namespace pz;
using qortest::CoverageMap;
using qortest::PixelSet;
using qortest::ProbeEngine;

namespace {

class ThickLine : public qortest::DrawTest {
protected:
    // A probe engine over a 16-bit image of w x h, clipped to the whole image.
    std::unique_ptr<ProbeEngine> Probe(int w, int h)
    {
        m_Image.reset(new Offscreen());
        // EXPECT rather than ASSERT, because a gtest ASSERT can stand only in a function that
        // returns void.
        EXPECT_TRUE(m_Image->Create(w, h, Offscreen::clrDepth64k, Offscreen::ctBGR, 1));
        std::unique_ptr<ProbeEngine> e(new ProbeEngine(*m_Image));
        EXPECT_TRUE(e->Init());
        e->SetClipRect(Envelope<int>(0, 0, w - 1, h - 1, false));
        return e;
    }

    // Keeps the pixels within r columns and r rows of the centre and counts them from it: around
    // (1050, 1050) with r = 12, pixel (1053, 1048) becomes (3, -2). Pixels outside that square are
    // dropped.
    static CoverageMap Window(const CoverageMap& m, int cx, int cy, int r)
    {
        CoverageMap out;
        for (const auto& e : m)
            if (std::abs(e.first.first - cx) <= r && std::abs(e.first.second - cy) <= r)
                out[{e.first.first - cx, e.first.second - cy}] = e.second;
        return out;
    }

    // As a member, the image would otherwise live until the fixture's destructor, which runs after
    // the base class's TearDown.
    void TearDown() override
    {
        m_Image.reset();
        qortest::DrawTest::TearDown();
    }

    // An empty map gives 0, so comparing the result with 256 also fails when nothing was drawn.
    static int MaxCoverage(const CoverageMap& m)
    {
        int best = 0;
        for (const auto& e : m)
            best = std::max(best, e.second);
        return best;
    }

    // Each Probe() call replaces this image and so destroys the one under the previous engine. A
    // test therefore finishes drawing with one engine before it asks for the next, and afterwards
    // reads just the earlier engine's m_Coverage.
    std::unique_ptr<Offscreen> m_Image;
};

TEST_F(ThickLine, HorizontalSegmentCoversWholePixelsAndCapsOnlyAboveWidthTwo)
{
    // Width 2 around y = 10 spans 9 to 11, which is pixel rows 9 and 10; x from 10 to 20 is
    // columns 10 to 19, since column 20 starts where the segment ends.
    const Vec2<int> pts[] = {{10, 10}, {20, 10}};
    auto thin = Probe(40, 30);
    thin->Polyline(pts, 2, 2, 0);
    EXPECT_EQ(Keys(thin->m_Coverage), Rect(10, 9, 19, 10));
    for (const auto& e : thin->m_Coverage)
        EXPECT_EQ(e.second, 256);

    auto wide = Probe(40, 30);
    wide->Polyline(pts, 2, 4, 0);
    for (int y = 8; y <= 11; ++y)
        for (int x = 10; x <= 19; ++x)
            EXPECT_EQ(wide->m_Coverage[qortest::Pixel(x, y)], 256) << x << "," << y;
    // Half discs of radius 2 beyond both ends, and nothing further out.
    bool before = false, after = false;
    // The lookups above insert a 0 for a pixel that is missing, but they stay within columns 10 to
    // 19 and so cannot set either flag here.
    for (const auto& e : wide->m_Coverage) {
        EXPECT_GE(e.first.first, 8);
        EXPECT_LE(e.first.first, 21);
        EXPECT_GE(e.first.second, 8);
        EXPECT_LE(e.first.second, 11);
        before |= e.first.first < 10;
        after |= e.first.first >= 20;
    }
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
}

TEST_F(ThickLine, RadixSortOrdersAsUnsignedNumbers)
{
    auto e = Probe(8, 8);
    // 0x80000001 and 0xFFFFFFFF are negative as ints and would come first in a signed sort. The
    // other values differ in each of the four bytes, and 5 occurs twice, so a skipped byte pass or
    // a lost duplicate shows.
    std::vector<int> items = {int(0x80000001u), 5, 0x00010000, 0x00000100, int(0xFFFFFFFFu), 0, 0x01000000, 4, 5};
    std::vector<int> temp(items.size());
    std::vector<uint32> expected(items.begin(), items.end());
    std::sort(expected.begin(), expected.end());
    e->RadixSort(items.data(), temp.data(), int(items.size()));
    EXPECT_EQ(std::vector<uint32>(items.begin(), items.end()), expected);
}

// Items: row << 17 | X << 1 | direction, X in 1/16 pixel.
TEST_F(ThickLine, SweepFloorsDownwardAndTruncatesUpwardWeights)
{
    // A sub-row is worth 64, so four make a full 256. A crossing at fraction 5 adds 10 of 15
    // parts: four of them give 64 x 40 / 15 = 170.67, floored to 170. A single upward one gives
    // -42.67, which must be cut to -42; flooring it would leave 43 in the map.
    struct Case {
        const char* name;
        std::vector<uint32> items;
        CoverageMap expected;
    } cases[] = {
        {"down at 5/16 in four sub-rows, up at the pixel edge two columns on",
         {3u << 17 | (3 * 16 + 5) << 1 | 1, 3u << 17 | (3 * 16 + 5) << 1 | 1, 3u << 17 | (3 * 16 + 5) << 1 | 1,
          3u << 17 | (3 * 16 + 5) << 1 | 1, 3u << 17 | (5 * 16) << 1, 3u << 17 | (5 * 16) << 1,
          3u << 17 | (5 * 16) << 1, 3u << 17 | (5 * 16) << 1},
         // floor(64 x 40 / 15) = 170; the pixel between at 64 x 4.
         {{{3, 3}, 170}, {{4, 3}, 256}}},
        {"one sub-row, up first at 5/16: trunc(-640 / 15) = -42",
         {2u << 17 | (1 * 16 + 5) << 1, 2u << 17 | (3 * 16) << 1 | 1},
         {{{1, 2}, 42}, {{2, 2}, 64}}},
    };
    for (const Case& c : cases) {
        auto e = Probe(16, 8);
        for (uint32 item : c.items)
            e->Push(item);
        e->DrawBuffer();
        EXPECT_EQ(e->m_Coverage, c.expected) << c.name;
    }
}

TEST_F(ThickLine, OverlappingPiecesNeverPassFullCoverage)
{
    // Sharp and gentle turns: discs and join polygons lie over the quadrilaterals.
    const Vec2<int> pts[] = {{20, 20}, {120, 25}, {30, 40}, {130, 90}, {125, 20}, {140, 95}};
    for (int width : {3, 6, 11}) {
        auto e = Probe(200, 150);
        e->Polyline(pts, 6, width, 0);
        ASSERT_FALSE(e->m_Coverage.empty());
        EXPECT_EQ(MaxCoverage(e->m_Coverage), 256) << width;
    }
}

TEST_F(ThickLine, GentleTurnsGetAJoinPolygonSharpOnesADisc)
{
    // Width 40 at (100, 100). A turn of 55 degrees keeps its miter tip near (110.5, 80), beyond
    // the disc's radius 20; a right angle gets the disc, which leaves its square corner empty.
    struct Case {
        Vec2<int> end;
        qortest::Pixel probe;
        int coverage;
    } cases[] = {
        {{157, 182}, {109, 80}, 256},
        {{100, 180}, {115, 84}, 0},
        {{100, 180}, {113, 86}, 256},
    };
    // Measured from the vertex, the nearest corner of pixel (109, 80) is at (9, -19), 21.0 away
    // and outside the disc of radius 20, so a join polygon must have filled it. Pixel (115, 84)
    // starts at (15, -15), 21.2 away, and stays empty, while the farthest corner of (113, 86) is
    // 19.8 away, so the disc covers it whole.
    for (const Case& c : cases) {
        auto e = Probe(200, 200);
        const Vec2<int> pts[] = {{20, 100}, {100, 100}, c.end};
        e->Polyline(pts, 3, 40, 0);
        EXPECT_EQ(e->m_Coverage[c.probe], c.coverage) << c.end.x << "," << c.end.y;
    }
}

TEST_F(ThickLine, LongSegmentsGetTheJoinsOfShortOnes)
{
    // The same vertex and directions with arms of 100 and of 1000 pixels: near the vertex the
    // figure is the same (the cosine and the edge intersections stay exact on long arms).
    struct Turn {
        int dx1, dy1, dx2, dy2; // directions of the arms, away from the vertex
    } turns[] = {{-10, 0, 9, 4}, {-10, -1, 10, -3}, {-10, 0, 1, 10}, {-10, 2, 10, 1}};
    // Arms of 1000 pixels from here reach coordinates 50 to 2050, inside the 2200 x 2100 image, so
    // the clip cuts nothing off.
    const int vx = 1050, vy = 1050;
    for (const Turn& t : turns)
        for (int width : {5, 9}) {
            CoverageMap near[2];
            int k = 0;
            for (int len : {10, 100}) {
                auto e = Probe(2200, 2100);
                const Vec2<int> pts[] = {{vx + t.dx1 * len, vy + t.dy1 * len}, {vx, vy},
                                         {vx + t.dx2 * len, vy + t.dy2 * len}};
                e->Polyline(pts, 3, width, 0);
                // 12 pixels hold the whole join at width 9 but stay far from the short arms' ends,
                // about 100 pixels away, whose caps would differ.
                near[k++] = Window(e->m_Coverage, vx, vy, 12);
            }
            // Rounding of the longer arms' cross-sections may move a crossing by 1/16 pixel; a
            // join of the other kind changes whole pixels.
            PixelSet all = Keys(near[0]);
            for (const auto& p : near[1])
                all.insert(p.first);
            // The union of both key sets is walked, so a pixel present in one map alone is
            // compared with 0. A shift of 1/16 pixel changes coverage by 16, within the tolerance
            // of 20.
            for (const auto& p : all)
                EXPECT_NEAR(near[0][p], near[1][p], 20)
                    << t.dx2 << "," << t.dy2 << " width " << width << " at " << p.first << "," << p.second;
        }
}

TEST_F(ThickLine, SegmentsIntersectionOfLongSegments)
{
    // Whole pixels to 16.16 fixed point. Products of two such values for 2000 pixels no longer fit
    // 32 bits.
    auto fx = [](long px) { return px * 65536; };
    struct Case {
        Vec2<long> p1, p2, p3, p4;
        int flags;
        Vec2<long> out;
    } cases[] = {
        {{0, 0}, {fx(2000), 0}, {fx(1000), fx(-1000)}, {fx(1000), fx(1000)}, 6, {fx(1000), 0}},
        {{0, 0}, {fx(10), 0}, {fx(20), fx(-5)}, {fx(20), fx(5)}, 4, {fx(20), 0}},
        {{0, 0}, {fx(10), 0}, {fx(5), fx(3)}, {fx(5), fx(8)}, 2, {fx(5), 0}},
        {{0, 0}, {fx(10), 0}, {fx(20), fx(3)}, {fx(20), fx(8)}, 0, {fx(20), 0}},
    };
    // The rows show the flags as bits: 2 when the point lies on the first segment, 4 when it lies
    // on the second. In the second row the lines meet at x = 20, past the first segment's end at
    // 10 but between y = -5 and 5 of the second, hence 4. The point is stored even when the result
    // is 0.
    for (const Case& c : cases) {
        Vec2<long> out;
        EXPECT_EQ(_PThickLineEngine::SegmentsIntersection(c.p1, c.p2, c.p3, c.p4, out), c.flags);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
    }
    Vec2<long> untouched(7, 7);
    // Parallel lines have no common point: the result is 8 and the output keeps its earlier value.
    EXPECT_EQ(_PThickLineEngine::SegmentsIntersection({0, 0}, {fx(5), 0}, {0, fx(1)}, {fx(5), fx(1)}, untouched), 8);
    EXPECT_EQ(untouched.x, 7);
}

TEST_F(ThickLine, DistanceOfLongVectors)
{
    EXPECT_EQ(_PThickLineEngine::Distance(0, -5 * 65536), 5 * 65536);
    // Two Newton steps from a rough first estimate: within a few 1/65536 of a pixel.
    EXPECT_NEAR(double(_PThickLineEngine::Distance(3L << 16, 4L << 16)), double(5L << 16), 16.0);
    // 30000 x 40000 pixels: the squares pass 64 bits.
    EXPECT_NEAR(double(_PThickLineEngine::Distance(30000L << 16, 40000L << 16)), double(50000L << 16), 65536.0);
}

TEST_F(ThickLine, FullBufferDrawsPiecewise)
{
    // 60 segments of 200 rows, width 3: some 100000 crossings, more than one buffer holds.
    std::vector<Vec2<int>> pts;
    // A zigzag between x = 10 and x = 40. With four sub-rows per row and two long edges per
    // segment this makes 60 x 200 x 4 x 2 = 96000 crossings.
    for (int i = 0; i <= 60; ++i)
        pts.push_back({i % 2 ? 40 : 10, 5 + i * 200});
    auto e = Probe(60, 12100);
    e->Polyline(pts.data(), int(pts.size()), 3, 0);
    for (int i = 0; i < 60; ++i) {
        const int y = 5 + i * 200 + 100, x = 25; // the middle of each segment
        EXPECT_EQ(e->m_Coverage[qortest::Pixel(x, y)], 256) << "segment " << i;
    }
    EXPECT_EQ(MaxCoverage(e->m_Coverage), 256);

    // One segment whose crossings exceed an empty buffer draws nothing.
    auto tall = Probe(10, 9000);
    // 8999 rows x 4 sub-rows x 2 edges are nearly 72000 crossings for a single segment, which the
    // engine does not split.
    const Vec2<int> one[] = {{5, 0}, {5, 8999}};
    tall->Polyline(one, 2, 2, 0);
    EXPECT_TRUE(tall->m_Coverage.empty());
}

TEST_F(ThickLine, LineTDrawsTheFractionAndDegenerateFiguresNothing)
{
    const Vec2<int> a(10, 10), b(110, 10);
    auto half = Probe(140, 30);
    half->LineT(a, b, 0.5f, 5, 0);
    auto whole = Probe(140, 30);
    // Half of the 100 pixels from a to b ends at x = 60, so LineT must match a plain segment to
    // that point.
    const Vec2<int> to60[] = {a, {60, 10}};
    whole->Polyline(to60, 2, 5, 0);
    EXPECT_EQ(half->m_Coverage, whole->m_Coverage);

    auto none = Probe(140, 30);
    none->LineT(a, b, -0.1f, 5, 0);
    none->LineT(a, a, 1.0f, 5, 0);
    const Vec2<int> same[] = {a, a, a};
    none->Polyline(same, 3, 5, 0);
    none->Polyline(same, 0, 5, 0);
    EXPECT_TRUE(none->m_Coverage.empty());

    auto repeated = Probe(140, 30);
    // Points that repeat their predecessor are passed over: they add neither a join nor a cap, and
    // the map equals that of the plain segment.
    const Vec2<int> twice[] = {a, a, {60, 10}, {60, 10}};
    repeated->Polyline(twice, 4, 5, 0);
    EXPECT_EQ(repeated->m_Coverage, whole->m_Coverage);
}

TEST_F(ThickLine, CrossingsOutsideTheClipStayInside)
{
    auto e = Probe(100, 30);
    e->SetClipRect(Envelope<int>(20, 0, 59, 29, false));
    const Vec2<int> pts[] = {{-10, 10}, {200, 10}};
    e->Polyline(pts, 2, 2, 0);
    EXPECT_EQ(Keys(e->m_Coverage), Rect(20, 9, 59, 10));
    // The left end's crossing lies at x = -10, outside the clip, yet its weight must still carry
    // into column 20.
    EXPECT_EQ(e->m_Coverage[(qortest::Pixel{20, 9})], 256);
}

TEST_F(ThickLine, RandomFiguresStayInsideTheClip)
{
    std::mt19937 rng(108);
    std::uniform_int_distribution<int> coord(-100, 160), width(1, 30), count(2, 12);
    for (int round = 0; round < 300; ++round) {
        auto e = Probe(64, 48);
        e->SetClipRect(Envelope<int>(5, 5, 50, 40, false));
        // At least two points are drawn, as LineT below reads pts[0] and pts[1].
        std::vector<Vec2<int>> pts(std::size_t(count(rng)));
        for (auto& p : pts)
            p = Vec2<int>(coord(rng), coord(rng));
        const int w = width(rng);
        e->Polyline(pts.data(), int(pts.size()), w, 0);
        e->LineT(pts[0], pts[1], 0.7f, w, 0);
        for (const auto& c : e->m_Coverage) {
            ASSERT_TRUE(c.first.first >= 5 && c.first.first <= 50 && c.first.second >= 5 && c.first.second <= 40)
                << "round " << round << " at " << c.first.first << "," << c.first.second;
            ASSERT_TRUE(c.second >= 1 && c.second <= 256) << "round " << round;
        }
    }
}

TEST_F(ThickLine, LargeImagesGetEveryPixelInPlace)
{
    // An item keeps X in 16 bits of 1/16 pixel, which reach column 4095, and the row in 15 bits,
    // which reach row 32767. The first figure lies beyond that column, and the last one crosses
    // that row on its way from 30000 to 35000.
    struct Case {
        int w, h;
        Vec2<int> a, b;
        PixelSet expected;
    } cases[] = {
        {5000, 100, {4500, 50}, {4990, 50}, Rect(4500, 49, 4989, 50)},
        {100, 3000, {50, 2500}, {50, 2990}, Rect(49, 2500, 50, 2989)},
        // Taller than the item's row bits: drawn in two bands.
        {4, 40000, {2, 30000}, {2, 35000}, Rect(1, 30000, 2, 34999)},
    };
    for (const Case& c : cases) {
        SoftDrawContext16 dc;
        ASSERT_TRUE(dc.Create(c.w, c.h, Offscreen::otMemory));
        FillBytes(dc, 0xA5);
        const Vec2<int> pts[] = {c.a, c.b};
        {
            Offscreen::PLock lock(dc);
            dc.GetThickLineDraw()->Polyline(pts, 2, 2, 0);
        }
        EXPECT_EQ(Changed(dc), c.expected) << c.w << "x" << c.h;
    }
}

// Alpha and coverage multiply into the weight k. Alpha 128 at coverage 256 gives k = 128, so 200
// over 0 becomes 100. Alpha 255 at coverage 128 also gives 128, so 50 over 255 becomes (6400 +
// 32640) >> 8 = 152. The fourth byte of a 32-bit pixel keeps its 0x77.
TEST_F(ThickLine, WritersBlendByWeightOfTwoHundredFiftySix)
{
    struct Case {
        int depth;
        int colour;
        int coverage;
        std::vector<byte> before, after;
    } cases[] = {
        // 24 bits: (k c + (256 - k) p) >> 8 per byte.
        // (ctBGR images: the colour's blue byte comes first.)
        {24, int(0x80C86432), 256, {0, 0, 0}, {100, 50, 25}},
        {24, int(0xFFC86432), 128, {0, 0, 255}, {100, 50, 152}},
        {32, int(0xFFC86432), 256, {9, 9, 9, 0x77}, {0xC8, 0x64, 0x32, 0x77}},
        // 16 bits: fields widened, blended, packed back; 0x001F has low field 248.
        {16, int(0xFF000000u | 0xF800), 128, {0x1F, 0x00}, {0x0F, 0x78}},
    };
    for (const Case& c : cases) {
        auto dc = MakeDc(c.depth, 4, 2);
        Offscreen::PLock lock(*dc);
        std::memcpy(const_cast<byte*>(PixelAt(*dc, 1, 1)), c.before.data(), c.before.size());
        _PThickLineEngine* e = dc->GetThickLineDraw();
        e->SetClipRect(Envelope<int>(0, 0, 3, 1, false));
        int prepared = c.colour;
        // The 16-bit row already holds a 565 word under its alpha, so the context's conversion is
        // left out and the engine alone prepares it.
        if (c.depth != 16)
            dc->PrepareColor(prepared);
        e->PrepareColor(prepared);
        e->DrawScanline(1, 1, 1, c.coverage);
        EXPECT_EQ(std::vector<byte>(PixelAt(*dc, 1, 1), PixelAt(*dc, 1, 1) + c.after.size()), c.after) << c.depth;
    }
}

TEST_F(ThickLine, WorkingBufferOfTheStartingThreadIsLeftAlone)
{
    // The record draws from its own buffers while the thread's working buffer is lent out.
    void* lent = nullptr;
    Platform::PThreadWorkBuffPtr loan(lent, false);
    ASSERT_NE(lent, nullptr);
    const std::size_t size = Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(false);
    std::memset(lent, 0x3C, size);
    auto dc = MakeDc(32, 300, 300);
    const Vec2<int> pts[] = {{10, 10}, {290, 280}, {20, 250}};
    {
        Offscreen::PLock lock(*dc);
        dc->GetThickLineDraw()->Polyline(pts, 3, 7, int(0xFF0000FF));
    }
    // Without this check an engine that drew nothing would pass the buffer comparison below.
    EXPECT_FALSE(Changed(*dc).empty());
    const byte* b = static_cast<const byte*>(lent);
    EXPECT_TRUE(std::all_of(b, b + size, [](byte v) { return v == 0x3C; }));
}

} // namespace

} // namespace ThickLine_test
} // namespace
