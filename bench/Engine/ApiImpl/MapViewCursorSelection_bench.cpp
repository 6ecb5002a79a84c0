// One cursor selection of a map view on fakes: the scene view reports 1,000 labels at the cursor,
// 10 marker collections hold 1,000 line markers each through the pick area, and the view shows 10
// routes within reach of the cursor; microseconds per Select. Beside it the floor of that work: std::sort of 11,000 items by
// their squared distance from the cursor, then a linear scan over them.
#include "support/ShownRoutes.h"
#include "support/BenchMain.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Ours times the info tool's Select on a real map view whose scene view has been swapped for
// PickingView, so labels come from the fake while markers and routes come from the view's own
// collections. All of these are filled before the timed loop, which only selects and reads back
// the counts. Setup and teardown mirror each other: the view is taken apart before the
// collections, camera and screen it uses. Peer needs none of this and sorts plain points scattered
// around the same cursor.
constexpr int kLabels = 1000;
constexpr int kCollections = 10;
// The total over all collections: 10,000 / 10 gives 1,000 markers in each. Peer sorts kLabels +
// kMarkers = 11,000 items, so the routes are not part of its count.
constexpr int kMarkers = 10000;
constexpr int kRoutes = 10;

// One thousandth of a degree a pixel; every label under the cursor reported.
class PickingView : public SceneView {
public:
    PickingView() : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& s) override
    {
        // Pixel (400, 300) becomes (0.4, 0.3) degrees. At 3,200,000 map units a degree that is
        // kCursor, (1280000, 960000), so this scale, the cursor pixel and kCursor have to change
        // together.
        return pz::Vec3<double>(s.x / 1000.0, s.y / 1000.0, 0.0);
    }
    void GetSelectedLabel(pz::Envelope<int>, pz::Envelope<int> screen,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int> found) override
    {
        // The markers' own label picks come with an empty screen area: only the selection's counts.
        if (screen.left == 0 && screen.right == 0)
            return;
        // The labels carry no item and share the same two numbers, so they differ only in being
        // separate calls.
        for (int i = 0; i < kLabels; ++i)
            found(nullptr, 1, 3);
    }
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int>) override { return nullptr; }
    void SetForceUpdateFlag() override {}
};

// Lives on the stack of Ours, so Release must not delete it.
class View : public qorImpl::CMapView {
public:
    void Release() override {}
    // Returns the view that was installed before, so the caller can keep it alive and put it back
    // later.
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        std::swap(m_view, view);
        return view;
    }
    // The picking scene has no globe to hold layers: the view grants them itself, so that the
    // collections are shown and their markers selected.
    long CreateLayer(const ILayerCustomization&, long) override { return m_nextLayer++; }
    void RemoveLayer(unsigned long) override {}

private:
    // Counts up from 100, so the first layer gets 100, the next 101, and no two share an id.
    long m_nextLayer = 100;
};

// The cursor's map point: (0.4, 0.3) degrees.
const pz::Vec2<int> kCursor(1280000, 960000);

// A route a fixed few map units from any point: always within the reach of the cursor.
class NearRoute : public CRouteSys {
public:
    explicit NearRoute(int distance) : m_distance(distance) { AssignOrderId(); }
    // The distance is fixed at construction and does not follow from the nearest point, which is
    // simply the position asked about. The two pointers are optional outputs.
    int GetDistanceFromRoute(const pz::Vec2<int>& position, int& instruction, int* pathLink,
                             pz::Vec2<int>* nearest) const override
    {
        instruction = 0;
        if (pathLink)
            *pathLink = 0;
        if (nearest)
            *nearest = position;
        return m_distance;
    }

private:
    int m_distance;
};

// The nested blocks set the order of destruction: first the view, then the collections, then
// camera, scene and screen, and only after that are the static renderer hooks cleared.
void Ours(benchmark::State& state)
{
    qorbench::SdkRegistry registry;
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    qorbench::ScreensDrawOnAtlasRecorder();
    {
        // Handed to the screen by address, so it is declared first and destroyed last in this
        // block.
        qortest::RecordingGLHost host(false);
        host.dpi = 254;
        std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        pz::shared_ptr<MainController> core = qorImpl::SDK::GetSphereRender(true).first;
        // A failed step leaves the later handles null, and the test of sphere below turns that
        // into a skipped run.
        pz::shared_ptr<IScene> scene = core ? core->CreateScene(false).first : nullptr;
        pz::shared_ptr<::ICamera> sphere =
            scene ? scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first
                  : nullptr;
        auto camera = std::make_shared<qorImpl::CCamera>(sphere);
        // Declared outside the view's block because the view is given references to these
        // collections.
        std::vector<std::unique_ptr<qorImpl::CMarkerCollection>> collections;
        {
            View view;
            pz::shared_ptr<IView> real;
            // The tests stop at the first failure, so the view is attached only after Init has
            // succeeded. The rectangle covers the whole screen.
            if (!screen || !sphere || !view.Init() || view.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) != 0) {
                state.SkipWithError("no screen or map view");
            } else {
                // The fake goes in only after the attachment, which therefore works on the view's
                // own scene view.
                real = view.Swap(pz::make_shared<PickingView>());
                std::mt19937 random(7);
                // 20,000 map units are 0.00625 degrees, or 6.25 pixels at PickingView's scale, so
                // the lines run close above and below the cursor. They reach 200,000 units, 62.5
                // pixels, to either side of it.
                std::uniform_int_distribution<int> d(-20000, 20000);
                for (int c = 0; c < kCollections; ++c) {
                    collections.emplace_back(qorImpl::CMarkerCollection::Produce(qor::MT_Polyline, nullptr));
                    for (int i = 0; i < kMarkers / kCollections; ++i) {
                        // A line across the cursor's pick area.
                        qorImpl::CMarker marker;
                        qorImpl::CMarkerCore::TPart part;
                        const int y = kCursor.y + d(random);
                        part.coordinates.push_back(pz::Vec2<int>(kCursor.x - 200000, y));
                        part.coordinates.push_back(pz::Vec2<int>(kCursor.x + 200000, y));
                        // Must come before push_back, which stores a copy: an envelope computed
                        // later would not reach the marker.
                        qorImpl::ComputeMarkerPartEnvelope(part);
                        marker.GetCore()->m_parts.push_back(part);
                        qorImpl::ComputeMarkerArea(*marker.GetCore());
                        collections.back()->AddMarker(marker, -1);
                    }
                    view.MarkerCollections().AddCollection(*collections.back(),
                                                          qorImpl::CMapViewMarkerCollections::DefaultRenderSettings());
                }
                // The routes lie 0, 10, 20 and so on up to 90 map units away.
                for (int r = 0; r < kRoutes; ++r) {
                    qortest::ShowRoute(*view.RoutesCollection(), pz::make_shared<NearRoute>(10 * r));
                }
                view.SetCursorScreenPosition({400, 300});
                size_t markers = 0;
                int routes = 0;
                for (auto _ : state) {
                    view.GetRenderState()->m_infoTool->Select();
                    markers = size_t(view.GetRenderState()->m_infoTool->GetMarkerSelection().GetCount());
                    routes = view.GetRenderState()->m_infoTool->GetRouteSelection().GetCount();
                    benchmark::DoNotOptimize(markers);
                    benchmark::DoNotOptimize(routes);
                }
                // The counts of the last selection go into the report, where a run that picked
                // nothing would show.
                state.counters["markers"] = double(markers);
                state.counters["routes"] = double(routes);
                view.RoutesCollection()->RemoveAll();
                // Goes from the highest index down, so a removal does not shift the indices still
                // to come.
                for (int c = kCollections - 1; c >= 0; --c)
                    view.MarkerCollections().RemoveCollection(c);
                // The real scene view returns before DetachRenderingArea, which then meets the one
                // that was attached.
                view.Swap(real);
            }
            view.DetachRenderingArea();
        }
        collections.clear();
    }
    qorImpl::CScreen::SetRendererMaker(nullptr);
    renderer::CFontRenderer::RemoveInitCallback();
}

void Peer(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> d(-20000, 20000);
    std::vector<pz::Vec2<int>> items;
    for (int i = 0; i < kLabels + kMarkers; ++i)
        items.emplace_back(kCursor.x + d(random), kCursor.y + d(random));
    uint64_t sum = 0;
    for (auto _ : state) {
        // Built anew in each iteration, since sorting keys that are already in order would be a
        // different workload. The allocation is therefore timed too.
        std::vector<std::pair<uint64_t, size_t>> keys;
        keys.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            // Widened before the subtraction, so the difference cannot overflow an int. The
            // farthest point, 20,000 off on both axes, gets the key 800,000,000.
            const uint64_t dx = uint64_t(std::llabs(static_cast<long long>(items[i].x) - kCursor.x));
            const uint64_t dy = uint64_t(std::llabs(static_cast<long long>(items[i].y) - kCursor.y));
            keys.emplace_back(dx * dx + dy * dy, i);
        }
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Adding up the indices makes the scan depend on the sorted order and gives DoNotOptimize
        // a result to keep.
        for (const auto& key : keys)
            sum += key.second;
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sort", "qor", [] {
        benchmark::RegisterBenchmark("select/sort/11000 items", Peer)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("select/qor/11000 items", Ours)->Unit(benchmark::kMicrosecond);
    }, true);
}
