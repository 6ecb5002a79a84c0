// A grid of 500 icons at 64 px in QML Image elements: ours through the icons' provider URLs
// (`Image { source: icon.url }`: the engine, under the global lock, draws each one), the peer the
// same pictures as PNG files that Image loads and decodes. Timed: from creating the grid to the
// first frame on screen with every image ready, and one frame of the finished grid. Neither side
// caches (cache: false), so each of the 500 images is asked for on its own.
//
// The engine starts over the module's bundle, whose icon database holds the generic icons
// 54000-54008; the grid cycles through them. Runs under Xvfb (xvfb-run -a).
//
// Measured here (llvmpipe): grid to first frame about 2.4 times the peer's, one frame of the grid
// alike. Where it goes (perf): the engine decodes and resamples each icon again for every image,
// since its render cache keeps pictures of at most 4095 pixels and 64 x 64 is 4096; at 63 px the
// cache answers and ours takes about 0.3 of the peer's time.
#include "mapbenchdata.h"

#include <support/BenchMain.h>
#include <support/RatioReporter.h>

#include <icon.h>
#include <qorvaneplugin.h>
#include <xqmanager.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kIcons = 500;
constexpr int kSide = 64;
constexpr int kFirstId = 54000;
constexpr int kIds = 9;
constexpr int kWaitMs = 20000;

QorvanePlugin& Plugin()
{
    static QorvanePlugin plugin;
    return plugin;
}

const char kGridQml[] = "import QtQuick 2.15\n"
                        "Grid {\n"
                        "    columns: 25\n"
                        "    Repeater {\n"
                        "        model: sources\n"
                        "        Image {\n"
                        "            width: 64; height: 64; sourceSize: Qt.size(64, 64); cache: false\n"
                        "            source: modelData\n"
                        "        }\n"
                        "    }\n"
                        "}\n";

// The 500 sources of one side: the icons' own URLs, or PNG files of the same pictures.
QStringList Sources(const char* side)
{
    static QTemporaryDir folder;
    QStringList sources;
    for (int i = 0; i < kIcons; ++i) {
        const Qorvane::Icon icon(qor::Image(kFirstId + i % kIds));
        if (std::strcmp(side, "ours") == 0) {
            sources << icon.url().toString();
            continue;
        }
        const QString file = folder.filePath(QStringLiteral("%1.png").arg(kFirstId + i % kIds));
        if (i < kIds)
            icon.image(QSize(kSide, kSide)).save(file, "PNG");
        sources << QUrl::fromLocalFile(file).toString();
    }
    return sources;
}

// Every one of the grid's images is ready (Image.Ready).
bool AllReady(const QQuickItem& grid)
{
    int ready = 0;
    for (const QQuickItem* child : grid.childItems())
        ready += child->property("status").toInt() == 1;
    return ready == kIcons;
}

bool SpinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// A shown window of the grid's size whose frames are counted.
struct GridWindow {
    QQuickView view;
    int swaps = 0;
    GridWindow()
    {
        Plugin().initializeEngine(view.engine(), "Qorvane");
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [this] { ++swaps; }, Qt::QueuedConnection);
        view.resize(25 * kSide, (kIcons / 25) * kSide);
        view.show();
    }
    bool nextFrame()
    {
        const int before = swaps;
        view.update();
        return SpinUntil([&] { return swaps > before; });
    }
};

// The window's engine given one side's sources, and the grid's component.
void PrepareGrid(GridWindow& window, QQmlComponent& component, const char* side)
{
    window.view.rootContext()->setContextProperty(QStringLiteral("sources"), Sources(side));
    component.setData(kGridQml, QUrl());
}

// A grid shown with every image ready and a frame of it swapped; null, with the error set, when not.
std::unique_ptr<QQuickItem> ShowGrid(benchmark::State& state, GridWindow& window, QQmlComponent& component)
{
    std::unique_ptr<QQuickItem> grid(qobject_cast<QQuickItem*>(component.create()));
    if (!grid) {
        state.SkipWithError(component.errorString().toLocal8Bit().constData());
        return nullptr;
    }
    grid->setParentItem(window.view.contentItem());
    if (!SpinUntil([&] { return AllReady(*grid); }) || !window.nextFrame()) {
        state.SkipWithError("the images did not all become ready");
        return nullptr;
    }
    return grid;
}

// One iteration: the grid made, every image ready, and its first frame swapped.
void GridToFirstFrame(benchmark::State& state, const char* side)
{
    GridWindow window;
    QQmlComponent component(window.view.engine());
    PrepareGrid(window, component, side);
    if (!window.nextFrame()) {
        state.SkipWithError("no frame");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<QQuickItem> grid = ShowGrid(state, window, component);
        if (!grid)
            return;
        state.PauseTiming();
        grid.reset();
        window.nextFrame();
        state.ResumeTiming();
    }
    state.counters["icons"] = kIcons;
}

// One iteration: a frame of the finished grid.
void GridFrame(benchmark::State& state, const char* side)
{
    GridWindow window;
    QQmlComponent component(window.view.engine());
    PrepareGrid(window, component, side);
    const std::unique_ptr<QQuickItem> grid = ShowGrid(state, window, component);
    if (!grid)
        return;
    for (auto _ : state)
        if (!window.nextFrame()) {
            state.SkipWithError("no frame");
            return;
        }
}

} // namespace

int main(int argc, char** argv)
{
    qorbench::SetQuickBenchEnvironment();
    // The flags before the application: --help exits there, with no display needed and nothing of
    // Qt's made whose destructors would run at that exit.
    qorbench::BenchFlags flags(argc, argv, false);
    QGuiApplication app(flags.Count(), flags.Args());
    if (!qorbench::UseExampleBenchData())
        return 3;
    Plugin().registerTypes("Qorvane");
    // The engine, before the first grid: its start is not what is timed.
    Qorvane::XqManager::instance();

    for (const char* side : {"peer", "ours"}) {
        benchmark::RegisterBenchmark((std::string("GridToFirstFrame/") + side + "/500x64px").c_str(), GridToFirstFrame,
                                     side)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("GridFrame/") + side + "/500x64px").c_str(), GridFrame, side)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    }
    if (benchmark::ReportUnrecognizedArguments(flags.Count(), flags.Args()))
        return 1;
    qorbench::RatioReporter reporter("peer", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
