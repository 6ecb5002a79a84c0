// The scene view's touch dispatch: 100,000 recorded gestures (pans, pinches, pointer moves) handed
// through the view's observer interface, each gated on the camera view's master bit and passed to
// a gesture handler that only counts, beside a Qt signal-slot chain of the same length: one signal
// per gesture kind, connected directly to a receiver that tests the same mask and calls the same
// counting handler. What is left between them is the view's gate against Qt's connection lookup.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/GestureHandler.h>
#include <Sphere/SceneView.h>

#include <QObject>
#include <QPoint>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Both benchmarks replay the same recorded gestures into a CountingHandler. Setting builds the
// scene, camera and view, then uses this class to put the handler into the view, which owns it
// from then on. DispatchOurs calls the view through ITouchControllerObserver; DispatchPeer emits
// Qt signals to a Receiver that asks the view's own camera view for the mask and calls the handler
// directly.
class SceneViewInputProbe {
public:
    static void SetHandler(SceneView& view, GestureHandler* handler) { view.m_GestureHandler.reset(handler); }
};

namespace {

constexpr int kEvents = 100000;

struct CountingHandler : GestureHandler {
    // Each handler call adds some of its arguments here, and the total goes to DoNotOptimize, so
    // the calls have a result that must be kept.
    long long sum = 0;
    bool OnPointerMove(long id, pz::Vec2<int> p) override { return sum += id + p.x, true; }
    void OneTouchPanOnMove(pz::Vec2<int> a, pz::Vec2<int>, pz::Vec2<int> c) override { sum += a.x + c.y; }
    void TranslateRotateScale(pz::Vec2<int> p1, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int> p5,
                              pz::Vec2<int>, bool flag, pz::Vec2<int>) override
    {
        sum += p1.x + p5.y + flag;
    }
};

// One recorded gesture: kind 0 a pointer move, 1 a pan step, 2 a pinch step.
struct Gesture {
    int kind;
    // A pointer move uses only a; a pan takes a, b and c as the down, previous and current points;
    // a pinch passes a and b twice and then c for both current fingers.
    pz::Vec2<int> a, b, c;
};

std::vector<Gesture> Record()
{
    std::vector<Gesture> out;
    out.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        // The points are the same in every run and inside the 1280 x 720 view: x is 100 to 1099
        // and y 80 to 679. For i = 150 they are 100 + 50 and 80 + 150.
        const int x = 100 + (i * 7) % 1000, y = 80 + (i * 13) % 600;
        out.push_back({i % 3, pz::Vec2<int>(x, y), pz::Vec2<int>(x + 1, y), pz::Vec2<int>(x + 2, y - 1)});
    }
    return out;
}

class Emitter : public QObject {
    Q_OBJECT
signals:
    void pointerMove(long id, QPoint p);
    void move(QPoint down, QPoint previous, QPoint current);
    void pinch(QPoint l, QPoint h, QPoint pl, QPoint ph, QPoint cl, QPoint ch, QPoint pivot);
};

class Receiver : public QObject {
    Q_OBJECT
public:
    // Holds references only, so the handler and the camera view must outlive the receiver.
    Receiver(CountingHandler& h, C3DCameraView& v) : handler(h), view(v) {}
    CountingHandler& handler;
    C3DCameraView& view;
    static pz::Vec2<int> V(QPoint p) { return pz::Vec2<int>(p.x(), p.y()); }
    bool Master() const { return view.IsTouchGestureEnabled(int(IView::eTouchGestures)); }
public slots:
    void onPointerMove(long id, QPoint p)
    {
        if (Master())
            handler.OnPointerMove(id, V(p));
    }
    void onMove(QPoint d, QPoint p, QPoint c)
    {
        if (Master())
            handler.OneTouchPanOnMove(V(d), V(p), V(c));
    }
    void onPinch(QPoint l, QPoint h, QPoint pl, QPoint ph, QPoint cl, QPoint ch, QPoint pivot)
    {
        // A pivot of (-1, -1) turns the flag on. DispatchPeer passes exactly that, so each pinch
        // adds one more to the sum.
        if (Master())
            handler.TranslateRotateScale(V(l), V(h), V(pl), V(ph), V(cl), V(ch),
                                         pivot.x() == -1 && pivot.y() == -1, V(pivot));
    }
};

struct Setting {
    // The view keeps the address of this scene, which as the first member is destroyed last.
    CSceneNew scene{1};
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
    // Not owned here: the view deletes the handler, so the pointer is dead once view is reset.
    CountingHandler* handler = nullptr;
    std::vector<Gesture> gestures = Record();

    Setting()
    {
        pz::shared_ptr<ICamera> c = scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        // The renderer is null, as input is dispatched here and nothing is drawn.
        view.reset(new SceneView(1, 0, 0, 1280, 720, &scene, nullptr, nullptr, 96, 2.0, nullptr, false));
        view->Init(nullptr, nullptr, camera, 96);
        handler = new CountingHandler();
        // Set after Init, so the counting handler is the one in place when the gestures arrive.
        SceneViewInputProbe::SetHandler(*view, handler);
    }
    ~Setting()
    {
        view.reset();
        camera = pz::shared_ptr<Camera>();
    }
};

void DispatchOurs(benchmark::State& state)
{
    Setting s;
    ITouchControllerObserver& observer = *s.view;
    const pz::Vec2<int> noPivot(-1, -1);
    for (auto _ : state) {
        for (const Gesture& g : s.gestures) {
            if (g.kind == 0)
                observer.OnPointerMove(7, g.a);
            else if (g.kind == 1)
                observer.OnMove(g.a, g.b, g.c);
            else
                observer.OnPinch(g.a, g.b, g.a, g.b, g.c, g.c, noPivot);
        }
    }
    benchmark::DoNotOptimize(s.handler->sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}

void DispatchPeer(benchmark::State& state)
{
    Setting s;
    Emitter emitter;
    Receiver receiver(*s.handler, *s.view->GetCameraView());
    // A direct connection runs the slot inside emit. A queued one would need an event loop, which
    // the timed loop does not run.
    QObject::connect(&emitter, &Emitter::pointerMove, &receiver, &Receiver::onPointerMove, Qt::DirectConnection);
    QObject::connect(&emitter, &Emitter::move, &receiver, &Receiver::onMove, Qt::DirectConnection);
    QObject::connect(&emitter, &Emitter::pinch, &receiver, &Receiver::onPinch, Qt::DirectConnection);
    auto Q = [](pz::Vec2<int> p) { return QPoint(p.x, p.y); };
    const QPoint noPivot(-1, -1);
    for (auto _ : state) {
        for (const Gesture& g : s.gestures) {
            if (g.kind == 0)
                emit emitter.pointerMove(7, Q(g.a));
            else if (g.kind == 1)
                emit emitter.move(Q(g.a), Q(g.b), Q(g.c));
            else
                emit emitter.pinch(Q(g.a), Q(g.b), Q(g.a), Q(g.b), Q(g.c), Q(g.c), noPivot);
        }
    }
    benchmark::DoNotOptimize(s.handler->sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qt_signals", "view", [] {
        // The 100000 in the names is plain text and has to follow kEvents by hand.
        benchmark::RegisterBenchmark("TouchDispatch/qt_signals/100000 gestures", DispatchPeer);
        benchmark::RegisterBenchmark("TouchDispatch/view/100000 gestures", DispatchOurs);
    });
}

#include "SceneViewInput_bench.moc"
