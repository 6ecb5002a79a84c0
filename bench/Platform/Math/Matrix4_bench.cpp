// pz::Mat4<float> and pz::Quat<double> beside GLM on the same data: the matrix product, the
// inverse, the asymmetric perspective builder, the quaternion product and the returning Slerp.
// Each call works on the next of 64 prepared inputs; the summary gives the ratio pz/glm per pair.
#include "support/BenchMain.h"
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Quaternion.h>
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kInputs = 64;
constexpr double kRadPerDeg = 0.017453292519943295;

struct Inputs {
    std::vector<pz::Mat4<float>> mats;
    std::vector<glm::mat4> glmMats;
    std::vector<pz::Quat<double>> quats;
    std::vector<glm::dquat> glmQuats;
    std::vector<float> angles; // up, down, left, right per input
    std::vector<float> ts;

    Inputs()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1, 1);
        std::uniform_real_distribution<float> deg(10, 50);
        for (std::size_t i = 0; i < kInputs; ++i) {
            pz::Mat4<float> m;
            for (float& e : m.m)
                e = u(rng);
            m.m[0] += 4, m.m[5] += 4, m.m[10] += 4, m.m[15] += 4; // well conditioned
            mats.push_back(m);
            glmMats.push_back(glm::make_mat4(m.m));
            glm::dquat q = glm::normalize(glm::dquat(u(rng), u(rng), u(rng), u(rng)));
            glmQuats.push_back(q);
            quats.emplace_back(q.x, q.y, q.z, q.w);
            for (int k = 0; k < 4; ++k)
                angles.push_back(deg(rng));
            ts.push_back((u(rng) + 1) / 2);
        }
        // Every other pair of neighbours on opposite hemispheres, so that both Slerp paths run.
        for (std::size_t i = 0; i < kInputs; i += 4) {
            quats[i] = pz::Quat<double>(-quats[i].x, -quats[i].y, -quats[i].z, -quats[i].w);
            glmQuats[i] = -glmQuats[i];
        }
    }
};

const Inputs& Data()
{
    static const Inputs data;
    return data;
}

std::size_t Next(std::size_t i)
{
    return (i + 1) & (kInputs - 1);
}

void ProductPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        pz::Mat4<float> r = d.mats[i] * d.mats[Next(i)];
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void ProductGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        // Our A * B is GLM's B * A on the same bytes.
        glm::mat4 r = d.glmMats[Next(i)] * d.glmMats[i];
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void InversePz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        pz::Mat4<float> r;
        bool ok = d.mats[i].Inverse(r, 1e-6f);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void InverseGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::mat4 r = glm::inverse(d.glmMats[i]);
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void PerspectivePz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    pz::Mat4<float> r;
    for (auto _ : state) {
        const float* a = &d.angles[4 * i];
        r.SetAsymmetricPerspective(a[0], a[1], a[2], a[3], 0.5f, 1000.0f, true);
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void PerspectiveGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        // The same frustum: the tangents in double, the bounds and the matrix in float.
        const float* a = &d.angles[4 * i];
        const double n = 0.5;
        const float up = float(n * std::tan(a[0] * kRadPerDeg)), down = float(n * std::tan(a[1] * kRadPerDeg));
        const float left = float(n * std::tan(a[2] * kRadPerDeg)), right = float(n * std::tan(a[3] * kRadPerDeg));
        glm::mat4 r = glm::frustum(-left, right, -down, up, 0.5f, 1000.0f);
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void QuatProductPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        pz::Quat<double> r = d.quats[i] * d.quats[Next(i)];
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void QuatProductGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::dquat r = d.glmQuats[i] * d.glmQuats[Next(i)];
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void SlerpPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        pz::Quat<double> r = pz::Quat<double>::Slerp(d.quats[i], d.quats[Next(i)], d.ts[i]);
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void SlerpGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::dquat r = glm::slerp(d.glmQuats[i], d.glmQuats[Next(i)], double(d.ts[i]));
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("mat4f_product/glm/", &ProductGlm);
    benchmark::RegisterBenchmark("mat4f_product/pz/", &ProductPz);
    benchmark::RegisterBenchmark("mat4f_inverse/glm/", &InverseGlm);
    benchmark::RegisterBenchmark("mat4f_inverse/pz/", &InversePz);
    benchmark::RegisterBenchmark("mat4f_asym_perspective/glm/", &PerspectiveGlm);
    benchmark::RegisterBenchmark("mat4f_asym_perspective/pz/", &PerspectivePz);
    benchmark::RegisterBenchmark("quatd_product/glm/", &QuatProductGlm);
    benchmark::RegisterBenchmark("quatd_product/pz/", &QuatProductPz);
    benchmark::RegisterBenchmark("quatd_slerp/glm/", &SlerpGlm);
    benchmark::RegisterBenchmark("quatd_slerp/pz/", &SlerpPz);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm", "pz", RegisterAll, true);
}
