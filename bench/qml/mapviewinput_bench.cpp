// Mouse moves into the QML map item: 10^4 moves of a drag sent to the item as Qt events, each handed to the
// engine screen's gesture handling under the global lock, against the same events on a bare QQuickItem that
// accepts the left button and does nothing with them. Both items fill a shown 800 x 600 window; ours is the
// example's map over its data, at rest on western Europe before the press. No frame is drawn while the moves
// are timed (the event loop does not run), so an iteration is one event's delivery and handling alone.
// Runs under Xvfb (xvfb-run -a).
#include "mapbenchdata.h"

#include <support/BenchMain.h>
#include <support/RatioReporter.h>

#include <API/Canvas.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <xqmanager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kMoves = 10000;

// The peer: takes the press, so that the moves come to it, and does nothing with them.
class AcceptingItem : public QQuickItem {
public:
    AcceptingItem() { setAcceptedMouseButtons(Qt::LeftButton); }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

void Spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Send(QQuickItem& item, QEvent::Type type, QPointF at, ulong time)
{
    QMouseEvent event(type, at, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(&item, &event);
}

// The drag's path: circles of 100 pixels about the centre, one degree a move.
QPointF PathAt(int i)
{
    const double a = i * M_PI / 180.0;
    return {kWidth / 2 + 100 * std::cos(a), kHeight / 2 + 100 * std::sin(a)};
}

// Press, then one move an iteration, then the release outside the timing.
void RunMoves(benchmark::State& state, QQuickItem& item)
{
    ulong time = 1000000;
    Send(item, QEvent::MouseButtonPress, PathAt(0), time);
    int i = 0;
    for (auto _ : state) {
        Send(item, QEvent::MouseMove, PathAt(++i), time += 8);
    }
    // Past the timing: the release, and the frames the moves asked for, before the window goes.
    Send(item, QEvent::MouseButtonRelease, PathAt(i), time += 1000);
    Spin(300);
}

void PeerMoves(benchmark::State& state)
{
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    auto* item = new AcceptingItem();
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(kWidth, kHeight));
    view.resize(kWidth, kHeight);
    view.show();
    Spin(300);
    RunMoves(state, *item);
    delete item;
}

void OursMoves(benchmark::State& state)
{
    QQuickView view;
    auto* item = new Qorvane::MapView();
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(kWidth, kHeight));
    if (!item->serviceData()->mapView()) {
        delete item;
        state.SkipWithError("no map view");
        return;
    }
    int frames = 0;
    QObject::connect(item, &Qorvane::MapView::mapRendered, [&frames] { ++frames; });
    view.resize(kWidth, kHeight);
    view.show();
    QElapsedTimer wait;
    wait.start();
    while (frames == 0 && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (frames == 0) {
        delete item;
        state.SkipWithError("no frame");
        return;
    }
    {
        // Western Europe at a middle level, as the example opens.
        Qorvane::ServicesManagerLocker locker;
        const double heading = 0.0, pitch = 0.0;
        item->serviceData()->mapView()->CenterOnCoordinates(qorImpl::CCoordinates(47.5, 2.0, 0), &heading, &pitch, 40,
                                                            qor::XyType<int>{0, 0}, qor::EAnimation(0),
                                                            qor::Listener<qor::IProgressListener>(), 0);
    }
    Spin(1000);
    const int before = frames;
    RunMoves(state, *item);
    // The drag moved the map: the frames after it were asked for by the engine.
    state.counters["frames_after"] = frames - before;
    delete item;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        ::setenv("QT_LOGGING_RULES", "QOR.debug=false;QOR.info=false", 1);
    // The flags before the application: --help exits there, with no display needed and nothing of
    // Qt's made whose destructors would run at that exit.
    qorbench::BenchFlags flags(argc, argv, false);
    QGuiApplication app(flags.Count(), flags.Args());
    if (!qorbench::UseExampleBenchData())
        return 3;

    // Three runs each: the machine is shared, the ratio is of the medians.
    benchmark::RegisterBenchmark("MouseMoves/peer/800x600", PeerMoves)
        ->Iterations(kMoves)
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("MouseMoves/ours/800x600", OursMoves)
        ->Iterations(kMoves)
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    if (benchmark::ReportUnrecognizedArguments(flags.Count(), flags.Args()))
        return 1;
    qorbench::RatioReporter reporter("peer", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
