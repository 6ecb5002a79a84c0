// The OpenGL back end's clears under real GL, read back: the clear colour's bytes, the scissor
// rectangle in GL window coordinates, and a depth clear that GL last saw with depth writes off.
#include <Renderer/OpenGLRenderer.h>
#include <support/CaptureLog.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/PlatformFixture.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace OpenGLRendererGL_test {

using renderer::IRenderer;
using renderer::TColor;
using R = IRenderer;

constexpr int kSize = 64;

// The renderer of the shared fixture, with raw-GL drawing beside it.
class OpenGLRendererGL : public qortest::RendererGLTest {
protected:
    // Draws count vertices in green with raw GL, position from vertices (2 floats each) and the
    // vertex shader's body as given; under GL_LESS when depthTest, the GL state restored after.
    void DrawGreen(const char* body, GLenum primitive, const float* vertices, int count, bool depthTest)
    {
        const std::string vertexSource = std::string("attribute vec2 avPosition;\nvoid main() { ") + body + " }\n";
        std::string log;
        const GLuint program = Harness().BuildProgram(
            vertexSource.c_str(),
            "#ifdef GL_ES\nprecision mediump float;\n#endif\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n",
            &log);
        ASSERT_NE(program, 0u) << log;
        QOpenGLFunctions& gl = Harness().Gl();
        gl.glUseProgram(program);
        const GLint position = gl.glGetAttribLocation(program, "avPosition");
        ASSERT_GE(position, 0);
        gl.glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, vertices);
        gl.glEnableVertexAttribArray(GLuint(position));
        gl.glDisable(GL_CULL_FACE);
        if (depthTest) {
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthFunc(GL_LESS);
        }
        gl.glDrawArrays(primitive, 0, count);
        gl.glDisableVertexAttribArray(GLuint(position));
        gl.glDisable(GL_DEPTH_TEST);
        gl.glUseProgram(0);
        gl.glDeleteProgram(program);
    }
    // The pixel at GL window coordinates (x, y): y counts from the bottom row.
    static const unsigned char* GLPixel(const qortest::RgbaImage& image, int x, int y)
    {
        return image.At(x, kSize - 1 - y);
    }
};

TEST_F(OpenGLRendererGL, ClearColourBytesReadBackUnchanged)
{
    Renderer().SetClearColor(TColor(0x80FF0000));
    Renderer().ClearColorBuffer();
    const qortest::RgbaImage image = Harness().ReadPixels();
    const unsigned char* px = image.At(kSize / 2, kSize / 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(px), 4), std::string("\x00\x00\xFF\x80", 4));
}

TEST_F(OpenGLRendererGL, ScissoredClearCoversOnlyTheRectangleInWindowCoordinates)
{
    Renderer().SetClearColor(TColor(0, 0, 0, 255));
    Renderer().ClearColorBuffer();
    Renderer().EnableScissors(10, 20, 30, 40);
    Renderer().SetClearColor(TColor(255, 0, 0, 255));
    Renderer().ClearColorBuffer();
    const qortest::RgbaImage image = Harness().ReadPixels();
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
            const unsigned char* px = GLPixel(image, x, y);
            if (px[0] != (inside ? 255 : 0) || px[1] != 0 || px[2] != 0)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Depth writes off reach GL with a draw's state; the clear is then requested with writes on and
// the test off. The harness draws a far quad under GL_LESS afterwards: it shows only where the
// depth buffer was really cleared to 1.
TEST_F(OpenGLRendererGL, DepthClearAfterWritesWentOffStillClears)
{
    Renderer().SetDepthClearValue(0.0f);
    Renderer().ClearDepthBuffer(); // everything near
    Renderer().SetFlag(R::EFlg_DepthTest);
    Renderer().SetDepthWriteMask(false);
    static_cast<renderer::COpenGLRenderer&>(Renderer()).UpdateDepthStencilState(false);
    Renderer().ResetFlag(R::EFlg_DepthTest);
    Renderer().SetDepthWriteMask(true);
    Renderer().SetDepthClearValue(1.0f);
    Renderer().ClearDepthBuffer();
    Renderer().SetClearColor(TColor(0, 0, 0, 255));
    Renderer().ClearColorBuffer();

    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    DrawGreen("gl_Position = vec4(avPosition, 0.9, 1.0);", GL_TRIANGLE_STRIP, quad, 4, true);

    const qortest::RgbaImage image = Harness().ReadPixels();
    const unsigned char* px = image.At(kSize / 2, kSize / 2);
    EXPECT_EQ(int(px[1]), 255) << "the far quad is hidden: the depth buffer was not cleared";
}

// The back end's set-up lets the shader size points: a desktop compatibility context ignores
// gl_PointSize unless program point size is on.
TEST_F(OpenGLRendererGL, ShaderPointSizeTakesEffectAfterSetUp)
{
    Renderer().SetClearColor(TColor(0, 0, 0, 255));
    Renderer().ClearColorBuffer();
    const float centre[2] = {0.0f, 0.0f};
    DrawGreen("gl_Position = vec4(avPosition, 0.0, 1.0); gl_PointSize = 9.0;", GL_POINTS, centre, 1, false);
    const qortest::RgbaImage image = Harness().ReadPixels();
    int green = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            green += image.At(x, y)[1] == 255 ? 1 : 0;
    EXPECT_EQ(green, 81);
}

} // namespace OpenGLRendererGL_test
} // namespace
