// The per-frame cost of the map view's animated flights beside Qt's QVariantAnimation (Qt5Core).
// Ours: 1000 centrings, each the flight the map view starts for an animated centring with the
// default duration (the map view's own rule: 3000 ms) and easing 12 (quintic in-out) to one of
// 1000 boxes, stepped at 60 Hz: per iteration the clock 16 or 17 ms on and one
// C3DCameraView::Update on a view of the globe; a flight that ended gives way to the next box.
// Qt: setCurrentTime at the same frame times on a 3000 ms QVariantAnimation with
// QEasingCurve::InOutQuint from the same start to the same target position, altitude and
// heading, and the interpolated value read back.
// Before the runs the frames each flight took and the completions heard are printed.
#include "support/BenchMain.h"
#include "support/GlobeViewBench.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <benchmark/benchmark.h>

#include <QEasingCurve>
#include <QVariantAnimation>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFlights = 1000;
constexpr double kEarthM = 6371000.0;
const qor::EAnimation kAnimated = static_cast<qor::EAnimation>(1);

struct Pose {
    double lon = 0, lat = 0, altitude = 0, heading = 0;
};

QVariant InterpolatePose(const Pose& from, const Pose& to, qreal f)
{
    return QVariant::fromValue(Pose{from.lon + (to.lon - from.lon) * f, from.lat + (to.lat - from.lat) * f,
                                    from.altitude + (to.altitude - from.altitude) * f,
                                    from.heading + (to.heading - from.heading) * f});
}

} // namespace

Q_DECLARE_METATYPE(Pose)

namespace {

struct Box {
    pz::Vec2<double> corner1, corner2;
};

// Boxes of 0.5 to 2 degrees spread over the inhabited latitudes.
std::vector<Box> MakeBoxes()
{
    std::vector<Box> boxes;
    for (int i = 0; i < kFlights; ++i) {
        const double lon = -170.0 + (i * 37) % 340, lat = -55.0 + (i * 17) % 115;
        const double size = 0.5 + (i % 7) * 0.25;
        boxes.push_back({pz::Vec2<double>(lon, lat), pz::Vec2<double>(lon + size, lat + size)});
    }
    return boxes;
}

// Counts the ends the camera reports, as the map view's listener would pass them on.
class CountingCallback : public ICameraMovementEventCompletedCallback {
public:
    void onComplete() override { ++completed; }
    void onCanceled() override { ++canceled; }
    long completed = 0, canceled = 0;
};

// 60 Hz: 16, 17, 17 ms.
int FrameMs(long frame) { return frame % 3 == 0 ? 16 : 17; }

// The globe with one view, its camera 2000 km up over (0, 0).
struct Scene : qorbench::GlobeViewScene<Camera> {
    std::vector<Box> boxes = MakeBoxes();
    CountingCallback callback;
    int next = 0;

    Scene() { Reset(); }
    void Reset()
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
        p.SetLength(1 + 2000000.0 / kEarthM);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
    }
    void StartFlight()
    {
        const Box& box = boxes[size_t(next)];
        next = (next + 1) % kFlights;
        view->GlobeFlyToBBox(box.corner1, box.corner2, std::nan(""), qorImpl::CMapView::FlightDuration(kAnimated, 0),
                             &callback, ICameraView::EasingQuinticInOut);
    }
    bool Flying() const { return camera->GetFlightStatus() != ICameraView::eIdle; }
};

std::unique_ptr<Scene> g_scene;

void FlightsPz(benchmark::State& state)
{
    Scene& scene = *g_scene;
    long frame = 0;
    scene.StartFlight();
    for (auto _ : state) {
        scene.clock.Advance(FrameMs(frame++));
        scene.view->Update();
        if (!scene.Flying())
            scene.StartFlight();
        benchmark::DoNotOptimize(scene.camera->GetPosition());
    }
    scene.view->FlyToCancelReset();
}

void FlightsQt(benchmark::State& state)
{
    const std::vector<Box> boxes = MakeBoxes();
    const int duration = qorImpl::CMapView::FlightDuration(kAnimated, 0);
    QVariantAnimation animation;
    animation.setDuration(duration);
    animation.setEasingCurve(QEasingCurve::InOutQuint);
    const auto start = [&](int i) {
        const Box& b = boxes[size_t(i)];
        animation.setStartValue(QVariant::fromValue(Pose{0, 0, 2000000.0, 0}));
        animation.setEndValue(QVariant::fromValue(Pose{(b.corner1.x + b.corner2.x) / 2,
                                                       (b.corner1.y + b.corner2.y) / 2, 150000.0, 0}));
    };
    int flight = 0, t = 0;
    long frame = 0;
    start(flight);
    for (auto _ : state) {
        t += FrameMs(frame++);
        if (t > duration) {
            t = 0;
            flight = (flight + 1) % kFlights;
            start(flight);
        }
        animation.setCurrentTime(t);
        benchmark::DoNotOptimize(animation.currentValue().value<Pose>());
    }
}

// Every flight once: the frames they took and what the camera reported.
void PrintFlights()
{
    Scene& scene = *g_scene;
    long frames = 0;
    for (int i = 0; i < kFlights; ++i) {
        scene.StartFlight();
        do {
            scene.clock.Advance(FrameMs(frames++));
            scene.view->Update();
        } while (scene.Flying() && frames < 1000L * kFlights);
    }
    std::printf("%d flights: %.1f frames each at 60 Hz (3 s is 180), %ld completed, %ld cancelled\n", kFlights,
                double(frames) / kFlights, scene.callback.completed, scene.callback.canceled);
    scene.Reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qt", "pz", [] {
        qRegisterAnimationInterpolator<Pose>(InterpolatePose);
        g_scene.reset(new Scene());
        for (int i = 0; i < 3; ++i)
            g_scene->view->Update();
        PrintFlights();
        benchmark::RegisterBenchmark("flight_frame/qt/centring", FlightsQt);
        benchmark::RegisterBenchmark("flight_frame/pz/centring", FlightsPz);
    }, true, [] { g_scene.reset(); });
}
