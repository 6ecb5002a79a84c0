// main() of the GL test programs: gtest first, then the context kind's platform set-up, then the
// application that GL contexts need. Without a display (test listing, a run outside xvfb-run)
// the offscreen platform starts instead, and the GL tests report that they have no context.
#include <support/GLHarness.h>
#include <support/OffscreenWithoutDisplay.h>

#include <QGuiApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>

// GCC marks an address-sanitized build with __SANITIZE_ADDRESS__, clang only by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_GL_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_GL_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef QOR_GL_TEST_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qortest::OffscreenWithoutDisplay();
    qortest::PrepareGLContextKind();
    QGuiApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt's pool threads (smooth image scaling starts them) end some 30 s after their last job,
    // each freeing its glib thread data on the way out: one that ends while the leak check below
    // runs shows those blocks as leaked. They are joined here first.
    QThreadPool::globalInstance()->waitForDone();
#ifdef QOR_GL_TEST_ADDRESS_SANITIZER
    // Leaks are looked for while the GL driver is still loaded: Mesa's driver leaves blocks
    // behind when it is unloaded at exit, which the exit-time check can only report as coming
    // from an unknown module. Blocks of the tests are all freed by now.
    __lsan_do_leak_check();
#endif
    return result;
}
