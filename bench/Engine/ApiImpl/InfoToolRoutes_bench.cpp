// The route selection of a map view's cursor selection: 200 shown routes of 1,000 points each,
// measured from the cursor by boost::geometry's comparable_distance; microseconds per Select of a
// view that has nothing else under its cursor. Beside it the same 200 comparable_distance calls
// alone: the ratio is the cost of the candidates, their order and the route list (and the rest of
// an empty Select).
#include "support/ShownRoutes.h"
#include "support/BenchMain.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRoutes = 200;
constexpr int kPoints = 1000;

using TPoint = boost::geometry::model::d2::point_xy<double>;
using TLine = boost::geometry::model::linestring<TPoint>;

// One thousandth of a degree a pixel; no label or object under the cursor.
class EmptyView : public SceneView {
public:
    EmptyView() : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& s) override
    {
        return pz::Vec3<double>(s.x / 1000.0, s.y / 1000.0, 0.0);
    }
    void GetSelectedLabel(pz::Envelope<int>, pz::Envelope<int>, pz::function<void, ILabelItem*, unsigned int, unsigned int>) override {}
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int>) override { return nullptr; }
    void SetForceUpdateFlag() override {}
};

class View : public qorImpl::CMapView {
public:
    void Release() override {}
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        std::swap(m_view, view);
        return view;
    }
};

// The cursor's map point: (0.4, 0.3) degrees.
const pz::Vec2<int> kCursor(1280000, 960000);

// Horizontal polylines with a little zig-zag, the i-th 8 i map units from the cursor's row: about
// half fall within the reach, many of them within the tie tolerance of each other.
std::vector<TLine> MakeLines()
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> wiggle(0, 3);
    std::vector<TLine> lines(kRoutes);
    for (int r = 0; r < kRoutes; ++r)
        for (int p = 0; p < kPoints; ++p)
            lines[size_t(r)].push_back(
                TPoint(kCursor.x - 50000 + p * 100, kCursor.y + 8 * r + (p % 2 ? wiggle(random) : 0)));
    return lines;
}

class LineRoute : public CRouteSys {
public:
    explicit LineRoute(const TLine* line) : m_line(line) { AssignOrderId(); }
    int GetDistanceFromRoute(const pz::Vec2<int>& position, int& instruction, int* pathLink,
                             pz::Vec2<int>* nearest) const override
    {
        const double squared = boost::geometry::comparable_distance(TPoint(position.x, position.y), *m_line);
        instruction = 0;
        if (pathLink)
            *pathLink = 0;
        if (nearest)
            *nearest = position;
        return int(std::sqrt(squared));
    }

private:
    const TLine* m_line;
};

void Ours(benchmark::State& state)
{
    qorbench::SdkRegistry registry;
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    qorbench::ScreensDrawOnAtlasRecorder();
    const std::vector<TLine> lines = MakeLines();
    {
        qortest::RecordingGLHost host(false);
        host.dpi = 254;
        std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        pz::shared_ptr<MainController> core = qorImpl::SDK::GetSphereRender(true).first;
        pz::shared_ptr<IScene> scene = core ? core->CreateScene(false).first : nullptr;
        pz::shared_ptr<::ICamera> sphere =
            scene ? scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first
                  : nullptr;
        auto camera = std::make_shared<qorImpl::CCamera>(sphere);
        {
            View view;
            if (!screen || !sphere || !view.Init() || view.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) != 0) {
                state.SkipWithError("no screen or map view");
            } else {
                const pz::shared_ptr<IView> real = view.Swap(pz::make_shared<EmptyView>());
                for (const TLine& line : lines) {
                    qortest::ShowRoute(*view.RoutesCollection(), pz::make_shared<LineRoute>(&line));
                }
                view.SetCursorScreenPosition({400, 300});
                int selected = 0;
                for (auto _ : state) {
                    view.GetRenderState()->m_infoTool->Select();
                    selected = view.GetRenderState()->m_infoTool->GetRouteSelection().GetCount();
                    benchmark::DoNotOptimize(selected);
                }
                state.counters["routes"] = double(selected);
                view.RoutesCollection()->RemoveAll();
                view.Swap(real);
            }
            view.DetachRenderingArea();
        }
    }
    qorImpl::CScreen::SetRendererMaker(nullptr);
    renderer::CFontRenderer::RemoveInitCallback();
}

void Peer(benchmark::State& state)
{
    const std::vector<TLine> lines = MakeLines();
    const TPoint cursor(kCursor.x, kCursor.y);
    double sum = 0;
    for (auto _ : state) {
        for (const TLine& line : lines)
            sum += std::sqrt(boost::geometry::comparable_distance(cursor, line));
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost", "qor", [] {
        benchmark::RegisterBenchmark("routes/boost/200 routes", Peer)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("routes/qor/200 routes", Ours)->Unit(benchmark::kMicrosecond);
    }, true, [] {
        // The parameters' record outlives its users until an SDK shuts down; this program runs none.
        TrafficAndRoutingParams::ReleaseResource();
    });
}
