#include "support/CanvasGLFixture.h"
#include "support/ImageCompare.h"
#include "support/YuvFrames.h"
#include <APIExtensions/BufferRenderer.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {
namespace BufferRendererGL_test {

// Draws the frame renderer's current frame in the canvas's drawing callback.
class FrameOnRender : public qor::ICanvasListener {
public:
    void onRender(const qor::IOpenGLContext&) override
    {
        if (video)
            video->RenderFrame();
    }
    qorImpl::CBufferRenderer* video = nullptr;
};

// GL's linear sampling of a plane of width x height texels at texture coordinates (u, v): texel
// centres at (i + 0.5) / size, edges clamped; at(i, j) gives a texel's byte.
template <class At> double Sample(int width, int height, double u, double v, At at)
{
    const double x = u * width - 0.5, y = v * height - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const auto texel = [&](int i, int j) {
        return at(std::min(std::max(i, 0), width - 1), std::min(std::max(j, 0), height - 1)) / 255.0;
    };
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

// The colour the video shader gives at texture coordinates (u, v), both planes sampled linearly.
void Shade(qortest::YuvFrame& frame, double u, double v, bool crFirst, unsigned char* px)
{
    const int cw = frame.width / 2, ch = frame.height / 2;
    const double luma = Sample(frame.width, frame.height, u, v, [&](int i, int j) { return frame.Y(i, j); });
    const double first = Sample(cw, ch, u, v, [&](int i, int j) { return frame.C(i, j, 0); });
    const double second = Sample(cw, ch, u, v, [&](int i, int j) { return frame.C(i, j, 1); });
    double rgb[3];
    qortest::VideoShaderRgb(luma, crFirst ? second : first, crFirst ? first : second, rgb);
    for (int i = 0; i < 3; ++i)
        px[i] = static_cast<unsigned char>(std::lround(rgb[i] * 255));
    px[3] = 255;
}

// The frame as the video shader shows it at scale times its size (upright or turned half way).
qortest::RgbaImage Expected(qortest::YuvFrame& frame, bool crFirst, bool halfTurn, int scale)
{
    qortest::RgbaImage image(frame.width * scale, frame.height * scale);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double u = (x + 0.5) / image.width, v = (y + 0.5) / image.height;
            Shade(frame, halfTurn ? 1 - u : u, halfTurn ? 1 - v : v, crFirst, image.At(x, y));
        }
    return image;
}

// The rectangle of image at (left, top), alpha read as 255: the screen keeps the destination
// alpha, so only colours are compared.
qortest::RgbaImage Colours(const qortest::RgbaImage& image, int left, int top, int width, int height)
{
    qortest::RgbaImage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::copy(image.At(left + x, top + y), image.At(left + x, top + y) + 3, out.At(x, y));
            out.At(x, y)[3] = 255;
        }
    return out;
}

class BufferRendererGL : public qortest::CanvasGLTest {
protected:
    // A frame renderer drawing in the drawing callback of a canvas over the whole screen; null
    // when the screen cannot be made.
    qorImpl::CBufferRenderer* FrameRenderer()
    {
        m_screen = Make(Host(false, kSize, kSize));
        if (!m_screen)
            return nullptr;
        qorImpl::CCanvas* canvas = Canvas(&m_listener);
        EXPECT_EQ(canvas->AttachRenderingArea(*m_screen, {0.f, 0.f, 1.f, 1.f}), 0);
        auto made = qorImpl::CBufferRenderer::Produce(m_handles.back(), m_screen->GetRenderer());
        EXPECT_EQ(made.second, 0);
        m_video.reset(made.first);
        m_listener.video = made.first;
        return made.first;
    }
    void TearDown() override
    {
        m_listener.video = nullptr;
        m_video.reset();
        qortest::CanvasGLTest::TearDown();
    }

    qorImpl::CScreen* m_screen = nullptr;
    FrameOnRender m_listener;
    std::unique_ptr<qorImpl::CBufferRenderer> m_video;
};

TEST_F(BufferRendererGL, FramesMatchTheShaderFormulaEvaluatedOnTheCpu)
{
    const struct {
        const char* name;
        int format, orientation;
        bool crFirst, halfTurn;
        int size, fit, scale, offset; // the frame's size; where the fit puts it
    } cases[] = {
        {"nv12", 7, 0, false, false, kSize, 2, 1, 0},
        {"nv21", 8, 0, true, false, kSize, 2, 1, 0},
        {"nv12_half_turn", 7, 4, false, true, kSize, 2, 1, 0},
        {"nv12_centred", 7, 0, false, false, kSize / 2, 2, 1, kSize / 4},
        {"nv21_doubled", 8, 0, true, false, kSize / 2, 0, 2, 0},
    };
    qorImpl::CBufferRenderer* video = FrameRenderer();
    ASSERT_NE(video, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::YuvFrame frame = qortest::GradientFrame(c.size, c.size);
        video->SetFrameFit(qor::EFrameFit(c.fit));
        video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(frame.Luma(), frame.width, frame.height, c.format),
                           qor::sense::IOrientation::EOrientationType(c.orientation));
        ASSERT_EQ(m_screen->Render(), 0);
        const int side = c.size * c.scale;
        const qortest::RgbaImage actual = Colours(Harness().ReadPixels(), c.offset, c.offset, side, side);
        EXPECT_TRUE(qortest::ImagesMatch(actual, Expected(frame, c.crFirst, c.halfTurn, c.scale), 3,
                                         std::string("buffer_renderer_") + c.name));
    }
}

// Rows of an odd length reach the textures unpadded, made and then refilled in place. (That
// nothing past a plane is read is the unit tests' business: GL's own reads escape
// AddressSanitizer.)
TEST_F(BufferRendererGL, AnOddSizedFrameIsDrawnWhole)
{
    qorImpl::CBufferRenderer* video = FrameRenderer();
    ASSERT_NE(video, nullptr);
    const int w = 641, h = 481;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        qortest::YuvFrame model = qortest::GradientFrame(w, h);
        if (round == 1)
            for (auto& b : model.bytes)
                b = static_cast<unsigned char>(255 - b);
        // Exactly the frame's bytes on the heap.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[model.bytes.size()]);
        std::copy(model.bytes.begin(), model.bytes.end(), bytes.get());
        video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(bytes.get(), w, h, 7),
                           qor::sense::IOrientation::EOrientationType(0));
        ASSERT_EQ(m_screen->Render(), 0);
        EXPECT_NE(video->GetLumaTexture(), qorImpl::CBufferRenderer::kNone);
        // Fit 0: the width fills the canvas, the height is centred; the rows inside the frame's
        // edges are compared with the shader's colours at their pixel centres.
        const double scale = double(kSize) / w, top = (kSize - h * scale) / 2;
        const int firstRow = int(std::ceil(top)), rows = int(std::floor(top + h * scale)) - firstRow;
        qortest::RgbaImage expected(kSize, rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < kSize; ++x)
                Shade(model, (x + 0.5) / kSize, (firstRow + y + 0.5 - top) / (h * scale), false, expected.At(x, y));
        const qortest::RgbaImage actual = Colours(Harness().ReadPixels(), 0, firstRow, kSize, rows);
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 3, "buffer_renderer_odd_" + std::to_string(round)));
    }
}

} // namespace BufferRendererGL_test
} // namespace
