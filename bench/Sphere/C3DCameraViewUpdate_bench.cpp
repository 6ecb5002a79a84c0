// The camera view's frame update beside Qt's QVariantAnimation (Qt5Core). Per iteration, ours:
// one C3DCameraView::Update on a view of the globe, the clock 1 ms on, with a running 10 s zoom
// from 5 km down to 1 km eased in-out cubic (a relative zoom by 1.8 toward the point below,
// started by ZoomDirectionVec and stepped through the globe's state of the view), or with the
// camera put back 10 m above the globe so that the altitude floor lifts it.
// Qt: setCurrentTime on a 10 s QVariantAnimation from the same start to the same target pose
// with QEasingCurve::InOutCubic, and the interpolated value read back.
// Before the runs the largest distance between the two zoom tracks is printed.
#include "support/BenchMain.h"
#include "support/GlobeViewBench.h"
#include <Sphere/CameraUtils.h>
#include <benchmark/benchmark.h>

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr double kEarthM = 6371000.0;
constexpr int kDurationMs = 10000;

struct Pose {
    double x = 0, y = 0, z = 0;
};

QVariant InterpolatePose(const Pose& from, const Pose& to, qreal f)
{
    Pose p;
    p.x = from.x + (to.x - from.x) * f;
    p.y = from.y + (to.y - from.y) * f;
    p.z = from.z + (to.z - from.z) * f;
    return QVariant::fromValue(p);
}

} // namespace

Q_DECLARE_METATYPE(Pose)

namespace {

pz::Vec3<double> Above(double meters)
{
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
    p.SetLength(1 + meters / kEarthM);
    return p;
}

// A globe with one view looking straight down over (10, 20).
struct Scene : qorbench::GlobeViewScene<Camera> {
    Scene()
    {
        camera->SetPosition(Above(5000), false);
        camera->SetYawPitchRoll(0, 0, 0, false);
    }

    void StartZoom()
    {
        camera->SetPosition(Above(5000), false);
        view->ZoomDirectionVec(1.8, CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20)), kDurationMs,
                               ICameraView::EasingCubicInOut, nullptr);
    }
};

std::unique_ptr<Scene> g_scene;

Pose ToPose(const pz::Vec3<double>& p) { return Pose{p.x, p.y, p.z}; }

void SetUpAnimation(QVariantAnimation& animation)
{
    animation.setDuration(kDurationMs);
    animation.setEasingCurve(QEasingCurve::InOutCubic);
    animation.setStartValue(QVariant::fromValue(ToPose(Above(5000))));
    animation.setEndValue(QVariant::fromValue(ToPose(Above(1000))));
}

void ZoomPz(benchmark::State& state)
{
    Scene& scene = *g_scene;
    scene.StartZoom();
    for (auto _ : state) {
        scene.clock.Advance(1);
        scene.view->Update();
        if (scene.camera->GetFlightStatus() != ICameraView::eZoom)
            scene.StartZoom();
        benchmark::DoNotOptimize(scene.camera->GetPosition());
    }
    scene.camera->SetFlightStatus(ICameraView::eIdle);
}

void FloorPz(benchmark::State& state)
{
    Scene& scene = *g_scene;
    const pz::Vec3<double> low = Above(10);
    for (auto _ : state) {
        scene.camera->SetPosition(low, false);
        scene.clock.Advance(1);
        scene.view->Update();
        benchmark::DoNotOptimize(scene.camera->GetPosition());
    }
}

void AnimationQt(benchmark::State& state)
{
    QVariantAnimation animation;
    SetUpAnimation(animation);
    int t = 0;
    for (auto _ : state) {
        t = t == kDurationMs ? 0 : t + 1;
        animation.setCurrentTime(t);
        benchmark::DoNotOptimize(animation.currentValue().value<Pose>());
    }
}

// Metres between our zoom track and Qt's at every millisecond.
double LargestTrackDistance()
{
    Scene& scene = *g_scene;
    QVariantAnimation animation;
    SetUpAnimation(animation);
    scene.StartZoom();
    double largest = 0;
    for (int t = 1; t <= kDurationMs; ++t) {
        scene.clock.Advance(1);
        scene.view->Update();
        animation.setCurrentTime(t);
        const Pose q = animation.currentValue().value<Pose>();
        const pz::Vec3<double> p = scene.camera->GetPosition();
        largest = std::max(largest, (p - pz::Vec3<double>(q.x, q.y, q.z)).Length() * kEarthM);
    }
    scene.camera->SetFlightStatus(ICameraView::eIdle);
    return largest;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qt", "pz", [] {
        qRegisterAnimationInterpolator<Pose>(InterpolatePose);
        g_scene.reset(new Scene());
        // Past the first updates of the view, which leave the floor alone.
        for (int i = 0; i < 3; ++i)
            g_scene->view->Update();
        std::printf("largest distance between the zoom tracks: %.6f m\n", LargestTrackDistance());
        benchmark::RegisterBenchmark("update/qt/zoom", AnimationQt);
        benchmark::RegisterBenchmark("update/pz/zoom", ZoomPz);
        benchmark::RegisterBenchmark("update/qt/floor", AnimationQt);
        benchmark::RegisterBenchmark("update/pz/floor", FloorPz);
    }, true, [] { g_scene.reset(); });
}
