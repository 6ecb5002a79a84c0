// The camera's flight steps beside GeographicLib stepping the same great circle. Per iteration,
// ours: one globe, airplane or straight-line step at the next of 1000 flight fractions (great
// circle point, distance from the centre and orientation). GeographicLib: GeodesicLine::Position
// on a sphere of the earth's radius between the same end points at the same fraction of the
// distance.
// Before the runs the largest distance between the flight's ground track and the geodesic is
// printed per style. The straight line's track keeps to the great circle but not to its pace (a
// chord's fraction is not the arc's), so its distance is large at mid-flight. The airplane step
// also builds its level orientation at the camera's place every step (bearing and surface frame),
// work the peer, which answers a position only, does not do.
#include "support/BenchMain.h"
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSteps = 1000;
constexpr double kEarthM = 6371000.0;
const pz::Vec2<double> kFrom(2.35, 48.85);
const pz::Vec2<double> kTo(-74.0, 40.7);

class StepCamera : public Camera {
public:
    using Camera::GlobeFlyStep3;
    using Camera::LinearFlyStep3;
};

enum Style { kGlobe, kAirplane, kLinear };

// A camera 10 km above kFrom, flying to kTo in the given style.
void StartFlight(StepCamera& camera, Style style)
{
    pz::Vec3<double> start = CameraUtils::LonLatDegToXYZUnitVec(kFrom);
    start.SetLength(1.0 + 10000.0 / kEarthM);
    camera.SetPosition(start, false);
    const pz::Vec3<double> to = CameraUtils::LonLatDegToXYZUnitVec(kTo);
    const pz::Vec3<double> offsets(0.0, 0.0, 10000.0);
    if (style == kGlobe)
        camera.GlobeFlyToCoordinate(to, offsets, 60000.0, nullptr, ICameraView::EasingLinear);
    else if (style == kAirplane)
        camera.GlobeFlyToCoordinateAirplaneStyle(to, offsets, 60000.0, nullptr, ICameraView::EasingLinear);
    else
        camera.LinearFly(to, 60000.0, nullptr, ICameraView::EasingLinear);
}

bool Step(StepCamera& camera, Style style, double t, pz::Vec3<double>& pos, pz::Quat<double>& q)
{
    return style == kLinear ? camera.LinearFlyStep3(t, pos, q) : camera.GlobeFlyStep3(t, pos, q);
}

GeographicLib::GeodesicLine Line()
{
    static const GeographicLib::Geodesic sphere(kEarthM, 0.0);
    return sphere.InverseLine(kFrom.y, kFrom.x, kTo.y, kTo.x);
}

void FlightBench(benchmark::State& state, Style style)
{
    StepCamera camera;
    StartFlight(camera, style);
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Step(camera, style, double(i) / kSteps, pos, q));
        benchmark::DoNotOptimize(pos);
        i = (i + 1) % (kSteps + 1);
    }
}

void GeodesicBench(benchmark::State& state)
{
    const GeographicLib::GeodesicLine line = Line();
    const double distance = line.Distance();
    int i = 0;
    double lat = 0.0, lon = 0.0;
    for (auto _ : state) {
        line.Position(distance * double(i) / kSteps, lat, lon);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
        i = (i + 1) % (kSteps + 1);
    }
}

// Metres between the ground track and the geodesic at the same fraction of the arc.
double LargestTrackDistance(Style style)
{
    StepCamera camera;
    StartFlight(camera, style);
    const GeographicLib::GeodesicLine line = Line();
    double largest = 0.0;
    for (int i = 0; i <= kSteps; ++i) {
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        Step(camera, style, double(i) / kSteps, pos, q);
        pos.Normalize();
        double lat = 0.0, lon = 0.0;
        line.Position(line.Distance() * double(i) / kSteps, lat, lon);
        const pz::Vec3<double> g = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        largest = std::max(largest, CameraUtils::getAngleRadBetweenVectors(pos, g) * kEarthM);
    }
    return largest;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "pz", [] {
        std::printf("largest ground track distance from the geodesic: globe %.3f m, airplane %.3f m, straight line %.3f m\n",
                    LargestTrackDistance(kGlobe), LargestTrackDistance(kAirplane), LargestTrackDistance(kLinear));
        benchmark::RegisterBenchmark("flight_step/geographiclib/globe", GeodesicBench);
        benchmark::RegisterBenchmark("flight_step/pz/globe", [](benchmark::State& s) { FlightBench(s, kGlobe); });
        benchmark::RegisterBenchmark("flight_step/geographiclib/airplane", GeodesicBench);
        benchmark::RegisterBenchmark("flight_step/pz/airplane", [](benchmark::State& s) { FlightBench(s, kAirplane); });
        benchmark::RegisterBenchmark("flight_step/geographiclib/straight_line", GeodesicBench);
        benchmark::RegisterBenchmark("flight_step/pz/straight_line", [](benchmark::State& s) { FlightBench(s, kLinear); });
    }, true);
}
