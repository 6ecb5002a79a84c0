// Frames of the QML map item in a 1280 x 720 window during a scripted pan and zoom over western
// Europe and another over the example's town, each against a plain QQuickItem whose QSGGeometryNode draws the land triangles of the same
// source data moved by the same script through a transform node; and the time from a new QML
// engine importing the module to the first frame on screen, against the same for the peer's plain
// Qt Quick scene. Runs under Xvfb (xvfb-run -a) on llvmpipe.
//
// Ours is the example's map (its data, and its style and camera set by the example's own code):
// the engine's globe, land from tiles cut by the polygon tiler and drawn by its area layer, with
// borders and country names; the peer fills the countries' outer rings of the same shapefile,
// ear-clipped whole, in flat Web Mercator over about the same ground. Each frame moves the camera
// without animation (CenterOnCoordinates under the global lock; the engine then asks the item for
// its frame, as a map that is moved does) or sets the peer's matrix (which asks for one), and
// waits for the window's frameSwapped: a benchmark iteration is one camera step in wall time, with
// every frame the step brought (engine_frames counts the map's).
//
// Measured at the head on an idle machine (load average 2.5; medians of 3): world 7.05 ms a frame,
// 142 frames a second, against 1.22 ms for the peer; town 3.59 ms, 279 a second, against 1.03 ms.
// Before the area lines' widths stopped depending on the last altitude table built, the world's
// borders were drawn several hundred pixels wide into the tiles' textures during the pass (a GL
// trace put about 85 % of the frame there) and the world took 46 to 52 ms a frame.
#include "camerashots.h"
#include "landitem.h"
#include "mapbenchdata.h"

#include <support/BenchMain.h>
#include <support/RatioReporter.h>

#include <API/Canvas.h>
#include <API/Coordinates.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <qorvaneplugin.h>
#include <xqmanager.h>

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// One pass of the script; the warm-up runs it once, so that the measured pass reads tiles the
// first one loaded, as a map that is moved about does.
constexpr int kScriptFrames = 240;
constexpr int kWaitMs = 20000;

struct CameraStep {
    double lat, lon;
    int zoom;
};

// A figure-of-eight pan about a place, `east` degrees east and west and `north` north and south,
// while the level moves by `levels` and back at twice the pace. A pass ends where it starts.
struct Script {
    mapdemo::Place (*place)();
    double north, east;
    int levels; // positive: zooms in from the place, negative: out
    CameraStep At(int frame) const
    {
        const mapdemo::Place where = place();
        const double t = 2.0 * M_PI * double(frame % kScriptFrames) / kScriptFrames;
        return {where.latitude + north * std::sin(2.0 * t), where.longitude + east * std::sin(t),
                where.zoomLevel + int(std::lround(0.5 * levels * (1.0 - std::cos(2.0 * t))))};
    }
};

// Over western Europe from the example's world place (47.5 N, 2 E at level 17: Ireland to
// Romania), 8 degrees east and west and 3 north and south, the level rising by 12.
const Script kWorld{mapdemo::WorldPlace, 3.0, 8.0, 12};
// Over the example's town at street level (its grid fills the window), a few hundred metres each
// way, the level falling by 6 (the grid's blocks shrink to a quarter of the window).
const Script kTown{mapdemo::TownPlace, 0.003, 0.006, -6};

// Where a frame's wall time goes on the render thread: synchronisation (the GUI thread waits),
// rendering (the map item's engine frame into its framebuffer, then the scene graph; GL work
// that llvmpipe defers shows up later) and the swap (the rest of llvmpipe's work and the copy to
// the X server). What remains of a frame is the GUI thread's: the camera step, polish, events.
class FramePhases {
public:
    explicit FramePhases(QQuickWindow& window)
    {
        const auto on = [this, &window](auto signal, auto slot) {
            QObject::connect(&window, signal, &m_context, slot, Qt::DirectConnection);
        };
        on(&QQuickWindow::beforeSynchronizing, [this] { m_mark = Now(); });
        on(&QQuickWindow::afterSynchronizing, [this] { m_sync += Now() - m_mark; });
        on(&QQuickWindow::beforeRendering, [this] { m_mark = Now(); });
        on(&QQuickWindow::afterRendering, [this] {
            const qint64 now = Now();
            m_render += now - m_mark;
            m_mark = now;
        });
        on(&QQuickWindow::frameSwapped, [this] { m_swap += Now() - m_mark; });
    }
    void Reset() { m_sync = m_render = m_swap = 0; }
    void Report(benchmark::State& state, int frames) const
    {
        if (frames <= 0)
            return;
        state.counters["sync_ms"] = double(m_sync.load()) / frames / 1e6;
        state.counters["render_ms"] = double(m_render.load()) / frames / 1e6;
        state.counters["swap_ms"] = double(m_swap.load()) / frames / 1e6;
    }

private:
    static qint64 Now() { return m_clock.nsecsElapsed(); }
    static QElapsedTimer MakeClock()
    {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }
    static inline const QElapsedTimer m_clock = MakeClock();
    // The connections' context: they end with this object, before the window goes.
    QObject m_context;
    // Render thread only, read on the GUI thread between frames.
    std::atomic<qint64> m_mark{0}, m_sync{0}, m_render{0}, m_swap{0};
};

// Counts the window's swapped frames (on the render thread) and waits for the next one on the GUI
// thread's event loop.
class SwapWaiter {
public:
    explicit SwapWaiter(QQuickWindow& window)
    {
        // Both end with m_nudge, before the window goes.
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &m_nudge,
            [this] {
                m_lastSwap = std::chrono::steady_clock::now().time_since_epoch().count();
                ++m_swaps;
            },
            Qt::DirectConnection);
        // A queued nudge wakes the GUI thread's loop under the threaded render loop too.
        QObject::connect(&window, &QQuickWindow::frameSwapped, &m_nudge, [this] { Nudge(); }, Qt::QueuedConnection);
    }
    int Swaps() const { return m_swaps.load(); }
    // When the last frame was swapped, in steady_clock ticks.
    std::chrono::steady_clock::rep LastSwap() const { return m_lastSwap.load(); }
    // False when no frame beyond `after` was swapped in time.
    bool WaitBeyond(int after, int limitMs = kWaitMs)
    {
        if (m_swaps.load() > after)
            return true;
        QEventLoop loop;
        m_loop = &loop;
        m_after = after;
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_swaps.load() > after;
    }

private:
    void Nudge()
    {
        if (m_loop && m_swaps.load() > m_after)
            m_loop->quit();
    }
    QObject m_nudge;
    std::atomic<int> m_swaps{0};
    std::atomic<std::chrono::steady_clock::rep> m_lastSwap{0};
    QEventLoop* m_loop = nullptr;
    int m_after = 0;
};

// Set when a run of ours ended on a picture of one colour.
bool g_oursBlank = false;

// The frame times of the peer's runs by script, for ours to report its ratio to their median.
std::map<const Script*, std::vector<double>> g_peerFrameNs;

double PeerFrameNs(const Script& script)
{
    if (g_peerFrameNs[&script].empty())
        return 0;
    std::vector<double> v = g_peerFrameNs[&script];
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void ReportFrames(benchmark::State& state, qint64 elapsedNs, int frames)
{
    if (frames <= 0)
        return;
    const double frameNs = double(elapsedNs) / frames;
    state.counters["frame_ms"] = frameNs / 1e6;
    state.counters["fps"] = 1e9 / frameNs;
}

// The GL renderer of the first window, for the report.
std::string& GLRenderer()
{
    static std::string name;
    return name;
}

// The distinct colours of the picture, one pixel in 16 each way: 1 for a map that drew nothing.
int Colours(const QImage& picture)
{
    std::set<QRgb> seen;
    for (int y = 0; y < picture.height(); y += 16)
        for (int x = 0; x < picture.width(); x += 16)
            seen.insert(picture.pixel(x, y));
    return int(seen.size());
}

// One window and item for a run: the warm-up pass, then one swapped frame an iteration; measuring()
// is called between them. With QOR_BENCH_SHOTS set to a folder, the last frame is written there as
// <peer|ours>.png.
template <class Step, class Start>
void RunFrames(benchmark::State& state, const char* side, QQuickView& view, Step step, Start measuring)
{
    SwapWaiter waiter(view);
    FramePhases phases(view);
    QObject::connect(
        &view, &QQuickWindow::sceneGraphInitialized, &view,
        [] {
            if (!GLRenderer().empty())
                return;
            QOpenGLContext* gl = QOpenGLContext::currentContext();
            if (const GLubyte* name = gl ? gl->functions()->glGetString(GL_RENDERER) : nullptr)
                GLRenderer() = reinterpret_cast<const char*>(name);
        },
        Qt::DirectConnection);
    int frame = 0;
    view.resize(kWidth, kHeight);
    view.show();
    for (int i = 0; i < kScriptFrames; ++i) {
        const int before = waiter.Swaps();
        step(frame++);
        if (!waiter.WaitBeyond(before)) {
            state.SkipWithError("no frame swapped in the warm-up");
            return;
        }
    }
    measuring();
    phases.Reset();
    int frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const int before = waiter.Swaps();
        step(frame++);
        if (!waiter.WaitBeyond(before)) {
            state.SkipWithError("no frame swapped");
            return;
        }
        ++frames;
    }
    ReportFrames(state, clock.nsecsElapsed(), frames);
    phases.Report(state, frames);
    // The last frame's colours, since the frames of a map that draws nothing time only an empty
    // globe; and, when asked, the picture, to hold the two views side by side.
    const QImage last = view.grabWindow();
    state.counters["colours"] = Colours(last);
    if (qEnvironmentVariableIsSet("QOR_BENCH_SHOTS"))
        last.save(qEnvironmentVariable("QOR_BENCH_SHOTS") + QLatin1Char('/') + QLatin1String(side) +
                  QStringLiteral(".png"));
}

QorvanePlugin& Plugin()
{
    static QorvanePlugin plugin;
    return plugin;
}

const char* const kOursQml = "import QtQuick 2.15\nimport Qorvane 2.0 as Q\nQ.MapView { anchors.fill: parent }\n";
const char* const kPeerQml = "import QtQuick 2.15\nimport QorBench 1.0\nLandItem { anchors.fill: parent }\n";

void SetQml(QQuickView& view, const char* qml)
{
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    view.setContent(QUrl(), &component, component.create());
}

void PeerPanZoom(benchmark::State& state, const Script* script)
{
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0xA8, 0xC8, 0xE8));
    SetQml(view, kPeerQml);
    auto* item = qobject_cast<qorbench::LandItem*>(view.rootObject());
    if (!item) {
        state.SkipWithError("no land item");
        return;
    }
    const qorbench::LandTriangles& land = *item->Land();
    state.counters["triangles"] = land.triangles();
    // Triangles that cover more or less than the rings would draw another picture.
    if (land.xy.empty() || std::fabs(land.triangleArea - land.ringArea) > 1e-3 * land.ringArea) {
        state.SkipWithError("the land triangles do not cover the rings");
        return;
    }
    RunFrames(
        state, "peer", view,
        [item, script](int f) {
            const CameraStep c = script->At(f);
            item->setCamera(c.lat, c.lon, c.zoom);
        },
        [] {});
    if (!state.error_occurred())
        g_peerFrameNs[script].push_back(state.counters["frame_ms"] * 1e6);
}

void OursPanZoom(benchmark::State& state, const Script* script)
{
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    Plugin().initializeEngine(view.engine(), "Qorvane");
    SetQml(view, kOursQml);
    auto* item = qobject_cast<Qorvane::MapView*>(view.rootObject());
    if (!item || !item->serviceData()->mapView()) {
        state.SkipWithError("no map view");
        return;
    }
    int rendered = 0, complete = 0;
    QString styleError;
    QObject::connect(item, &Qorvane::MapView::mapRendered, [&](Qorvane::MapView::TilesInViewStatus tiles) {
        // The example's style once the view has drawn (and so has a size and a scene), as the
        // example sets it.
        if (rendered++ == 0)
            mapdemo::ShowTheStyle(*item, styleError);
        complete += tiles == Qorvane::MapView::Complete;
    });
    RunFrames(
        state, "ours", view,
        [item, script](int f) {
            const CameraStep c = script->At(f);
            QString ignored;
            mapdemo::CentreOn(*item, {QString(), c.lat, c.lon, c.zoom, {}}, ignored);
        },
        [&] { rendered = complete = 0; });
    if (state.error_occurred())
        return;
    if (!styleError.isEmpty()) {
        static std::string message;
        message = styleError.toStdString();
        state.SkipWithError(message.c_str());
        return;
    }
    if (state.counters["colours"] <= 1)
        g_oursBlank = true;
    state.counters["engine_frames"] = rendered;
    state.counters["complete_frames"] = complete;
    if (PeerFrameNs(*script) > 0)
        state.counters["ratio"] = state.counters["frame_ms"] * 1e6 / PeerFrameNs(*script);
}

// --- import to first frame, each in a child process: the module's start-up happens once a process ---

// In the child: a new engine importing the module (or the peer's), a window showing the item and,
// once its first map frame is on screen, the nanoseconds since the engine's creation on stdout.
// The engine's report of a frame reaches the GUI thread after its render, before or after its
// swap: the frame is on screen at the first swap after the report, or at the swap before it when
// no other follows soon (a map at rest draws no more).
int ImportChild(const std::string& which)
{
    const bool ours = which == "ours";
    const auto start = std::chrono::steady_clock::now().time_since_epoch().count();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // What QML's import of the linked module runs: its types, then its start for this engine.
    if (ours) {
        Plugin().registerTypes("Qorvane");
        Plugin().initializeEngine(view.engine(), "Qorvane");
    } else {
        qmlRegisterType<qorbench::LandItem>("QorBench", 1, 0, "LandItem");
    }
    SwapWaiter waiter(view);
    SetQml(view, ours ? kOursQml : kPeerQml);
    int swapsAtReport = -1;
    if (auto* item = qobject_cast<Qorvane::MapView*>(view.rootObject())) {
        QObject::connect(item, &Qorvane::MapView::mapRendered, [&] {
            if (swapsAtReport < 0)
                swapsAtReport = waiter.Swaps();
        });
    } else if (ours) {
        return 2;
    }
    view.resize(kWidth, kHeight);
    view.show();
    if (!ours) {
        if (!waiter.WaitBeyond(0))
            return 3;
    } else {
        QElapsedTimer limit;
        limit.start();
        while (swapsAtReport < 0 && limit.elapsed() < kWaitMs)
            waiter.WaitBeyond(waiter.Swaps(), kWaitMs - int(limit.elapsed()));
        if (swapsAtReport < 0)
            return 3;
        if (!waiter.WaitBeyond(swapsAtReport, 500) && swapsAtReport == 0)
            return 3;
    }
    const double ns = std::chrono::duration<double, std::nano>(
                          std::chrono::steady_clock::duration(waiter.LastSwap() - start))
                          .count();
    std::printf("import-to-first-frame-ns %.0f\n", ns);
    return 0;
}

void ImportToFirstFrame(benchmark::State& state, const char* which)
{
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-child=") + which});
        if (!child.waitForFinished(2 * kWaitMs) || child.exitCode() != 0) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        const QByteArray out = child.readAllStandardOutput();
        const int at = out.indexOf("import-to-first-frame-ns ");
        if (at < 0) {
            state.SkipWithError("the child reported no time");
            return;
        }
        state.SetIterationTime(out.mid(at + 25).trimmed().toDouble() / 1e9);
    }
}

void RegisterAll()
{
    // Three runs each: the machine is shared, the ratio is of the medians.
    // The world's pan and zoom, then the town's, each peer before ours.
    for (const auto& [name, script] : {std::pair<const char*, const Script*>{"PanZoom", &kWorld}, {"PanZoomTown", &kTown}}) {
        benchmark::RegisterBenchmark((std::string(name) + "/peer/1280x720").c_str(), PeerPanZoom, script)
            ->Iterations(kScriptFrames)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string(name) + "/ours/1280x720").c_str(), OursPanZoom, script)
            ->Iterations(kScriptFrames)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("ImportToFirstFrame/peer/1280x720", ImportToFirstFrame, "peer")
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ImportToFirstFrame/ours/1280x720", ImportToFirstFrame, "ours")
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

} // namespace

int main(int argc, char** argv)
{
    std::string child;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--import-child=", 15) == 0)
            child = argv[i] + 15;
    qorbench::SetQuickBenchEnvironment();
    // The flags before the application: --help exits there, with no display needed and nothing of
    // Qt's made whose destructors would run at that exit.
    qorbench::BenchFlags flags(argc, argv, false);
    QGuiApplication app(flags.Count(), flags.Args());
    if (!qorbench::UseExampleBenchData())
        return 3;
    if (!child.empty())
        return ImportChild(child);
    qmlRegisterType<qorbench::LandItem>("QorBench", 1, 0, "LandItem");
    Plugin().registerTypes("Qorvane");

    RegisterAll();
    if (benchmark::ReportUnrecognizedArguments(flags.Count(), flags.Args()))
        return 1;
    qorbench::RatioReporter reporter("peer", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_oursBlank)
        std::printf("ours drew no map (one colour): its frames time an empty globe\n");
    std::printf("GL renderer: %s; render loop: %s\n", GLRenderer().empty() ? "?" : GLRenderer().c_str(),
                qEnvironmentVariableIsSet("QSG_RENDER_LOOP") ? qgetenv("QSG_RENDER_LOOP").constData() : "Qt's default");
    return 0;
}
