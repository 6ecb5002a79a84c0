#pragma once
// Real GL for tests, headless under Xvfb: an offscreen surface, a context made current and a
// framebuffer object to draw into and read back. A GL test program runs in one of two contexts,
// chosen per process by QOR_GL_CONTEXT before the application starts (see GLTestMain.cpp):
// "es" for OpenGL ES through EGL (the engine's target), anything else for the default desktop
// compatibility context. Never a core profile: client-side arrays draw nothing there.
#include <support/ImageCompare.h>
#include <support/PlatformFixture.h>

#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace qortest {

enum class GLContextKind { ES, Desktop };

// The kind this process runs, from QOR_GL_CONTEXT.
GLContextKind CurrentGLContextKind();
// Sets the platform up for the kind: the EGL integration and the ES default format for "es".
// Must run before the QGuiApplication is made.
void PrepareGLContextKind();

class GLHarness {
public:
    // Creates the context of this process's kind and a width x height RGBA framebuffer object,
    // current and bound, with a combined depth-stencil buffer when asked; Error() tells what failed.
    GLHarness(int width, int height, bool depthStencil = false);
    ~GLHarness();
    GLHarness(const GLHarness&) = delete;
    GLHarness& operator=(const GLHarness&) = delete;

    bool Ok() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    QOpenGLFunctions& Gl() { return *m_Functions; }
    bool IsES() const;
    bool IsCoreProfile() const;
    std::string RendererName() const; // GL_RENDERER
    std::string Version() const;      // GL_VERSION

    // Compiles one shader; 0 and the info log on failure.
    GLuint Compile(GLenum type, const char* source, std::string* log);
    // Links the two shaders into a program (the shaders are deleted); 0 and the log on failure.
    GLuint Link(GLuint vertexShader, GLuint fragmentShader, std::string* log);
    // Compiles both sources and links them; 0 and the logs on failure.
    GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* log);
    // The framebuffer's pixels, top row first (GL reads rows bottom-up).
    RgbaImage ReadPixels();

private:
    std::unique_ptr<QOffscreenSurface> m_Surface;
    std::unique_ptr<QOpenGLContext> m_Context;
    std::unique_ptr<QOpenGLFramebufferObject> m_Fbo;
    QOpenGLFunctions* m_Functions = nullptr;
    int m_Width = 0, m_Height = 0;
    std::string m_Error;
};

// The platform and a harness of 64 x 64 for each test, and a GL error check after it: the
// renderer never asks glGetError, so the test does.
class GLTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;
    GLHarness& Harness() { return *m_Harness; }
    QOpenGLFunctions& Gl() { return m_Harness->Gl(); }

    static constexpr int kSize = 64;

private:
    std::unique_ptr<GLHarness> m_Harness;
};

} // namespace qortest
