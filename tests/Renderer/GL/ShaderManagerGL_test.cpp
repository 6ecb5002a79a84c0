// The shader manager under real GL (llvmpipe, OpenGL ES or desktop): the compiler's own log as
// the last error, a draw with a program the manager built, activated and gave its uniforms, an
// attribute the linker dropped, and forgetting programs on a thread that has no context.
#include <Renderer/DefaultShaders.h>
#include <Renderer/GenericShaders.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/ShaderManager.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {
namespace ShaderManagerGL_test {

using namespace renderer;

// Finds the transform at the program's preparation and uploads the identity before each draw.
class IdentityTransform : public IShaderListener {
public:
    void UpdateUniformLocations(uint32 program) override
    {
        m_Location = IShaderManager::GetUniformLocation(program, "umTransfMatrix");
    }
    void UploadUniforms(IShaderManager* manager, bool programChanged) override
    {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (programChanged)
            manager->UploadUniformMatrix4fv(m_Location, 1, 0, identity);
    }
    int32 m_Location = -1;
};

class ShaderManagerGL : public qortest::GLTest {
protected:
    void SetUp() override
    {
        qortest::GLTest::SetUp();
        manager.reset(new CShaderManager(nullptr));
    }
    void TearDown() override
    {
        if (manager)
            manager->UnloadAllPrograms(true);
        manager.reset();
        qortest::GLTest::TearDown();
    }

    std::unique_ptr<CShaderManager> manager;
};

TEST_F(ShaderManagerGL, BrokenFragmentShaderLeavesTheCompilersLog)
{
    const char* broken = "void main() { gl_FragColor = undeclared; }\n";
    std::string log;
    ASSERT_EQ(Harness().Compile(GL_FRAGMENT_SHADER, broken, &log), 0u);
    ASSERT_FALSE(log.empty());

    const CVSBasic_P vs;
    const CGenericFragmentShader fs(broken);
    IShaderManager::TShaderProgramDesc desc;
    desc.name.SetString("broken");
    desc.vertexShader = &vs;
    desc.fragmentShader = &fs;
    EXPECT_EQ(manager->CreateProgram(desc), nullptr);
    ASSERT_EQ(manager->GetLastErrorLength(), int32(log.size()));
    std::string text(log.size() + 1, '?');
    manager->GetLastError(&text[0], manager->GetLastErrorLength());
    EXPECT_EQ(text.c_str(), log);
}

TEST_F(ShaderManagerGL, ProgramOfTheManagerDraws)
{
    IdentityTransform transform;
    IShaderProgram* program = manager->CreateProgram(&transform, EDefVS_PC, EDefFS_C);
    ASSERT_NE(program, nullptr) << [&] {
        std::string text(size_t(manager->GetLastErrorLength()) + 1, 0);
        return std::string(manager->GetLastError(&text[0], manager->GetLastErrorLength()));
    }();
    manager->SetActiveProgramId(program->GetHandle());
    ASSERT_GE(transform.m_Location, 0);

    // Pointers are the draw path's; the manager enables the arrays and uploads the uniforms.
    // In eighths: the vertex shader scales the whole vector by 8, w included.
    const GLfloat e = 1.0f / 8;
    const GLfloat positions[] = {-e, -e, 0, e, e, -e, 0, e, -e, e, 0, e, e, e, 0, e};
    const GLfloat colours[] = {1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1};
    const GLint pos = program->GetAttribute(0)->location, col = program->GetAttribute(1)->location;
    ASSERT_TRUE(pos >= 0 && col >= 0);
    Gl().glVertexAttribPointer(GLuint(pos), 4, GL_FLOAT, GL_FALSE, 0, positions);
    Gl().glVertexAttribPointer(GLuint(col), 4, GL_FLOAT, GL_FALSE, 0, colours);
    Gl().glDisable(GL_BLEND);
    Gl().glClearColor(0, 0, 1, 1);
    Gl().glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(manager->NotifyDraw(0));
    Gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    manager->DisableVertexAttributes();

    EXPECT_TRUE(qortest::ImagesMatch(Harness().ReadPixels(), qortest::RgbaImage(kSize, kSize, 255, 128, 0, 255), 1));
}

// The fragment shader reads no light factor, so the linker drops avNormal: its location is -1,
// which must not reach glEnableVertexAttribArray (GL would flag it, and the fixture checks).
TEST_F(ShaderManagerGL, DroppedAttributeIsSkipped)
{
    IShaderProgram* program = manager->CreateProgram(nullptr, EDefVS_PN, EDefFS_EnvColor);
    ASSERT_NE(program, nullptr);
    manager->SetActiveProgramId(program->GetHandle());
    ASSERT_EQ(program->GetAttributeCount(), 2);
    EXPECT_GE(program->GetAttribute(0)->location, 0);
    EXPECT_EQ(program->GetAttribute(1)->location, -1);
    manager->NotifyDraw(0);
    GLint enabled = 0;
    Gl().glGetVertexAttribiv(GLuint(program->GetAttribute(0)->location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    manager->DisableVertexAttributes();
}

// A context reset that only forgets may run on a thread where no context is current.
TEST_F(ShaderManagerGL, ForgettingProgramsOffTheContextThreadTouchesNoGL)
{
    IShaderProgram* program = manager->CreateProgram(nullptr, EDefVS_P, EDefFS_EnvColor);
    ASSERT_NE(program, nullptr);
    const GLuint handle = program->GetHandle();
    std::thread other([this] { manager->UnloadAllPrograms(false); });
    other.join();
    EXPECT_EQ(manager->GetActiveProgram(), nullptr);
    EXPECT_TRUE(Gl().glIsProgram(handle)); // forgotten, not deleted
    Gl().glDeleteProgram(handle);
}

} // namespace ShaderManagerGL_test
} // namespace
