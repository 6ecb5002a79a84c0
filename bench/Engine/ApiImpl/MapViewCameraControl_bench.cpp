// The cost of an animated map view centring on coordinates beside Qt's QPropertyAnimation (Qt5Core).
// Ours: 10,000 animated CenterOnCoordinates calls with a progress listener on a map view over a
// recording scene (support/CameraControlScene.h), each cutting the flight of the one before short,
// so each call is a stop of following, a cancel reported (-3) to the earlier listener, the focus set
// on the camera's views, a completion callback made and a flight started.
// Qt: 10,000 start/stop pairs of one QPropertyAnimation on a dynamic double property.
// Both report microseconds per call.
#include "support/CameraControlScene.h"
#include "support/MapViewFixture.h"
#include "support/RatioReporter.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <QPropertyAnimation>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kCalls = 10000;
const qor::EAnimation kAnimated = static_cast<qor::EAnimation>(1);

class CountingListener : public qor::IProgressListener {
public:
    void notifyStart(bool) override { ++started; }
    void notifyComplete(int result, qor::String) override { result == -3 ? ++canceled : ++other; }
    long started = 0, canceled = 0, other = 0;
};

// The map view test rig over the recording scene, set up once for the whole run.
class Rig : public qortest::MapViewTest {
public:
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        m_flightCamera = pz::make_shared<qortest::FlightCamera>();
        m_cameraView = pz::make_shared<qortest::FlightCameraView>(m_flightCamera);
        m_scene = pz::make_shared<qortest::FlightSceneView>(m_flightCamera, m_cameraView);
        AttachOver(m_scene, {0.f, 0.f, 1.f, 1.f});
        return m_view->IsValid();
    }
    void Stop()
    {
        m_flightCamera->End(false);
        // Every engine object goes before the platform's heap does, or it counts as a leak.
        m_scene.reset();
        m_cameraView.reset();
        m_flightCamera.reset();
        TearDown();
    }
    // Forgets what the scene recorded, so that the recording does not grow across iterations.
    void Clear()
    {
        m_flightCamera->flights.clear();
        m_cameraView->asked.clear();
        m_scene->levelsAsked.clear();
    }
    qorImpl::CMapView& View() { return *m_view; }

private:
    pz::shared_ptr<qortest::FlightCamera> m_flightCamera;
    pz::shared_ptr<qortest::FlightCameraView> m_cameraView;
    pz::shared_ptr<qortest::FlightSceneView> m_scene;
};

Rig* g_rig = nullptr;

void PerCall(benchmark::State& state)
{
    state.counters["us_per_call"] =
        benchmark::Counter(kCalls * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CentreOnCoordinates(benchmark::State& state)
{
    CountingListener listener;
    qorImpl::CMapView& view = g_rig->View();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            const qorImpl::CCoordinates at(-50.0 + (i % 100), -170.0 + (i % 340), 0.0);
            view.CenterOnCoordinates(at, 40 + i % 50, qor::XyType<int>{400, 300}, kAnimated, &listener, 0);
        }
        state.PauseTiming();
        g_rig->Clear();
        state.ResumeTiming();
    }
    // The last flight goes too, before its listener does: every flight was cut short.
    view.SkipAnimation(false);
    if (listener.canceled != listener.started || listener.other != 0)
        state.SkipWithError(("the flights did not cancel each other: " + std::to_string(listener.started) + " " +
                             std::to_string(listener.canceled) + " " + std::to_string(listener.other))
                                .c_str());
    PerCall(state);
}

void PropertyAnimation(benchmark::State& state)
{
    QObject target;
    target.setProperty("lon", 0.0);
    QPropertyAnimation animation(&target, "lon");
    animation.setDuration(3000);
    animation.setStartValue(0.0);
    animation.setEndValue(10.0);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            animation.setEndValue(double(i % 340));
            animation.start();
            animation.stop();
        }
    PerCall(state);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    Rig rig;
    if (!rig.Start()) {
        std::fprintf(stderr, "set-up of the map view failed\n");
        rig.Stop();
        return 1;
    }
    g_rig = &rig;
    benchmark::RegisterBenchmark("centre/QPropertyAnimation/10000", PropertyAnimation)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("centre/CenterOnCoordinates/10000", CentreOnCoordinates)->Unit(benchmark::kMillisecond);
    qorbench::RatioReporter reporter("QPropertyAnimation", "CenterOnCoordinates");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_rig = nullptr;
    rig.Stop();
    return 0;
}
