// The OpenGL back end's draws under real GL, read back against images worked out by hand: the
// default culling, the three matrices and 1/8-pixel positions, blending, a depth comparison set
// while the test was off, the point size of the built-in programs, batching against none, and
// the order of named batches.
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/PackedPolygon.h>
#include <support/CaptureLog.h>
#include <support/ForwardingGL.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/PlatformFixture.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {
namespace OpenGLRendererDrawGL_test {

using renderer::IRenderer;
using renderer::TColor;
using R = IRenderer;

constexpr int kSize = 64;

// The shared fixture's renderer, cleared to opaque black, with identity matrices.
class OpenGLRendererDrawGL : public qortest::RendererGLTest {
protected:
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ClearOpaqueBlack();
    }
    // An axis-aligned quad in clip space as a two-triangle strip, counter-clockwise.
    static void Quad(float* out, float x0, float y0, float x1, float y1, float z = 0.0f)
    {
        const float v[12] = {x0, y0, z, x1, y0, z, x0, y1, z, x1, y1, z};
        for (int i = 0; i < 12; ++i)
            out[i] = v[i];
    }
    static R::TPolygonUnpacked Solid(const float* positions, int32 count, const uint8* colors = nullptr)
    {
        return {count, positions, nullptr, colors, nullptr, 0, nullptr};
    }
    // Pixels of exactly that colour (alpha not compared).
    static int Count(const qortest::RgbaImage& image, uint8 r, uint8 g, uint8 b)
    {
        int n = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const unsigned char* px = image.At(x, y);
                n += px[0] == r && px[1] == g && px[2] == b ? 1 : 0;
            }
        }
        return n;
    }
    static std::string Rgba(const unsigned char* px)
    {
        return std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]) + "," +
               std::to_string(px[3]);
    }
};

TEST_F(OpenGLRendererDrawGL, DefaultStateCullsAClockwiseTriangle)
{
    const float ccw[9] = {-1, -1, 0, 0, -1, 0, -1, 1, 0};
    const float cw[9] = {0, -1, 0, 0, 1, 0, 1, -1, 0};
    Renderer().SetColor(TColor(255, 0, 0, 255));
    Renderer().DrawTriangles(Solid(ccw, 3));
    Renderer().SetColor(TColor(0, 255, 0, 255));
    Renderer().DrawTriangles(Solid(cw, 3));
    const qortest::RgbaImage image = Read();
    // Top row first: the left triangle's interior is near its right angle at the bottom left.
    EXPECT_EQ(Rgba(image.At(4, 59)), "255,0,0,255");
    EXPECT_EQ(Count(image, 0, 255, 0), 0);
    EXPECT_GT(Count(image, 255, 0, 0), 400);
}

// Positions in 1/8 pixel as int16, moved by the model, scaled by the view, and a y-down
// orthographic projection of the 64 x 64 viewport: the rectangle (10, 5)-(30, 15), top row first.
TEST_F(OpenGLRendererDrawGL, TranslatedRectangleThroughTheThreeMatricesLandsOnItsPixels)
{
    using ShortPositions = renderer::PackedPolygon<2, short, false, 0, float, false, 0, unsigned char, true, 0,
                                                   float, false>;
    // Matrices in GL's column order: translation in elements 12 to 14.
    const float projection[16] = {2.0f / kSize, 0, 0, 0, 0, -2.0f / kSize, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    const float view[16] = {0.125f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 80, 40, 0, 1};
    Renderer().LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>(projection));
    Renderer().LoadMatrix(R::EMatrix_View, pz::Mat4<float>(view));
    Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>(model));
    // Top left, bottom left, top right, bottom right: counter-clockwise once y points down.
    const short vertices[8] = {0, 0, 0, 80, 160, 0, 160, 80};
    Renderer().SetColor(TColor(255, 255, 255, 255));
    Renderer().DrawTriangleStrip(ShortPositions(4, vertices));
    qortest::RgbaImage expected(kSize, kSize, 0, 0, 0, 255);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x)
            expected.At(x, y)[0] = expected.At(x, y)[1] = expected.At(x, y)[2] = 255;
    EXPECT_TRUE(qortest::ImagesMatch(Read(), expected, 0));
}

TEST_F(OpenGLRendererDrawGL, HalfTransparentRedOverBlue)
{
    Renderer().SetClearColor(TColor(0, 0, 255, 255));
    Renderer().ClearColorBuffer();
    Renderer().SetFlag(R::EFlg_Blend);
    Renderer().SetColor(TColor(255, 0, 0, 128));
    float quad[12];
    Quad(quad, -1, -1, 1, 1);
    Renderer().DrawTriangleStrip(Solid(quad, 4));
    const qortest::RgbaImage image = Read();
    const unsigned char* px = image.At(kSize / 2, kSize / 2);
    EXPECT_EQ(int(px[0]), 128);
    EXPECT_EQ(int(px[1]), 0);
    EXPECT_NEAR(int(px[2]), 127, 1);
    EXPECT_EQ(int(px[3]), 255);
}

// The comparison is held back while the test is off and goes out with it.
TEST_F(OpenGLRendererDrawGL, GreaterSetWhileTheDepthTestWasOffLetsTheFarQuadWin)
{
    Renderer().SetDepthTest(R::ECmp_Greater);
    float quad[12];
    Quad(quad, -1, -1, 1, 1);
    Renderer().SetColor(TColor(0, 0, 255, 255));
    Renderer().DrawTriangleStrip(Solid(quad, 4)); // GL sees a draw with the test off
    Renderer().SetDepthClearValue(0.0f);
    Renderer().ClearDepthBuffer();
    Renderer().SetFlag(R::EFlg_DepthTest);
    float nearQuad[12], farQuad[12];
    Quad(nearQuad, -1, -1, 1, 1, -0.5f);
    Quad(farQuad, -1, -1, 1, 1, 0.5f);
    Renderer().SetColor(TColor(0, 255, 0, 255));
    Renderer().DrawTriangleStrip(Solid(farQuad, 4));
    Renderer().SetColor(TColor(255, 0, 0, 255));
    Renderer().DrawTriangleStrip(Solid(nearQuad, 4));
    EXPECT_EQ(Rgba(Read().At(kSize / 2, kSize / 2)), "0,255,0,255");
}

// After a context loss the point program is made again while the pen stays: the new program
// must still get the pen as its size. Points sit on pixel centres, so 5 x 5 is exact.
TEST_F(OpenGLRendererDrawGL, PenFivePointsAreFiveByFiveAlsoInAProgramMadeAfterThePenWasSet)
{
    Renderer().SetPenWidth(5.0f);
    const float left[3] = {-0.484375f, 0.015625f, 0.0f};
    const float right[3] = {0.515625f, 0.015625f, 0.0f};
    Renderer().SetColor(TColor(255, 0, 0, 255));
    Renderer().DrawPoints(Solid(left, 1));
    EXPECT_EQ(Count(Read(), 255, 0, 0), 25);
    Renderer().ResetContext(true);
    Renderer().LoadDefaultState();
    Renderer().BeginFrame(false);
    Renderer().SetColor(TColor(0, 255, 0, 255));
    Renderer().DrawPoints(Solid(right, 1));
    const qortest::RgbaImage image = Read();
    EXPECT_EQ(Count(image, 255, 0, 0), 25);
    EXPECT_EQ(Count(image, 0, 255, 0), 25);
}

// Counts the draw calls that reach GL.
class DrawCountingGL : public qortest::ForwardingGL {
public:
    int draws = 0;
    void glDrawArrays(GLenum mode, GLint first, GLsizei count) override
    {
        ++draws;
        m_target.glDrawArrays(mode, first, count);
    }
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override
    {
        ++draws;
        m_target.glDrawElements(mode, count, type, indices);
    }
};

// Strips of odd vertex counts with culling on: the batcher's joins keep each strip's winding.
// The batched pass must really be one draw, or the two images would both be unbatched.
TEST_F(OpenGLRendererDrawGL, BatchedAndUnbatchedStripsGiveTheSameImage)
{
    const float strips[2][15] = {
        {-0.9f, -0.9f, 0, -0.5f, -0.9f, 0, -0.9f, -0.5f, 0, -0.5f, -0.5f, 0, -0.9f, -0.1f, 0},
        {0.1f, 0.1f, 0, 0.6f, 0.1f, 0, 0.1f, 0.6f, 0, 0.6f, 0.6f, 0, 0.1f, 0.9f, 0},
    };
    const float triangle[9] = {-0.2f, 0.2f, 0, 0.0f, 0.2f, 0, -0.2f, 0.6f, 0};
    qortest::RgbaImage images[2];
    int draws[2] = {};
    for (int batching = 0; batching < 2; ++batching) {
        Renderer().ClearColorBuffer();
        if (batching)
            Renderer().EnableDrawCallBatching();
        Renderer().SetColor(TColor(255, 255, 0, 255));
        {
            DrawCountingGL counting;
            Renderer().DrawTriangleStrip(Solid(strips[0], 5));
            Renderer().DrawTriangleStrip(Solid(triangle, 3));
            Renderer().DrawTriangleStrip(Solid(strips[1], 5));
            Renderer().FlushDrawCalls();
            draws[batching] = counting.draws;
        }
        images[batching] = Read();
        Renderer().DisableDrawCallBatching();
    }
    EXPECT_EQ(draws[0], 3);
    EXPECT_EQ(draws[1], 1);
    EXPECT_GT(Count(images[0], 255, 255, 0), 300);
    EXPECT_TRUE(qortest::ImagesMatch(images[1], images[0], 0));
}

// Batches are drawn in ascending id order whatever order they were opened and filled in.
TEST_F(OpenGLRendererDrawGL, NamedBatchesThreeOneSevenShowSevenOnTop)
{
    const struct {
        int32 id;
        TColor color;
        float x;
    } batches[] = {{3, TColor(255, 0, 0, 255), -0.6f}, {1, TColor(0, 255, 0, 255), -0.8f}, {7, TColor(0, 0, 255, 255), -0.4f}};
    float quads[3][12];
    for (int i = 0; i < 3; ++i) {
        Renderer().SetColor(batches[i].color);
        Renderer().BeginDrawCallBatch(batches[i].id, renderer::EAttr_Position);
        Quad(quads[i], batches[i].x, -0.5f, batches[i].x + 1.0f, 0.5f);
        Renderer().DrawTriangleStrip(Solid(quads[i], 4));
    }
    const qortest::RgbaImage image = Read();
    // Columns of each overlap, top row first, at mid height: x = -0.7 (1 alone), -0.5 (1 and 3),
    // 0.0 (all three).
    EXPECT_EQ(Rgba(image.At(9, kSize / 2)), "0,255,0,255");
    EXPECT_EQ(Rgba(image.At(16, kSize / 2)), "255,0,0,255");
    EXPECT_EQ(Rgba(image.At(kSize / 2, kSize / 2)), "0,0,255,255");
}

// The renderer sees the narrow range from its start, so the line goes to the thick-line
// renderer: white within 9 px of the segment, black beyond 11 px, round past both ends.
TEST_F(OpenGLRendererDrawGL, WidthTwentyLineBeyondTheLineRangeIsARoundCappedCapsule)
{
    qortest::NarrowLineRangeGL narrow; // a pen of 20 is beyond its range
    std::unique_ptr<IRenderer> wide(IRenderer::ProduceModule(pz::function<bool>()));
    ASSERT_NE(wide, nullptr);
    wide->SetScreenFramebuffer(wide->GetSystemActiveFrameBuffer());
    wide->LoadDefaultState();
    wide->BeginFrame(false);
    wide->SetViewport(0, 0, kSize, kSize);
    // Pixel coordinates with y down.
    const float projection[16] = {2.0f / kSize, 0, 0, 0, 0, -2.0f / kSize, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    wide->LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>(projection));
    wide->ResetFlag(R::EFlg_CullFace);
    wide->SetPenWidth(20.0f);
    wide->SetColor(TColor(255, 255, 255, 255));
    const float ends[4] = {20.5f, 32.5f, 43.5f, 32.5f};
    wide->DrawLines(R::TPolygonUnpacked_2D{2, ends, nullptr, nullptr, nullptr, 0, nullptr});
    wide->FlushDrawCalls();
    const qortest::RgbaImage actual = Harness().ReadPixels();
    wide.reset();

    qortest::RgbaImage expected = actual;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double beyond = std::max(0.0, std::max(ends[0] - (x + 0.5), (x + 0.5) - ends[2]));
            const double distance = std::hypot(beyond, (y + 0.5) - ends[1]);
            unsigned char* px = expected.At(x, y);
            if (distance <= 9.0 || distance >= 11.0) {
                px[0] = px[1] = px[2] = distance <= 9.0 ? 255 : 0;
                px[3] = 255;
            }
        }
    }
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 0));
    EXPECT_EQ(int(actual.At(52, 41)[0]), 0) << "a square cap's corner is covered";
    EXPECT_EQ(int(actual.At(60, 32)[0]), 0);
}

} // namespace OpenGLRendererDrawGL_test
} // namespace
