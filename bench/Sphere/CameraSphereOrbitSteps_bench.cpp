// The orbit drive's frame step on a 1280 x 720 view over a scene core that holds only the unit
// globe (the tests' fake), beside the same step built with GLM. Per iteration, ours: one
// C3DCameraView::Update, the clock 16 ms on, with the drive running east-north-east at 500 km/h,
// 1000 m up, pitched 60: the levelling turn, the centre ray and the 4 x 3 grid's 8 rays against
// the surface ahead, the move, the 8 terrain probes near the bottom of the view, the height and
// the orientation from heading and pitch. GLM: the same turn and orientation from glm::angleAxis,
// the same 17 rays from glm::lookAt, glm::perspective and glm::unProject met with
// glm::intersectRaySphere, and the same move. Before the runs both drive 100 steps from the same
// pose and the distance between where they end is printed.
#include "support/BenchMain.h"
#include "support/GlmGlobeRays.h"
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <benchmark/benchmark.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLayerFactory.h>
#include <support/FakeSceneCore.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/vector_angle.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kEarthM = 6371000.0;
constexpr int kStepMs = 16;
constexpr double kSpeed = 500, kHeading = 70, kPitch = 60, kHeightM = 1000;

// A globe with one view driving over (10, 20).
struct Scene {
    qortest::ScopedFakeCameraClock clock;
    qortest::RecordingGL gl;
    qortest::ScopedFakeLayerFactory factory;
    qortest::GlobeRenderRecorder renderer;
    qortest::FakeSceneCore core;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;

    Scene()
    {
        globe.Init();
        camera->SetFocusObject(&globe);
        view.reset(new C3DCameraView(camera));
        view->Init(kWidth, kHeight);
        globe.InitGraphics(&renderer, nullptr, view.get());
        core.record = false;
        view->InitIntersection(&core);
        view->OrbitDrive(pz::Vec2<double>(10, 20), kHeightM, kHeading, kSpeed, kPitch);
        // Past the climb to the height: from then on every step is alike.
        for (int t = 0; t < 3000; t += kStepMs)
            Step();
    }
    ~Scene() { globe.DeleteCameraSphereObject(view.get()); }
    void Step()
    {
        clock.Advance(kStepMs);
        view->Update();
    }
};

std::unique_ptr<Scene> g_scene;

// The same drive with GLM.
struct GlmDrive {
    glm::dvec3 position;
    glm::dquat orientation;
    glm::dmat4 projection = glm::perspective(glm::radians(45.0), double(kWidth) / kHeight, 1e-6, 100.0);
    glm::dvec4 viewport{0, 0, kWidth, kHeight};

    static glm::dquat SurfaceFrame(const glm::dvec3& p, double headingDeg, double pitchDeg)
    {
        const double lon = std::atan2(p.y, p.x), lat = std::asin(p.z / glm::length(p));
        const glm::dvec3 z(0, 0, 1), x(1, 0, 0);
        return glm::angleAxis(lon + M_PI / 2, z) * glm::angleAxis(M_PI / 2 - lat, x) *
               glm::angleAxis(-glm::radians(headingDeg), z) * glm::angleAxis(glm::radians(pitchDeg), x);
    }
    double Meters(const glm::dmat4& view, double x, double y) const
    {
        return qorbench::GlmGlobeHitMeters(view, projection, viewport, x, y, position);
    }
    void Step()
    {
        const glm::dvec3 forward = orientation * glm::dvec3(0, 0, -1), up = orientation * glm::dvec3(0, 1, 0);
        const glm::dvec3 right = orientation * glm::dvec3(1, 0, 0);
        const double alpha = glm::degrees(glm::angle(glm::normalize(position), forward));
        const bool upright = glm::degrees(glm::angle(glm::normalize(position), up)) <= 90;
        const double tau = upright ? 90 - alpha : alpha - 270;
        const glm::dquat level = glm::angleAxis(glm::radians(-tau), right) * orientation;
        const glm::dvec3 f = level * glm::dvec3(0, 0, -1), u = level * glm::dvec3(0, 1, 0);
        const glm::dmat4 levelView = glm::lookAt(position, position + f, u);
        double s = 1000.0 * kSpeed * 0.0002777777 * 0.001 * kStepMs;
        const double centre = Meters(levelView, kWidth * 0.5, kHeight * 0.5);
        if (centre >= 0 && centre < s)
            s = centre;
        for (int r = 1; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const double d = Meters(levelView, (c + 0.5) * kWidth / 4, (r + 0.5) * kHeight / 3);
                if (d >= 0 && d < s)
                    s = d;
            }
        position += f * (s / kEarthM);
        const glm::dmat4 view = glm::lookAt(position, position + forward, up);
        double probes = 0;
        for (int k = 0; k < 8; ++k)
            probes += Meters(view, kWidth * 0.5, kHeight - 2.0 - 4.0 * k);
        benchmark::DoNotOptimize(probes);
        position = glm::normalize(position) * (1 + kHeightM / kEarthM);
        orientation = SurfaceFrame(position, kHeading, kPitch);
    }
};

GlmDrive StartGlm()
{
    GlmDrive d;
    const pz::Vec3<double>& p = g_scene->camera->GetPosition();
    const pz::Quat<double>& q = g_scene->camera->GetOrientation();
    d.position = glm::dvec3(p.x, p.y, p.z);
    d.orientation = glm::dquat(q.w, q.x, q.y, q.z);
    return d;
}

void OrbitPz(benchmark::State& state)
{
    for (auto _ : state) {
        g_scene->Step();
        benchmark::DoNotOptimize(g_scene->camera->GetPosition());
    }
}

void OrbitGlm(benchmark::State& state)
{
    GlmDrive d = StartGlm();
    for (auto _ : state) {
        d.Step();
        benchmark::DoNotOptimize(d.position);
    }
}

// Metres between the two drives after 100 steps from the same pose.
double DriveDistance()
{
    GlmDrive d = StartGlm();
    const pz::Vec3<double> start = g_scene->camera->GetPosition();
    for (int i = 0; i < 100; ++i) {
        g_scene->Step();
        d.Step();
    }
    const pz::Vec3<double> p = g_scene->camera->GetPosition();
    std::printf("100 steps: ours %.3f m, glm %.3f m from the start\n", (p - start).Length() * kEarthM,
                glm::length(d.position - glm::dvec3(start.x, start.y, start.z)) * kEarthM);
    return glm::length(d.position - glm::dvec3(p.x, p.y, p.z)) * kEarthM;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm", "pz", [] {
        g_scene.reset(new Scene());
        const double apart = DriveDistance();
        std::printf("distance between the two drives: %.6f m\n", apart);
        if (!(apart < 0.01)) {
            std::fprintf(stderr, "the two sides disagree\n");
            std::exit(1);
        }
        benchmark::RegisterBenchmark("orbit_step/glm/17rays", OrbitGlm);
        benchmark::RegisterBenchmark("orbit_step/pz/17rays", OrbitPz);
    }, true, [] { g_scene.reset(); });
}
