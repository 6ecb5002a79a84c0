// The camera view's zooms: relative, speed and rotating zooms toward a point or a screen point,
// zooms to a zoom level's altitude, fitting a longitude-latitude box, and the distance steps of
// the tracking camera. Every zoom ends in Zoom, which stores the eZoom animation on the camera;
// ZoomInstantaneous applies one fraction of it and keeps the camera within its limits.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Cartographic.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
namespace cvz {

const double kRadToDeg = 57.29577951308232;
const double kDegToRad = 0.017453292519943295;
// The camera keeps this far above the surface and the terrain while zooming.
const double kFloorMeters = 25.0;
// The step rates of a speed zoom per millisecond, in and out.
const double kSpeedRateIn = 0.0001;
const double kSpeedRateOut = 0.00010001000100001711;
// Zooming out past this distance (radii) with the globe this far off the view axis recentres it.
const double kAutoCenterDistance = 2.0;
const double kAutoCenterAngleDeg = 45.0;
const int kAutoCenterMs = 1500;
// Above this altitude (radii) a level or speed zoom may turn the globe under the finger.
const double kRotatingAltitude = 0.1;
// The tracking distance moves by this many metres per unit of amount.
const double kTrackStepMeters = 10.0 * 0.001;

// v scaled to a signed length (negative turns it round); a zero v stays zero.
pz::Vec3<double> Scaled(pz::Vec3<double> v, double length)
{
    v.SetLength(length);
    return v;
}

double AngleDeg(const pz::Vec3<double>& a, const pz::Vec3<double>& b)
{
    return CameraUtils::getAngleRadBetweenVectors(a, b) * kRadToDeg;
}

// How far a relative zoom moves toward its point, from the altitude h: out (k <= 1) to about h / k
// above the surface, in by h (k - 1) below 2 and h (k - 1) / (2k - 3) above it. At exactly 2 the
// two sides meet at the whole altitude, where the quotient itself has no value.
double RelativeZoomLength(double h, double factor)
{
    const double k = std::min(std::max(factor, Camera::m_zoomOutMaxFactor), Camera::m_zoomInMaxFactor);
    if (k <= 1)
        return h * (1 - 1 / k);
    const double q = std::fabs(1 - 1 / (2 - k));
    if (!std::isfinite(q))
        return h;
    return h * q / (q + 1);
}

// The pixel of a point given as fractions of the view size; (0, 0) while the view has no scene.
// A point that is not a number names no pixel (false); a finite one far off the view is held to
// the int range, beyond which the conversion has no defined result.
bool RelativePixel(bool ready, const pz::Vec2<int>& size, const pz::Vec2<double>& relativePoint, pz::Vec2<int>& pixel)
{
    if (!std::isfinite(relativePoint.x) || !std::isfinite(relativePoint.y))
        return false;
    auto toPixel = [](double v) {
        return int(std::min(std::max(v, double(std::numeric_limits<int>::min())),
                            double(std::numeric_limits<int>::max())));
    };
    pixel = ready ? pz::Vec2<int>(toPixel(size.x * relativePoint.x), toPixel(size.y * relativePoint.y))
                  : pz::Vec2<int>(0, 0);
    return true;
}

// The scene's first hit along the pick ray through the pixel and the object it belongs to
// (null when the scene names none).
bool PickScene(ISceneCore* core, C3DCameraView* view, const pz::Vec2<int>& pixel, pz::Vec3<double>& hit,
               IGraphicObject*& object)
{
    if (!core)
        return false;
    pz::Vec3<double> nearPoint, farPoint;
    view->GetRay(pz::Vec2<float>(float(pixel.x), float(pixel.y)), nearPoint, farPoint);
    object = nullptr;
    return core->CalcIntersection(nearPoint, farPoint, hit, object, view);
}

} // namespace cvz
} // namespace

bool C3DCameraView::Zoom(double factor, const pz::Vec3<double>& point, int durationMs, bool rotating, bool bySpeed,
                         bool toPoint, easingType easing, TCallback* callback)
{
    if (!m_camera || std::isnan(factor) || (factor == 0 && bySpeed) || CameraUtils::isNaN(point))
        return false;
    BeginAnimation(false);
    Camera& c = *m_camera;
    c.m_animReverse = easing < 0;
    c.m_animEasing = easingType(std::abs(int(easing)));
    RecordAnimationStart(durationMs);
    c.m_zoomFactor = factor;
    c.m_zoomBySpeed = bySpeed;
    c.m_zoomTravelled = 0;
    m_lastZoomTranslationTmsec = c.m_animStartTimeMs;

    double r = 1;
    const pz::Vec3<double> centre = c.GetFocusedObj(r);
    const pz::Vec3<double> start = c.m_animStartPosition;
    const double h = (start - centre).Length() - r;
    c.m_zoomIn = factor > 1;
    c.m_zoomRotating = rotating;
    const pz::Vec3<double> d = rotating ? centre - start : point - start;
    if (bySpeed) {
        c.m_zoomIn = factor > 0;
        c.m_animTargetPosition = start + cvz::Scaled(d, h);
    } else if (toPoint) {
        c.m_animTargetPosition = point;
    } else {
        c.m_animTargetPosition = start + cvz::Scaled(d, cvz::RelativeZoomLength(h, factor));
    }
    c.m_animTargetOrientation = c.m_animStartOrientation;

    if (c.m_zoomRotating) {
        // The point under the finger and its object: the rotation keeps that point there.
        pz::Vec3<double> hit;
        IGraphicObject* object = nullptr;
        if (cvz::PickScene(m_sceneCore, this, c.m_zoomScreenPoint, hit, object) && object) {
            c.m_zoomPickOffset = hit - object->GetCenter();
            c.SetFocusObject(object);
        } else {
            IGraphicObject* nearest = m_sceneCore ? m_sceneCore->GetNearestSceneObject(start) : nullptr;
            // Without one the camera keeps its globe: a null focus would leave it on none.
            if (nearest)
                c.SetFocusObject(nearest);
            c.m_zoomRotating = false;
        }
    }

    if (durationMs >= 1) {
        CommitAnimation(eZoom, callback);
        return true;
    }
    // At once: a running animation this ends hands its callback over (taken out first, told
    // onCanceled even when it is this zoom's own, which is neither kept nor told); a queued
    // entry that replaced nothing leaves the sequence's callback for its closing onComplete.
    TCallback* replaced = TakeReplacedCallback(nullptr);
    pz::Vec3<double> result;
    ZoomInstantaneous(1, c.m_animStartTimeMs, c.GetOrientation(), c.GetPosition(), c.m_animTargetPosition,
                      c.m_zoomTravelled, c.m_zoomIn, c.m_zoomRotating, c.m_zoomBySpeed, c.m_zoomFactor,
                      c.m_zoomPickOffset, c.m_zoomScreenPoint, result);
    if (replaced)
        replaced->onCanceled();
    return true;
}

bool C3DCameraView::ZoomInstantaneous(double f, uint64 startTime, pz::Quat<double> startOrientation,
                                      pz::Vec3<double> start, pz::Vec3<double> target, double& travelled, bool zoomIn,
                                      bool rotating, bool bySpeed, double factor, pz::Vec3<double> pickOffset,
                                      pz::Vec2<int> screenPoint, pz::Vec3<double>& result)
{
    Camera& c = *m_camera;
    double r = 1;
    const pz::Vec3<double> centre = c.GetFocusedObj(r);
    const pz::Vec3<double> way = target - start;
    const double length = way.Length();
    pz::Vec3<double> n = start + cvz::Scaled(way, f * length);
    if (bySpeed) {
        // The step grows with the time since the zoom began and with the altitude, and fades
        // out as the eased fraction reaches 1.
        const uint64 now = CameraUtils::GetTime();
        const double elapsed = now > startTime ? double(now - startTime) : 0.0;
        const double h = (c.GetPosition() - centre).Length() - r;
        travelled += h * (zoomIn ? cvz::kSpeedRateIn : cvz::kSpeedRateOut) * elapsed * std::max(0.0, 1 - f) * factor;
        n = start + cvz::Scaled(way, travelled);
    }
    const double distance = (n - centre).Length();
    const double altitude = CameraUtils::sphereRadiiToMeters(distance - (r > 0 ? r : 1));
    bool has3d = false;
    const double terrain = c.GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(n - centre, has3d, true,
                                                                                             false);
    result = pz::Vec3<double>(distance, altitude, terrain);

    const bool clearOfTerrain = altitude > terrain + cvz::kFloorMeters;
    bool move;
    if (distance > GetMaximumDistanceFromOriginAllowed() && !zoomIn)
        move = false;
    else if (std::fabs(travelled) >= length)
        move = !zoomIn && clearOfTerrain;
    else
        move = !(zoomIn && altitude < cvz::kFloorMeters) && clearOfTerrain;

    if (move) {
        const pz::Vec3<double> entry = c.GetPosition();
        c.SetPosition(n, false);
        if (rotating) {
            // Seen from the new place with the start orientation, the picked point has drifted
            // from under the finger; turning the camera about the object's centre brings it back.
            const pz::Quat<double> remembered = c.GetOrientation();
            c.SetOrientation(startOrientation, false);
            ComputeCamera();
            pz::Vec3<double> hit;
            IGraphicObject* object = nullptr;
            if (cvz::PickScene(m_sceneCore, this, screenPoint, hit, object) && object) {
                const pz::Vec3<double> objectCentre = object->GetCenter();
                const pz::Vec3<double> offset = hit - objectCentre;
                const double a = cvz::AngleDeg(pickOffset, offset);
                pz::Vec3<double> axis = pickOffset.CrossProduct(offset);
                axis.Normalize();
                TargetRelativeRotationAboutAnyAxisAzimuthAltDist(axis, objectCentre, pz::Vec3<double>(-a, 0, 0), 0,
                                                                 EasingQuinticIn, nullptr, true);
            } else {
                c.SetOrientation(remembered, false);
                c.SetPosition(entry, false);
                c.SetPosition(centre + cvz::Scaled(entry - centre, distance), false);
            }
        }
    }

    if (!zoomIn && distance > cvz::kAutoCenterDistance &&
        cvz::AngleDeg(c.GetForwardVector(), centre - c.GetPosition()) > cvz::kAutoCenterAngleDeg) {
        AutoCenterEarth(cvz::kAutoCenterMs, EasingQuinticOut, nullptr);
        AnimateFocusChangeStart(pz::Vec2<double>(0.5, 0.5));
        // The focus follows the auto-centring's fraction from its start; the progress left by
        // the last stop (1) or by this zoom would move it to the centre on this very frame.
        c.m_animProgress = 0;
    }
    c.NotifyMoved();
    return true;
}

bool C3DCameraView::isZoomEasingInProgress() const { return m_camera && m_camera->GetFlightStatus() == eZoom; }

// --- screen-point and world-point wrappers ---

bool C3DCameraView::ZoomDirection(double factor, const pz::Vec2<int>& screenPoint, int durationMs, easingType easing,
                                  TCallback* callback)
{
    pz::Vec3<double> farPoint;
    return GetZoomDirection(screenPoint, farPoint) &&
           Zoom(factor, farPoint, durationMs, false, false, false, easing, callback);
}

bool C3DCameraView::ZoomRotating(double factor, const pz::Vec2<int>& screenPoint, int durationMs, easingType easing,
                                 TCallback* callback)
{
    pz::Vec3<double> farPoint;
    return GetZoomDirection(screenPoint, farPoint) &&
           Zoom(factor, farPoint, durationMs, true, false, false, easing, callback);
}

bool C3DCameraView::ZoomSpeedDirection(double speed, const pz::Vec2<int>& screenPoint, int durationMs,
                                       easingType easing, TCallback* callback)
{
    pz::Vec3<double> farPoint;
    return GetZoomDirection(screenPoint, farPoint) &&
           Zoom(speed, farPoint, durationMs, false, true, false, easing, callback);
}

bool C3DCameraView::ZoomSpeedRotating(double speed, const pz::Vec2<int>& screenPoint, int durationMs,
                                      easingType easing, TCallback* callback)
{
    pz::Vec3<double> farPoint;
    return GetZoomDirection(screenPoint, farPoint) &&
           Zoom(speed, farPoint, durationMs, true, true, false, easing, callback);
}

bool C3DCameraView::ZoomDirectionVec(double factor, const pz::Vec3<double>& point, int durationMs, easingType easing,
                                     TCallback* callback)
{
    return Zoom(factor, point, durationMs, false, false, false, easing, callback);
}

bool C3DCameraView::ZoomSpeedDirectionVec(double speed, const pz::Vec3<double>& point, int durationMs,
                                          easingType easing, TCallback* callback)
{
    return Zoom(speed, point, durationMs, false, true, false, easing, callback);
}

// --- level zooms ---

bool C3DCameraView::RotatingPowerZoomLevel(float level, const pz::Vec2<int>& pixel, int durationMs, bool noRotate,
                                           easingType easing, TCallback* callback)
{
    pz::Vec3<double> hit;
    if (!m_intersectionReady || !IntersectRay(pz::Vec2<float>(float(pixel.x), float(pixel.y)), hit))
        return false;
    Camera& c = *m_camera;
    const pz::Vec3<double> position = c.GetPosition();
    const pz::Vec3<double> toHit = hit - position;
    double centreMeters = 0;
    GetMetersToIntersectedSurface(pz::Vec2<float>(float(int(m_viewSizes.x * 0.5)), float(int(m_viewSizes.y * 0.5))),
                                  centreMeters);
    const double targetMeters = std::max(cvz::kFloorMeters, c.ZoomLevelToMeters(level));
    const double factor = centreMeters / targetMeters;
    // Out along the ray away from the hit, or in toward it, by the difference of the distances.
    const double moveMeters = factor < 1 ? -(targetMeters - centreMeters) : centreMeters - targetMeters;
    const pz::Vec3<double> target = position + cvz::Scaled(toHit, CameraUtils::metersToSphereRadii(moveMeters));

    const double farthest = CameraUtils::sphereRadiiToMeters(GetMaximumDistanceFromOriginAllowed());
    const double earth = CameraUtils::sphereRadiiToMeters(1);
    const bool accepted = (cvz::kFloorMeters < targetMeters && targetMeters < farthest) ||
                          (centreMeters < cvz::kFloorMeters && targetMeters > centreMeters) ||
                          (targetMeters < centreMeters && centreMeters > earth) ||
                          (targetMeters >= centreMeters && centreMeters > 0);
    if (!accepted)
        return false;
    const bool rotating = c.GetAltitudeToFocusedObj() > cvz::kRotatingAltitude && !noRotate;
    c.m_zoomScreenPoint = pixel;
    return Zoom(factor, target, durationMs, rotating, false, true, easing, callback);
}

bool C3DCameraView::RotatingPowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs,
                                           bool noRotate, easingType easing, TCallback* callback)
{
    pz::Vec2<int> pixel;
    return cvz::RelativePixel(m_intersectionReady, m_viewSizes, relativePoint, pixel) &&
           RotatingPowerZoomLevel(level, pixel, durationMs, noRotate, easing, callback);
}

bool C3DCameraView::RotatingPowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs,
                                           easingType easing, TCallback* callback)
{
    return RotatingPowerZoomLevel(level, relativePoint, durationMs, false, easing, callback);
}

bool C3DCameraView::PowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs,
                                   easingType easing, TCallback* callback)
{
    return RotatingPowerZoomLevel(level, relativePoint, durationMs, true, easing, callback);
}

bool C3DCameraView::RotatingPowerZoomLevelCenter(float level, int durationMs, easingType easing, TCallback* callback)
{
    return RotatingPowerZoomLevel(level, pz::Vec2<double>(0.5, 0.5), durationMs, false, easing, callback);
}

bool C3DCameraView::PowerZoomLevelCenter(float level, int durationMs, easingType easing, TCallback* callback)
{
    return RotatingPowerZoomLevel(level, pz::Vec2<double>(0.5, 0.5), durationMs, true, easing, callback);
}

// --- speed zooms ---

bool C3DCameraView::RotatingPowerSpeedZoom(double speed, const pz::Vec2<int>& pixel, int durationMs, bool noRotate,
                                           easingType easing, TCallback* callback)
{
    Camera& c = *m_camera;
    double meters = 0;
    pz::Vec3<double> hit;
    if (m_intersectionReady && IntersectRay(pz::Vec2<float>(float(pixel.x), float(pixel.y)), hit))
        meters = CameraUtils::sphereRadiiToMeters((hit - c.GetPosition()).Length());
    const double farthest = CameraUtils::sphereRadiiToMeters(GetMaximumDistanceFromOriginAllowed());
    // Out of a too-close place always (also with nothing hit); in only toward something, or from
    // beyond the earth's radius.
    const bool accepted = (cvz::kFloorMeters < meters && meters < farthest) ||
                          (meters < cvz::kFloorMeters && speed < 0) ||
                          (speed > 0 ? meters > CameraUtils::sphereRadiiToMeters(1) : meters > 0);
    if (!accepted)
        return false;
    if (c.GetAltitudeToFocusedObj() > cvz::kRotatingAltitude && !noRotate)
        return ZoomSpeedRotating(speed, pixel, durationMs, easing, callback);
    return ZoomSpeedDirection(speed, pixel, durationMs, easing, callback);
}

bool C3DCameraView::RotatingPowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs,
                                           bool noRotate, easingType easing, TCallback* callback)
{
    pz::Vec2<int> pixel;
    return cvz::RelativePixel(m_intersectionReady, m_viewSizes, relativePoint, pixel) &&
           RotatingPowerSpeedZoom(speed, pixel, durationMs, noRotate, easing, callback);
}

bool C3DCameraView::RotatingPowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs,
                                           easingType easing, TCallback* callback)
{
    return RotatingPowerSpeedZoom(speed, relativePoint, durationMs, false, easing, callback);
}

bool C3DCameraView::PowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs,
                                   easingType easing, TCallback* callback)
{
    return RotatingPowerSpeedZoom(speed, relativePoint, durationMs, true, easing, callback);
}

bool C3DCameraView::RotatingPowerSpeedZoomCenter(double speed, int durationMs, easingType easing, TCallback* callback)
{
    return RotatingPowerSpeedZoom(speed, pz::Vec2<double>(0.5, 0.5), durationMs, false, easing, callback);
}

bool C3DCameraView::PowerSpeedZoomCenter(double speed, int durationMs, easingType easing, TCallback* callback)
{
    return RotatingPowerSpeedZoom(speed, pz::Vec2<double>(0.5, 0.5), durationMs, true, easing, callback);
}

// --- bounding boxes ---

bool C3DCameraView::GetZoomToBBoxHeight(pz::Vec2<double> corner1, pz::Vec2<double> corner2, pz::Vec3<double>& p1,
                                        pz::Vec3<double>& p2, pz::Vec3<double>& centre, double& maxTerrain,
                                        double& height, double& diagonal) const
{
    p1 = CameraUtils::LonLatDegToXYZUnitVec(corner1);
    p2 = CameraUtils::LonLatDegToXYZUnitVec(corner2);
    pz::Vec3<double> p3 = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(corner2.x, corner1.y));
    pz::Vec3<double> p4 = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(corner1.x, corner2.y));
    pz::Vec2<double> middle;
    centre = CameraUtils::GetCenterPointBetween2SurfacePoints(corner1, corner2, middle);

    int highest = 0;
    bool first = true;
    for (const pz::Vec3<double>* p : {&p1, &p2, &centre, &p4, &p3}) {
        bool has3d = false;
        const int t =
            m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(*p, has3d, true, false);
        highest = first ? t : std::max(highest, t);
        first = false;
    }
    maxTerrain = highest;
    double r = 1;
    m_camera->GetFocusedObj(r);
    const double raised = r + CameraUtils::metersToSphereRadii(maxTerrain);
    // Terrain above sea level lifts the box; below it the corners stay on the surface.
    if (raised > r) {
        for (pz::Vec3<double>* p : {&p1, &p2, &centre, &p4, &p3})
            p->SetLength(raised);
    }
    const double width = std::max((p1 - p3).Length(), (p4 - p2).Length());
    const double extent = std::max((p1 - p4).Length(), (p3 - p2).Length());
    diagonal = CameraUtils::sphereRadiiToMeters((p1 - p2).Length());

    pz::Vec2<int> size;
    pz::Vec2<double> fovs = GetViewFovs(size);
    pz::Envelope<int> rectangle;
    pz::Vec2<int> viewSize;
    if (Get2DScreenRectangle(rectangle, viewSize)) {
        fovs.y *= double(rectangle.Height()) / std::max(1, size.y);
        fovs.x *= double(rectangle.Width()) / std::max(1, size.x);
    }
    height = std::max((extent / 2) / std::tan(fovs.y * cvz::kDegToRad / 2),
                      (width / 2) / std::tan(fovs.x * cvz::kDegToRad / 2));
    return maxTerrain > 0;
}

bool C3DCameraView::GlobeFlyToBBox(const pz::Vec2<double>& corner1, const pz::Vec2<double>& corner2,
                                   double minimumMeters, int durationMs, TCallback* callback, easingType easing)
{
    pz::Vec3<double> p1, p2, centre;
    double maxTerrain = 0, height = 0, diagonal = 0;
    GetZoomToBBoxHeight(corner1, corner2, p1, p2, centre, maxTerrain, height, diagonal);
    double distance = CameraUtils::sphereRadiiToMeters(height);
    if (!std::isnan(minimumMeters) && minimumMeters > distance)
        distance = minimumMeters;
    // The camera's own globe flight, so the callback belongs to it, not to the view.
    return m_camera->GlobeFlyToCoordinate(centre, pz::Vec3<double>(0, 0, distance), double(durationMs), callback,
                                          easing);
}

void C3DCameraView::SetCameraBoundingBoxCentered(const pz::Vec2<double>& corner1, const pz::Vec2<double>& corner2)
{
    pz::Vec3<double> p1, p2, centre;
    double maxTerrain = 0, height = 0, diagonal = 0;
    GetZoomToBBoxHeight(corner1, corner2, p1, p2, centre, maxTerrain, height, diagonal);
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(centre, false);
    Cartographic place;
    Cartographic::fromLongitudeLatitudeDegreesAltMeters(
        pz::Vec3<double>(lonLat.x, lonLat.y, CameraUtils::sphereRadiiToMeters(height)), place);
    m_camera->SetCameraPosition(place);
}

// --- tracking distance ---

void C3DCameraView::TrackZoomForwardEasing(bool forward, int amount)
{
    Camera& c = *m_camera;
    pz::pair<double, double> range(0, 0);
    pz::vector<ICameraTrackingObserver*>& observers = c.GetTrackTouchControllers();
    if (!observers.empty() && !observers[0]->OnTrackingModeRequest(ICameraTrackingObserver::eDistanceLimits, range)) {
        m_transitionToIdle = true;
        return;
    }
    pz::Vec3<double> offsets(0, 0, 0);
    pz::Vec2<double> angles(0, 0);
    Camera::trackingAutoZoomStates state = Camera::trackingAutoZoomStates(0);
    c.GetTrackingModeOffsets(offsets, angles, state);
    const double distance = offsets.x + amount * (forward ? -cvz::kTrackStepMeters : cvz::kTrackStepMeters);
    const double lowest = observers.empty() ? 0.0 : range.first;
    if (distance >= 0 && CameraUtils::metersToSphereRadii(distance) < GetMaximumDistanceFromOriginAllowed() &&
        distance >= lowest) {
        c.SetTrackingModeDistance(distance, Camera::eTrackingValueUserAdjusted);
        if (state == Camera::eTrackingAutoZoomAutomatic)
            c.NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnEnterManuallyAdjustedTracking);
    }
    m_transitionToIdle = true;
}
