#pragma once
// The main of a benchmark program that measures under real GL: an OpenGL ES context (the engine's
// target, which the xcb platform makes through EGL) on an offscreen surface, current on the
// benchmark thread while the runs last. Run under Xvfb (xvfb-run -a).
#include "support/BenchMain.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qorbench {

struct GLBenchContext {
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
};

inline GLBenchContext& TheGLBenchContext()
{
    static GLBenchContext current;
    return current;
}

// Creates the context and makes it current; prints GL_RENDERER and GL_VERSION. False (and a hint
// on stderr) without a display.
inline bool MakeGLBenchContextCurrent()
{
    GLBenchContext& gl = TheGLBenchContext();
    gl.context.reset(new QOpenGLContext);
    gl.surface.reset(new QOffscreenSurface);
    if (!gl.context->create() || (gl.surface->create(), !gl.context->makeCurrent(gl.surface.get()))) {
        std::fprintf(stderr, "no GL context: run under xvfb-run -a\n");
        return false;
    }
    QOpenGLFunctions* f = gl.context->functions();
    std::printf("%s, %s\n", reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(f->glGetString(GL_VERSION)));
    return true;
}

// A program that draws 2D pixel positions (attribute 0, y up) in one flat colour, for draws from
// client memory.
class FlatColorProgram {
public:
    bool Make()
    {
        m_program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                          "attribute highp vec2 pos; uniform highp vec2 scale;\n"
                                          "void main() { gl_Position = vec4(pos * scale - 1.0, 0.0, 1.0); }");
        m_program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                          "void main() { gl_FragColor = vec4(0.2, 0.6, 1.0, 1.0); }");
        m_program.bindAttributeLocation("pos", 0);
        return m_program.link();
    }
    // Binds the program for a width x height pixel target with attribute 0 enabled; the context's
    // functions.
    QOpenGLFunctions* Begin(int width, int height)
    {
        m_program.bind();
        m_program.setUniformValue("scale", 2.0f / float(width), 2.0f / float(height));
        QOpenGLFunctions* gl = TheGLBenchContext().context->functions();
        gl->glEnableVertexAttribArray(0);
        return gl;
    }
    void End()
    {
        TheGLBenchContext().context->functions()->glDisableVertexAttribArray(0);
        m_program.release();
    }

private:
    QOpenGLShaderProgram m_program;
};

// RunWithPlatform (short runs) inside a Qt application whose default format is OpenGL ES 2.0;
// the context that registerAll made current is released afterwards, after tearDown (which frees
// what the runs kept while the platform and the context still stand).
template <class F, class G = void (*)()>
int RunWithGLES(int argc, char** argv, const char* peer, const char* ours, F registerAll, G tearDown = NoTearDown)
{
    ::setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(2, 0);
    QSurfaceFormat::setDefaultFormat(format);
    // The flags before the application: --help needs no display.
    BenchFlags flags(argc, argv, true);
    QGuiApplication app(flags.Count(), flags.Args());
    const int result = RunWithPlatform(flags, peer, ours, registerAll, tearDown);
    GLBenchContext& gl = TheGLBenchContext();
    if (gl.context)
        gl.context->doneCurrent();
    gl.context.reset();
    gl.surface.reset();
    return result;
}

} // namespace qorbench
