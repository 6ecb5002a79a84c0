// The camera view's fly-to steps beside GeographicLib stepping the same great circle. Per
// iteration, ours: the clock 1 ms on and one C3DCameraView::Update on a view of the globe with a
// running 10 s flight from Paris to New York, 10 km up at both ends, with the default circular
// in-out segment or with three segments (the step bound through the globe's state of the view);
// an ended flight starts again. GeographicLib: GeodesicLine::Position on a sphere of the earth's
// radius between the same end points at the same progress, read from the flight's own fly
// function. Before the runs the largest distance between the ground track and the geodesic is
// printed. The peer answers a position only; our step also climbs to the ceiling, blends the
// orientation and moves the camera through its setters and history.
#include "support/BenchMain.h"
#include "support/GlobeViewBench.h"
#include <Sphere/CameraUtils.h>
#include <Sphere/FlyEasingData.h>
#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double kEarthM = 6371000.0;
constexpr int kDurationMs = 10000;
const pz::Vec2<double> kFrom(2.35, 48.85);
const pz::Vec2<double> kTo(-74.0, 40.7);

pz::Vec3<double> Above(const pz::Vec2<double>& lonLat, double meters)
{
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(lonLat);
    p.SetLength(1 + meters / kEarthM);
    return p;
}

ICameraView::FlyEasingData ThreeSegments()
{
    ICameraView::FlyEasingData e;
    e.segmentCount = 3;
    e.easing[0] = ICameraView::EasingQuadraticIn;
    e.easing[1] = ICameraView::EasingLinear;
    e.easing[2] = ICameraView::EasingCubicOut;
    e.breaks[1] = 0.3;
    e.breaks[2] = 0.7;
    return e;
}

// The globe with one view, its camera over kFrom.
struct Scene : qorbench::GlobeViewScene<Camera> {
    ICameraView::FlyEasingData segments;

    // easing null: the default segment.
    void StartFlyTo(ICameraView::FlyEasingData* easing)
    {
        camera->SetPosition(Above(kFrom, 10000), false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        view->FlyToDestination(kTo, pz::Vec2<double>(0, 0), kDurationMs, 10000, nullptr, easing);
    }
};

std::unique_ptr<Scene> g_scene;

void FlyToPz(benchmark::State& state, bool threeSegments)
{
    Scene& scene = *g_scene;
    ICameraView::FlyEasingData* easing = threeSegments ? &scene.segments : nullptr;
    scene.segments = ThreeSegments();
    scene.StartFlyTo(easing);
    for (auto _ : state) {
        scene.clock.Advance(1);
        scene.view->Update();
        if (scene.camera->GetFlightStatus() != ICameraView::eFlyToDestination)
            scene.StartFlyTo(easing);
        benchmark::DoNotOptimize(scene.camera->GetPosition());
    }
    scene.view->FlyToCancelReset();
}

GeographicLib::GeodesicLine Line()
{
    static const GeographicLib::Geodesic sphere(kEarthM, 0.0);
    return sphere.InverseLine(kFrom.y, kFrom.x, kTo.y, kTo.x);
}

// The flight's progress at every millisecond, read from its own fly function.
std::vector<double> Progress(bool threeSegments)
{
    Scene& scene = *g_scene;
    scene.segments = ThreeSegments();
    scene.StartFlyTo(threeSegments ? &scene.segments : nullptr);
    std::vector<double> progress;
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    for (int t = 0; t <= kDurationMs; ++t)
        progress.push_back(scene.view->ComputeFlyStep(double(t) / kDurationMs, pos, q));
    scene.view->FlyToCancelReset();
    return progress;
}

void FlyToGeographicLib(benchmark::State& state, bool threeSegments)
{
    const GeographicLib::GeodesicLine line = Line();
    const std::vector<double> progress = Progress(threeSegments);
    const double distance = line.Distance();
    size_t i = 0;
    double lat = 0.0, lon = 0.0;
    for (auto _ : state) {
        i = i + 1 == progress.size() ? 0 : i + 1;
        line.Position(distance * progress[i], lat, lon);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
    }
}

// Metres between our ground track and the geodesic at every millisecond.
double LargestFlyToDistance(bool threeSegments)
{
    Scene& scene = *g_scene;
    const GeographicLib::GeodesicLine line = Line();
    const std::vector<double> progress = Progress(threeSegments);
    scene.StartFlyTo(threeSegments ? &scene.segments : nullptr);
    double largest = 0;
    for (int t = 1; t <= kDurationMs; ++t) {
        scene.clock.Advance(1);
        scene.view->Update();
        double lat = 0.0, lon = 0.0;
        line.Position(line.Distance() * progress[t], lat, lon);
        const pz::Vec3<double> g = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        // atan2 of the cross and dot products: acos loses the last centimetres near parallel.
        const pz::Vec3<double> p = scene.camera->GetPosition();
        const double angle = std::atan2(p.CrossProduct(g).Length(), p.DotProduct(g));
        largest = std::max(largest, angle * kEarthM);
    }
    scene.view->FlyToCancelReset();
    return largest;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "pz", [] {
        g_scene.reset(new Scene());
        std::printf("largest ground track distance from the geodesic: one segment %.6f m, three segments %.6f m\n",
                    LargestFlyToDistance(false), LargestFlyToDistance(true));
        benchmark::RegisterBenchmark("fly_to_step/geographiclib/one_segment",
                                     [](benchmark::State& s) { FlyToGeographicLib(s, false); });
        benchmark::RegisterBenchmark("fly_to_step/pz/one_segment", [](benchmark::State& s) { FlyToPz(s, false); });
        benchmark::RegisterBenchmark("fly_to_step/geographiclib/three_segments",
                                     [](benchmark::State& s) { FlyToGeographicLib(s, true); });
        benchmark::RegisterBenchmark("fly_to_step/pz/three_segments", [](benchmark::State& s) { FlyToPz(s, true); });
    }, true, [] { g_scene.reset(); });
}
