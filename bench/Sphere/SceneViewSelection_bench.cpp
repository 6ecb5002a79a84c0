// The scene view's picking: GetSelectedObject over 1,000 markers and GetSelectedLabel over 2,000
// drawn visible labels, each asked with the same 1,000 random pick rectangles, beside a
// Boost.Geometry R-tree (quadratic, 16) of the same boxes queried with the same rectangles for
// the last box (objects) or the first box (labels) that meets it. Ours walks the lists as the
// view keeps them, each query testing every entry through its virtual hit test, from the
// scene's own list; the R-tree was built before the runs. The summary gives the time of one pass
// and the ratio pz/rtree.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/SceneView.h>
#include <Sphere/SphereViewState.h>
#include <support/BareComponent.h>
#include <support/FakeLabeller.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>
#include <support/ScreenBoxObject.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using Entry = std::pair<BBox, unsigned>;
using Tree = bgi::rtree<Entry, bgi::quadratic<16>>;

constexpr int kMarkers = 1000;
constexpr int kLabels = 2000;
constexpr int kQueries = 1000;
constexpr float kFactor = 41.3f; // the view's screen-to-world factor
// The labels' hit boxes count 32 world units to one unit of the factor times a pixel.
constexpr float kUnitsPerPixel = 32 * kFactor;
constexpr int kOrigin = 10000000; // the labels' area in engine units, away from the poles

pz::Envelope<int> Env(int l, int t, int r, int b) { return qortest::MakeEnvelope(l, t, r, b); }

// A marker that is hit where the pick rectangle meets its screen box, as the markers' own test.
using Marker = qortest::ScreenBoxObject;

// A drawn, selectable label of the selectable label's own hit test.
struct Label : ISelectableLabel {
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    bool IsSelectable() const override { return true; }
    dp::ITileObject* GetTileObject() override { return &m_object; }
    dp::ITileObject m_object;
};

struct Setting {
    qortest::RecordingGL gl;
    qortest::ScopedFakeLabeller labeller;
    qortest::GlobeRenderRecorder renderer;
    CSceneNew scene{1};
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
    pz::shared_ptr<IGraphicComponent> component;
    std::unique_ptr<TComponentLabels> record;
    std::vector<pz::Envelope<int>> markerBoxes, labelBoxes, screenQueries, worldQueries;
    Tree markers, labels;

    Setting()
    {
        scene.Init();
        pz::shared_ptr<ICamera> c =
            scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        view.reset(new SceneView(1, 0, 0, 1280, 720, &scene, &renderer, nullptr, 160, 1.0, nullptr, false));
        view->Init(&renderer, nullptr, camera, 160);
        CSphere* globe = camera->GetSphere();
        globe->GetSphereDataCameraSpecific(view->GetCameraView().get())->SetScreenToWorldFactor(kFactor);

        std::mt19937 gen(17);
        std::uniform_int_distribution<int> x(0, 1260), y(0, 700), side(8, 40);
        for (int i = 0; i < kMarkers; ++i) {
            const int l = x(gen), t = y(gen);
            markerBoxes.push_back(Env(l, t, l + side(gen), t + side(gen)));
            pz::shared_ptr<IGraphicObject> marker = pz::make_shared<Marker>(i + 1, markerBoxes.back());
            scene.InsertSceneElement(marker);
            const pz::Envelope<int>& b = markerBoxes.back();
            markers.insert(Entry(BBox(BPoint(b.left, b.top), BPoint(b.right, b.bottom)), unsigned(i)));
        }
        // Labels spread over 1280 x 720 pixels' worth of engine units, icons of 20 pixels; their
        // text rectangles far off the pick rectangles, so that the world box decides.
        component = pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>());
        record.reset(new TComponentLabels(component));
        std::uniform_int_distribution<int> wx(0, int(1280 * kUnitsPerPixel)), wy(0, int(720 * kUnitsPerPixel));
        for (int i = 0; i < kLabels; ++i) {
            Label* label = new Label();
            label->m_position = pz::Vec2<int>(kOrigin + wx(gen), wy(gen));
            label->m_iconSize = 20;
            label->m_textRect = Env(-100, -100, -90, -90);
            label->m_placementRank = uint16(i + 1);
            record->m_labels.push_back(label);
            view->GetLabeller()->GetVisibleLabels().push_back(NCLabeller::TLabelPair(label, record.get()));
            // The box the label's hit test builds: half of 32 x round(size x factor) each way,
            // rows scaled by cos(latitude) (about 1 here, near the equator).
            const int h = int(std::llround(double(kFactor * 20.0f))) * 32 / 2;
            const double c = std::cos(label->m_position.y / 3200000.0 * M_PI / 180.0);
            const int v = int(std::llround(double(h) * std::max(c, 0.34)));
            const pz::Vec2<int> p = label->m_position;
            labelBoxes.push_back(Env(p.x - h, p.y - v, p.x + h, p.y + v));
            labels.insert(Entry(BBox(BPoint(p.x - h, p.y - v), BPoint(p.x + h, p.y + v)), unsigned(i)));
        }
        std::uniform_int_distribution<int> px(0, 1280), py(0, 720);
        for (int i = 0; i < kQueries; ++i) {
            const int qx = px(gen), qy = py(gen);
            screenQueries.push_back(Env(qx - 5, qy - 5, qx + 5, qy + 5));
            const int cx = kOrigin + int(qx * kUnitsPerPixel), cy = int(qy * kUnitsPerPixel);
            const int r = int(5 * kUnitsPerPixel);
            worldQueries.push_back(Env(cx - r, cy - r, cx + r, cy + r));
        }
    }
    ~Setting()
    {
        view->GetLabeller()->GetVisibleLabels().clear();
        record.reset();
        view.reset();
        camera = pz::shared_ptr<Camera>();
    }
};

std::unique_ptr<Setting> g_setting;

void PerQuery(benchmark::State& state, int hits)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.counters["hits"] = hits;
}

void ObjectsOurs(benchmark::State& state)
{
    Setting& s = *g_setting;
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const pz::Envelope<int>& q : s.screenQueries)
            hits += bool(s.view->GetSelectedObject(q));
    }
    PerQuery(state, hits);
}

void ObjectsPeer(benchmark::State& state)
{
    Setting& s = *g_setting;
    int hits = 0;
    std::vector<Entry> found;
    for (auto _ : state) {
        hits = 0;
        for (const pz::Envelope<int>& q : s.screenQueries) {
            found.clear();
            s.markers.query(bgi::intersects(BBox(BPoint(q.left, q.top), BPoint(q.right, q.bottom))),
                            std::back_inserter(found));
            // The topmost is the latest in the list.
            unsigned top = 0;
            for (const Entry& e : found)
                top = std::max(top, e.second + 1);
            hits += top != 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    PerQuery(state, hits);
}

void LabelsOurs(benchmark::State& state)
{
    Setting& s = *g_setting;
    int hits = 0;
    auto count = [&hits](ILabelItem*, unsigned, unsigned) { ++hits; };
    const pz::function<void, ILabelItem*, unsigned int, unsigned int> found(count);
    const pz::Envelope<int> screen = Env(-1000, -1000, -999, -999);
    for (auto _ : state) {
        hits = 0;
        for (const pz::Envelope<int>& q : s.worldQueries)
            s.view->GetSelectedLabel(q, screen, found);
    }
    PerQuery(state, hits);
}

void LabelsPeer(benchmark::State& state)
{
    Setting& s = *g_setting;
    int hits = 0;
    std::vector<Entry> found;
    for (auto _ : state) {
        hits = 0;
        for (const pz::Envelope<int>& q : s.worldQueries) {
            found.clear();
            s.labels.query(bgi::intersects(BBox(BPoint(q.left, q.top), BPoint(q.right, q.bottom))),
                           std::back_inserter(found));
            // The first in the list wins.
            unsigned first = ~0u;
            for (const Entry& e : found)
                first = std::min(first, e.second);
            hits += first != ~0u;
        }
        benchmark::DoNotOptimize(hits);
    }
    PerQuery(state, hits);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "pz",
        [] {
            g_setting.reset(new Setting());
            benchmark::RegisterBenchmark("objects/rtree/", ObjectsPeer);
            benchmark::RegisterBenchmark("objects/pz/", ObjectsOurs);
            benchmark::RegisterBenchmark("labels/rtree/", LabelsPeer);
            benchmark::RegisterBenchmark("labels/pz/", LabelsOurs);
        },
        true, [] { g_setting.reset(); });
}
