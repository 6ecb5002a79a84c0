// The API camera's ten placement operations (five generating forms and their setting twins, each
// through the engine camera) beside GLM composing the same poses: per operation a position on the
// globe from longitude, latitude and altitude, scaled by the range where there is one, and the
// orientation as the product Rz · Rx · Rz · Rx · Rz of angle-axis quaternions. One iteration is
// all ten calls on either side; ns per call is the time divided by ten.
#include "support/BenchMain.h"

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <tuple>

namespace {

constexpr double kRadius = 6371000.0;

void Ours(benchmark::State& state)
{
    qorImpl::CCamera camera;
    const qorImpl::CCoordinates point(48.25, 11.5, 1200.0);
    const qor::ICamera::TAngles target(15.0, -5.0, 2.0), own(20.0, 10.0, -3.0);
    const qor::ICamera::TOffset offset(30.0, 40.0, 2500.0);
    qor::ICamera::TPosition p;
    qor::ICamera::TOrientation q;
    for (auto _ : state) {
        camera.GeneratePositionAndOrientation(point, p, q);
        camera.GeneratePositionAndOrientation(point, own, p, q);
        camera.SetCameraPosition(point);
        camera.SetCameraOrientation(own);
        camera.GeneratePositionAndOrientationTargetCentered(point, offset, p, q);
        camera.SetCameraTargetCentered(point, offset);
        camera.GeneratePositionAndOrientationRelativeToCenteredTarget(point, target, offset, p, q);
        camera.SetCameraRelativeToCenteredTarget(point, target, offset);
        camera.GeneratePositionAndOrientationRelativeToTarget(point, target, offset, own, p, q);
        camera.SetCameraRelativeToTarget(point, target, offset, own);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10);
}

// One pose the GLM way: the point on the globe and the five-rotation orientation.
void Compose(double lon, double lat, double alt, double h, double pt, double r, glm::dvec3& pos, glm::dquat& q)
{
    const double la = glm::radians(lat), lo = glm::radians(lon);
    pos = (1.0 + alt / kRadius) * glm::dvec3(std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la));
    const glm::dvec3 z(0, 0, 1), x(1, 0, 0);
    q = glm::angleAxis(lo + glm::half_pi<double>(), z) * glm::angleAxis(glm::half_pi<double>() - la, x) *
        glm::angleAxis(glm::radians(h), z) * glm::angleAxis(glm::radians(pt), x) * glm::angleAxis(glm::radians(r), z);
}

void Peer(benchmark::State& state)
{
    glm::dvec3 pos, at;
    glm::dquat q, held;
    double lon = 11.5;
    benchmark::DoNotOptimize(lon);
    for (auto _ : state) {
        Compose(lon, 48.25, 1200.0, 0, 0, 0, pos, q);
        Compose(lon, 48.25, 1200.0, 20.0, 10.0, -3.0, pos, q);
        Compose(lon, 48.25, 1200.0, 0, 0, 0, at, held);
        Compose(lon, 48.25, 1200.0, 20.0, 10.0, -3.0, at, held);
        for (int twice = 0; twice < 2; ++twice) {
            Compose(lon, 48.25, 1200.0, 30.0, 40.0, 0, pos, q);
            pos += q * glm::dvec3(0, 0, 2500.0 / kRadius);
        }
        for (int form = 0; form < 4; ++form) {
            Compose(lon, 48.25, 1200.0, 15.0, -5.0, 2.0, pos, q);
            q = q * glm::angleAxis(glm::radians(30.0), glm::dvec3(0, 0, 1)) *
                glm::angleAxis(glm::radians(40.0), glm::dvec3(1, 0, 0));
            pos += q * glm::dvec3(0, 0, 2500.0 / kRadius);
            if (form >= 2)
                q = q * glm::angleAxis(glm::radians(20.0), glm::dvec3(0, 0, 1));
        }
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(q);
        benchmark::DoNotOptimize(at);
        benchmark::DoNotOptimize(held);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm", "ours", [] {
        benchmark::RegisterBenchmark("CameraPlacement/glm/ten operations", Peer);
        benchmark::RegisterBenchmark("CameraPlacement/ours/ten operations", Ours);
    });
}
