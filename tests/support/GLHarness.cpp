/*
 * Brings up an offscreen GL context with a framebuffer object, builds shader programs in it and
 * reads the drawn pixels back. The environment decides between ES and desktop: the choice goes
 * into the default surface format before the application exists, and the constructor later creates
 * its context from that format. Construction stops at the first step that fails and leaves a
 * message, so a harness must report Ok before its GL functions are used. The fixture at the end
 * makes a new harness for each test and drops it before the platform.
 */
#include <support/GLHarness.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <cstdlib>
#include <cstring>

namespace qortest {

namespace {

// A shader's or program's info log of the length GL gave, as fetch writes it.
template <class Fetch> std::string InfoLog(GLint length, Fetch fetch)
{
    // The length GL reports counts the terminating null, so the buffer has room for it and the
    // resize below cuts it off: "error" is reported as 6 and returned with 5 characters. A length
    // of 0 skips the fetch and gives an empty log.
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        fetch(length, &log[0]);
    log.resize(std::strlen(log.c_str()));
    return log;
}

} // namespace

GLContextKind CurrentGLContextKind()
{
    const char* kind = std::getenv("QOR_GL_CONTEXT");
    // The comparison is exact, so an unset variable, an empty one or "ES" in capitals all select
    // the desktop context.
    return kind && std::strcmp(kind, "es") == 0 ? GLContextKind::ES : GLContextKind::Desktop;
}

void PrepareGLContextKind()
{
    if (CurrentGLContextKind() != GLContextKind::ES)
        return;
    // The GLX integration makes no ES context on xcb; EGL does ("OpenGL ES 3.2 Mesa").
    ::setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(2, 0);
    QSurfaceFormat::setDefaultFormat(format);
}

GLHarness::GLHarness(int width, int height, bool depthStencil) : m_Width(width), m_Height(height)
{
    if (!QGuiApplication::instance()) {
        m_Error = "no QGuiApplication";
        return;
    }
    m_Context.reset(new QOpenGLContext);
    m_Context->setFormat(QSurfaceFormat::defaultFormat());
    if (!m_Context->create()) {
        m_Error = "no GL context (run under xvfb-run -a)";
        return;
    }
    m_Surface.reset(new QOffscreenSurface);
    // The surface takes the format the context really got, which can differ from the requested
    // one, so that the two fit together in makeCurrent.
    m_Surface->setFormat(m_Context->format());
    m_Surface->create();
    if (!m_Surface->isValid() || !m_Context->makeCurrent(m_Surface.get())) {
        m_Error = "the context cannot be made current";
        return;
    }
    // Fails in both directions, so a test cannot silently run on the other API, for instance when
    // "es" is set but the ES default format was not.
    if ((CurrentGLContextKind() == GLContextKind::ES) != m_Context->isOpenGLES()) {
        m_Error = "the context is not of the requested kind";
        return;
    }
    m_Functions = m_Context->functions();
    m_Fbo.reset(new QOpenGLFramebufferObject(width, height, depthStencil ? QOpenGLFramebufferObject::CombinedDepthStencil
                                                                       : QOpenGLFramebufferObject::NoAttachment));
    if (!m_Fbo->isValid() || !m_Fbo->bind()) {
        m_Error = "no framebuffer object";
        return;
    }
    // The viewport starts out with the size of the surface the context was first made current on,
    // not that of the framebuffer object.
    m_Functions->glViewport(0, 0, width, height);
}

GLHarness::~GLHarness()
{
    // Deleting the framebuffer object frees GL names, which needs its context current.
    if (m_Context && m_Surface && m_Context->makeCurrent(m_Surface.get())) {
        m_Fbo.reset();
        m_Context->doneCurrent();
    }
}

bool GLHarness::IsES() const
{
    return m_Context && m_Context->isOpenGLES();
}

bool GLHarness::IsCoreProfile() const
{
    return m_Context && m_Context->format().profile() == QSurfaceFormat::CoreProfile;
}

std::string GLHarness::RendererName() const
{
    return reinterpret_cast<const char*>(m_Functions->glGetString(GL_RENDERER));
}

std::string GLHarness::Version() const
{
    return reinterpret_cast<const char*>(m_Functions->glGetString(GL_VERSION));
}

GLuint GLHarness::Compile(GLenum type, const char* source, std::string* log)
{
    QOpenGLFunctions& gl = *m_Functions;
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint status = 0, length = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The log is fetched before a failed shader is deleted, and also on success, when it may hold
    // warnings.
    if (log)
        *log = InfoLog(length, [&](GLint n, char* text) { gl.glGetShaderInfoLog(shader, n, nullptr, text); });
    if (!status) {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint GLHarness::Link(GLuint vertexShader, GLuint fragmentShader, std::string* log)
{
    QOpenGLFunctions& gl = *m_Functions;
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertexShader);
    gl.glAttachShader(program, fragmentShader);
    gl.glLinkProgram(program);
    // GL only marks an attached shader for deletion and frees it with the program. The caller
    // gives up both names here, whether or not linking succeeds.
    gl.glDeleteShader(vertexShader);
    gl.glDeleteShader(fragmentShader);
    GLint status = 0, length = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (log)
        *log = InfoLog(length, [&](GLint n, char* text) { gl.glGetProgramInfoLog(program, n, nullptr, text); });
    if (!status) {
        gl.glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint GLHarness::BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* log)
{
    std::string vertexLog, fragmentLog;
    const GLuint vertexShader = Compile(GL_VERTEX_SHADER, vertexSource, &vertexLog);
    const GLuint fragmentShader = Compile(GL_FRAGMENT_SHADER, fragmentSource, &fragmentLog);
    // Both stages are compiled before this check, so one run reports the errors of both. Link is
    // not reached here, so a stage that did compile has to be deleted by hand.
    if (!vertexShader || !fragmentShader) {
        if (log)
            *log = "vertex shader: " + vertexLog + "\nfragment shader: " + fragmentLog;
        if (vertexShader)
            m_Functions->glDeleteShader(vertexShader);
        if (fragmentShader)
            m_Functions->glDeleteShader(fragmentShader);
        return 0;
    }
    return Link(vertexShader, fragmentShader, log);
}

RgbaImage GLHarness::ReadPixels()
{
    RgbaImage bottomUp(m_Width, m_Height);
    // Rows must arrive without padding, whatever alignment a test has set: at 8, a row of 3 pixels
    // (12 bytes) would take up 16.
    m_Functions->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Functions->glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.px.data());
    RgbaImage image(m_Width, m_Height);
    // With a height of 64, image row 0 comes from GL row 63 and row 63 from GL row 0.
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(image.At(0, y), bottomUp.At(0, m_Height - 1 - y), size_t(m_Width) * 4);
    return image;
}

void GLTest::SetUp()
{
    PlatformTest::SetUp();
    m_Harness.reset(new GLHarness(kSize, kSize));
    // A fatal failure here skips the test body but not TearDown, which therefore checks the
    // harness again before it calls GL.
    ASSERT_TRUE(m_Harness->Ok()) << m_Harness->Error();
}

void GLTest::TearDown()
{
    if (m_Harness && m_Harness->Ok()) {
        const GLenum error = Gl().glGetError();
        EXPECT_EQ(error, GLenum(GL_NO_ERROR)) << "GL error 0x" << std::hex << error << " left by the test";
    }
    m_Harness.reset();
    PlatformTest::TearDown();
}

} // namespace qortest
