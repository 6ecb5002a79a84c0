// The example application's start-up to its route picture: the wall time from starting
// `qorvane-map-demo --screenshot DIR` to the last write of DIR/route.png (it writes world.png and
// town.png before, each once its view is at rest, then calculates the route, shows it and photographs
// it), against a plain Qt Quick program (this one as a child) that shows a 1280 x 720 window with a
// rectangle and a text and writes one picture of it at its first frame. Five runs each, the ratio
// of the medians. The example's runs also give, from its log, the GPU texture bytes at the last
// memory peak the renderer logged before each picture (CGPUObjectManager::PrintPeakMemoryUse logs
// every new peak once; a view that sets no new peak shows the figure of the one before) and the
// process's whole wall time, drive and exit included. Runs under xvfb-run -a.
//
// Measured at the branch's head (medians of 5, load average about 3): 3.42 s [3.37-3.45] against
// 170 ms [144-273], ratio 20; the example waits for each of its three views to rest (no frame for
// 500 ms) before it photographs it. Textures: 235.2 MB at every picture: the world view reaches the
// peak once its style is set (154.9 MB before), and neither the town nor the route sets a new one.
#include <support/BenchMain.h>
#include <support/RatioReporter.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kWaitMs = 120000;
const char kPeerFlag[] = "--peer-child=";

// A copy of the example's data folder: the engine writes into its data folder.
bool CopyFolder(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

double Seconds(std::chrono::system_clock::time_point from, const QDateTime& to)
{
    return double(to.toMSecsSinceEpoch() - std::chrono::duration_cast<std::chrono::milliseconds>(
                                               from.time_since_epoch())
                                               .count()) /
           1e3;
}

// The texture bytes of the last peak the log gave before the picture was written; -1 for none.
double TexturesBefore(const QString& log, const QDateTime& written)
{
    static const QRegularExpression peak(QStringLiteral(
        "(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3}) <renderer::CGPUObjectManager::PrintPeakMemoryUse> GPU memory peak: "
        "\\d+ bytes \\(textures: (\\d+) bytes\\)"));
    const QTime at = written.toLocalTime().time();
    double bytes = -1.0;
    for (auto it = peak.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QTime logged(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (logged <= at)
            bytes = m.captured(5).toDouble();
    }
    return bytes;
}

void Ours(benchmark::State& state)
{
    const QString app = QStringLiteral(QOR_MAPDEMO_APP);
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString data = folder.filePath(QStringLiteral("data"));
        if (!CopyFolder(QFileInfo(app).absolutePath() + QStringLiteral("/data"), data)) {
            state.SkipWithError("the example's data folder could not be copied");
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QORVANE_DATA_PATH"), data);
        environment.remove(QStringLiteral("QML2_IMPORT_PATH"));
        QProcess child;
        child.setProcessEnvironment(environment);
        const QString shots = folder.filePath(QStringLiteral("shots"));
        const auto start = std::chrono::system_clock::now();
        const auto steady = std::chrono::steady_clock::now();
        child.start(app, {QStringLiteral("--screenshot"), shots});
        if (!child.waitForFinished(kWaitMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the example failed");
            return;
        }
        const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - steady).count();
        const QString log = QString::fromLocal8Bit(child.readAllStandardError());
        const QFileInfo route(shots + QStringLiteral("/route.png"));
        if (!route.exists()) {
            state.SkipWithError("the example wrote no route picture");
            return;
        }
        state.SetIterationTime(Seconds(start, route.lastModified()));
        state.counters["process_s"] = whole;
        for (const char* view : {"world", "town", "route"}) {
            const QFileInfo picture(shots + QLatin1Char('/') + QLatin1String(view) + QStringLiteral(".png"));
            state.counters[std::string(view) + "_textures_MB"] = TexturesBefore(log, picture.lastModified()) / 1e6;
        }
    }
}

void Peer(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::system_clock::now();
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kPeerFlag) + folder.path()});
        const QFileInfo picture(folder.filePath(QStringLiteral("peer.png")));
        if (!child.waitForFinished(kWaitMs) || child.exitCode() != 0 || !picture.exists()) {
            state.SkipWithError("the plain Qt Quick program wrote no picture");
            return;
        }
        state.SetIterationTime(Seconds(start, picture.lastModified()));
    }
}

// The peer: a window of a rectangle and a text, photographed at its first frame.
int PeerChild(int argc, char** argv, const QString& folder)
{
    QGuiApplication app(argc, argv);
    const QString qml = folder + QStringLiteral("/peer.qml");
    QFile file(qml);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("import QtQuick 2.15\nRectangle { color: \"#bed69c\"\n"
                   "  Text { anchors.centerIn: parent; text: \"Qorvane\"; font.pixelSize: 24 } }\n") < 0)
        return 2;
    file.close();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    view.setSource(QUrl::fromLocalFile(qml));
    if (view.status() != QQuickView::Ready)
        return 2;
    int status = 3;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
        if (status != 3)
            return;
        status = view.grabWindow().save(folder + QStringLiteral("/peer.png"), "PNG") ? 0 : 2;
        QCoreApplication::exit(status);
    }, Qt::QueuedConnection);
    view.show();
    app.exec();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kPeerFlag, std::strlen(kPeerFlag)) == 0)
            return PeerChild(argc, argv, QString::fromLocal8Bit(argv[i] + std::strlen(kPeerFlag)));
    qorbench::BenchFlags flags(argc, argv, false);
    QCoreApplication app(flags.Count(), flags.Args());
    using TRun = void (*)(benchmark::State&);
    for (const auto& [name, run] :
         {std::pair<const char*, TRun>{"StartupToRoutePicture/peer", Peer}, {"StartupToRoutePicture/ours", Ours}})
        benchmark::RegisterBenchmark(name, run)
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    if (benchmark::ReportUnrecognizedArguments(flags.Count(), flags.Args()))
        return 1;
    qorbench::RatioReporter reporter("peer", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
