// The built-in and generic shaders under real GL, in the process's context (OpenGL ES or the
// desktop compatibility context): every built-in shader compiles, every pair whose fragment
// varyings the vertex shader writes links, and programs read their attributes from GL.
#include <Renderer/DefaultShaders.h>
#include <Renderer/GenericShaders.h>
#include <Renderer/ShaderProgram.h>
#include <support/GLHarness.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace BuiltInShadersGL_test {

using namespace renderer;

enum : unsigned { kTex = 1, kCol = 2 };

// The varyings each vertex kind writes and each fragment kind reads (besides the light factor,
// which no fragment shader reads).
const unsigned kWrites[8] = {0, kTex, kCol, 0, kTex | kCol, kTex, kCol, kTex | kCol};
const unsigned kReads[8] = {0, kCol, kTex, kTex, kTex | kCol, kTex | kCol, kTex, kTex | kCol};

struct Shaders {
    std::vector<std::unique_ptr<IVertexShader>> vs;
    std::vector<std::unique_ptr<IFragmentShader>> fs;
    Shaders()
    {
        vs.emplace_back(new CVSBasic_P);
        vs.emplace_back(new CVSBasic_PT);
        vs.emplace_back(new CVSBasic_PC);
        vs.emplace_back(new CVSBasic_PN);
        vs.emplace_back(new CVSBasic_PTC);
        vs.emplace_back(new CVSBasic_PTN);
        vs.emplace_back(new CVSBasic_PCN);
        vs.emplace_back(new CVSBasic_PTCN);
        fs.emplace_back(new CFSBasic_EnvColor);
        fs.emplace_back(new CFSBasic_C);
        fs.emplace_back(new CFSBasic_T_EnvColor);
        fs.emplace_back(new CFSBasic_T_EnvColorA);
        fs.emplace_back(new CFSBasic_TC);
        fs.emplace_back(new CFSBasic_TCA);
        fs.emplace_back(new CFSBasic_Ta_EnvColor);
        fs.emplace_back(new CFSBasic_TaC);
    }
};

class BuiltInShadersGL : public qortest::GLTest {};

TEST_F(BuiltInShadersGL, ContextIsTheRequestedKind)
{
    const bool es = qortest::CurrentGLContextKind() == qortest::GLContextKind::ES;
    EXPECT_EQ(Harness().IsES(), es);
    EXPECT_FALSE(Harness().IsCoreProfile()); // client-side arrays draw nothing there
    const std::string version = Harness().Version();
    EXPECT_EQ(version.find("OpenGL ES") == 0, es) << version;
    RecordProperty("GL_RENDERER", Harness().RendererName());
    RecordProperty("GL_VERSION", version);
}

TEST_F(BuiltInShadersGL, AllSixteenCompile)
{
    const Shaders shaders;
    for (const auto& vs : shaders.vs) {
        std::string log;
        const GLuint shader = Harness().Compile(GL_VERTEX_SHADER, vs->GetSource(), &log);
        EXPECT_NE(shader, 0u) << vs->GetName() << ": " << log;
        Gl().glDeleteShader(shader);
    }
    for (const auto& fs : shaders.fs) {
        std::string log;
        const GLuint shader = Harness().Compile(GL_FRAGMENT_SHADER, fs->GetSource(), &log);
        EXPECT_NE(shader, 0u) << fs->GetName() << ": " << log;
        Gl().glDeleteShader(shader);
    }
}

// Each usable pair links; its program reports the vertex shader's declarations with the
// locations GL gives them. The light factor is read by no fragment shader, so the linker drops
// avNormal and uvLightPosition: GL answers -1 for both, and the program keeps -1.
TEST_F(BuiltInShadersGL, UsablePairsLinkAndReadTheirLocations)
{
    const Shaders shaders;
    int linked = 0;
    for (uint32 v = 0; v < 8; ++v) {
        for (uint32 f = 0; f < 8; ++f) {
            if ((kReads[f] & ~kWrites[v]) != 0)
                continue;
            const IVertexShader& vs = *shaders.vs[v];
            const IFragmentShader& fs = *shaders.fs[f];
            SCOPED_TRACE(std::string(vs.GetName()) + fs.GetName());
            std::string log;
            const GLuint handle = Harness().BuildProgram(vs.GetSource(), fs.GetSource(), &log);
            ASSERT_NE(handle, 0u) << log;
            ++linked;

            CShaderProgram program((std::string(vs.GetName()) + fs.GetName()).c_str(), nullptr);
            program.SetHandle(handle);
            program.Load(&vs, &fs);
            program.Prepare();
            ASSERT_EQ(program.GetAttributeCount(), vs.GetAttributeCount());
            for (uint8 i = 0; i < program.GetAttributeCount(); ++i) {
                const TShaderAttribute* a = program.GetAttribute(i);
                const GLint location = Gl().glGetAttribLocation(handle, a->name.GetPtr());
                EXPECT_EQ(a->location, location) << a->name.GetPtr();
                const bool used = a->kind == EAttr_Position || (a->kind == EAttr_TexCoord && (kReads[f] & kTex)) ||
                                  (a->kind == EAttr_Color && (kReads[f] & kCol));
                if (used) {
                    EXPECT_GE(a->location, 0) << a->name.GetPtr();
                }
                if (a->kind == EAttr_Normal) {
                    EXPECT_EQ(a->location, -1);
                }
            }
            if (program.GetAttributeIndex("avNormal") >= 0) {
                EXPECT_EQ(Gl().glGetUniformLocation(handle, "uvLightPosition"), -1);
            }
            EXPECT_GE(Gl().glGetUniformLocation(handle, "umTransfMatrix"), 0);
            Gl().glDeleteProgram(handle);
        }
    }
    EXPECT_EQ(linked, 30);
}

// A generic vertex shader declares nothing: the program lists GL's active attributes, kind 16,
// in GL's order.
TEST_F(BuiltInShadersGL, GenericProgramListsGLsActiveAttributes)
{
    const CGenericVertexShader vs("attribute vec4 aPos; attribute vec2 aUV; attribute float aShade;\n"
                                  "varying vec2 vUV; varying float vShade;\n"
                                  "void main() { gl_Position = aPos; vUV = aUV; vShade = aShade; }\n");
    const CGenericFragmentShader fs("#ifdef GL_ES\nprecision mediump float;\n#endif\n"
                                    "varying vec2 vUV; varying float vShade;\n"
                                    "void main() { gl_FragColor = vec4(vUV, vShade, 1.0); }\n");
    std::string log;
    const GLuint handle = Harness().BuildProgram(vs.GetSource(), fs.GetSource(), &log);
    ASSERT_NE(handle, 0u) << log;

    CShaderProgram program("generic", nullptr);
    program.SetHandle(handle);
    program.Load(&vs, &fs);
    program.Prepare();
    GLint active = 0;
    Gl().glGetProgramiv(handle, GL_ACTIVE_ATTRIBUTES, &active);
    ASSERT_EQ(active, 3);
    ASSERT_EQ(program.GetAttributeCount(), 3);
    for (GLint i = 0; i < active; ++i) {
        char name[64] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        Gl().glGetActiveAttrib(handle, GLuint(i), sizeof name, &length, &size, &type, name);
        const TShaderAttribute* a = program.GetAttribute(uint8(i));
        EXPECT_STREQ(a->name.GetPtr(), name);
        EXPECT_EQ(a->kind, EAttr_Other);
        EXPECT_EQ(a->location, Gl().glGetAttribLocation(handle, name));
        EXPECT_GE(a->location, 0);
    }
    for (const char* name : {"aPos", "aUV", "aShade"})
        EXPECT_GE(program.GetAttributeIndex(name), 0) << name;
    Gl().glDeleteProgram(handle);
}

} // namespace BuiltInShadersGL_test
} // namespace
