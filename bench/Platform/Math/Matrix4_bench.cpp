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

// Runs call(d, i, j) on the inputs i and j = i + 1, cycling through them.
template <class F> void Cycle(benchmark::State& state, F call)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        auto r = call(d, i, Next(i));
        benchmark::DoNotOptimize(r);
        i = Next(i);
    }
}

using Index = std::size_t;

template <class F> void Register(const char* name, F call)
{
    benchmark::RegisterBenchmark(name, [call](benchmark::State& state) { Cycle(state, call); });
}

void RegisterAll()
{
    // Our A * B is GLM's B * A on the same bytes.
    Register("mat4f_product/glm/", [](const Inputs& d, Index i, Index j) { return d.glmMats[j] * d.glmMats[i]; });
    Register("mat4f_product/pz/", [](const Inputs& d, Index i, Index j) { return d.mats[i] * d.mats[j]; });

    Register("mat4f_inverse/glm/", [](const Inputs& d, Index i, Index) { return glm::inverse(d.glmMats[i]); });
    Register("mat4f_inverse/pz/", [](const Inputs& d, Index i, Index) {
        pz::Mat4<float> r;
        const bool ok = d.mats[i].Inverse(r, 1e-6f);
        benchmark::DoNotOptimize(ok);
        return r;
    });

    // The same frustum: the tangents in double, the bounds and the matrix in float.
    Register("mat4f_asym_perspective/glm/", [](const Inputs& d, Index i, Index) {
        const float* a = &d.angles[4 * i];
        const double n = 0.5;
        auto bound = [n](float angle) { return float(n * std::tan(angle * kRadPerDeg)); };
        return glm::frustum(-bound(a[2]), bound(a[3]), -bound(a[1]), bound(a[0]), 0.5f, 1000.0f);
    });
    Register("mat4f_asym_perspective/pz/", [](const Inputs& d, Index i, Index) {
        const float* a = &d.angles[4 * i];
        pz::Mat4<float> r;
        return r.SetAsymmetricPerspective(a[0], a[1], a[2], a[3], 0.5f, 1000.0f, true);
    });

    Register("quatd_product/glm/", [](const Inputs& d, Index i, Index j) { return d.glmQuats[i] * d.glmQuats[j]; });
    Register("quatd_product/pz/", [](const Inputs& d, Index i, Index j) { return d.quats[i] * d.quats[j]; });

    Register("quatd_slerp/glm/", [](const Inputs& d, Index i, Index j) {
        return glm::slerp(d.glmQuats[i], d.glmQuats[j], double(d.ts[i]));
    });
    Register("quatd_slerp/pz/", [](const Inputs& d, Index i, Index j) {
        return pz::Quat<double>::Slerp(d.quats[i], d.quats[j], d.ts[i]);
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm", "pz", RegisterAll, true);
}
