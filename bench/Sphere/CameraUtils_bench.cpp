// The camera helpers beside GLM, and the easing curves beside QEasingCurve, on the same inputs.
// Helpers: (lon, lat) to a unit vector and back, the shortest turn and pitch angles, the
// sphere-pointing quaternion with a heading (GLM: three glm::angleAxis and two products) and the
// look-at matrix (glm::lookAt); each call takes the next of 64 prepared inputs. Curves: each of
// the 31 over 10^6 fractions per iteration, beside Qt's curve of the same family where Qt has
// one (all 31 do; Qt's elastic curves use their own period, which costs the same).
#include "support/BenchMain.h"
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>
#include <benchmark/benchmark.h>

#include <QEasingCurve>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The index wraps with a modulo by this constant, so a benchmark may run any number of iterations
// over the same prepared inputs.
constexpr std::size_t kInputs = 64;
constexpr double kRadPerDeg = 0.017453292519943295;
// Fraction i is i / 1000000, so a pass runs from 0 to 0.999999 and never evaluates a curve at
// exactly 1.
constexpr int kFractions = 1000000;

// Parallel arrays of kInputs entries sharing one index: units[i] is the same point as lonLat[i],
// and the pointing benchmarks pair lonLat[i] with headings[i].
struct Inputs {
    std::vector<pz::Vec2<double>> lonLat;
    std::vector<double> headings;
    std::vector<pz::Vec3<double>> eyes;
    std::vector<pz::Vec3<double>> units;

    Inputs()
    {
        // The fixed seed repeats the same inputs from run to run, and both sides of a pair read
        // them from the same object.
        std::mt19937 rng(1);
        // Latitudes stop at 89 degrees, short of the poles, where longitude has no meaning.
        // Headings span two full turns either way, so that the folds have whole periods to remove
        // as well as the final correction to make.
        std::uniform_real_distribution<double> lon(-180, 180), lat(-89, 89), turn(-720, 720), u(-3, 3);
        for (std::size_t i = 0; i < kInputs; ++i) {
            lonLat.emplace_back(lon(rng), lat(rng));
            headings.push_back(turn(rng));
            // The offset puts z between 4 and 10. The eye therefore never meets the look-at target
            // at the origin and never lies on the y axis, where the up vector (0, 1, 0) would be
            // parallel to the view direction.
            eyes.emplace_back(u(rng), u(rng), u(rng) + 7);
            units.push_back(CameraUtils::LonLatDegToXYZUnitVec(lonLat.back()));
        }
    }
};

// Built on the first call. Each helper benchmark calls this ahead of its loop, which keeps the
// construction out of the timing.
const Inputs& Data()
{
    static const Inputs data;
    return data;
}

// Runs inside the timed loops of LonLatGlm and LookAtGlm, so copying the three components counts
// towards GLM's time.
glm::dvec3 Glm(const pz::Vec3<double>& v) { return glm::dvec3(v.x, v.y, v.z); }

void UnitVecGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        const glm::dvec2 r = glm::radians(glm::dvec2(d.lonLat[i].x, d.lonLat[i].y));
        benchmark::DoNotOptimize(glm::dvec3(glm::cos(r.y) * glm::cos(r.x), glm::cos(r.y) * glm::sin(r.x), glm::sin(r.y)));
        i = (i + 1) % kInputs;
    }
}

void UnitVecPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraUtils::LonLatDegToXYZUnitVec(d.lonLat[i]));
        i = (i + 1) % kInputs;
    }
}

void LonLatGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        const glm::dvec3 n = glm::normalize(Glm(d.units[i]));
        double lon = glm::atan(n.y, n.x);
        // Longitude goes through 0..360 before returning to -180..180. For (0, -1, 0) atan gives
        // -90 degrees, this makes it 270, and the last correction brings back -90.
        if (lon < 0)
            lon += glm::two_pi<double>();
        // Latitude is 90 degrees minus the angle from +z: n.z = 0.5 gives acos = 60 and so
        // latitude 30. This needs a vector of length one, hence the normalize.
        glm::dvec2 deg = glm::degrees(glm::dvec2(lon, glm::half_pi<double>() - glm::acos(n.z)));
        if (deg.x > 180)
            deg.x -= 360;
        benchmark::DoNotOptimize(deg);
        i = (i + 1) % kInputs;
    }
}

void LonLatPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraUtils::XYZUnitVecToLonLatDeg(d.units[i], false));
        i = (i + 1) % kInputs;
    }
}

// The same folds written inline with GLM: the remainder keeps the sign of the angle (mod 360 for
// the turn, mod 180 for the pitch), then one correction into range.
double GlmSignedMod(double x, double period) { return x - period * glm::trunc(x / period); }

// The remainder lies strictly between -360 and 360, so one correction is enough: 550 leaves 190
// and becomes -170. Exactly 180 or -180 stays as it is.
double GlmTurn180(double h)
{
    const double r = GlmSignedMod(h, 360.0);
    return r < -180.0 ? r + 360.0 : (r > 180.0 ? r - 360.0 : r);
}

// Beyond 90 the angle is mirrored, not wrapped: 100 becomes 80 and -100 becomes -80.
double GlmPitch90(double h)
{
    const double r = GlmSignedMod(h, 180.0);
    return r < -90.0 ? -180.0 - r : (r > 90.0 ? 180.0 - r : r);
}

void ShortestGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    // Compares every heading before timing, with exact equality and no tolerance, so the GLM folds
    // must round just as ours do. ShortestPz does not repeat the check.
    for (const double h : d.headings) {
        if (GlmTurn180(h) != CameraUtils::GetShortestTurnAngle180(h) || GlmPitch90(h) != CameraUtils::GetShortestPitchAngle90(h)) {
            // SkipWithError marks the run as failed but does not leave the function; the return
            // does.
            state.SkipWithError("peer and ours disagree");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const double h = d.headings[i];
        benchmark::DoNotOptimize(GlmTurn180(h));
        benchmark::DoNotOptimize(GlmPitch90(h));
        i = (i + 1) % kInputs;
    }
}

void ShortestPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraUtils::GetShortestTurnAngle180(d.headings[i]));
        benchmark::DoNotOptimize(CameraUtils::GetShortestPitchAngle90(d.headings[i]));
        i = (i + 1) % kInputs;
    }
}

void PointingGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        const double lon = d.lonLat[i].x * kRadPerDeg, lat = d.lonLat[i].y * kRadPerDeg;
        // The product acts from right to left: heading about -z, tilt by 90 - lat about x, then
        // lon + 90 about z. At lon 0, lat 0, heading 0 the local +z ends on (1, 0, 0), the point
        // itself, and +y stays north; heading 90 turns +y to the east.
        const glm::dquat q = glm::angleAxis(lon + glm::half_pi<double>(), glm::dvec3(0, 0, 1)) *
                             glm::angleAxis(glm::half_pi<double>() - lat, glm::dvec3(1, 0, 0)) *
                             glm::angleAxis(d.headings[i] * kRadPerDeg, glm::dvec3(0, 0, -1));
        benchmark::DoNotOptimize(q);
        i = (i + 1) % kInputs;
    }
}

void PointingPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraUtils::GetSpherePointingQuatForLonLatDegWithHeading(d.lonLat[i], d.headings[i]));
        i = (i + 1) % kInputs;
    }
}

void LookAtGlm(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(glm::lookAt(Glm(d.eyes[i]), glm::dvec3(0, 0, 0), glm::dvec3(0, 1, 0)));
        i = (i + 1) % kInputs;
    }
}

void LookAtPz(benchmark::State& state)
{
    const Inputs& d = Data();
    std::size_t i = 0;
    // Our helper fills a matrix passed to it, so one is reused across iterations, whereas
    // glm::lookAt returns a new one.
    pz::Mat4<double> m;
    for (auto _ : state) {
        CameraUtils::gluLookAtMatrix(m, d.eyes[i], pz::Vec3<double>(0, 0, 0), pz::Vec3<double>(0, 1, 0));
        benchmark::DoNotOptimize(m);
        i = (i + 1) % kInputs;
    }
}

// The Qt curve of each of our 31 types, in our order.
const QEasingCurve::Type kQtCurves[31] = {
    QEasingCurve::Linear,    QEasingCurve::InQuad,    QEasingCurve::OutQuad,    QEasingCurve::InOutQuad,
    QEasingCurve::InCubic,   QEasingCurve::OutCubic,  QEasingCurve::InOutCubic, QEasingCurve::InQuart,
    QEasingCurve::OutQuart,  QEasingCurve::InOutQuart, QEasingCurve::InQuint,   QEasingCurve::OutQuint,
    QEasingCurve::InOutQuint, QEasingCurve::InSine,   QEasingCurve::OutSine,    QEasingCurve::InOutSine,
    QEasingCurve::InExpo,    QEasingCurve::OutExpo,   QEasingCurve::InOutExpo,  QEasingCurve::InCirc,
    QEasingCurve::OutCirc,   QEasingCurve::InOutCirc, QEasingCurve::InElastic,  QEasingCurve::OutElastic,
    QEasingCurve::InOutElastic, QEasingCurve::InBack, QEasingCurve::OutBack,    QEasingCurve::InOutBack,
    QEasingCurve::InBounce,  QEasingCurve::OutBounce, QEasingCurve::InOutBounce,
};
// Must keep the order of kQtCurves and of ICameraView::easingType, since one index selects from
// all three. An entry out of place would time different curves under one name.
const char* const kCurveNames[31] = {
    "Linear",      "QuadraticIn",    "QuadraticOut", "QuadraticInOut", "CubicIn",         "CubicOut",
    "CubicInOut",  "QuarticIn",      "QuarticOut",   "QuarticInOut",   "QuinticIn",       "QuinticOut",
    "QuinticInOut", "SinusoidalIn",  "SinusoidalOut", "SinusoidalInOut", "ExponentialIn", "ExponentialOut",
    "ExponentialInOut", "CircularIn", "CircularOut", "CircularInOut",  "ElasticIn",       "ElasticOut",
    "ElasticInOut", "BackIn",        "BackOut",      "BackInOut",      "BounceIn",        "BounceOut",
    "BounceInOut",
};

void CurveQt(benchmark::State& state)
{
    const QEasingCurve curve(kQtCurves[state.range(0)]);
    for (auto _ : state) {
        double sum = 0;
        // Summing makes every value count towards the result, so no evaluation can be dropped as
        // unused.
        for (int i = 0; i < kFractions; ++i)
            sum += curve.valueForProgress(i * (1.0 / kFractions));
        benchmark::DoNotOptimize(sum);
    }
    // Reports throughput in single curve evaluations, since one iteration covers a million of
    // them.
    state.SetItemsProcessed(state.iterations() * kFractions);
}

void CurvePz(benchmark::State& state)
{
    // The benchmark argument is the raw enum value, 0 to 30. Ours receives the type with each
    // call, while Qt's curve object is set up once before the loop.
    const ICameraView::easingType type = static_cast<ICameraView::easingType>(state.range(0));
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kFractions; ++i)
            sum += EasingFunctions::tweenEasingFunction(i * (1.0 / kFractions), type);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFractions);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glm,qt", "pz", [] {
        // The name is the shared last part of both benchmark names, so a pair differs only in the
        // middle, as in helpers/glm/look_at and helpers/pz/look_at.
        struct Pair {
            const char* name;
            void (*peer)(benchmark::State&);
            void (*ours)(benchmark::State&);
        };
        const Pair helpers[] = {{"unit_vector", UnitVecGlm, UnitVecPz},
                                {"lon_lat", LonLatGlm, LonLatPz},
                                {"shortest_angles", ShortestGlm, ShortestPz},
                                {"pointing_quat", PointingGlm, PointingPz},
                                {"look_at", LookAtGlm, LookAtPz}};
        for (const Pair& p : helpers) {
            // The temporary string lives until the end of the statement, which is long enough
            // because the library keeps its own copy of the name.
            benchmark::RegisterBenchmark((std::string("helpers/glm/") + p.name).c_str(), p.peer);
            benchmark::RegisterBenchmark((std::string("helpers/pz/") + p.name).c_str(), p.ours);
        }
        for (int type = 0; type < 31; ++type) {
            // Arg hands the curve index to the function as state.range(0).
            benchmark::RegisterBenchmark((std::string("curve/qt/") + kCurveNames[type]).c_str(), CurveQt)->Arg(type);
            benchmark::RegisterBenchmark((std::string("curve/pz/") + kCurveNames[type]).c_str(), CurvePz)->Arg(type);
        }
    }, true);
}
