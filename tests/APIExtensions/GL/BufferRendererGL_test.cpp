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

// GL's linear sampling of one byte of the half-size chroma plane at texture coordinates (u, v):
// texel centres at (i + 0.5) / size, edges clamped.
double ChromaSample(qortest::YuvFrame& frame, double u, double v, int byte)
{
    const int cw = frame.width / 2, ch = frame.height / 2;
    const double x = u * cw - 0.5, y = v * ch - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int cx, int cy) {
        return frame.C(std::min(std::max(cx, 0), cw - 1), std::min(std::max(cy, 0), ch - 1), byte) / 255.0;
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// The frame as the video shader shows it pixel for pixel (fit 2, the frame as large as the
// canvas): each pixel centre samples its own luma texel and the chroma plane between texels.
qortest::RgbaImage Expected(qortest::YuvFrame& frame, bool crFirst, bool halfTurn)
{
    qortest::RgbaImage image(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const int sx = halfTurn ? frame.width - 1 - x : x, sy = halfTurn ? frame.height - 1 - y : y;
            const double u = (sx + 0.5) / frame.width, v = (sy + 0.5) / frame.height;
            const double first = ChromaSample(frame, u, v, 0), second = ChromaSample(frame, u, v, 1);
            double rgb[3];
            qortest::VideoShaderRgb(frame.Y(sx, sy) / 255.0, crFirst ? second : first, crFirst ? first : second, rgb);
            unsigned char* px = image.At(x, y);
            for (int i = 0; i < 3; ++i)
                px[i] = static_cast<unsigned char>(std::lround(rgb[i] * 255));
            px[3] = 255;
        }
    return image;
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
    } cases[] = {
        {"nv12", 7, 0, false, false},
        {"nv21", 8, 0, true, false},
        {"nv12_half_turn", 7, 4, false, true},
    };
    qorImpl::CBufferRenderer* video = FrameRenderer();
    ASSERT_NE(video, nullptr);
    video->SetFrameFit(qor::EFrameFit(2));
    qortest::YuvFrame frame = qortest::GradientFrame(kSize, kSize);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(frame.Luma(), frame.width, frame.height, c.format),
                           qor::sense::IOrientation::EOrientationType(c.orientation));
        ASSERT_EQ(m_screen->Render(), 0);
        qortest::RgbaImage actual = Harness().ReadPixels();
        // The screen keeps the destination alpha: colours only.
        for (std::size_t i = 3; i < actual.px.size(); i += 4)
            actual.px[i] = 255;
        EXPECT_TRUE(qortest::ImagesMatch(actual, Expected(frame, c.crFirst, c.halfTurn), 3,
                                         std::string("buffer_renderer_") + c.name));
    }
}

// Rows of an odd length reach the textures unpadded, made and then refilled in place (checked
// under AddressSanitizer too: nothing past either plane is read).
TEST_F(BufferRendererGL, AnOddSizedFrameIsDrawnWhole)
{
    qorImpl::CBufferRenderer* video = FrameRenderer();
    ASSERT_NE(video, nullptr);
    const int w = 641, h = 481;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        qortest::YuvFrame model = qortest::GradientFrame(w, h);
        // Exactly the frame's bytes on the heap.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[model.bytes.size()]);
        std::copy(model.bytes.begin(), model.bytes.end(), bytes.get());
        video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(bytes.get(), w, h, 7),
                           qor::sense::IOrientation::EOrientationType(0));
        ASSERT_EQ(m_screen->Render(), 0);
        EXPECT_NE(video->GetLumaTexture(), qorImpl::CBufferRenderer::kNone);
        // Fit 0: the frame scaled into the canvas, its middle row across the whole width.
        const qortest::RgbaImage actual = Harness().ReadPixels();
        const unsigned char* left = actual.At(0, kSize / 2);
        const unsigned char* right = actual.At(kSize - 1, kSize / 2);
        EXPECT_NE(std::vector<unsigned char>(left, left + 3), std::vector<unsigned char>(right, right + 3))
            << "the gradient spans the canvas";
    }
}

} // namespace BufferRendererGL_test
} // namespace
