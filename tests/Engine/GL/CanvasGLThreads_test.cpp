// The deferred path across threads: an API canvas attached on the API thread to a screen whose host
// wants delayed initialisation, completed by a render thread of the test's own. A program of its
// own so that it also runs under ThreadSanitizer.
#include "support/CanvasGLFixture.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {
namespace CanvasGLThreads_test {

using LogListener = qortest::CanvasNoticeLog;
using CanvasGL = qortest::CanvasGLTest;

// The QML host's way: creation and attachment on the API thread wait for the host's render
// thread, which runs them at its first frame. Every call is made under one lock, the SDK's.
TEST_F(CanvasGL, TheDeferredPathRunsOnTheHostsRenderThread)
{
    std::mutex sdkLock;
    qorImpl::CScreen* screen = Make(Host(true));
    ASSERT_NE(screen, nullptr);
    LogListener listener;
    qorImpl::CCanvas* canvas = Canvas(&listener);
    {
        std::lock_guard<std::mutex> lock(sdkLock);
        ASSERT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    }
    // The harness's context is made current on the render thread for its frame and back after, as
    // a host's render thread would hold it.
    const bool checked = !QCoreApplication::testAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, true);
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    QSurface* surface = gl->surface();
    gl->doneCurrent();
    int result = -100;
    std::thread::id renderThread;
    std::thread render([&] {
        gl->makeCurrent(surface);
        std::lock_guard<std::mutex> lock(sdkLock);
        renderThread = std::this_thread::get_id();
        result = screen->Render();
        gl->doneCurrent();
    });
    render.join();
    gl->makeCurrent(surface);
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, !checked);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listener.readyThread, renderThread);
    std::lock_guard<std::mutex> lock(sdkLock);
    EXPECT_TRUE(canvas->IsValid());
    // The render thread is known now: GL work asked for on the API thread still waits for it.
    qorImpl::CCanvas* second = Canvas();
    EXPECT_EQ(second->AttachRenderingArea(*screen, {0.f, 0.f, .5f, .5f}), 0);
    EXPECT_FALSE(second->IsValid());
}

} // namespace CanvasGLThreads_test
} // namespace
