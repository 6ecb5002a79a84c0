// Gesture steps per second: the gesture handler's one-finger pan and two-finger pinch on a
// 1280 x 720 view over a scene core of the bare unit globe (the tests' fake), beside
// OpenSceneGraph's TerrainManipulator handling the same drags (middle button, its pan) and scroll
// steps (its zoom) over an osg::Sphere of radius 1 in an osg::ShapeDrawable. Ours: each pan step
// picks the grab under the previous finger position and the hit under the current one, and turns
// the camera so that the grabbed point follows; each pinch step picks both fingers, the pivot and
// the midpoint, twists, scales and translates. The peer's drag intersects its sphere to keep the
// centre on the surface; its scroll step only moves the eye. Both run 1000 km up, looking down;
// the gesture goes out and back every 60 steps so that the pose stays alike. Neither side
// recomputes its view matrices between steps (the frame does that). Items are steps.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/GestureHandler.h>
#include <Sphere/TouchHandler.h>
#include <benchmark/benchmark.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLayerFactory.h>
#include <support/FakeSceneCore.h>
#include <support/FixedDpiTouchView.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <osgGA/TerrainManipulator>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kEarthM = 6371000.0;
constexpr double kAltitudeM = 1000000;
constexpr int kStroke = 60;

// Where the finger is at step i: out along (3, 2) px a step, then back.
pz::Vec2<int> PanAt(int i)
{
    const int k = i % (2 * kStroke);
    const int s = k < kStroke ? k : 2 * kStroke - k;
    return pz::Vec2<int>(500 + 3 * s, 300 + 2 * s);
}
// Half the finger spread at step i: opening 2 px a step while turning, then closing.
int SpreadAt(int i)
{
    const int k = i % (2 * kStroke);
    return 100 + 2 * (k < kStroke ? k : 2 * kStroke - k);
}

struct Ours {
    qortest::ScopedFakeCameraClock clock;
    qortest::RecordingGL gl;
    qortest::ScopedFakeLayerFactory factory;
    qortest::GlobeRenderRecorder renderer;
    qortest::FakeSceneCore core;
    qortest::FixedDpiTouchView dpi;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    pz::shared_ptr<C3DCameraView> view;
    pz::shared_ptr<CTouchController> touch = pz::make_shared<CTouchController>(&dpi, nullptr);
    GestureHandler handler;
    int step = 0;

    Ours()
    {
        globe.Init();
        camera->SetFocusObject(&globe);
        view = pz::make_shared<C3DCameraView>(camera);
        view->Init(kWidth, kHeight);
        globe.InitGraphics(&renderer, nullptr, view.get());
        core.record = false;
        core.hitObject = &globe;
        view->InitIntersection(&core);
        Reset();
        pz::shared_ptr<NCLabeller> noLabeller;
        handler.Init(kWidth, kHeight, nullptr, camera.get(), view, &core, touch, nullptr, noLabeller);
    }
    ~Ours() { globe.DeleteCameraSphereObject(view.get()); }
    void Reset()
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
        p.SetLength(1 + kAltitudeM / kEarthM);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        view->ComputeCamera();
        step = 0;
    }
    void Pan()
    {
        const int i = step++;
        handler.Pan(PanAt(i - i % kStroke), PanAt(i), PanAt(i + 1));
    }
    void Pinch()
    {
        const int i = step++;
        const pz::Vec2<int> c(640, 360);
        auto finger = [&](int j, int sign) {
            const double a = 0.004 * (j % (2 * kStroke));
            const int r = SpreadAt(j);
            return c + pz::Vec2<int>(int(sign * r * std::cos(a)), int(sign * r * std::sin(a)));
        };
        const int start = i - i % kStroke;
        handler.TranslateRotateScale(finger(start, -1), finger(start, 1), finger(i, -1), finger(i, 1),
                                     finger(i + 1, -1), finger(i + 1, 1), false, pz::Vec2<int>(0, 0));
    }
    double AltitudeM() const { return (camera->GetPosition().Length() - 1) * kEarthM; }
};

class NoActions : public osgGA::GUIActionAdapter {
public:
    void requestRedraw() override {}
    void requestContinuousUpdate(bool) override {}
    void requestWarpPointer(float, float) override {}
};

struct Peer {
    osg::ref_ptr<osg::Geode> globe = new osg::Geode;
    osg::ref_ptr<osgGA::TerrainManipulator> manipulator = new osgGA::TerrainManipulator;
    // The template of every event sent.
    osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter;
    NoActions actions;
    double time = 0;
    int step = 0;

    Peer()
    {
        globe->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), 1.0f)));
        manipulator->setNode(globe.get());
        manipulator->setAllowThrow(false);
        event->setWindowRectangle(0, 0, kWidth, kHeight);
        event->setInputRange(0, 0, kWidth, kHeight);
        event->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS);
        Reset();
    }
    void Reset()
    {
        const pz::Vec3<double> d = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
        const osg::Vec3d down(d.x, d.y, d.z);
        manipulator->setTransformation(down * (1 + kAltitudeM / kEarthM), down, osg::Vec3d(0, 0, 1));
        step = 0;
    }
    void Send(osgGA::GUIEventAdapter::EventType type, pz::Vec2<int> at)
    {
        // A new event each time, as an event queue hands them out: the manipulator keeps the last
        // two and moves by their difference.
        time += 0.016;
        osg::ref_ptr<osgGA::GUIEventAdapter> e = new osgGA::GUIEventAdapter(*event);
        e->setEventType(type);
        e->setTime(time);
        e->setX(float(at.x));
        e->setY(float(at.y));
        manipulator->handle(*e, actions);
    }
    void Drag()
    {
        const int i = step++;
        event->setButton(osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON);
        event->setButtonMask(osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON);
        if (i % kStroke == 0)
            Send(osgGA::GUIEventAdapter::PUSH, PanAt(i));
        Send(osgGA::GUIEventAdapter::DRAG, PanAt(i + 1));
    }
    void Scroll()
    {
        const int i = step++;
        event->setButtonMask(0);
        event->setScrollingMotion((i % (2 * kStroke)) < kStroke ? osgGA::GUIEventAdapter::SCROLL_DOWN
                                                                : osgGA::GUIEventAdapter::SCROLL_UP);
        Send(osgGA::GUIEventAdapter::SCROLL, pz::Vec2<int>(640, 360));
    }
    double EyeAltitudeM() const
    {
        osg::Vec3d eye, centre, up;
        manipulator->getTransformation(eye, centre, up);
        return (eye.length() - 1) * kEarthM;
    }
};

std::unique_ptr<Ours> g_ours;
std::unique_ptr<Peer> g_peer;

template <class S, void (S::*F)()> void Run(benchmark::State& state, std::unique_ptr<S>& s)
{
    s->Reset();
    for (auto _ : state)
        ((*s).*F)();
    state.SetItemsProcessed(state.iterations());
}

void PanOurs(benchmark::State& state) { Run<Ours, &Ours::Pan>(state, g_ours); }
void PinchOurs(benchmark::State& state) { Run<Ours, &Ours::Pinch>(state, g_ours); }
void PanPeer(benchmark::State& state) { Run<Peer, &Peer::Drag>(state, g_peer); }
void PinchPeer(benchmark::State& state) { Run<Peer, &Peer::Scroll>(state, g_peer); }

// Both must move their camera, or the run measures refusals.
bool BothMove()
{
    const pz::Vec3<double> start = g_ours->camera->GetPosition();
    for (int i = 0; i < kStroke / 2; ++i)
        g_ours->Pan();
    const double ourPanM = (g_ours->camera->GetPosition() - start).Length() * kEarthM;
    g_ours->Reset();
    for (int i = 0; i < kStroke / 2; ++i)
        g_ours->Pinch();
    const double ourZoomM = kAltitudeM - g_ours->AltitudeM();
    osg::Vec3d eye0, eye1, c, u;
    g_peer->manipulator->getTransformation(eye0, c, u);
    for (int i = 0; i < kStroke / 2; ++i)
        g_peer->Drag();
    g_peer->manipulator->getTransformation(eye1, c, u);
    const double peerPanM = (eye1 - eye0).length() * kEarthM;
    g_peer->Reset();
    for (int i = 0; i < kStroke / 2; ++i)
        g_peer->Scroll();
    const double peerZoomM = kAltitudeM - g_peer->EyeAltitudeM();
    std::printf("after %d steps: pan moved ours %.0f m, the peer %.0f m; pinch / scroll brought ours %.0f m "
                "and the peer %.0f m closer\n",
                kStroke / 2, ourPanM, peerPanM, ourZoomM, peerZoomM);
    return ourPanM > 1 && peerPanM > 1 && ourZoomM > 1 && peerZoomM > 1;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "osg", "ours",
        [] {
            g_ours.reset(new Ours());
            g_peer.reset(new Peer());
            if (!BothMove())
                std::exit(1);
            benchmark::RegisterBenchmark("gesture/osg/pan", PanPeer);
            benchmark::RegisterBenchmark("gesture/ours/pan", PanOurs);
            benchmark::RegisterBenchmark("gesture/osg/pinch", PinchPeer);
            benchmark::RegisterBenchmark("gesture/ours/pinch", PinchOurs);
        },
        true,
        [] {
            g_ours.reset();
            g_peer.reset();
        });
}
