// Culling passes of one view of the globe at 1280 x 720 and 1920 x 1080, zoom 3, 10 and 17,
// pitch 0 and 60, on a flat and a 3D map (the fake layer factory: no elevation known), beside a
// plain recursive quadtree over the same 6 x 3 roots that keeps nothing between passes: per tile
// from level 3 the back-face test on its corners, centre and corners' mean and the box of those points against
// the view's frustum with OpenSceneGraph's osg::Polytope::contains, and a split while the longest
// projected edge exceeds the view's texture quad size (or a corner lies behind the camera), down
// to level 17. Each iteration is one
// forced pass; tiles and depth are counters.
#include "support/BenchMain.h"
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/NCFrustumClip.h>
#include <Sphere/TileRender.h>
#include <benchmark/benchmark.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>

#include <osg/BoundingBox>
#include <osg/Polytope>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kEarthM = 6371000.0;

struct Scene {
    qortest::RecordingGL gl;
    qortest::ScopedFakeLayerFactory factory;
    qortest::GlobeRenderRecorder renderer;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;

    Scene()
    {
        globe.Init();
        view.reset(new C3DCameraView(camera));
        view->Init(1280, 720);
        globe.InitGraphics(&renderer, nullptr, view.get());
    }
    CSphereDataCameraSpecific* State() { return globe.GetSphereDataCameraSpecific(view.get()); }
    // Over (8.5, 47.3) heading north.
    void Pose(int width, int height, float zoom, double pitch, bool is3D)
    {
        factory.is3DMap = is3D;
        view->SetViewSizes(pz::Vec2<int>(width, height), false);
        const double meters = globe.GetAltitudeForZoomLevel(zoom, false);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(8.5, 47.3));
        p.SetLength(1 + meters / kEarthM);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, pitch, 0, false);
        view->ComputeCamera();
        globe.SetCosArcMedian(camera.get());
        State()->SetElevatedAltitude(float(meters));
    }
};

std::unique_ptr<Scene> g_scene;

struct TWorkload {
    int width, height;
    float zoom;
    double pitch;
    bool is3D;
};

// The plain quadtree: everything computed afresh for every tile of every pass.
class PlainQuadTree {
public:
    PlainQuadTree(CSphere& globe, C3DCameraView& view, Camera& camera) : m_globe(globe), m_view(view), m_camera(camera)
    {
        for (int f = 0; f < 6; ++f) {
            const pz::Plane<double>& p = view.GetFrustum()->GetPlane(NCFrustumClip::TFaces(f));
            m_polytope.add(osg::Plane(-p.normal.x, -p.normal.y, -p.normal.z, -p.d));
        }
        m_threshold = double(view.GetOptimalTextureQuadSize());
    }
    void Run(std::vector<uint64>& tiles, uint32& depth)
    {
        for (uint32 i = 0; i < qttools::CQTDef::Qtree_TilesX; ++i)
            for (uint32 j = 0; j < qttools::CQTDef::Qtree_TilesY; ++j)
                Visit(i, j, 0, tiles, depth);
    }

private:
    void Visit(uint32 x, uint32 y, uint32 level, std::vector<uint64>& tiles, uint32& depth)
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(x, y, level, e);
        pz::Vec3<double> p[6] = {m_globe.TransformShiftedToCartesian(pz::Vec2<int>(e.left, e.top)),
                                 m_globe.TransformShiftedToCartesian(pz::Vec2<int>(e.right, e.top)),
                                 m_globe.TransformShiftedToCartesian(pz::Vec2<int>(e.right, e.bottom)),
                                 m_globe.TransformShiftedToCartesian(pz::Vec2<int>(e.left, e.bottom)),
                                 m_globe.TransformShiftedToCartesian(
                                     pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2))};
        // The corners' mean lies inside the globe: seen from a low camera it still faces it.
        p[5] = (p[0] + p[1] + p[2] + p[3]) * 0.25;
        // The five points stand for the surface only once it is small: levels 0..2 are not tested.
        if (level >= 3) {
            auto faces = [this](pz::Vec3<double> q) { return m_globe.IsNormalFrontFacing(q, &m_camera); };
            if (std::none_of(p, p + 6, faces))
                return;
            osg::BoundingBox box;
            for (const pz::Vec3<double>& q : p)
                box.expandBy(osg::Vec3f(float(q.x), float(q.y), float(q.z)));
            if (!m_polytope.contains(box))
                return;
        }
        bool split = level < 2;
        if (!split && level < 17) {
            pz::Vec2<double> s[4];
            bool allInFront = true;
            for (int k = 0; k < 4; ++k) {
                bool depthOk = false;
                s[k] = m_view.TransformToScreen(p[k], &depthOk);
                allInFront = allInFront && depthOk;
            }
            double longest = 0;
            for (int k = 0; k < 4; ++k)
                longest = std::max(longest, (s[k] - s[(k + 1) & 3]).Length());
            split = !allInFront || longest > m_threshold;
        }
        if (!split) {
            tiles.push_back(qttools::TTileIdOps64::BuildID64(x, y, level));
            depth = std::max(depth, level);
            return;
        }
        for (uint32 k = 0; k < 4; ++k)
            Visit(2 * x + (k & 1), 2 * y + (k >> 1), level + 1, tiles, depth);
    }

    CSphere& m_globe;
    C3DCameraView& m_view;
    Camera& m_camera;
    osg::Polytope m_polytope;
    double m_threshold = 256;
};

void PassOsg(benchmark::State& state, TWorkload w)
{
    Scene& s = *g_scene;
    s.Pose(w.width, w.height, w.zoom, w.pitch, w.is3D);
    std::vector<uint64> tiles;
    uint32 depth = 0;
    for (auto _ : state) {
        tiles.clear();
        depth = 0;
        PlainQuadTree tree(s.globe, *s.view, *s.camera);
        tree.Run(tiles, depth);
        benchmark::DoNotOptimize(tiles.data());
    }
    state.counters["tiles"] = double(tiles.size());
    state.counters["depth"] = depth;
}

void PassPz(benchmark::State& state, TWorkload w)
{
    Scene& s = *g_scene;
    s.Pose(w.width, w.height, w.zoom, w.pitch, w.is3D);
    CCuller* culler = s.State()->GetCuller().get();
    int depth = 0;
    for (auto _ : state) {
        culler->SetForce();
        culler->CullingTiles(w.is3D, s.camera.get(), s.view.get());
        depth = culler->GetZoomLevel();
    }
    size_t drawn = 0;
    for (const pz::shared_ptr<CTileRender>& t : culler->GetVisTiles())
        drawn += !t->IsElevationOnly();
    state.counters["tiles"] = double(drawn);
    state.counters["depth"] = depth;
    state.counters["horizon"] = culler->GetConstantProps().horizonValid;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "osg", "pz",
        [] {
            g_scene.reset(new Scene());
            for (const int height : {720, 1080}) {
                for (const float zoom : {3.0f, 10.0f, 17.0f}) {
                    for (const double pitch : {0.0, 60.0}) {
                        for (const bool is3D : {false, true}) {
                            const TWorkload w{height == 720 ? 1280 : 1920, height, zoom, pitch, is3D};
                            char name[64];
                            std::snprintf(name, sizeof name, "%dp_z%d_p%d_%s", height, int(zoom), int(pitch),
                                          is3D ? "3d" : "flat");
                            benchmark::RegisterBenchmark((std::string("cull/osg/") + name).c_str(), PassOsg, w);
                            benchmark::RegisterBenchmark((std::string("cull/pz/") + name).c_str(), PassPz, w);
                        }
                    }
                }
            }
        },
        true, [] { g_scene.reset(); });
}
