#include "support/QmlSdkDataTree.h"
#include "support/SpinEvents.h"
#include <mapview.h>
#include <Renderer/FontRenderer.h>
#include <xqmanager.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickView>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {
namespace mapviewsdk_test {

std::atomic<int> g_dropped{0};
QtMessageHandler g_next = nullptr;

void CountDroppedWork(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QStringLiteral("render-thread work dropped")))
        ++g_dropped;
    // The rest as before, for a failing child's output.
    if (g_next)
        g_next(type, context, text);
}

// In a child: the engine's own SDK over a data tree and a map item in a window. The engine's screen asks for
// its GL work on the render thread, so the view's attachment waits there as queued work: only a view and
// screen with API handles keep it, and only then is a frame of the view drawn and reported.
void ShowTheMap()
{
    qortest::UseSdkDataTreeForQml();
    qortest::ScopedMapListStorage storage;
    // The tree holds no font file: the text renderer starts without one.
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    g_next = qInstallMessageHandler(&CountDroppedWork);
    std::string failure;
    {
        QQuickView view;
        auto* item = new Qorvane::MapView();
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(200, 150));
        int frames = 0;
        QObject::connect(item, &Qorvane::MapView::mapRendered, [&frames] { ++frames; });
        view.resize(200, 150);
        view.show();
        if (!qortest::SpinUntil([&frames] { return frames > 0; }, 20000))
            failure += " no frame was reported;";
        if (view.grabWindow().isNull())
            failure += " no picture;";
        delete item;
    }
    if (g_dropped.load() != 0)
        failure += " " + std::to_string(g_dropped.load()) + " render-thread batches dropped;";
    qInstallMessageHandler(nullptr);
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failure.empty() ? 0 : 1);
}

TEST(MapViewSdkDeathTest, TheEngineViewsQueuedAttachmentRunsAndItsFramesAreReported)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no GL without a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowTheMap(), ::testing::ExitedWithCode(0), "");
}

} // namespace mapviewsdk_test
} // namespace
