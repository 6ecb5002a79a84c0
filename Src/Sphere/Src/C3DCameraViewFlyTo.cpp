// The camera view's fly-to flight: from the camera's pose to a pose above a longitude and
// latitude, along a caller's own path function or along the view's chain of eased segments,
// which the globe's step for the view turns into a great-circle climb to a ceiling and back.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>
#include <Sphere/FlyEasingData.h>

#include <algorithm>

namespace {
namespace cvf {

// A third of the way over the ground, on a sphere of this circumference, is the flight's ceiling.
const double kCircumferenceMeters = 40030173.59204114;
const double kTwoPi = 6.283185307179586;
const double kCeilingShare = 0.333;

double Curve(int easing, double t)
{
    return EasingFunctions::tweenEasingFunction(t, ICameraView::easingType(easing));
}

pz::Quat<double> Slerp(const pz::Quat<double>& a, const pz::Quat<double>& b, double f)
{
    return pz::Quat<double>::Slerp(a, b, float(f));
}

double AltitudeMeters(const pz::Vec3<double>& p) { return CameraUtils::sphereRadiiToMeters(p.Length() - 1); }

// The eased fraction of a segment starting at break b, x of the way; a segment that starts at
// the very end (b = 1, an ordinary last break) has no span left and is whole at once, where
// (x - b) / (1 - b) would be 0 / 0.
double SegmentShare(int easing, double x, double b) { return 1 - b > 0 ? Curve(easing, (x - b) / (1 - b)) : 1.0; }

// The segments at x (0 <= x <= 1): the index of the one x falls in, its eased fraction w and,
// unless precomputed, the shares of the earlier ones (each of what remained to the destination)
// into shares when given; returns the progress (1 - M) w + M over the M they made.
double WalkSegments(const ICameraView::FlyEasingData& e, double x, int& segment, double& w, double* shares)
{
    const double* b = e.breaks;
    const int n = std::min(std::max(e.segmentCount, 1), ICameraView::FlyEasingData::kMaxSegments);
    int i = 0;
    for (int j = 1; j < n; ++j) {
        if (b[j] <= x)
            i = j;
    }
    double done = 0;
    if (!e.precomputed) {
        for (int j = 0; j < i; ++j) {
            const double s = j == 0 ? Curve(e.easing[0], b[1]) : SegmentShare(e.easing[j], b[j + 1], b[j]);
            if (shares)
                shares[j] = s;
            done = (1 - done) * s + done;
        }
    }
    segment = i;
    w = SegmentShare(e.easing[i], x, b[i]);
    return (1 - done) * w + done;
}

} // namespace cvf
} // namespace

void C3DCameraView::FlyToDestination(int durationMs, TCallback* callback, TFlyFunction* flyFunction)
{
    FlyToDestination(pz::Vec2<double>(0, 0), pz::Vec2<double>(0, 0), durationMs, 0, callback, flyFunction, nullptr);
}

void C3DCameraView::FlyToDestination(const pz::Vec2<double>& lonLat, pz::Vec2<double> tiltHeading, int durationMs,
                                     double distance, TCallback* callback, FlyEasingData* easing)
{
    FlyToDestination(lonLat, tiltHeading, durationMs, distance, callback, nullptr, easing);
}

void C3DCameraView::FlyToDestination(const pz::Vec2<double>& lonLat, pz::Vec2<double> tiltHeading, int durationMs,
                                     double distance, TCallback* callback, TFlyFunction* flyFunction,
                                     FlyEasingData* easing)
{
    if (!m_camera)
        return;
    Camera& c = *m_camera;
    const pz::Vec3<double> ground = CameraUtils::LonLatDegToXYZUnitVec(lonLat);
    const pz::Quat<double> orientation =
        CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(lonLat, tiltHeading.y, tiltHeading.x);
    pz::Vec3<double> destination;
    c.GetPitchedDestPos(ground, orientation, distance, destination);

    c.m_flyEasing = easing ? *easing : FlyEasingData();
    c.m_customFlyFunction = flyFunction != nullptr;
    c.m_flyFunction = pz::make_shared<TFlyFunction>(
        flyFunction ? *flyFunction : TFlyFunction(pz::make_binder(*this, &C3DCameraView::ComputeFlyStep)));
    m_boundFlyFunction = flyFunction ? pz::shared_ptr<TFlyFunction>() : c.m_flyFunction;

    // The running animation is not cancelled first: this one takes over its record, and its
    // callback gives way even when this flight brings none.
    m_replacingAnimation = c.GetFlightStatus() != eIdle;
    RecordAnimationStart(durationMs);
    c.m_animTargetPosition = destination;
    c.m_animTargetOrientation = orientation;
    // The great circle's unit ends, axis and arc, which the steps then only turn through.
    c.CacheFlightArc();
    const double arc = CameraUtils::getAngleRadBetweenVectors(c.m_animStartPosition, destination);
    c.m_flightCeilingMeters =
        std::max({arc * cvf::kCircumferenceMeters / cvf::kTwoPi * cvf::kCeilingShare,
                  cvf::AltitudeMeters(c.m_animStartPosition), cvf::AltitudeMeters(destination)});
    CommitAnimation(eFlyToDestination, callback);
}

double C3DCameraView::ComputeFlyStep(double x, pz::Vec3<double>& position, pz::Quat<double>& orientation)
{
    if (!(x >= 0) || !m_camera)
        return 0;
    x = std::min(x, 1.0);
    const Camera& c = *m_camera;
    const FlyEasingData& e = c.m_flyEasing;
    int i = 0;
    double w = 0, shares[FlyEasingData::kMaxSegments];
    const double progress = cvf::WalkSegments(e, x, i, w, shares);
    const pz::Vec3<double>& target = c.m_animTargetPosition;
    const pz::Quat<double>& targetOrientation = c.m_animTargetOrientation;
    pz::Vec3<double> from = c.m_animStartPosition;
    pz::Quat<double> fromOrientation = c.m_animStartOrientation;
    if (e.precomputed) {
        from = e.positions[i];
        fromOrientation = e.orientations[i];
    } else {
        for (int j = 0; j < i; ++j) {
            fromOrientation = cvf::Slerp(fromOrientation, targetOrientation, shares[j]);
            from = from + (target - from) * shares[j];
        }
    }
    orientation = cvf::Slerp(fromOrientation, targetOrientation, w);
    position = from + (target - from) * w;
    return progress;
}

double ICameraView::FlyEasingData::Progress(double x) const
{
    if (!(x >= 0))
        return 0;
    int i = 0;
    double w = 0;
    return cvf::WalkSegments(*this, std::min(x, 1.0), i, w, nullptr);
}
