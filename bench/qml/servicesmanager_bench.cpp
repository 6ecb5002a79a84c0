// "import Qorvane 2.0" to the singleton ServicesManager ready, in a fresh process, against the same
// for importing QtQuick.Controls 2 and making a Button. Each iteration starts the child program
// (bench_qml_import_child) once and waits for its exit: the iteration time is the process's whole
// life as the parent sees it (start, load, import, the object, exit), and ready_ms is the child's
// own time from its application's creation to the object read.
//
// Ours loads the built plug-in through QML2_IMPORT_PATH, as an application does; reading the
// singleton creates the Qt-side manager, starts the engine over the embedded resource bundle and
// builds the services manager. Both children run one untimed start first (disk cache, the
// engine's data folder), with the same environment: the offscreen platform when there is no
// display, no session bus, the engine's informational lines off.
#include <support/RatioReporter.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWaitMs = 60000;

QProcessEnvironment& ChildEnvironment()
{
    static QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return environment;
}

// One child's run: its process time and its own ready time in nanoseconds; false when it failed.
bool RunChild(const char* which, double& processNs, double& readyNs)
{
    QProcess child;
    child.setProcessEnvironment(ChildEnvironment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(QOR_IMPORT_CHILD), {QString::fromLatin1(which)});
    if (!child.waitForFinished(kWaitMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    processNs = double(clock.nsecsElapsed());
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("ready-ns ");
    if (at < 0)
        return false;
    readyNs = out.mid(at + 9).trimmed().toDouble();
    return true;
}

void ImportToReady(benchmark::State& state, const char* which)
{
    double readySum = 0;
    for (auto _ : state) {
        double processNs = 0, readyNs = 0;
        if (!RunChild(which, processNs, readyNs)) {
            state.SkipWithError("the child failed");
            return;
        }
        readySum += readyNs;
        state.SetIterationTime(processNs / 1e9);
    }
    state.counters["ready_ms"] = readySum / 1e6 / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The engine's writable folder, removed at the end, unless one is given.
    QTemporaryDir data;
    QProcessEnvironment& environment = ChildEnvironment();
    environment.insert(QStringLiteral("QML2_IMPORT_PATH"), QStringLiteral(QOR_QML_IMPORT_DIR));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    if (!environment.contains(QStringLiteral("QORVANE_DATA_PATH")))
        environment.insert(QStringLiteral("QORVANE_DATA_PATH"), data.path());
    if (!environment.contains(QStringLiteral("QT_LOGGING_RULES")))
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("QOR.debug=false;QOR.info=false"));
    if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() &&
        environment.value(QStringLiteral("DISPLAY")).isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* which : {"peer", "ours"}) {
        double processNs = 0, readyNs = 0;
        if (!RunChild(which, processNs, readyNs)) {
            std::fprintf(stderr, "the %s child failed\n", which);
            return 2;
        }
    }

    benchmark::Initialize(&argc, argv);
    // Three runs of ten processes each: the machine is shared, the ratio is of the medians.
    for (const char* which : {"peer", "ours"})
        benchmark::RegisterBenchmark((std::string("ImportToReady/") + which + "/process").c_str(), ImportToReady, which)
            ->Iterations(10)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qorbench::RatioReporter reporter("peer", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
