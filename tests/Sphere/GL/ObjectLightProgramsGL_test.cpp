// The main controller's built-in lit programs under real GL: both compile and link through the
// renderer's shader manager, and a screen-filling quad drawn with each reads back as the Lambert
// term evaluated here on the CPU (untextured: colour scaled, alpha 1; textured: the texel's rgb
// scaled by the colour, its alpha kept).
#include <Sphere/MainController.h>
#include <Sphere/ShaderContainer.h>
#include <Renderer/IShaderProgram.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace {
namespace ObjectLightProgramsGL_test {

// Each test asks the MainController made in SetUp for a program by name, and Draw fills the target
// with one quad through raw GL and returns the pixels. The reference comes from the same LightCase
// on the CPU: LightFactor gives one brightness for the whole quad, and Quantise turns the scaled
// colour into bytes. Because each normal is the same, nothing varies across the image except the
// texel quadrants. Program can return null, so the tests assert on it before they draw.
constexpr int kSize = 32;
using V3 = std::array<double, 3>;
using M4 = std::array<float, 16>; // column order

// Clamps before scaling, as GL does when it writes to an 8-bit normalised target. A red of 0.9 *
// 0.2 = 0.18 becomes 45.9 and rounds to 46.
unsigned char Quantise(double v)
{
    return static_cast<unsigned char>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0));
}

// max(0, L . normalize((N (n, 1)).xyz)), the vertex stage's light factor.
double LightFactor(const M4& normalMatrix, const V3& normal, const V3& light)
{
    // The matrix is in column order, so element (r, c) sits at 4 * c + r and the last column is
    // added whole. The "rotated" case shows a mix-up: (0.8, 0, 0.6) becomes (0, 0.8, 0.6) and
    // gives 0.96, while a transposed read would give (0, -0.8, 0.6) and 0.
    V3 t{};
    for (int r = 0; r < 3; ++r)
        t[r] = normalMatrix[r] * normal[0] + normalMatrix[4 + r] * normal[1] + normalMatrix[8 + r] * normal[2] +
               normalMatrix[12 + r];
    // Only the transformed normal is normalised. The light keeps its length, so (0, 0, 0.9) in
    // "facing" yields 0.9 and not 1.
    const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    return std::max(0.0, (light[0] * t[0] + light[1] * t[1] + light[2] * t[2]) / len);
}

// 2 x 2 RGBA texels, row 0 at v = 0.
const unsigned char kTexels[2][2][4] = {{{230, 40, 40, 255}, {40, 200, 60, 128}}, {{50, 60, 220, 30}, {220, 210, 50, 200}}};

class ObjectLightProgramsGL : public qortest::RendererGLTest {
protected:
    ObjectLightProgramsGL() : qortest::RendererGLTest(kSize) {}
    void SetUp() override
    {
        // A fatal assertion leaves only the function it is in, so the base's failure has to be
        // checked here before the controller is built.
        qortest::RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        // Made after the platform's heap is up: its maps live there.
        m_controller.reset(new MainController);
        m_controller->AddDefaultShaders();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the controller and its maps go before the base fixture is taken
        // down.
        m_controller.reset();
        qortest::RendererGLTest::TearDown();
    }
    // Null for an unknown name as well as for an entry that holds no shader.
    renderer::IShaderProgram* Program(const char* name)
    {
        auto found = m_controller->GetShaders().find(pz::StringA(name));
        if (found == m_controller->GetShaders().end() || !found->second)
            return nullptr;
        return found->second->GetShaderProgram(&Renderer());
    }
    // A quad over the whole target, u along x and v along y, every normal the same.
    qortest::RgbaImage Draw(renderer::IShaderProgram* program, const M4& normalMatrix, const V3& normal,
                            const V3& light, const std::array<float, 4>& colour, bool textured)
    {
        QOpenGLFunctions& gl = Harness().Gl();
        // Anything the renderer still holds back goes out before the raw calls below change GL
        // state behind it.
        Renderer().FlushDrawCalls();
        const GLuint id = program->GetHandle();
        gl.glUseProgram(id);
        // The corners are already in clip space, so the identity leaves them at -1 and 1 and the
        // quad covers every pixel. That is why no clear is needed.
        const M4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gl.glUniformMatrix4fv(gl.glGetUniformLocation(id, "umTransfMatrix"), 1, GL_FALSE, identity.data());
        gl.glUniformMatrix4fv(gl.glGetUniformLocation(id, "umNormalMatrix"), 1, GL_FALSE, normalMatrix.data());
        gl.glUniform3f(gl.glGetUniformLocation(id, "uvLightPosition"), float(light[0]), float(light[1]), float(light[2]));
        gl.glUniform4f(gl.glGetUniformLocation(id, "uColor"), colour[0], colour[1], colour[2], colour[3]);
        GLuint texture = 0;
        if (textured) {
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glGenTextures(1, &texture);
            gl.glBindTexture(GL_TEXTURE_2D, texture);
            gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
            // The default minifying filter expects mipmaps, and with only level 0 uploaded the
            // texture would be incomplete. Nearest sampling also keeps each quadrant one flat
            // colour.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glUniform1i(gl.glGetUniformLocation(id, "usTexSampler"), 0);
        }
        // x, y, z, w | u, v | nx, ny, nz
        float v[4][9];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float c[9] = {corners[i][0], corners[i][1], 0, 1, (corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2,
                                float(normal[0]), float(normal[1]), float(normal[2])};
            std::copy(c, c + 9, v[i]);
        }
        GLuint buffer = 0;
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
        // Offsets count floats within the nine of a vertex: the normal starts at 6, which is byte
        // 24 of a 36-byte stride.
        const struct {
            const char* name;
            int size, offset;
        } attributes[] = {{"avPosition", 4, 0}, {"avTexCoord", 2, 4}, {"avNormal", 3, 6}};
        GLint used[3];
        for (int i = 0; i < 3; ++i) {
            used[i] = gl.glGetAttribLocation(id, attributes[i].name);
            // The untextured program never reads the texture coordinates, so GL may drop them.
            if (textured || i != 1) {
                EXPECT_GE(used[i], 0) << attributes[i].name;
            }
            // GL reports -1 for an attribute that is not active; cast to GLuint it would be an
            // invalid index.
            if (used[i] < 0)
                continue;
            gl.glEnableVertexAttribArray(GLuint(used[i]));
            gl.glVertexAttribPointer(GLuint(used[i]), attributes[i].size, GL_FLOAT, GL_FALSE, 9 * sizeof(float),
                                     reinterpret_cast<const void*>(sizeof(float) * attributes[i].offset));
        }
        // With blending on, texel alphas such as 30 would mix the colour with what the target
        // held. Depth and culling could drop the quad altogether.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        qortest::RgbaImage image = Harness().ReadPixels();
        // No array may stay enabled once the buffer it points into is deleted.
        for (GLint a : used)
            if (a >= 0)
                gl.glDisableVertexAttribArray(GLuint(a));
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glDeleteBuffers(1, &buffer);
        if (texture)
            gl.glDeleteTextures(1, &texture);
        gl.glUseProgram(0);
        return image;
    }

    std::unique_ptr<MainController> m_controller;
};

struct LightCase {
    const char* what;
    M4 normalMatrix;
    V3 normal;
    V3 light;
    // Neither reference reads the fourth component, so the 0.3 and 0.5 in the cases would reveal a
    // program that lets it reach the output alpha.
    std::array<float, 4> colour;
};

// The light factors are 0.9, 0.872, about 0.969, 0.96 and 0. For "translated" the normal becomes
// (0.5, 0, 1.2) with length 1.3, and 1.26 / 1.3 gives 0.969. In "behind" the dot product is -1 and
// is clamped, so the colour must be black.
const LightCase kCases[] = {
    {"facing", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1}, {0, 0, 0.9}, {0.2f, 0.6f, 1.0f, 0.3f}},
    {"oblique", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0.6, 0.8}, {0.48, 0.6, 0.64}, {1.0f, 0.5f, 0.25f, 1.0f}},
    // The normal is carried with w = 1, so the matrix's translation moves it before normalising.
    {"translated", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0.2f, 1}, {0, 0, 1}, {0.6, 0, 0.8}, {0.9f, 0.9f, 0.4f, 0.5f}},
    {"rotated", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0.8, 0, 0.6}, {0, 0.6, 0.8}, {0.7f, 0.3f, 0.9f, 1.0f}},
    {"behind", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, -1}, {0, 0, 1}, {1.0f, 1.0f, 1.0f, 1.0f}},
};

TEST_F(ObjectLightProgramsGL, BothProgramsBuildThroughTheShaderManager)
{
    for (const char* name : {"worldDefaultObjectLight", "texturedObjectLight"}) {
        renderer::IShaderProgram* program = Program(name);
        ASSERT_NE(program, nullptr) << name;
        EXPECT_STREQ(program->GetName(), name);
        // Zero is GL's value for no program.
        EXPECT_NE(program->GetHandle(), 0u);
    }
}

TEST_F(ObjectLightProgramsGL, UntexturedIsTheLambertTermTimesTheColourWithOpaqueAlpha)
{
    renderer::IShaderProgram* program = Program("worldDefaultObjectLight");
    ASSERT_NE(program, nullptr);
    for (const LightCase& c : kCases) {
        const double f = LightFactor(c.normalMatrix, c.normal, c.light);
        qortest::RgbaImage expected(kSize, kSize, Quantise(f * c.colour[0]), Quantise(f * c.colour[1]),
                                    Quantise(f * c.colour[2]), 255);
        EXPECT_TRUE(qortest::ImagesMatch(Draw(program, c.normalMatrix, c.normal, c.light, c.colour, false), expected, 2,
                                         std::string("ObjectLightUntextured_") + c.what))
            << c.what;
    }
}

TEST_F(ObjectLightProgramsGL, TexturedScalesTheTexelAndKeepsItsAlpha)
{
    renderer::IShaderProgram* program = Program("texturedObjectLight");
    ASSERT_NE(program, nullptr);
    for (const LightCase& c : kCases) {
        const double f = LightFactor(c.normalMatrix, c.normal, c.light);
        qortest::RgbaImage expected(kSize, kSize);
        // Rows read top first; v grows upwards, so the top half samples texel row 1.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The texel border falls between pixels 15 and 16, so no pixel centre lies on it.
                // Pixel (0, 0) takes {50, 60, 220, 30}, which "facing" turns into 9, 32, 198 with
                // alpha still 30.
                const unsigned char* t = kTexels[y < kSize / 2 ? 1 : 0][x < kSize / 2 ? 0 : 1];
                unsigned char* p = expected.At(x, y);
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = Quantise(t[ch] / 255.0 * f * c.colour[ch]);
                p[3] = t[3];
            }
        EXPECT_TRUE(qortest::ImagesMatch(Draw(program, c.normalMatrix, c.normal, c.light, c.colour, true), expected, 2,
                                         std::string("ObjectLightTextured_") + c.what))
            << c.what;
    }
}

} // namespace ObjectLightProgramsGL_test
} // namespace
