// The camera view's 4 x 4 distance grid and centre-column horizon scan on a 1280 x 720 view over a
// scene core that holds only the unit globe, beside GLM building the same rays with glm::unProject
// from the view's own matrices and meeting the globe with glm::intersectRaySphere. Both sides
// cast the same pixels: 12 rays for the grid, the scan's rows down to the first hit (the pose puts
// the horizon 100 rows below the centre, so 14 rows).
#include "support/CheckedScene.h"
#include "support/GlmGlobeRays.h"
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/FakeSceneCore.h>
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Scene {
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    qortest::FakeSceneCore core;
    glm::dmat4 modelView, projection;
    glm::dvec4 viewport{0, 0, kWidth, kHeight};
    glm::dvec3 position;

    Scene()
    {
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        view->Init(kWidth, kHeight);
        core.record = false;
        // 0.1 radii up, pitched so that rows above h / 2 + 100 see the sky.
        const double horizon = std::asin(1 / 1.1) * 180 / M_PI;
        const double row = std::atan((460.0 / kHeight - 0.5) * 2 * std::tan(22.5 * M_PI / 180)) * 180 / M_PI;
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
        p.SetLength(1.1);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(30, horizon + row, 0, false);
        view->ComputeCamera();
        view->InitIntersection(&core);
        modelView = glm::make_mat4(view->GetModelViewd().m);
        projection = glm::make_mat4(view->GetPerspectived().m);
        position = glm::dvec3(p.x, p.y, p.z);
    }

    // The peer's hit distance in metres through a pixel (y downwards), or -1.
    double GlmMeters(double x, double y) const
    {
        return qorbench::GlmGlobeHitMeters(modelView, projection, viewport, x, y, position);
    }
    double GlmGrid() const
    {
        double smallest = -1;
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const double d = GlmMeters((c + 0.5) * kWidth / 4, (r + 0.5) * kHeight / 4);
                if (d >= 0 && (smallest < 0 || d < smallest))
                    smallest = d;
            }
        return smallest;
    }
    double GlmHorizonRow() const
    {
        for (double y = kHeight * 0.5; y < kHeight; y += 8)
            if (GlmMeters(kWidth * 0.5, y) >= 0)
                return y;
        return -1;
    }
};

Scene* g_scene = nullptr;

void GridGlm(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_scene->GlmGrid());
}

void GridPz(benchmark::State& state)
{
    for (auto _ : state) {
        double meters = 0;
        benchmark::DoNotOptimize(g_scene->view->GetMetersToIntersectedSurface(4, 4, meters));
        benchmark::DoNotOptimize(meters);
    }
}

void HorizonGlm(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_scene->GlmHorizonRow());
}

void HorizonPz(benchmark::State& state)
{
    for (auto _ : state) {
        pz::Vec3<double> hit;
        pz::Vec2<float> pixel;
        int height = 0;
        benchmark::DoNotOptimize(g_scene->view->GetCenterHorizonIntersection(hit, pixel, height));
        benchmark::DoNotOptimize(hit);
    }
}

// Both sides must find the same nearest distance and the same horizon row.
bool SameAnswers()
{
    double meters = 0;
    pz::Vec3<double> hit;
    pz::Vec2<float> pixel;
    int height = 0;
    if (!g_scene->view->GetMetersToIntersectedSurface(4, 4, meters) ||
        !g_scene->view->GetCenterHorizonIntersection(hit, pixel, height))
        return false;
    const double glmMeters = g_scene->GlmGrid(), glmRow = g_scene->GlmHorizonRow();
    std::printf("grid: %.3f m (glm %.3f m); horizon row %.0f (glm %.0f)\n", meters, glmMeters, pixel.y, glmRow);
    return std::fabs(meters - glmMeters) < 0.01 && pixel.y == glmRow && glmRow == kHeight * 0.5 + 104;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunOverCheckedScene(argc, argv, "glm", "pz", g_scene, SameAnswers, [] {
        benchmark::RegisterBenchmark("view_rays/glm/grid4x4", GridGlm);
        benchmark::RegisterBenchmark("view_rays/pz/grid4x4", GridPz);
        benchmark::RegisterBenchmark("view_rays/glm/horizon", HorizonGlm);
        benchmark::RegisterBenchmark("view_rays/pz/horizon", HorizonPz);
    }, true);
}
