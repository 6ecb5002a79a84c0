// The scene view's object reports: 1,000 markers in view, each frame every marker reports a move of
// about 0.3 logical pixels (back and forth), while the camera rests (the moves are ignored) and in
// continuous motion (each is passed on). The peer keeps the same last positions in a
// std::unordered_map<void*, QPointF> and makes the same visibility test, projection and distance
// check of the same reports; what is left between them is the view's bookkeeping (its ordered map,
// the flags and the notice to its listeners).
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/SceneView.h>

#include <QPointF>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMarkers = 1000;

struct Marker : IGraphicObject {
    explicit Marker(long id) : IGraphicObject(id) {}
    pz::Vec3<double> position;
    pz::Vec3<double> GetPositionOnSphere(C3DCameraView*) override { return position; }
};

// A scene with one camera at (1.5, 0, 0), a 1280 x 720 view at ratio 2, and the markers spread
// over the middle of the view with their two positions 0.3 logical pixels apart.
struct Setting {
    CSceneNew scene{1};
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
    std::vector<std::unique_ptr<Marker>> markers;
    std::vector<pz::Vec3<double>> positions[2];

    explicit Setting(bool moving)
    {
        pz::shared_ptr<ICamera> c = scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        view.reset(new SceneView(1, 0, 0, 1280, 720, &scene, nullptr, nullptr, 96, 2.0, nullptr, false));
        view->Init(nullptr, nullptr, camera, 96);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
        p.SetLength(1.5);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        C3DCameraView* cv = view->GetCameraView().get();
        cv->ComputeCamera();
        const pz::Vec3<double>* axes = camera->GetDirectionAxesd();
        const pz::Vec3<double> ahead = camera->GetPosition() + camera->GetForwardVector() * 0.5;
        // World length of one logical pixel along the first axis, near the view's middle.
        const double step = 1e-4;
        const double perPixel =
            step / (std::fabs(cv->TransformToScreen(ahead + axes[0] * step, nullptr).x -
                              cv->TransformToScreen(ahead, nullptr).x) / 2.0);
        for (int i = 0; i < kMarkers; ++i) {
            markers.emplace_back(new Marker(i));
            const pz::Vec3<double> at =
                ahead + axes[0] * (((i % 40) - 20) * 20 * perPixel) + axes[1] * (((i / 40) - 12) * 20 * perPixel);
            positions[0].push_back(at);
            positions[1].push_back(at + axes[0] * (0.3 * perPixel));
        }
        if (moving)
            camera->SetFlightStatus(ICameraView::eOrbitDrive);
    }
    ~Setting()
    {
        view.reset();
        camera = pz::shared_ptr<Camera>();
    }
};

void ReportsOurs(benchmark::State& state, bool moving)
{
    Setting s(moving);
    int frame = 0, passed = 0;
    for (auto _ : state) {
        const std::vector<pz::Vec3<double>>& at = s.positions[frame++ & 1];
        for (int i = 0; i < kMarkers; ++i) {
            s.markers[i]->position = at[i];
            passed += s.view->StateChangedByObject(s.markers[i].get(), UpdateListener::eUpdateScene, 1);
        }
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMarkers);
}

void ReportsPeer(benchmark::State& state, bool moving)
{
    Setting s(moving);
    C3DCameraView* cv = s.view->GetCameraView().get();
    std::unordered_map<void*, QPointF> last;
    int frame = 0, passed = 0;
    for (auto _ : state) {
        const std::vector<pz::Vec3<double>>& at = s.positions[frame++ & 1];
        for (int i = 0; i < kMarkers; ++i) {
            Marker* m = s.markers[i].get();
            m->position = at[i];
            const pz::Vec3<double> p = m->GetPositionOnSphere(cv);
            if (!cv->IsPointVisible(p))
                continue;
            const double threshold = cv->IsContinuousMotion() ? 0.01 : 0.5;
            const pz::Vec2<double> px = cv->TransformToScreen(p, nullptr);
            const QPointF now(px.x / 2.0, px.y / 2.0);
            auto known = last.find(m);
            if (known != last.end()) {
                const QPointF d = known->second - now;
                if (std::sqrt(d.x() * d.x() + d.y() * d.y()) <= threshold)
                    continue;
                known->second = now;
            } else {
                last.emplace(m, now);
            }
            ++passed;
        }
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMarkers);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "unordered_map", "view", [] {
        benchmark::RegisterBenchmark("ObjectReports/unordered_map/1000 markers at rest",
                                     [](benchmark::State& st) { ReportsPeer(st, false); });
        benchmark::RegisterBenchmark("ObjectReports/view/1000 markers at rest",
                                     [](benchmark::State& st) { ReportsOurs(st, false); });
        benchmark::RegisterBenchmark("ObjectReports/unordered_map/1000 markers in motion",
                                     [](benchmark::State& st) { ReportsPeer(st, true); });
        benchmark::RegisterBenchmark("ObjectReports/view/1000 markers in motion",
                                     [](benchmark::State& st) { ReportsOurs(st, true); });
    });
}
