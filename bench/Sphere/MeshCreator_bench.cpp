// A terrain tile mesh of division 64 with its skirt (65 x 65 grid) beside OpenSceneGraph building
// the same 65 x 65 grid from an osg::HeightField with osg::ShapeDrawable::build(); one mesh per
// item. The derived height grid of a tile two levels below its ancestor runs beside them, unpaired.
#include "support/BenchMain.h"
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/MeshCreator.h>
#include <benchmark/benchmark.h>

#include <osg/ShapeDrawable>
#include <osg/Shape>

#include <cmath>
#include <vector>

namespace {

// A division of 64 cells needs 65 vertices along each side, so every full grid here holds 65 * 65
// = 4225 samples, stored row by row at x + kSide * y; the last one, (64, 64), is at 4224.
constexpr int kDivision = 64;
constexpr int kSide = kDivision + 1;

// A hill over the tile, in 1/32 m.
const std::vector<int32>& Heights()
{
    // Built on the first call and shared afterwards. Each benchmark first calls this before its
    // timed loop, so the sines are not measured. The values stay within 0 to 64000, which is 0 to
    // 2000 m.
    static const std::vector<int32> heights = [] {
        std::vector<int32> h(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                h[x + kSide * y] = int32(32000.0 * (1.0 + std::sin(x * 0.1) * std::cos(y * 0.13)));
        return h;
    }();
    return heights;
}

void Mesh3DOsg(benchmark::State& state)
{
    osg::ref_ptr<osg::HeightField> field = new osg::HeightField;
    field->allocate(kSide, kSide);
    field->setXInterval(1.0f / kDivision);
    field->setYInterval(1.0f / kDivision);
    field->setSkirtHeight(500.0f);
    // The field takes floats in metres, so the stored 1/32 m units are divided out: 32000 becomes
    // 1000.0.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            field->setHeight(unsigned(x), unsigned(y), Heights()[x + kSide * y] / 32.0f);
    osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(field.get());
    // Field and drawable are set up once; an iteration repeats only the build.
    for (auto _ : state) {
        drawable->build();
        benchmark::DoNotOptimize(drawable->getVertexArray());
    }
    state.SetItemsProcessed(state.iterations());
}

void Mesh3DPz(benchmark::State& state)
{
    CSphere sphere(0);
    pz::Envelope<int> env(0);
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(qttools::TTileIdOps64::BuildID64(150, 40, 7), env);
    pz::Vec2<int> corners[2] = {pz::Vec2<int>(env.left, env.top), pz::Vec2<int>(env.right, env.bottom)};
    // Each edge is halved before adding because the sum of two large ints could overflow: 1.5e9 +
    // 1.5e9 exceeds the int range. Truncation costs at most one unit, as with 3 and 3 giving 2.
    pz::Vec3<double> centre = sphere.TransformShiftedToCartesian(
        pz::Vec2<int>(env.left / 2 + env.right / 2, env.top / 2 + env.bottom / 2));
    std::vector<int32> heights = Heights();
    for (auto _ : state) {
        // A fresh mesh each time, as every newly visible tile gets one.
        pz::vector<float> vertices;
        pz::vector<unsigned short> indices;
        CMeshCreator::MakeMesh3D(&sphere, corners, kDivision, heights.data(), vertices, indices, nullptr, true, &centre, 7);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void FromParentPz(benchmark::State& state)
{
    pz::shared_ptr<int[]> parent = pz::make_shared<int[]>(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i)
        parent[i] = Heights()[std::size_t(i)];
    // The child is (601, 162) at level 9. Two levels up, both coordinates divide by 4, giving the
    // ancestor (150, 40) at level 7, the same tile that Mesh3DPz builds.
    const uint64 child = qttools::TTileIdOps64::BuildID64(4 * 150 + 1, 4 * 40 + 2, 9);
    const uint64 ancestor = qttools::TTileIdOps64::BuildParentId64(child, 7);
    // Two levels down, the child spans a quarter of the ancestor's side: 64 / 4 = 16 cells, hence
    // 17 * 17 = 289 samples. The divisor 4 is 2^(9 - 7) and must change together with the levels
    // above.
    std::vector<int32> grid(std::size_t(kDivision / 4 + 1) * (kDivision / 4 + 1));
    for (auto _ : state) {
        CMeshCreator::MakeFromParent(parent, kDivision, grid.data(), kDivision / 4, child, ancestor, nullptr);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "osg", "pz", [] {
        // The two mesh3d names differ only in the middle segment, which repeats a label passed to
        // RunWithPlatform.
        benchmark::RegisterBenchmark("mesh3d/osg/d64_skirt", Mesh3DOsg);
        benchmark::RegisterBenchmark("mesh3d/pz/d64_skirt", Mesh3DPz);
        benchmark::RegisterBenchmark("from_parent/pz/delta2", FromParentPz);
    }, true);
}
