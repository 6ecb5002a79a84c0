// The globe's map zoom measurement beside GLM, and its table lookup beside the closed form.
// zoom_range: one SetMapZoomRange on a 3D view (the program's own layer factory says the style
// shows terrain) 1 km over flat ground: 81 grid rays through the view's state, which meet the
// sphere as no tile has a mesh, the viewed pitch through a sphere-only scene core, the history
// and the zoom lookup. GLM: the same 81 pixels unprojected at depths 0 and 1 with glm::unProject
// from the view's matrices, glm::intersectRaySphere on the unit sphere and the same weighted mean
// height. zoom_for_altitude: GetZoomLevelForAltitude of the next of 1024 altitudes beside
// 17 - log2(altitude / 100), the closed form of the 18-level table.
#include "support/BenchMain.h"
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <benchmark/benchmark.h>
#include <support/FakeLayerFactory.h>
#include <support/FakeSceneCore.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/intersect.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kAltitudes = 1024;

const std::vector<double>& Altitudes()
{
    static const std::vector<double> altitudes = [] {
        std::vector<double> out;
        std::mt19937 rng(147);
        std::uniform_real_distribution<double> exponent(0.0, 17.0);
        for (std::size_t i = 0; i < kAltitudes; ++i)
            out.push_back(100.0 * std::exp2(exponent(rng)));
        return out;
    }();
    return altitudes;
}

// A globe with one 3D view 1 km over (10, 20), looking straight down.
struct Scene {
    qortest::RecordingGL gl;
    qortest::ScopedFakeLayerFactory factory;
    qortest::FakeSceneCore core;
    qortest::GlobeRenderRecorder renderer;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;

    Scene()
    {
        factory.is3DMap = true;
        core.record = false;
        globe.Init();
        view.reset(new C3DCameraView(camera));
        view->Init(1280, 720);
        view->InitIntersection(&core);
        globe.InitGraphics(&renderer, nullptr, view.get());
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
        p.SetLength(1 + 1000.0 / 6371000.0);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        view->ComputeCamera();
    }
    ~Scene() { globe.DeleteCameraSphereObject(view.get()); }
};

std::unique_ptr<Scene> g_scene;

// The weighted mean height of the 81 grid rays with GLM, metres below the camera altitude.
double GlmElevated(const glm::dmat4& modelView, const glm::dmat4& projection, const glm::dvec4& viewport,
                   const glm::dvec3& eye, int w, int h)
{
    const int kx = int(float(w) * 0.125f), ky = int(float(h) * 0.125f);
    double sumWeights = 0, sumHeights = 0;
    for (int r = 0; r <= 8; ++r) {
        const double weight = 9.0;
        for (int k = 0; k <= 8; ++k) {
            const double x = k * kx + 0.5, y = h - (h - r * ky + 0.5);
            const glm::dvec3 nearPoint = glm::unProject(glm::dvec3(x, y, 0.0), modelView, projection, viewport);
            const glm::dvec3 farPoint = glm::unProject(glm::dvec3(x, y, 1.0), modelView, projection, viewport);
            const glm::dvec3 dir = glm::normalize(farPoint - nearPoint);
            double distance = 0;
            if (!glm::intersectRaySphere(nearPoint, dir, glm::dvec3(0.0), 1.0, distance))
                continue;
            const glm::dvec3 hit = nearPoint + dir * distance;
            sumWeights += weight;
            sumHeights += (glm::length(hit) - 1.0) * weight;
        }
    }
    const double c = (glm::length(eye) - 1.0) * 6371000.0;
    return sumWeights > 0 ? c - sumHeights / sumWeights * 6371000.0 : c;
}

struct GlmInputs {
    glm::dmat4 modelView, projection;
    glm::dvec4 viewport;
    glm::dvec3 eye;
    int w, h;
};

GlmInputs Inputs(const Scene& scene)
{
    GlmInputs in;
    in.modelView = glm::make_mat4(scene.view->GetModelViewd().m);
    in.projection = glm::make_mat4(scene.view->GetPerspectived().m);
    const pz::Vec2<int> size = scene.view->GetViewSizes();
    in.w = size.x;
    in.h = size.y;
    in.viewport = glm::dvec4(0, 0, size.x, size.y);
    const pz::Vec3<double>& p = scene.camera->GetPosition();
    in.eye = glm::dvec3(p.x, p.y, p.z);
    return in;
}

void ZoomRangePz(benchmark::State& state)
{
    Scene& scene = *g_scene;
    for (auto _ : state) {
        scene.globe.SetMapZoomRange(scene.view.get(), scene.camera.get());
        benchmark::DoNotOptimize(scene.globe.GetElevatedAltitude());
    }
    state.SetItemsProcessed(state.iterations());
}

void ZoomRangeGlm(benchmark::State& state)
{
    const GlmInputs in = Inputs(*g_scene);
    for (auto _ : state)
        benchmark::DoNotOptimize(GlmElevated(in.modelView, in.projection, in.viewport, in.eye, in.w, in.h));
    state.SetItemsProcessed(state.iterations());
}

void ZoomForAltitudePz(benchmark::State& state)
{
    CSphere& globe = g_scene->globe;
    const std::vector<double>& altitudes = Altitudes();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(globe.GetZoomLevelForAltitude(altitudes[i], false));
        i = (i + 1) % kAltitudes;
    }
    state.SetItemsProcessed(state.iterations());
}

void ZoomForAltitudeLog2(benchmark::State& state)
{
    const std::vector<double>& altitudes = Altitudes();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(float(17.0 - std::log2(altitudes[i] / 100.0)));
        i = (i + 1) % kAltitudes;
    }
    state.SetItemsProcessed(state.iterations());
}

// Both measure the same height: 1 km over the unit sphere.
bool Agree()
{
    Scene& scene = *g_scene;
    scene.globe.SetMapZoomRange(scene.view.get(), scene.camera.get());
    const GlmInputs in = Inputs(scene);
    const double glm = GlmElevated(in.modelView, in.projection, in.viewport, in.eye, in.w, in.h);
    const double ours = scene.globe.GetElevatedAltitude();
    if (std::fabs(glm - ours) > 0.5) {
        std::fprintf(stderr, "elevated altitude: glm %.3f, ours %.3f\n", glm, ours);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm,log2", "pz", [] {
        g_scene.reset(new Scene());
        if (!Agree())
            std::exit(1);
        benchmark::RegisterBenchmark("zoom_range/glm/81_rays", ZoomRangeGlm);
        benchmark::RegisterBenchmark("zoom_range/pz/81_rays", ZoomRangePz);
        benchmark::RegisterBenchmark("zoom_for_altitude/log2/call", ZoomForAltitudeLog2);
        benchmark::RegisterBenchmark("zoom_for_altitude/pz/call", ZoomForAltitudePz);
    }, true, [] { g_scene.reset(); });
}
