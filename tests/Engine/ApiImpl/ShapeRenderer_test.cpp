/*
 * Builds 2D shapes from parameter records and checks the raw vertex bytes, index lists, primitives
 * and strides that result. Coordinates, and where wanted texture points and colours, go into a
 * record; Construct turns it into buffers, and the helpers below read single vertices or colour
 * words back out of them. The last two tests skip Construct and hand records straight to the shape
 * renderer, then read the draw calls and flag changes it made from a log.
 */
#include "support/DrawRecordingRenderer.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/ShapeRenderer.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace ShapeRenderer_test {

using namespace renderer;
using V = pz::Vec2<float>;

class ShapeTest : public qortest::PlatformTest {};

// Vertex i's position (part 0), texture point (part 1) or colour word (as floats' bits, part 2).
V At(const CShape2D& shape, uint32 i, int part = 0)
{
    // The buffer is untyped bytes, so values are copied out with memcpy; reading through a cast
    // pointer would depend on alignment and aliasing. Part 1 covers bytes 8 to 15 of the vertex,
    // which hold a texture point only if the record was given texture coordinates.
    const unsigned char* v = shape.GetVertices() + std::size_t(shape.GetStride()) * i;
    float xy[2];
    std::memcpy(xy, v + (part ? 8 : 0), sizeof xy);
    return V(xy[0], xy[1]);
}
// The caller passes the offset because it moves with the layout: a colour sits at 8 when it
// follows the position directly, and at 16 when an 8-byte texture point lies between.
uint32 ColourAt(const CShape2D& shape, uint32 i, uint32 offset)
{
    uint32 c;
    std::memcpy(&c, shape.GetVertices() + std::size_t(shape.GetStride()) * i + offset, 4);
    return c;
}
std::vector<unsigned short> Indices(const IShape& shape)
{
    return std::vector<unsigned short>(shape.GetIndices(), shape.GetIndices() + shape.GetIndexCount());
}
// The do-while wrapper makes the macro one statement, so it can be the body of a loop without
// braces. The index is expanded several times, so pass an expression without side effects.
#define EXPECT_AT(shape, i, ex, ey)                                                                                    \
    do {                                                                                                               \
        const V got = At(shape, i);                                                                                    \
        EXPECT_NEAR(got.x, ex, 1e-4) << "vertex " << i;                                                                \
        EXPECT_NEAR(got.y, ey, 1e-4) << "vertex " << i;                                                                \
    } while (0)

TEST_F(ShapeTest, RectanglesOrderTheirCornersForTheirPrimitive)
{
    CRectangleParameters outline;
    outline.SetCoords(V(0, 0), V(10, 20));
    CRectangle rectangle;
    ASSERT_TRUE(rectangle.Construct(outline));
    EXPECT_EQ(rectangle.GetPrimitive(), 2);
    ASSERT_EQ(rectangle.GetVertexCount(), 4u);
    // The outline walks round the perimeter, so each corner is a neighbour of the one before it.
    const float expectedOutline[4][2] = {{0, 20}, {10, 20}, {10, 0}, {0, 0}};
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_AT(rectangle, i, expectedOutline[i][0], expectedOutline[i][1]);
    // Four vertices are stored and the fifth index returns to vertex 0 to close the line strip.
    // Ellipse outlines close differently, by repeating the first vertex.
    EXPECT_EQ(Indices(rectangle), (std::vector<unsigned short>{0, 1, 2, 3, 0}));
    EXPECT_EQ(rectangle.GetStride(), 8);

    CFilledRectangleParameters filled;
    filled.SetCoords(V(0, 0), V(10, 20));
    filled.SetTexCoords(V(0, 0), V(1, 1));
    filled.SetColors(TColor(0x11223344));
    CFilledRectangle strip;
    ASSERT_TRUE(strip.Construct(filled));
    EXPECT_EQ(strip.GetPrimitive(), 4);
    EXPECT_EQ(strip.GetIndexCount(), 0u);
    // 8 bytes of position, 8 of texture point and 4 of colour make 20, which puts the colour at
    // offset 16.
    EXPECT_EQ(strip.GetStride(), 20);
    // A triangle strip needs the corners in zigzag order: triangles 0-1-2 and 1-2-3 then tile the
    // rectangle. In the outline's perimeter order the two triangles would overlap and leave part
    // of it uncovered.
    const float expectedFilled[4][2] = {{0, 20}, {10, 20}, {0, 0}, {10, 0}};
    const float expectedTex[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (uint32 i = 0; i < 4; ++i) {
        EXPECT_AT(strip, i, expectedFilled[i][0], expectedFilled[i][1]);
        EXPECT_EQ(At(strip, i, 1).x, expectedTex[i][0]);
        EXPECT_EQ(At(strip, i, 1).y, expectedTex[i][1]);
        EXPECT_EQ(ColourAt(strip, i, 16), 0x11223344u);
    }
}

TEST_F(ShapeTest, LineCarriesItsColourRightAfterThePosition)
{
    CLineParameters p;
    p.SetCoords(V(1, 2), V(3, 4));
    p.SetColors(TColor(0xAABBCCDD));
    CLine line;
    ASSERT_TRUE(line.Construct(p));
    EXPECT_EQ(line.GetPrimitive(), 1);
    EXPECT_EQ(line.GetStride(), 12);
    EXPECT_TRUE(line.HasColors());
    EXPECT_FALSE(line.HasTexCoords());
    EXPECT_AT(line, 0, 1, 2);
    EXPECT_AT(line, 1, 3, 4);
    EXPECT_EQ(ColourAt(line, 1, 8), 0xAABBCCDDu);
}

TEST_F(ShapeTest, EllipseSegmentsFollowTheMeanRadius)
{
    // The count depends on the size of the radii and not on their sign: -10 and 10 give the same
    // 17 and 16 as 10 and 10, while a signed mean would be 0 and give the 2 and 3 of the zero
    // case. Zero radii are a case of their own, distinct from tiny ones.
    const struct {
        float rx, ry;
        uint32 outline, filled;
    } cases[] = {
        {10, 10, 17, 16}, {100, 50, 45, 44}, {0.2f, 0.2f, 5, 4}, {-10, 10, 17, 16},
        {0, 0, 2, 3},     {0.05f, 0.05f, 1, 0}, // below a mean radius of 0.1 there is no step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << ", " << c.ry);
        CEllipseParameters p;
        p.SetCoords(V(0, 0), c.rx, c.ry);
        CFilledEllipseParameters f;
        f.SetCoords(V(0, 0), c.rx, c.ry);
        CEllipse outline;
        CFilledEllipse filled;
        ASSERT_TRUE(outline.Construct(p));
        ASSERT_TRUE(filled.Construct(f));
        EXPECT_EQ(outline.GetVertexCount(), c.outline);
        EXPECT_EQ(filled.GetVertexCount(), c.filled);
    }
}

TEST_F(ShapeTest, EllipseOutlineStartsEachQuadrantOnItsAxisAndCloses)
{
    CCircleParameters p;
    p.SetCoords(V(0, 0), 10.0f);
    CEllipse e;
    ASSERT_TRUE(e.Construct(p));
    ASSERT_EQ(e.GetVertexCount(), 17u);
    // The quadrant starts must lie exactly on the axes. With the step of 2 pi / 17 carried on,
    // vertex 4 would land at about 84.7 degrees instead of 90, so each quadrant has to restart
    // from its axis.
    EXPECT_AT(e, 0, 10, 0);
    EXPECT_AT(e, 4, 0, -10);
    EXPECT_AT(e, 8, -10, 0);
    EXPECT_AT(e, 12, 0, 10);
    // Compared bit for bit, so the closing vertex must be a copy and not a recomputed cosine and
    // sine with rounding. Position alone makes the stride 8 here.
    EXPECT_EQ(std::memcmp(e.GetVertices(), e.GetVertices() + 16 * 8, 8), 0) << "vertex 16 repeats vertex 0";
    // Within a quadrant the step is 2 pi / 17, with the closing vertex counted.
    const double step = 2 * M_PI / 17;
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_AT(e, i, float(10 * std::cos(i * step)), float(-10 * std::sin(i * step)));
}

TEST_F(ShapeTest, FilledEllipseZigZagsFromZeroToHalfTurn)
{
    CFilledEllipseParameters p;
    p.SetCoords(V(0, 0), 10.0f, 10.0f);
    CFilledEllipse e;
    ASSERT_TRUE(e.Construct(p));
    ASSERT_EQ(e.GetVertexCount(), 16u);
    EXPECT_AT(e, 0, 10, 0);
    EXPECT_AT(e, 15, -10, 0);
    // Vertices 0 and 15 are the two ends and the other 14 form seven pairs, one above and one
    // below the axis for each angle. Eight steps of 2 pi / 16 make the half turn; pair m = 4 lies
    // at 90 degrees.
    const double step = 2 * M_PI / 16;
    for (uint32 m = 1; m < 8; ++m) {
        EXPECT_AT(e, 2 * m - 1, float(10 * std::cos(m * step)), float(-10 * std::sin(m * step)));
        EXPECT_AT(e, 2 * m, float(10 * std::cos(m * step)), float(10 * std::sin(m * step)));
    }
}

TEST_F(ShapeTest, NegativeRadiiMirrorAndTextureFollows)
{
    CEllipseParameters p;
    p.SetCoords(V(5, 5), -10.0f, 4.0f);
    p.SetTexCoords(V(0.5f, 0.5f), 0.5f, -0.5f);
    CEllipse e;
    ASSERT_TRUE(e.Construct(p));
    EXPECT_AT(e, 0, -5, 5);
    // One vertex closes the outline and the rest split evenly into quadrants, so k is the first
    // vertex of the second quadrant and 4 * k is the closing one.
    const uint32 k = (e.GetVertexCount() - 1) / 4;
    EXPECT_AT(e, k, 5, 1); // 90 degrees: y - ry
    // The texture follows the same formula as the position: s is 0.5 + 0.5 = 1 at vertex 0, and t
    // is 0.5 - (-0.5) = 1 at vertex k.
    EXPECT_EQ(At(e, 0, 1).x, 1.0f);
    EXPECT_NEAR(At(e, k, 1).y, 1.0f, 1e-6) << "the texture's t radius is negative too";
    EXPECT_EQ(std::memcmp(e.GetVertices(), e.GetVertices() + 4 * k * e.GetStride(), e.GetStride()), 0);
}

TEST_F(ShapeTest, DegenerateEllipseCollapsesToItsCentre)
{
    CFilledEllipseParameters p;
    p.SetCoords(V(3, 4), 0.0f, 0.0f);
    p.SetTexCoords(V(0.25f, 0.5f), 0.25f, 0.0f);
    CFilledEllipse e;
    ASSERT_TRUE(e.Construct(p));
    ASSERT_EQ(e.GetVertexCount(), 3u);
    for (uint32 i = 0; i < 3; ++i) {
        EXPECT_AT(e, i, 3, 4);
        // The texture radius still applies when the shape has no size: s is 0.25 + 0.25 = 0.5 at
        // all three vertices.
        EXPECT_EQ(At(e, i, 1).x, 0.5f);
        EXPECT_EQ(At(e, i, 1).y, 0.5f);
    }
}

TEST_F(ShapeTest, BuffersAreReusedAndAFailedGrowthEmptiesTheShape)
{
    CFilledEllipseParameters big, small;
    big.SetCoords(V(0, 0), 100.0f, 50.0f);
    small.SetCoords(V(0, 0), 10.0f, 10.0f);
    CFilledEllipse e;
    ASSERT_TRUE(e.Construct(big));
    {
        // The big shape was built first, so its buffer already has room for both of these.
        // Shrinking to the small shape must keep that room, or building the big one again would
        // allocate.
        qortest::ScopedHeapFaults count(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(e.Construct(small));
        ASSERT_TRUE(e.Construct(big));
        EXPECT_EQ(count.Requests(), 0u) << "no shape needs more than before";
    }
    CFilledEllipseParameters huge;
    huge.SetCoords(V(0, 0), 5000.0f, 5000.0f);
    // Stays in force until the test ends. The huge shape cannot fit the existing buffer, and after
    // the refusal the vertex count must be 0, so that the previous shape is not drawn by mistake.
    qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_FALSE(e.Construct(huge));
    EXPECT_EQ(e.GetVertexCount(), 0u);
}

TEST_F(ShapeTest, RendererPicksTheShapeAndTexturingByTheRecord)
{
    qortest::DrawRecordingRenderer r;
    CShapeRenderer shapes(&r);
    CCircleParameters circle;
    circle.SetCoords(V(0, 0), 10.0f);
    CFilledCircleParameters disc;
    disc.SetCoords(V(0, 0), 10.0f);
    CFilledRectangleParameters textured;
    textured.SetCoords(V(0, 0), V(1, 1));
    textured.SetTexCoords(V(0, 0), V(1, 1));
    CRectangleParameters outline;
    outline.SetCoords(V(0, 0), V(10, 20));
    shapes.Draw(circle);
    shapes.Draw(disc);
    shapes.Draw(textured);
    shapes.Draw(outline);
    std::vector<std::string> summary;
    // Cuts the coordinates off each log line. A line without " (" gives npos, and substr then
    // keeps it whole, as for the flag changes.
    for (const auto& line : r.log)
        summary.push_back(line.substr(0, line.find(" (")));
    // Each draw is preceded by its own flag change, so no shape inherits the texturing state of
    // the one before: the outline drawn after the textured rectangle resets flag 16 again.
    EXPECT_EQ(summary, (std::vector<std::string>{"ResetFlag 16", "DrawLineStrip 17", "ResetFlag 16",
                                                 "DrawTriangleStrip 16", "SetFlag 16", "DrawTriangleStrip 4 tex",
                                                 "ResetFlag 16", "DrawLineStrip 4"}));
    EXPECT_EQ(r.log.back(), "DrawLineStrip 4 (0,20) (10,20) (10,0) (0,0) [0 1 2 3 0]");
}

TEST_F(ShapeTest, UnknownTypeDrawsNothing)
{
    // Inherits a usable line record and changes only the reported type, so the choice must rest on
    // GetType and not on the class. Not even a flag change may reach the renderer.
    class Other : public CLineParameters {
    public:
        int GetType() const override { return 7; }
    };
    qortest::DrawRecordingRenderer r;
    CShapeRenderer shapes(&r);
    shapes.Draw(Other());
    EXPECT_TRUE(r.log.empty());
}

} // namespace ShapeRenderer_test
} // namespace
