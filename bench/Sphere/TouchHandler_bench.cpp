// The touch controller beside Qt's gesture recognisers (QPanGesture and QPinchGesture, grabbed by
// one widget of a QApplication on the offscreen platform), on the same recorded 10 s script at
// 60 Hz: five rounds of a one-finger pan ending in a flick, then a two-finger pinch that opens
// while turning. Ours gets each pressed, moved or released point as one event, on a camera clock
// and main timer stepped to the script's times (the timers' ticks are in its cost); Qt gets each
// frame as one QTouchEvent holding all its points, stationary ones included. Items are frames.
#include "support/BenchMain.h"
#include "support/CameraTimeline.h"
#include "support/FixedDpiTouchView.h"

#include <Sphere/TouchHandler.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGesture>
#include <QGestureEvent>
#include <QTouchEvent>
#include <QWidget>
#include <QtTest/QTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFrameMs = 16;
constexpr int kScriptMs = 10000;
constexpr int kRoundMs = 2000;

struct ScriptPoint {
    long id;
    TTchEvt event; // eTchMove also for a point that stands still
    bool still;
    double x, y;
};

struct ScriptFrame {
    int atMs;
    std::vector<ScriptPoint> points;
};

// A round of 2 s: a pan of pointer 1 from 0 to 800 ms, then from 1000 to 1800 ms pointers 2 and 3
// pinching open while turning; each lift comes with the last sample of its stroke.
std::vector<ScriptFrame> RecordedScript()
{
    std::vector<ScriptFrame> frames;
    for (int t = 0; t < kScriptMs; t += kFrameMs) {
        const int r = t % kRoundMs;
        ScriptFrame f{t, {}};
        if (r < 800) {
            const TTchEvt e = r < kFrameMs ? eTchDown : r + kFrameMs >= 800 ? eTchUp : eTchMove;
            f.points.push_back({1, e, false, 100.0 + 0.9 * r, 300.0 + 0.3 * r});
        } else if (r >= 1000 && r < 1800) {
            const int s = r - 1000;
            const TTchEvt e = s < kFrameMs ? eTchDown : s + kFrameMs >= 800 ? eTchUp : eTchMove;
            const double angle = s * 0.0008, radius = 150.0 + 0.25 * s;
            f.points.push_back({2, e, false, 500.0 - radius * std::cos(angle), 500.0 - radius * std::sin(angle)});
            // The second finger stands still now and then, as a real one does.
            f.points.push_back({3, e, e == eTchMove && (s / kFrameMs) % 4 == 0, 500.0 + radius * std::cos(angle),
                                500.0 + radius * std::sin(angle)});
        }
        if (!f.points.empty())
            frames.push_back(f);
    }
    return frames;
}

const std::vector<ScriptFrame>& Script()
{
    static const std::vector<ScriptFrame> s = RecordedScript();
    return s;
}

int64 ScriptEvents()
{
    int64 n = 0;
    for (const ScriptFrame& f : Script())
        for (const ScriptPoint& p : f.points)
            n += !p.still;
    return n;
}

// Counts what is reported, so that the work is not optimised away.
class CountingTouchObserver : public ITouchControllerObserver {
public:
    void OnMove(pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>) override { ++m_n; }
    void OnSwipe(int, int, double) override { ++m_n; }
    void OnPinch(pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>,
                 pz::Vec2<int>) override
    {
        ++m_n;
    }
    void OnPinchSwipe(pz::Vec2<int>, double, double) override { ++m_n; }
    void OnShove(double, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>) override { ++m_n; }
    void OnTouch(pz::Vec2<int>) override { ++m_n; }
    void StopSwipe() override { ++m_n; }
    int64 m_n = 0;
};

void Ours(benchmark::State& state)
{
    qortest::ScopedCameraTimeline timeline;
    qortest::FixedDpiTouchView view;
    CountingTouchObserver observer;
    CTouchController controller(&view, &observer);
    const std::vector<ScriptFrame>& script = Script();
    for (auto _ : state) {
        int at = 0;
        for (const ScriptFrame& f : script) {
            timeline.Advance(f.atMs - at);
            at = f.atMs;
            for (const ScriptPoint& p : f.points)
                if (!p.still)
                    controller.OnNewInputEvent(p.event, p.id, static_cast<int>(p.x), static_cast<int>(p.y));
        }
        // The rest of the 10 s and a pause, so that every released record has gone.
        timeline.Advance(kScriptMs - at + kRoundMs);
    }
    benchmark::DoNotOptimize(observer.m_n);
    state.SetItemsProcessed(state.iterations() * static_cast<int64>(script.size()));
    state.counters["events"] = static_cast<double>(ScriptEvents());
    state.counters["gestures"] = benchmark::Counter(static_cast<double>(observer.m_n) / state.iterations());
}

// Grabs both gestures and counts the gesture events the recognisers deliver.
class GestureWidget : public QWidget {
public:
    GestureWidget()
    {
        setAttribute(Qt::WA_AcceptTouchEvents);
        grabGesture(Qt::PanGesture);
        grabGesture(Qt::PinchGesture);
        resize(1000, 1000);
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Gesture) {
            ++m_n;
            e->accept();
            return true;
        }
        if (e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate || e->type() == QEvent::TouchEnd) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
    int64 m_n = 0;
};

// The script as touch events, built once: each holds every point down in its frame.
std::vector<std::unique_ptr<QTouchEvent>> QtScript(QTouchDevice* device)
{
    std::vector<std::unique_ptr<QTouchEvent>> events;
    QMap<long, QPointF> start, last;
    for (const ScriptFrame& f : Script()) {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        bool anyDown = false, allUp = true;
        for (const ScriptPoint& p : f.points) {
            QTouchEvent::TouchPoint tp(static_cast<int>(p.id));
            const QPointF at(p.x, p.y);
            Qt::TouchPointState s = p.event == eTchDown ? Qt::TouchPointPressed
                                    : p.event == eTchUp ? Qt::TouchPointReleased
                                    : p.still           ? Qt::TouchPointStationary
                                                        : Qt::TouchPointMoved;
            if (p.event == eTchDown) {
                start[p.id] = at;
                last[p.id] = at;
                anyDown = true;
            }
            if (p.event != eTchUp)
                allUp = false;
            tp.setState(s);
            tp.setPos(at);
            tp.setScreenPos(at);
            tp.setStartPos(start[p.id]);
            tp.setStartScreenPos(start[p.id]);
            tp.setLastPos(last[p.id]);
            tp.setLastScreenPos(last[p.id]);
            last[p.id] = at;
            states |= s;
            points.append(tp);
        }
        const QEvent::Type type = anyDown ? QEvent::TouchBegin : allUp ? QEvent::TouchEnd : QEvent::TouchUpdate;
        events.emplace_back(new QTouchEvent(type, device, Qt::NoModifier, states, points));
        events.back()->setTimestamp(static_cast<ulong>(f.atMs));
    }
    return events;
}

void Qt5Recognisers(benchmark::State& state)
{
    QTouchDevice* device = QTest::createTouchDevice();
    GestureWidget widget;
    widget.show();
    std::vector<std::unique_ptr<QTouchEvent>> events = QtScript(device);
    for (auto _ : state)
        for (const std::unique_ptr<QTouchEvent>& e : events)
            QApplication::sendEvent(&widget, e.get());
    benchmark::DoNotOptimize(widget.m_n);
    state.SetItemsProcessed(state.iterations() * static_cast<int64>(events.size()));
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["gestures"] = benchmark::Counter(static_cast<double>(widget.m_n) / state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return qorbench::RunWithPlatform(argc, argv, "qt", "ours", [] {
        benchmark::RegisterBenchmark("PanPinchScript10s/qt/frames", Qt5Recognisers);
        benchmark::RegisterBenchmark("PanPinchScript10s/ours/frames", Ours);
    });
}
