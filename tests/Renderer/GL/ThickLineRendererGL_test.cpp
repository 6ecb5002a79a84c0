// Thick-line strips drawn with raw GL under a pixel projection, beside the analytic shape: every
// pixel centre within 9 px of the line is covered, none beyond 11 px, so the ends are round
// where a square cap would fill the corners.
#include <Renderer/ThickLineRenderer.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/StripRecorder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace ThickLineRendererGL_test {

using renderer::CThickLineRenderer;
using renderer::IRenderer;

const char* const kVertexSource = R"(
attribute vec2 avPosition;
uniform vec2 uvPixelSize;
void main() { gl_Position = vec4(avPosition.x * uvPixelSize.x - 1.0, 1.0 - avPosition.y * uvPixelSize.y, 0.0, 1.0); }
)";
const char* const kFragmentSource = R"(
#ifdef GL_ES
precision mediump float;
#endif
void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }
)";

// The distance from (x, y) to the segment a-b.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::max(0.0, std::min(1.0, ((x - ax) * dx + (y - ay) * dy) / len2)) : 0.0;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

class ThickLineRendererGL : public qortest::GLTest {
protected:
    // Draws the strip as it was handed over, white on black, in pixel coordinates (y down).
    void DrawStrip(const qortest::StripRecorder::Strip& strip)
    {
        std::string log;
        const GLuint program = Harness().BuildProgram(kVertexSource, kFragmentSource, &log);
        ASSERT_NE(program, 0u) << log;
        Gl().glUseProgram(program);
        Gl().glUniform2f(Gl().glGetUniformLocation(program, "uvPixelSize"), 2.0f / kSize, 2.0f / kSize);
        Gl().glViewport(0, 0, kSize, kSize);
        Gl().glClearColor(0, 0, 0, 1);
        Gl().glClear(GL_COLOR_BUFFER_BIT);
        const GLint position = Gl().glGetAttribLocation(program, "avPosition");
        ASSERT_GE(position, 0);
        Gl().glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, strip.positions.data());
        Gl().glEnableVertexAttribArray(GLuint(position));
        Gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, strip.vertexCount);
        Gl().glDisableVertexAttribArray(GLuint(position));
        Gl().glUseProgram(0);
        Gl().glDeleteProgram(program);
    }
};

// Width 20 (18 vertices a segment). Each case names a pixel centre that a square cap would cover
// (12.7 px diagonally beyond an end) and that must stay empty.
TEST_F(ThickLineRendererGL, CapsulesCoverTheRoundedShape)
{
    const struct {
        const char* name;
        bool strip;
        std::vector<float> points;
        float cornerX, cornerY;
    } cases[] = {
        {"segment", false, {20.5f, 32.5f, 43.5f, 32.5f}, 52.5f, 41.5f},
        {"two-segments", false, {12.5f, 14.5f, 12.5f, 48.5f, 50.5f, 52.5f, 30.5f, 14.5f}, 21.5f, 5.5f},
        {"polyline", true, {12.5f, 50.5f, 30.5f, 20.5f, 52.5f, 48.5f}, 15.5f, 62.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::StripRecorder recorder;
        CThickLineRenderer lines(&recorder);
        lines.SetLineWidth(20);
        const IRenderer::TPolygonUnpacked_2D polygon{int32(c.points.size() / 2), c.points.data(), nullptr, nullptr,
                                                     nullptr, 0, nullptr};
        if (c.strip)
            lines.DrawLineStrip(polygon);
        else
            lines.DrawLines(polygon);
        ASSERT_EQ(recorder.strips.size(), 1u);
        DrawStrip(recorder.strips[0]);
        const qortest::RgbaImage actual = Harness().ReadPixels();
        ASSERT_EQ(actual.width, kSize);
        EXPECT_TRUE(qortest::WritePng(actual, qortest::ImageOutputFolder() + "/ThickLineRendererGL-" + c.name + ".png"));

        // The analytic shape: white within 9 px, black beyond 11; the antialiasing band between
        // keeps what was drawn.
        qortest::RgbaImage expected = actual;
        const std::size_t pointCount = c.points.size() / 2;
        const std::size_t step = c.strip ? 1 : 2;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                double distance = 1e9;
                for (std::size_t s = 0; s + 1 < pointCount; s += step) {
                    const float* p = &c.points[2 * s];
                    distance = std::min(distance, SegmentDistance(x + 0.5, y + 0.5, p[0], p[1], p[2], p[3]));
                }
                unsigned char* px = expected.At(x, y);
                if (distance <= 9.0 || distance >= 11.0) {
                    const unsigned char v = distance <= 9.0 ? 255 : 0;
                    px[0] = px[1] = px[2] = v;
                    px[3] = 255;
                }
            }
        }
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 0, std::string("ThickLineRendererGL-") + c.name));
        const int cx = int(c.cornerX), cy = int(c.cornerY);
        EXPECT_EQ(actual.At(cx, cy)[0], 0) << "the corner beyond an end is covered";
    }
}

} // namespace ThickLineRendererGL_test
} // namespace
