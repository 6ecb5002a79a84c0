// The view frustum's box and sphere classification beside OpenSceneGraph's polytope culling, on
// the same 10^6 random boxes (and their bounding spheres) around one oblique frustum. Each
// iteration classifies all of them. The polytope holds the frustum's six planes turned inward
// (its convention); it tests six planes with the same two-corner trick, boxes in float, and has no
// separating planes, so it calls some boxes visible that ours excludes.
#include "support/BenchMain.h"
#include <Sphere/NCFrustumClip.h>
#include <benchmark/benchmark.h>

#include <osg/Polytope>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kBoxes = 1000000;

struct Scene {
    NCFrustumClip frustum;
    osg::Polytope polytope;
    std::vector<pz::Vec3<double>> boxes; // minimum, maximum
    std::vector<osg::BoundingBox> osgBoxes;
    std::vector<osg::BoundingSphere> osgSpheres;
    std::vector<double> radii;

    Scene()
    {
        NCFrustumClip::TFrustumData data;
        data.top = 22.5;
        data.bottom = 22.5;
        data.left = 35;
        data.right = 35;
        frustum.Init(data);
        frustum.SetNearDistance(1e-4);
        frustum.SetFarDistance(100);
        // Turned 30 degrees about z, then 40 about x, a little off the origin.
        const double a = 30 * M_PI / 180, b = 40 * M_PI / 180;
        pz::Vec3<double> axes[3];
        for (int i = 0; i < 3; ++i) {
            const pz::Vec3<double> v(i == 0, i == 1, i == 2);
            const pz::Vec3<double> rz(v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z);
            axes[i] = pz::Vec3<double>(rz.x, rz.y * std::cos(b) - rz.z * std::sin(b),
                                       rz.y * std::sin(b) + rz.z * std::cos(b));
        }
        frustum.Update(axes, pz::Vec3<double>(0.5, -0.25, 1), 1);
        for (int f = 0; f < 6; ++f) {
            const pz::Plane<double>& p = frustum.GetPlane(NCFrustumClip::TFaces(f));
            polytope.add(osg::Plane(-p.normal.x, -p.normal.y, -p.normal.z, -p.d));
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> centre(-60, 60), extent(0.01, 4);
        for (int i = 0; i < kBoxes; ++i) {
            const pz::Vec3<double> c(centre(rng), centre(rng), centre(rng));
            const pz::Vec3<double> h(extent(rng), extent(rng), extent(rng));
            boxes.push_back(c - h);
            boxes.push_back(c + h);
            osgBoxes.emplace_back(float(c.x - h.x), float(c.y - h.y), float(c.z - h.z), float(c.x + h.x),
                                  float(c.y + h.y), float(c.z + h.z));
            radii.push_back(h.Length());
            osgSpheres.emplace_back(osg::Vec3f(float(c.x), float(c.y), float(c.z)), float(radii.back()));
        }
    }
};

// Made after the platform is up and dropped before it stops: the frustum's lists live on its heap.
Scene* g_scene = nullptr;

const Scene& Data()
{
    if (!g_scene)
        g_scene = new Scene;
    return *g_scene;
}

void BoxesOsg(benchmark::State& state)
{
    const Scene& s = Data();
    osg::Polytope polytope = s.polytope;
    for (auto _ : state) {
        int visible = 0;
        for (const osg::BoundingBox& bb : s.osgBoxes)
            visible += polytope.contains(bb);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void BoxesPz(benchmark::State& state)
{
    const Scene& s = Data();
    for (auto _ : state) {
        int visible = 0;
        for (int i = 0; i < kBoxes; ++i)
            visible += s.frustum.GetAABoxPositionToFrustum(&s.boxes[2 * i]) != FrustumOutside;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void SpheresOsg(benchmark::State& state)
{
    const Scene& s = Data();
    osg::Polytope polytope = s.polytope;
    for (auto _ : state) {
        int visible = 0;
        for (const osg::BoundingSphere& bs : s.osgSpheres)
            visible += polytope.contains(bs);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void SpheresPz(benchmark::State& state)
{
    const Scene& s = Data();
    for (auto _ : state) {
        int visible = 0;
        for (int i = 0; i < kBoxes; ++i) {
            const pz::Vec3<double> c = (s.boxes[2 * i] + s.boxes[2 * i + 1]) * 0.5;
            visible += s.frustum.GetSpherePositionToFrustum(c, s.radii[i]) != FrustumOutside;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

// A box the polytope excludes must be excluded by ours too (ours may exclude more), or the two
// sides would not classify the same boxes.
bool SameBoxes()
{
    const Scene& s = Data();
    osg::Polytope polytope = s.polytope;
    int oursOnly = 0, visible = 0;
    for (int i = 0; i < kBoxes; ++i) {
        const bool ours = s.frustum.GetAABoxPositionToFrustum(&s.boxes[2 * i]) != FrustumOutside;
        const bool peer = polytope.contains(s.osgBoxes[i]);
        if (ours && !peer) {
            std::fprintf(stderr, "box %d: visible to us, outside for the polytope\n", i);
            return false;
        }
        oursOnly += peer && !ours;
        visible += ours;
    }
    std::printf("boxes visible: %d of %d; excluded only by the separating planes: %d\n", visible, kBoxes, oursOnly);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "osg", "pz", [] {
        if (!SameBoxes())
            std::exit(1);
        benchmark::RegisterBenchmark("frustum/osg/boxes", BoxesOsg);
        benchmark::RegisterBenchmark("frustum/pz/boxes", BoxesPz);
        benchmark::RegisterBenchmark("frustum/osg/spheres", SpheresOsg);
        benchmark::RegisterBenchmark("frustum/pz/spheres", SpheresPz);
    }, true, [] {
        delete g_scene;
        g_scene = nullptr;
    });
}
