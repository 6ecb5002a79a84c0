#include "support/QmlSdkDataTree.h"
#include "support/SpinEvents.h"
#include <Engine/ApiImpl/CanvasImpl.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <Renderer/FontRenderer.h>
#include <xqmanager.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickView>
#include <QTimer>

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

// In a child: the engine's own SDK over a data tree and a map item in a window, as an application has them. The
// engine's screen asks for its GL work on the render thread, so the view's attachment waits there as queued
// work: only a view and screen with API handles keep it, and only then is a frame of the view drawn and
// reported. Work queued before the first frame runs once. The application then quits through its event loop,
// the window takes the item with it and the process ends cleanly (the sanitizers' reports would change the
// exit code).
void ShowTheMapAndQuit()
{
    qortest::UseSdkDataTreeForQml();
    qortest::ScopedMapListStorage storage;
    // The tree holds no font file: the text renderer starts without one.
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    g_next = qInstallMessageHandler(&CountDroppedWork);
    std::string failure;
    {
        // Counted on the render thread, up to the window's last frame: they outlive the view.
        std::atomic<int> frames{0}, swaps{0};
        QQuickView view;
        auto* item = new Qorvane::MapView(view.contentItem());
        item->setSize(QSizeF(200, 150));
        std::atomic<int> runs{0};
        {
            Qorvane::ServicesManagerLocker locker;
            auto* canvas = dynamic_cast<qorImpl::CCanvas*>(item->serviceData()->mapView());
            if (!canvas || !canvas->AddDelayedInitBatch(pz::procedure<int>([&runs] { return ++runs, 0; })))
                failure += " no early batch was queued;";
        }
        QObject::connect(item, &Qorvane::MapView::mapRendered, [&frames] { ++frames; });
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&swaps] { ++swaps; });
        view.resize(200, 150);
        view.show();
        if (!qortest::SpinUntil([&frames] { return frames > 0; }, 20000))
            failure += " no frame was reported;";
        if (view.grabWindow().isNull())
            failure += " no picture;";
        // Later frames leave it run once.
        for (int i = 0; i < 2; ++i) {
            const int before = swaps;
            item->update();
            if (!qortest::SpinUntil([&swaps, before] { return swaps > before; }))
                failure += " no frame after an update;";
        }
        if (runs.load() != 1)
            failure += " the early batch ran " + std::to_string(runs.load()) + " times;";
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QGuiApplication::exec();
    }
    if (g_dropped.load() != 0)
        failure += " " + std::to_string(g_dropped.load()) + " render-thread batches dropped;";
    qInstallMessageHandler(nullptr);
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failure.empty() ? 0 : 1);
}

TEST(MapViewSdkDeathTest, AMapOverTheEngineRunsItsQueuedWorkOnceAndExitsCleanlyOnQuit)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no GL without a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowTheMapAndQuit(), ::testing::ExitedWithCode(0), "");
}

} // namespace mapviewsdk_test
} // namespace
