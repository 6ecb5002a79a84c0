// The scene view's coordinate transforms: 10,000 round trips of a geographic point to the screen
// and back through the ray cast into the scene (the unit globe seen from 1000 km, a 1280 x 720 view
// at ratio 2), beside PROJ's geodetic-to-geocentric and geocentric-to-geodetic conversions of the
// same points on a sphere of the earth's radius (proj_trans, one point per call). Ours carries a
// perspective projection and a ray-sphere intersection per point that the peer does not; the
// summary gives the time of one pass and the ratio pz/proj.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/SceneView.h>
#include <support/FakeLabeller.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 10000;
constexpr double kEarthM = 6371000.0;
constexpr double kDeg = 0.017453292519943295;

// A scene with the unit globe, its camera 1000 km over (0, 0) looking straight down; the globe's
// state of the view (no layers) is drawn by the tests' recording renderer, without labels.
struct Setting {
    qortest::RecordingGL gl;
    qortest::ScopedFakeLabeller labeller;
    qortest::GlobeRenderRecorder renderer;
    CSceneNew scene{1};
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
    std::vector<pz::Vec2<double>> points;

    Setting()
    {
        scene.Init();
        pz::shared_ptr<ICamera> c =
            scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        view.reset(new SceneView(1, 0, 0, 1280, 720, &scene, &renderer, nullptr, 96, 2.0, nullptr, false));
        view->Init(&renderer, nullptr, camera, 96);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
        p.SetLength(1 + 1000000.0 / kEarthM);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        view->GetCameraView()->InitIntersection(&scene);
        view->GetCameraView()->ComputeCamera();
        // Points under random logical pixels of the view, so that every one is on screen.
        std::mt19937 gen(11);
        std::uniform_int_distribution<int> x(0, 639), y(0, 359);
        for (int tries = 0; int(points.size()) < kPoints && tries < 100 * kPoints; ++tries) {
            const pz::Vec3<double> g = view->TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int>(x(gen), y(gen)));
            if (g.x != 0 || g.y != 0)
                points.emplace_back(g.x, g.y);
        }
    }
    ~Setting()
    {
        view.reset();
        camera = pz::shared_ptr<Camera>();
    }
};

void PerPoint(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["ns/point"] = benchmark::Counter(double(state.iterations()) * kPoints,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RoundTripsOurs(benchmark::State& state)
{
    Setting s;
    if (int(s.points.size()) < kPoints) {
        state.SkipWithError("the view's rays miss the globe");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        double sum = 0;
        for (const pz::Vec2<double>& g : s.points) {
            const pz::Vec2<double> screen = s.view->TransformLongLatRadToScreenCoordinates(pz::Vec3<double>(g.x, g.y, 0));
            const pz::Vec3<double> back = s.view->TransformScreenCordinatesToLatLongAltCoordinates(
                pz::Vec2<int>(int(std::lround(screen.x)), int(std::lround(screen.y))));
            sum += back.x + back.y + back.z;
            worst = std::max(worst, std::fabs(back.x - g.x) + std::fabs(back.y - g.y));
        }
        benchmark::DoNotOptimize(sum);
    }
    // The screen rounds to whole logical pixels: about 1.5 km, 0.014 degrees, from 1000 km up.
    state.counters["worst_deg"] = worst;
    PerPoint(state);
}

void RoundTripsPeer(benchmark::State& state)
{
    Setting s;
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    PJ* cart = proj_create(ctx, "+proj=cart +R=6371000");
    if (!cart) {
        state.SkipWithError("PROJ refused +proj=cart");
        proj_context_destroy(ctx);
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        double sum = 0;
        for (const pz::Vec2<double>& g : s.points) {
            const PJ_COORD xyz = proj_trans(cart, PJ_FWD, proj_coord(g.x * kDeg, g.y * kDeg, 0, 0));
            const PJ_COORD back = proj_trans(cart, PJ_INV, xyz);
            sum += back.lpz.lam + back.lpz.phi + back.lpz.z;
            worst = std::max(worst, std::fabs(back.lpz.lam / kDeg - g.x) + std::fabs(back.lpz.phi / kDeg - g.y));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["worst_deg"] = worst;
    PerPoint(state);
    proj_destroy(cart);
    proj_context_destroy(ctx);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "proj", "pz", [] {
        benchmark::RegisterBenchmark("roundtrip/pz/", RoundTripsOurs);
        benchmark::RegisterBenchmark("roundtrip/proj/", RoundTripsPeer);
    }, true);
}
