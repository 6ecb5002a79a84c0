// The thick-line renderer over a renderer core that records each strip: the vertex count per
// width, the cap table, the capsule's vertices, degenerate joins, texture coordinates, packed
// input, and what it draws when the width, the size of a line or the heap is out of reach.
#include <Renderer/ThickLineRenderer.h>
#include <support/PlatformFixture.h>
#include <support/StripRecorder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {
namespace ThickLineRenderer_test {

using renderer::CThickLineRenderer;
using renderer::IRenderer;
using Vec = pz::Vec2<float>;
using Strip = qortest::StripRecorder::Strip;
using Polygon2D = IRenderer::TPolygonUnpacked_2D;

// The renderer with its fields open for checking.
struct Probe : CThickLineRenderer {
    using CThickLineRenderer::CThickLineRenderer;
    using CThickLineRenderer::m_endFactorCount;
    using CThickLineRenderer::m_endFactors;
    using CThickLineRenderer::m_halfWidth;
    using CThickLineRenderer::m_lineWidth;
    using CThickLineRenderer::m_vertexBuffer;
    using CThickLineRenderer::m_verticesPerSegment;
};

// Wraps the caller's arrays without copying them: the polygon holds raw pointers, so the vectors
// must outlive the draw. The vertex count is half the number of floats, so 8 floats make 4
// vertices.
Polygon2D Lines(const std::vector<float>& xy, const std::vector<float>* tex = nullptr,
                const std::vector<uint16>* indices = nullptr)
{
    // Without an index vector the index count is 0 and the index pointer null, which asks for the
    // vertices in their stored order. The two null pointers after the texture coordinates are
    // streams that these tests do not supply.
    return Polygon2D{int32(xy.size() / 2), xy.data(), tex ? tex->data() : nullptr, nullptr, nullptr,
                     indices ? int32(indices->size()) : 0, indices ? indices->data() : nullptr};
}

::testing::AssertionResult Near(const Vec& actual, const Vec& expected, float tolerance = 1e-5f)
{
    // Written as "within tolerance" so that a NaN coordinate, which fails every comparison, ends
    // in the failure branch instead of passing.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

// Gives each test a renderer of its own that draws into the recorder. Tests change the width
// through it, draw, and read the strips back; strips pile up until a test clears them, so those
// that index from 0 clear first.
class ThickLineRendererTest : public qortest::PlatformTest {
protected:
    // The buffers go back to the heap before the platform stops.
    void TearDown() override
    {
        held.reset();
        // From here on the reference to the renderer dangles, so nothing may use it after this
        // point.
        qortest::PlatformTest::TearDown();
    }

    // The strip that one draw of a lone segment makes at the current width.
    std::vector<Vec> Capsule(Vec p0, Vec p1)
    {
        const std::vector<float> xy{p0.x, p0.y, p1.x, p1.y};
        // Remembering the count tells a new strip from an old one. Without it, a draw that
        // produced nothing would return the strip of the draw before.
        const std::size_t before = recorder.strips.size();
        lines.DrawLines(Lines(xy));
        // The comma expression records a non-fatal failure and still returns a value, which a
        // fatal gtest assertion cannot do in a function that returns a vector.
        if (recorder.strips.size() != before + 1)
            return ADD_FAILURE() << "no strip", std::vector<Vec>();
        return recorder.strips.back().positions;
    }

    // Declared before the renderer because the renderer's initializer takes its address; the
    // reference below in turn needs the renderer to exist. Reordering these members would break
    // the initialization.
    qortest::StripRecorder recorder;
    std::unique_ptr<Probe> held{new Probe(&recorder)};
    Probe& lines = *held;
};

TEST_F(ThickLineRendererTest, NewRendererDrawsOnePixelLines)
{
    EXPECT_EQ(lines.m_lineWidth, 1.0f);
    EXPECT_EQ(lines.m_halfWidth, 0.5f);
    EXPECT_EQ(lines.m_verticesPerSegment, 6);
    // At 6 vertices a cap is a tip and its two side vertices, with no steps between them, so no
    // table entries are needed.
    EXPECT_EQ(lines.m_endFactorCount, 0);
    lines.m_verticesPerSegment = 99; // an equal width must not recompute
    lines.SetLineWidth(1.0f);
    EXPECT_EQ(lines.m_verticesPerSegment, 99);
}

// The chord of the caps stays near a quarter pixel; out-of-range widths keep the layout's
// minimum, and widths far beyond the screen keep the count of 4,096 px with their true radius.
TEST_F(ThickLineRendererTest, VerticesPerSegmentFollowTheWidth)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The counts have the form 4k + 6: a tip and two side vertices at both ends, plus two vertices
    // for each of the k steps in both caps. Width 4 has k = 1 and 10 vertices, width 20 has k = 3
    // and 18, and the upper limit of 202 is k = 49.
    const struct {
        float width;
        int32 vertices;
    } cases[] = {{1, 6},    {2, 6},    {3, 6},    {3.5f, 6}, {4, 10},   {6, 10},   {8, 10},   {10, 10},
                 {12, 14},  {16, 14},  {20, 18},  {24, 18},  {32, 18},  {40, 22},  {48, 22},  {64, 26},
                 {100, 34}, {0.5f, 6}, {0.49f, 6}, {0.3f, 6}, {0.2f, 6}, {0, 6},    {-3, 6},   {nan, 6},
                 {inf, 6},  {-inf, 6}, {4096, 202}, {1e5f, 202}, {1e7f, 202}, {1e9f, 202},
                 {std::numeric_limits<float>::max(), 202},
                 // Near a half step: the count depends on which parts are single and which double.
                 {3.73205018f, 10}, {19.9425011f, 14}};
    for (const auto& c : cases) {
        // A new renderer for each case, so that a count left by the previous width cannot pass for
        // the result of this one, as when several widths in a row give 6.
        Probe probe(&recorder);
        probe.SetLineWidth(c.width);
        EXPECT_EQ(probe.m_verticesPerSegment, c.vertices) << "width " << c.width;
        // NaN compares unequal to itself, so its half width cannot be checked with equality; its
        // vertex count still is.
        if (!std::isnan(c.width)) {
            // The half width follows the given value even where the vertex count does not: -3 is
            // expected to give -1.5, and 1e9 half of that with the 202 vertices of the limit.
            EXPECT_EQ(probe.m_halfWidth, 0.5f * c.width) << "width " << c.width;
        }
    }
}

TEST_F(ThickLineRendererTest, CapTableHoldsTheStepAngles)
{
    const double kDeg = 3.14159265358979323846 / 180.0;
    // With k entries the step is 90 / (k + 1) degrees: one entry gives 45, three give 22.5, 45 and
    // 67.5. The angles 0 and 90 are absent because they are the tip and the side vertices.
    const struct {
        float width;
        std::vector<double> degrees;
    } cases[] = {{4, {45}}, {20, {22.5, 45, 67.5}}};
    for (const auto& c : cases) {
        lines.SetLineWidth(c.width);
        // Setting the width changes the vertex count but leaves the table to the next draw. The
        // check works because neighbouring cases differ in count: 0 before the first, 1 before the
        // second.
        EXPECT_NE(lines.m_endFactorCount, int32(c.degrees.size())) << "computed before the draw";
        Capsule(Vec(0, 0), Vec(1, 0));
        ASSERT_EQ(lines.m_endFactorCount, int32(c.degrees.size())) << "width " << c.width;
        for (std::size_t k = 0; k < c.degrees.size(); ++k) {
            EXPECT_NEAR(lines.m_endFactors[k].x, std::cos(c.degrees[k] * kDeg), 1e-5) << c.width << " entry " << k;
            // The table holds the negated sine, so the second component is below zero for these
            // angles.
            EXPECT_NEAR(lines.m_endFactors[k].y, -std::sin(c.degrees[k] * kDeg), 1e-5) << c.width << " entry " << k;
        }
    }
}

TEST_F(ThickLineRendererTest, CapTableIsRecomputedOnlyWhenTheStepCountChanges)
{
    lines.SetLineWidth(20);
    Capsule(Vec(0, 0), Vec(1, 0));
    lines.m_endFactors[0] = Vec(7, 7); // a mark that a recomputation would overwrite
    lines.SetLineWidth(32);            // still 18 vertices: 3 steps
    Capsule(Vec(0, 0), Vec(1, 0));
    // The mark survives because widths 20 and 32 share the same three angles; the table depends on
    // the step count and not on the radius.
    EXPECT_EQ(lines.m_endFactors[0].x, 7.0f);
    lines.SetLineWidth(4);
    Capsule(Vec(0, 0), Vec(1, 0));
    EXPECT_EQ(lines.m_endFactorCount, 1);
    // After the change to width 4, one entry is in use while the vector keeps three. Code that
    // walks the table must therefore go by the count, not by the vector's size.
    EXPECT_EQ(lines.m_endFactors.size(), 3u) << "the table never shrinks";
    lines.SetLineWidth(20);
    Capsule(Vec(0, 0), Vec(1, 0));
    // Going from one step back to three has to refill the entry: it held cos 45 = 0.7071 from
    // width 4 and must now be cos 22.5 = 0.9239.
    EXPECT_NEAR(lines.m_endFactors[0].x, std::cos(3.14159265358979 / 8), 1e-5);
}

// The strips of (0, 0) to (10, 0) in strip order; the caps run from the tips towards the body at
// the start and away from it at the end. The reversed segment gives each vertex mirrored through
// (5, 0).
TEST_F(ThickLineRendererTest, HorizontalSegmentStrips)
{
    // At width 20 the radius is 10, so the first step past the tip lies at x = -10 cos 22.5 =
    // -9.2388 and y = 10 sin 22.5 = 3.8268. These values are written to four decimals, hence the
    // wider tolerance of that case.
    const struct {
        float width;
        float tolerance;
        std::vector<Vec> expected;
    } cases[] = {
        {2, 1e-5f, {{-1, 0}, {0, 1}, {0, -1}, {10, 1}, {10, -1}, {11, 0}}},
        {20,
         2e-4f,
         {{-10, 0},          {-9.2388f, 3.8268f},  {-9.2388f, -3.8268f}, {-7.0711f, 7.0711f},  {-7.0711f, -7.0711f},
          {-3.8268f, 9.2388f}, {-3.8268f, -9.2388f}, {0, 10},              {0, -10},             {10, 10},
          {10, -10},         {13.8268f, 9.2388f},  {13.8268f, -9.2388f}, {17.0711f, 7.0711f},  {17.0711f, -7.0711f},
          {19.2388f, 3.8268f}, {19.2388f, -3.8268f}, {20, 0}}},
    };
    for (const auto& c : cases) {
        lines.SetLineWidth(c.width);
        const std::vector<Vec> forward = Capsule(Vec(0, 0), Vec(10, 0));
        const std::vector<Vec> reversed = Capsule(Vec(10, 0), Vec(0, 0));
        ASSERT_EQ(forward.size(), c.expected.size()) << "width " << c.width;
        ASSERT_EQ(reversed.size(), c.expected.size()) << "width " << c.width;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Vec& e = c.expected[i];
            EXPECT_TRUE(Near(forward[i], e, c.tolerance)) << "width " << c.width << " vertex " << i;
            // Reversing the segment turns the whole capsule by half a turn, so the side that comes
            // first in each pair stays the same relative to the direction of travel.
            EXPECT_TRUE(Near(reversed[i], Vec(10 - e.x, -e.y), c.tolerance))
                << "width " << c.width << " reversed vertex " << i;
        }
    }
    // The input had positions alone, so the strip must not announce any other stream.
    const Strip& drawn = recorder.strips.back();
    EXPECT_FALSE(drawn.hasColors || drawn.hasNormals || drawn.hasIndices || !drawn.texCoords.empty());
}

// Every vertex of a capsule lies on its outline: at the radius from the segment, the start cap's
// vertices before p0 and the end cap's beyond p1, alternating sides across the axis.
TEST_F(ThickLineRendererTest, CapsuleVerticesLieOnTheOutline)
{
    const float widths[] = {4, 20, 64, 100};
    for (float width : widths) {
        lines.SetLineWidth(width);
        const Vec p0(3, -2), p1(40, 25);
        const std::vector<Vec> strip = Capsule(p0, p1);
        const int32 n = lines.m_verticesPerSegment;
        ASSERT_EQ(int32(strip.size()), n);
        const double len = std::hypot(double(p1.x - p0.x), double(p1.y - p0.y));
        // The unit axis splits a vertex into a distance along the segment and a signed distance
        // across it, which lets one check serve a slanted segment and all widths.
        const double ax = (p1.x - p0.x) / len, ay = (p1.y - p0.y) / len;
        const double r = 0.5 * width;
        for (int32 i = 0; i < n; ++i) {
            const double along = (strip[i].x - p0.x) * ax + (strip[i].y - p0.y) * ay;
            const double across = -(strip[i].x - p0.x) * ay + (strip[i].y - p0.y) * ax;
            // How far the vertex lies past the nearer end, 0 beside the body. Together with the
            // distance across it gives the distance to the segment, which must be the radius for
            // caps and sides alike.
            const double beyond = along < 0 ? -along : (along > len ? along - len : 0);
            EXPECT_NEAR(std::hypot(beyond, across), r, r * 2e-5) << "width " << width << " vertex " << i;
            if (i < n / 2) {
                EXPECT_LE(along, 1e-3) << "width " << width << " vertex " << i;
            } else {
                EXPECT_GE(along, len - 1e-3) << "width " << width << " vertex " << i;
            }
            // The two tips lie on the axis, where the sign of the distance across is mere
            // rounding, so they are left out. Between them odd vertices lie on the positive side
            // and even ones on the other.
            if (i != 0 && i != n - 1) {
                EXPECT_EQ(across > 0, i % 2 == 1) << "width " << width << " vertex " << i;
            }
        }
    }
}

// Equal end points give no direction to normalize. The capsule still has its full 18 vertices, so
// the strip's layout holds, and they must be finite: a NaN from a division by zero would fail the
// comparison.
TEST_F(ThickLineRendererTest, ZeroLengthSegmentCollapsesOntoItsPoint)
{
    lines.SetLineWidth(20);
    const std::vector<Vec> strip = Capsule(Vec(5, 6), Vec(5, 6));
    ASSERT_EQ(strip.size(), 18u);
    for (const Vec& v : strip)
        EXPECT_TRUE(Near(v, Vec(5, 6)));
}

TEST_F(ThickLineRendererTest, LinesJoinCapsulesWithTwoDegenerateCopies)
{
    const std::vector<Vec> first = Capsule(Vec(0, 0), Vec(10, 0));
    const std::vector<Vec> second = Capsule(Vec(20, 5), Vec(20, 30));
    // Three spellings of the same two segments. The fifth point (99, 99) has no partner and is
    // dropped, and the indices 1, 3, 4, 0, 2 pick the points of the shuffled array in the order of
    // the plain one.
    const std::vector<float> four{0, 0, 10, 0, 20, 5, 20, 30};
    const std::vector<float> five{0, 0, 10, 0, 20, 5, 20, 30, 99, 99};
    const std::vector<float> shuffled{20, 30, 0, 0, 99, 99, 10, 0, 20, 5};
    const std::vector<uint16> indices{1, 3, 4, 0, 2};
    const Polygon2D inputs[] = {Lines(four), Lines(five), Lines(shuffled, nullptr, &indices)};
    for (const Polygon2D& input : inputs) {
        recorder.strips.clear();
        lines.DrawLines(input);
        ASSERT_EQ(recorder.strips.size(), 1u);
        const Strip& strip = recorder.strips[0];
        // 6 + 1 + 1 + 6: the first capsule, its last vertex again, the second's first vertex ahead
        // of time, the second capsule.
        ASSERT_EQ(strip.vertexCount, 14);
        for (int32 i = 0; i < 6; ++i) {
            EXPECT_TRUE(Near(strip.positions[i], first[i])) << i;
            EXPECT_TRUE(Near(strip.positions[8 + i], second[i])) << 8 + i;
        }
        // Repeating slot 5 in slot 6 and slot 8 in slot 7 makes the triangles across the gap have
        // no area, so nothing is painted between separate segments. The pair also keeps the next
        // capsule on an even slot, and with it the winding of its triangles.
        EXPECT_EQ(strip.positions[6], strip.positions[5]);
        EXPECT_EQ(strip.positions[7], strip.positions[8]);
    }
}

// A middle segment has both copies: the leading one before its capsule, the trailing one after it,
// and each takes the texture coordinate of its own end.
TEST_F(ThickLineRendererTest, MiddleSegmentHasBothDegenerateCopies)
{
    const Vec p[] = {{1, 2}, {11, 2}, {20, 5}, {20, 30}, {-7, 9}, {-30, 40}};
    std::vector<float> xy, tex;
    std::vector<Vec> capsules[3];
    for (int32 s = 0; s < 3; ++s)
        capsules[s] = Capsule(p[2 * s], p[2 * s + 1]);
    for (int32 i = 0; i < 6; ++i) {
        xy.insert(xy.end(), {p[i].x, p[i].y});
        // Multiples of 1/8 are exact in float and differ from point to point, so the coordinates
        // can be compared for equality and a mix-up of two points shows.
        tex.insert(tex.end(), {0.125f * float(i + 1), 1.0f - 0.125f * float(i + 1)});
    }
    recorder.strips.clear();
    lines.DrawLines(Lines(xy, &tex));
    ASSERT_EQ(recorder.strips.size(), 1u);
    const Strip& strip = recorder.strips[0];
    // Three capsules of 6 and two joins of 2 copies: 18 + 4 = 22. Capsules therefore start 8 slots
    // apart.
    ASSERT_EQ(strip.vertexCount, 22);
    // The slot of each capsule vertex, and each copy beside the slot it repeats.
    const int32 first[] = {0, 8, 16};
    for (int32 s = 0; s < 3; ++s)
        for (int32 i = 0; i < 6; ++i)
            EXPECT_TRUE(Near(strip.positions[first[s] + i], capsules[s][i])) << "segment " << s << " vertex " << i;
    const struct {
        int32 copy, of;
    } copies[] = {{6, 5}, {7, 8}, {14, 13}, {15, 16}};
    for (const auto& c : copies)
        EXPECT_EQ(strip.positions[c.copy], strip.positions[c.of]) << "slot " << c.copy;
    const int32 point[] = {0, 0, 0, 1, 1, 1, 1, /**/ 2, 2, 2, 2, 3, 3, 3, 3, /**/ 4, 4, 4, 4, 5, 5, 5};
    ASSERT_EQ(strip.texCoords.size(), 22u);
    for (int32 i = 0; i < 22; ++i)
        EXPECT_EQ(strip.texCoords[i], Vec(tex[2 * point[i]], tex[2 * point[i] + 1])) << "slot " << i;
}

// A line strip needs no copies at its joints. The vertices on both sides of a joint lie on one
// circle around the shared point, so the triangles that link the two capsules stay inside the
// round joint. The count is then 2 * 10 = 20.
TEST_F(ThickLineRendererTest, LineStripPlacesCapsulesBackToBack)
{
    lines.SetLineWidth(4);
    const std::vector<Vec> first = Capsule(Vec(0, 0), Vec(10, 0));
    const std::vector<Vec> second = Capsule(Vec(10, 0), Vec(10, 10));
    const std::vector<float> three{0, 0, 10, 0, 10, 10};
    const std::vector<float> shuffled{10, 10, 0, 0, 10, 0};
    const std::vector<uint16> indices{1, 2, 0};
    for (const Polygon2D& input : {Lines(three), Lines(shuffled, nullptr, &indices)}) {
        recorder.strips.clear();
        lines.DrawLineStrip(input);
        ASSERT_EQ(recorder.strips.size(), 1u);
        ASSERT_EQ(recorder.strips[0].vertexCount, 20);
        for (int32 i = 0; i < 10; ++i) {
            EXPECT_TRUE(Near(recorder.strips[0].positions[i], first[i])) << i;
            EXPECT_TRUE(Near(recorder.strips[0].positions[10 + i], second[i])) << 10 + i;
        }
    }
}

// The start half of each capsule, with its leading copy, carries the start point's coordinate,
// the rest (the trailing copy too) the end point's.
TEST_F(ThickLineRendererTest, TextureCoordinatesFollowTheNearerEndPoint)
{
    const std::vector<float> xy{0, 0, 10, 0, 20, 0, 30, 0};
    const std::vector<float> tex{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const Vec t[] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    // In the strip case the inner points 1 and 2 each end one capsule and begin the next, so their
    // index fills six slots in a row. In the other cases the segments share no point.
    const struct {
        float width;
        bool strip;
        std::vector<int> expected; // the index into t of each slot
    } cases[] = {
        {1, false, {0, 0, 0, 1, 1, 1, 1, /**/ 2, 2, 2, 2, 3, 3, 3}},
        {4, false, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, /**/ 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3}},
        {1, true, {0, 0, 0, 1, 1, 1, /**/ 1, 1, 1, 2, 2, 2, /**/ 2, 2, 2, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        recorder.strips.clear();
        lines.SetLineWidth(c.width);
        if (c.strip)
            lines.DrawLineStrip(Lines(xy, &tex));
        else
            lines.DrawLines(Lines(xy, &tex));
        ASSERT_EQ(recorder.strips.size(), 1u);
        const Strip& strip = recorder.strips[0];
        ASSERT_EQ(strip.texCoords.size(), c.expected.size()) << "width " << c.width;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(strip.texCoords[i], t[c.expected[i]]) << "width " << c.width << " slot " << i;
    }
}

// A packed polygon that misstates its layout.
using Bare = CThickLineRenderer::TPositionPolygon;
// The getters return editable words while the data stay plain float pairs, so a test can falsify
// one part of the declared layout without touching the vertices.
struct MisstatedPolygon : Bare {
    using Bare::Bare;
    // The four attribute words, then the vertex size.
    uint32 words[5] = {Bare::kPositionAttribute, 0, 0, 0, Bare::kVertexSize};
    uint32 GetPositionAttribute() const override { return words[0]; }
    uint32 GetTexCoordAttribute() const override { return words[1]; }
    uint32 GetColorAttribute() const override { return words[2]; }
    uint32 GetNormalAttribute() const override { return words[3]; }
    uint8 GetVertexSize() const override { return uint8(words[4]); }
};

TEST_F(ThickLineRendererTest, PackedLineStripDrawsOnlyBarePositions)
{
    const float xy[] = {0, 0, 10, 0, 10, 10};
    const uint32 floats2 = 2 | renderer::ESto_Float << 8;
    // A slot from 0 to 3 replaces an attribute word, slot 4 the vertex size. Each case changes one
    // of them and leaves the rest correct, so a refusal can be traced to that one.
    const struct {
        int slot;
        uint32 word;
        bool draws;
    } cases[] = {{0, floats2, true},
                 {0, 3 | renderer::ESto_Float << 8, false},
                 {0, 2 | renderer::ESto_Short << 8, false},
                 {0, floats2 | 1u << 16, false},
                 {0, floats2 | 8u << 24, false},
                 {4, 16, false},
                 {1, 2 | renderer::ESto_Float << 8 | 8u << 24, false},
                 {2, 4 | renderer::ESto_UnsignedByte << 8 | 1u << 16 | 8u << 24, false},
                 {3, 3 | renderer::ESto_Float << 8 | 8u << 24, false}};
    for (const auto& c : cases) {
        MisstatedPolygon polygon(3, xy);
        polygon.words[c.slot] = c.word;
        recorder.strips.clear();
        lines.DrawLineStrip(polygon);
        EXPECT_EQ(recorder.strips.size(), c.draws ? 1u : 0u) << "slot " << c.slot << " word " << c.word;
        recorder.strips.clear();
        lines.DrawLines(polygon); // unchecked: one segment from the first two vertices
        ASSERT_EQ(recorder.strips.size(), 1u);
        EXPECT_EQ(recorder.strips[0].vertexCount, 6);
        // At width 1 the last vertex is the end tip, half a pixel beyond (10, 0). This shows that
        // the positions were read as float pairs whatever the words claimed.
        EXPECT_TRUE(Near(recorder.strips[0].positions[5], Vec(10.5f, 0)));
    }
}

TEST_F(ThickLineRendererTest, PackedPolygonsKeepTheirIndices)
{
    const float xy[] = {10, 10, 0, 0, 10, 0};
    const uint16 indices[] = {1, 2, 0};
    // The indices visit (0, 0), (10, 0) and (10, 10). Were they ignored, the strip would begin at
    // the tip near (10, 10) instead of at (-0.5, 0). For separate lines the third index has no
    // partner, which leaves one segment.
    const CThickLineRenderer::TPositionPolygon polygon(3, xy, 3, indices);
    lines.DrawLineStrip(polygon);
    lines.DrawLines(polygon);
    ASSERT_EQ(recorder.strips.size(), 2u);
    EXPECT_EQ(recorder.strips[0].vertexCount, 12);
    EXPECT_TRUE(Near(recorder.strips[0].positions[0], Vec(-0.5f, 0)));
    EXPECT_TRUE(Near(recorder.strips[0].positions[11], Vec(10, 10.5f)));
    EXPECT_EQ(recorder.strips[1].vertexCount, 6);
    EXPECT_TRUE(Near(recorder.strips[1].positions[5], Vec(10.5f, 0)));
    EXPECT_TRUE(recorder.strips[0].texCoords.empty());
}

// An index that names no vertex of the caller's arrays draws nothing and reads nothing; an
// unpaired last index of DrawLines is not used, so it does not count.
TEST_F(ThickLineRendererTest, IndicesBeyondTheVerticesDrawNothing)
{
    const std::vector<float> xy{0, 0, 10, 0, 10, 10};
    const std::vector<float> tex(xy.size(), 0.5f);
    // The edges covered are an index equal to the vertex count (3 of 3), a bad index in the first
    // place or in a later pair, which rejects the whole draw and not just its segment, and a count
    // of -1, which must not turn into a huge unsigned limit that lets 0 and 1 through.
    const struct {
        bool strip;
        int32 vertexCount;
        std::vector<uint16> indices;
        bool textured;
        int32 drawn; // vertices of the strip, 0: none
    } cases[] = {{false, 3, {0, 5}, false, 0},    {false, 3, {2, 0, 1, 3}, true, 0}, {true, 3, {0, 1, 5}, false, 0},
                 {true, 3, {3, 1, 2}, true, 0},   {false, 0, {0, 0}, false, 0},      {true, -1, {0, 1}, false, 0},
                 {false, 3, {0, 2, 5}, false, 6}, {true, 3, {0, 2, 1}, true, 12}};
    for (const auto& c : cases) {
        // The position pointer is valid even where the count is 0 or -1, so it is the count that
        // has to stop the draw.
        const Polygon2D polygon{c.vertexCount,       xy.data(), c.textured ? tex.data() : nullptr, nullptr, nullptr,
                                int32(c.indices.size()), c.indices.data()};
        recorder.strips.clear();
        if (c.strip)
            lines.DrawLineStrip(polygon);
        else
            lines.DrawLines(polygon);
        const int32 drawn = recorder.strips.empty() ? 0 : recorder.strips[0].vertexCount;
        EXPECT_EQ(drawn, c.drawn) << (c.strip ? "strip" : "lines") << " of " << c.vertexCount << " vertices, index "
                                  << c.indices.back();
    }
}

TEST_F(ThickLineRendererTest, InputWithoutACompleteSegmentDrawsNothing)
{
    const std::vector<float> one{1, 2};
    const std::vector<float> three{0, 0, 1, 1, 2, 2};
    const std::vector<uint16> oneIndex{0};
    const std::vector<float> tex(8, 0.5f);
    const Polygon2D noPositions{4, nullptr, tex.data(), nullptr, nullptr, 0, nullptr};
    // Two indices are announced without an array. The draw must stop there and not fall back to
    // the stored order, for which the 4 announced vertices would make two segments.
    const Polygon2D noIndices{4, three.data(), nullptr, nullptr, nullptr, 2, nullptr};
    for (bool strip : {false, true}) {
        for (const Polygon2D& input :
             {Lines({}), Lines(one), Lines(three, nullptr, &oneIndex), noPositions, noIndices}) {
            if (strip)
                lines.DrawLineStrip(input);
            else
                lines.DrawLines(input);
        }
    }
    EXPECT_TRUE(recorder.strips.empty());
    // With no core to draw on, both calls must return before they use the pointer. Reaching the
    // end of the test is the check.
    CThickLineRenderer orphan(nullptr);
    orphan.DrawLines(Lines(three));
    orphan.DrawLineStrip(Lines(three));
}

TEST_F(ThickLineRendererTest, NoAllocationOnceTheBuffersHaveGrown)
{
    lines.SetLineWidth(20);
    const std::vector<float> xy{0, 0, 10, 0, 20, 5, 20, 30, 40, 40};
    const std::vector<float> tex(xy.size(), 0.5f);
    // This draw sets the room for all that follow: 2 * 18 + 2 = 38 textured vertices, or 76 float
    // pairs. The strip below has 4 * 18 = 72 vertices without texture coordinates, and width 4
    // needs fewer still.
    lines.DrawLines(Lines(xy, &tex));
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    lines.DrawLines(Lines(xy, &tex));
    lines.DrawLineStrip(Lines(xy));
    lines.SetLineWidth(4);
    lines.DrawLines(Lines(xy));
    EXPECT_EQ(counting.Requests(), 0u);
    EXPECT_EQ(recorder.strips.size(), 4u);
}

TEST_F(ThickLineRendererTest, RefusedBuffersDrawNothing)
{
    const std::vector<float> xy{0, 0, 10, 0, 20, 5, 20, 30};
    {
        // Nothing has been drawn yet, so the first request to the heap is the one for the vertex
        // buffer.
        qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::Kth(1));
        lines.DrawLines(Lines(xy));
        EXPECT_EQ(refuse.Refused(), 1u);
    }
    EXPECT_TRUE(recorder.strips.empty()) << "vertex buffer refused";

    lines.SetLineWidth(1);
    // Four points make three segments, 3 * 6 = 18 vertices. That is exactly one capsule at width
    // 20, so the next draw finds its vertex buffer large enough and the first request it makes is
    // for the cap table.
    lines.DrawLineStrip(Lines(xy)); // grows the vertex buffer for 6-vertex segments
    lines.SetLineWidth(20);         // the same room for one 18-vertex segment
    recorder.strips.clear();
    {
        qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::Kth(1));
        lines.DrawLines(Lines({0, 0, 10, 0}));
        EXPECT_EQ(refuse.Refused(), 1u);
        // The count must stay 0 after a refusal. Had it been raised to 3, the next draw would take
        // the table for finished and read entries that are not there.
        EXPECT_EQ(lines.m_endFactorCount, 0);
    }
    EXPECT_TRUE(recorder.strips.empty()) << "cap table refused";
    const std::vector<Vec> strip = Capsule(Vec(0, 0), Vec(10, 0)); // the next draw retries
    ASSERT_EQ(strip.size(), 18u);
    EXPECT_TRUE(Near(strip[17], Vec(20, 0), 1e-4f));
}

// Strips beyond one draw's int32 vertex count, or beyond what the heap can hold, draw nothing and
// read none of the vertices.
TEST_F(ThickLineRendererTest, OversizedLinesDrawNothing)
{
    // Two real points stand behind counts in the millions, so the size has to be rejected before
    // any vertex is read.
    const float xy[] = {0, 0, 10, 0};
    // Several cases lie just past the limit of 2147483647: 268435457 separate segments need 8
    // slots each less 2, which is 2147483654. The strip of 715827884 points needs 715827883 * 6 =
    // 4294967298 vertices, which would wrap to 2 in 32 bits and look harmless.
    const struct {
        float width;
        bool strip;
        int32 vertexCount;
    } cases[] = {{4096, false, INT32_MAX}, {4096, false, 21474836}, {1, false, 2 * 268435457},
                 {1, true, INT32_MAX},      {1, true, 715827884},    {100, true, 63161285},
                 {20, true, 119304649}};
    for (const auto& c : cases) {
        lines.SetLineWidth(c.width);
        const Polygon2D polygon{c.vertexCount, xy, nullptr, nullptr, nullptr, 0, nullptr};
        if (c.strip)
            lines.DrawLineStrip(polygon);
        else
            lines.DrawLines(polygon);
    }
    EXPECT_TRUE(recorder.strips.empty());

    // Within int32, but more than the heap gives.
    lines.SetLineWidth(20);
    // 50 million separate segments make 50000000 * 20 - 2 = 999999998 vertices, and the strip
    // 99999999 * 18 = 1799999982. Both counts fit an int32, so it is the allocation that has to
    // fail.
    const Polygon2D polygon{100000000, xy, nullptr, nullptr, nullptr, 0, nullptr};
    qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::AtLeast(1ul << 30));
    lines.DrawLines(polygon);
    lines.DrawLineStrip(polygon);
    // One refusal for each draw: the second asks again, since the first left no buffer behind, and
    // neither goes on to draw.
    EXPECT_EQ(refuse.Refused(), 2u);
    EXPECT_TRUE(recorder.strips.empty());
}

} // namespace ThickLineRenderer_test
} // namespace
