// The camera node's heading-pitch-roll setter and direction readers beside the same pose built
// with GLM. Per iteration, ours: SetYawPitchRoll at the camera's place (longitude and latitude of
// its position, the quaternion, the pose store with its timestamp, axes refresh and history
// sample), then GetForwardVector and GetUpVector. GLM: the longitude and latitude of the same
// position, four glm::angleAxis and three products, two rotated and normalised vectors. Each call
// takes the next of 64 prepared angle triples; the two are checked against each other first.
// The camera clock advances 1 ms per iteration, so the 3 s history holds about 3000 samples, as
// for a camera moved once per millisecond; on the system clock a short run never drops a sample
// and the timing grew with the run's length. pose_maths is the quaternion and the two vectors
// alone, without the setter's pose store, axes refresh and history sample, so that the two
// ratios tell the maths from the bookkeeping.
#include "support/BenchMain.h"
#include "support/SteppedCameraClock.h"
#include <Sphere/CCamera.h>
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kInputs = 64;
constexpr double kRadPerDeg = 0.017453292519943295;
const pz::Vec3<double> kPlace(1.2, -0.7, 0.9);

struct Angles {
    double heading, pitch, roll;
};

const std::vector<Angles>& Data()
{
    static const std::vector<Angles> data = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> h(0, 360), p(0, 80), r(-30, 30);
        std::vector<Angles> out;
        for (std::size_t i = 0; i < kInputs; ++i)
            out.push_back({h(rng), p(rng), r(rng)});
        return out;
    }();
    return data;
}

struct GlmPose {
    glm::dvec3 forward, up;
};

GlmPose PoseGlm(const glm::dvec3& position, const Angles& a)
{
    const glm::dvec3 n = glm::normalize(position);
    double lon = glm::atan(n.y, n.x);
    if (lon < 0)
        lon += glm::two_pi<double>();
    const double lat = glm::half_pi<double>() - glm::acos(n.z);
    const glm::dvec3 x(1, 0, 0), z(0, 0, 1);
    const glm::dquat q = glm::angleAxis(lon + glm::half_pi<double>(), z) * glm::angleAxis(glm::half_pi<double>() - lat, x) *
                         glm::angleAxis((a.roll - a.heading) * kRadPerDeg, z) * glm::angleAxis(a.pitch * kRadPerDeg, x);
    return {glm::normalize(q * glm::dvec3(0, 0, -1)), glm::normalize(q * glm::dvec3(0, 1, 0))};
}

void PoseGlmBench(benchmark::State& state)
{
    const std::vector<Angles>& d = Data();
    const glm::dvec3 position(kPlace.x, kPlace.y, kPlace.z);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PoseGlm(position, d[i]));
        i = (i + 1) % kInputs;
    }
}

void PosePzBench(benchmark::State& state)
{
    const std::vector<Angles>& d = Data();
    qorbench::SteppedCameraClock clock;
    Camera camera;
    camera.SetPosition(kPlace, false);
    std::size_t i = 0;
    for (auto _ : state) {
        clock.Advance();
        camera.SetYawPitchRoll(d[i].heading, d[i].pitch, d[i].roll, false);
        benchmark::DoNotOptimize(camera.GetForwardVector());
        benchmark::DoNotOptimize(camera.GetUpVector());
        i = (i + 1) % kInputs;
    }
}

void PoseMathsPzBench(benchmark::State& state)
{
    const std::vector<Angles>& d = Data();
    Camera camera;
    camera.SetPosition(kPlace, false);
    std::size_t i = 0;
    for (auto _ : state) {
        const pz::Quat<double> q = camera.GenerateHeadingPitchRollOrientation(d[i].heading, d[i].pitch, d[i].roll);
        benchmark::DoNotOptimize(CameraUtils::GetForwardVector(q));
        benchmark::DoNotOptimize(CameraUtils::GetUpVector(q));
        i = (i + 1) % kInputs;
    }
}

// Both sides must build the same pose, or the timing compares different work.
bool SamePoses()
{
    Camera camera;
    camera.SetPosition(kPlace, false);
    for (const Angles& a : Data()) {
        camera.SetYawPitchRoll(a.heading, a.pitch, a.roll, false);
        const GlmPose g = PoseGlm(glm::dvec3(kPlace.x, kPlace.y, kPlace.z), a);
        const pz::Vec3<double> f = camera.GetForwardVector(), u = camera.GetUpVector();
        if (glm::length(g.forward - glm::dvec3(f.x, f.y, f.z)) > 1e-12 || glm::length(g.up - glm::dvec3(u.x, u.y, u.z)) > 1e-12)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm", "pz", [] {
        if (!SamePoses()) {
            std::fprintf(stderr, "the GLM pose differs from the camera's\n");
            std::exit(1);
        }
        benchmark::RegisterBenchmark("camera_pose/glm/yaw_pitch_roll_vectors", PoseGlmBench);
        benchmark::RegisterBenchmark("camera_pose/pz/yaw_pitch_roll_vectors", PosePzBench);
        benchmark::RegisterBenchmark("camera_pose/glm/pose_maths", PoseGlmBench);
        benchmark::RegisterBenchmark("camera_pose/pz/pose_maths", PoseMathsPzBench);
    }, true);
}
