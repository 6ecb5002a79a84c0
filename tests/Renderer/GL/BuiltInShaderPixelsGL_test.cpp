// Pixels drawn through programs of built-in sources, with raw GL: what the colour modes put on
// the screen, the alpha test of the textured modes above all.
#include <Renderer/DefaultShaders.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <gtest/gtest.h>

#include <string>

namespace {
namespace BuiltInShaderPixelsGL_test {

using namespace renderer;

class BuiltInShaderPixelsGL : public qortest::GLTest {
protected:
    // Links the pair and sets the matrix to identity and the sampler to unit 0.
    GLuint Program(const IVertexShader& vs, const IFragmentShader& fs)
    {
        std::string log;
        const GLuint program = Harness().BuildProgram(vs.GetSource(), fs.GetSource(), &log);
        if (!program)
            return ADD_FAILURE() << log, 0;
        Gl().glUseProgram(program);
        const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Gl().glUniformMatrix4fv(Gl().glGetUniformLocation(program, "umTransfMatrix"), 1, GL_FALSE, identity);
        Gl().glUniform1i(Gl().glGetUniformLocation(program, "usTexSampler"), 0);
        return program;
    }

    // A texture of one row of RGBA texels, sampled nearest.
    GLuint Texture(const unsigned char* texels, int width)
    {
        GLuint texture = 0;
        Gl().glGenTextures(1, &texture);
        Gl().glBindTexture(GL_TEXTURE_2D, texture);
        Gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        Gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        Gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        Gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }

    // The whole framebuffer as one quad from client-side arrays, texture coordinates 0 to 1
    // left to right, one colour at every vertex.
    void DrawQuad(GLuint program, const GLfloat colour[4])
    {
        // Positions in eighths: the vertex shader scales the whole vector by 8, w included, so
        // the quad still covers the framebuffer exactly.
        const GLfloat positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        const GLfloat colours[] = {colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3],
                                   colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]};
        const GLint pos = Gl().glGetAttribLocation(program, "avPosition");
        const GLint tex = Gl().glGetAttribLocation(program, "avTexCoord");
        const GLint col = Gl().glGetAttribLocation(program, "avColor");
        ASSERT_TRUE(pos >= 0 && tex >= 0 && col >= 0);
        Gl().glVertexAttribPointer(GLuint(pos), 4, GL_FLOAT, GL_FALSE, 0, positions);
        Gl().glVertexAttribPointer(GLuint(tex), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        Gl().glVertexAttribPointer(GLuint(col), 4, GL_FLOAT, GL_FALSE, 0, colours);
        for (GLint a : {pos, tex, col})
            Gl().glEnableVertexAttribArray(GLuint(a));
        Gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (GLint a : {pos, tex, col})
            Gl().glDisableVertexAttribArray(GLuint(a));
    }
};

// Left texel alpha 254, right texel alpha 255: the left half is discarded (the clear colour
// stays), the right half is vvColor x texel.
TEST_F(BuiltInShaderPixelsGL, AlphaTestDrawsOnlyOpaqueTexels)
{
    const CVSBasic_PTC vs;
    const CFSBasic_TCA fs;
    const GLuint program = Program(vs, fs);
    ASSERT_NE(program, 0u);
    const unsigned char texels[] = {200, 100, 60, 254, 200, 100, 60, 255};
    const GLuint texture = Texture(texels, 2);
    Gl().glDisable(GL_BLEND);
    Gl().glClearColor(0, 0, 1, 1);
    Gl().glClear(GL_COLOR_BUFFER_BIT);
    const GLfloat colour[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    DrawQuad(program, colour);

    qortest::RgbaImage expected(kSize, kSize, 0, 0, 255, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = kSize / 2; x < kSize; ++x) {
            unsigned char* p = expected.At(x, y);
            p[0] = 100, p[1] = 100, p[2] = 15, p[3] = 255;
        }
    EXPECT_TRUE(qortest::ImagesMatch(Harness().ReadPixels(), expected, 1));
    Gl().glDeleteTextures(1, &texture);
    Gl().glDeleteProgram(program);
}

} // namespace BuiltInShaderPixelsGL_test
} // namespace
