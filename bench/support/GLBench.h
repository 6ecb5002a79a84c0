#pragma once
// The main of a benchmark program that measures under real GL: an OpenGL ES context (the engine's
// target, which the xcb platform makes through EGL) on an offscreen surface, current on the
// benchmark thread while the runs last. Run under Xvfb (xvfb-run -a).
#include "support/BenchMain.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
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

// RunWithPlatform (short runs) inside a Qt application whose default format is OpenGL ES 2.0;
// the context that registerAll made current is released afterwards.
template <class F> int RunWithGLES(int argc, char** argv, const char* peer, const char* ours, F registerAll)
{
    ::setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(2, 0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    const int result = RunWithPlatform(argc, argv, peer, ours, registerAll, true);
    GLBenchContext& gl = TheGLBenchContext();
    if (gl.context)
        gl.context->doneCurrent();
    gl.context.reset();
    gl.surface.reset();
    return result;
}

} // namespace qorbench
