// The second kind of map view: the API and slippy zoom scales, tilt, heading and tracking modes.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/ICamera.h>
#include <Sphere/IView.h>

#include <cmath>

namespace qorImpl {

namespace {

// A tilt below one degree reads as the flat map.
constexpr double kFlatBelowDegrees = 1.0;
// The modes as StartTrackingPosition stores them in m_trackingMode: 1 starts following with the
// current tilt, 2 with the current tilt and zoom. Only in mode 2 does SetMapZoomLevel act while
// the view follows a position.
constexpr int kKeepTilt = 1;
constexpr int kKeepTiltAndZoom = 2;

} // namespace

int CMapViewV2::Produce(CMapView*& out, CLandmarkStoreMgr* manager, qor::Listener<qor::IMapViewListener> listener)
{
    // The platform heap answers null rather than throwing.
    return AdoptProduced(out, new CMapViewV2(manager, std::move(listener)));
}

// Scales by 24/98 and cuts the fraction: 98 gives 24, 50 gives 12.24 and so 12. A negative level
// is returned unscaled, so it stays distinct from a real zoom.
int CMapViewV2::GetMapSlippyZoomLevel()
{
    const int level = GetMapZoomLevel();
    if (level < 0)
        return level;
    return static_cast<int>(static_cast<float>(level) * 24.0f / 98.0f);
}

void CMapViewV2::SetMapZoomLevel(int zoomLevel, qor::XyType<int> screenPosition, int durationMs)
{
    if (zoomLevel == -1)
        return;
    // While following, screenPosition is ignored and the level is first converted for the tracked
    // distance. In modes other than 2 the request is dropped silently.
    if (!IsFollowingPosition(true)) {
        SetZoomLevel(screenPosition, zoomLevel, durationMs);
        return;
    }
    if (m_trackingMode == kKeepTiltAndZoom)
        SetFollowPositionZoomLevel(ConvertToTrackingZoomLevel(zoomLevel), durationMs);
}

void CMapViewV2::SetMapSlippyZoomLevel(int slippyLevel, qor::XyType<int> screenPosition, int durationMs)
{
    SetMapZoomLevel(ApiZoomOfSlippy(double(slippyLevel)), screenPosition, durationMs);
}

double CMapViewV2::GetMapTiltAngle()
{
    // While following, the tilt comes from the follow position and not from the camera. Otherwise
    // a missing camera view reads as 0, which GetMapPerspective takes for the flat map.
    if (IsFollowingPosition(true))
        return GetFollowPositionViewAngle();
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    return cameraView ? cameraView->GetPitchDeg() : 0.0;
}

double CMapViewV2::GetMapHeadingAngle()
{
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    return cameraView ? cameraView->GetHeadingDeg(true) : 0.0;
}

void CMapViewV2::SetMapTiltAngle(double angle, int durationMs)
{
    // Only whether the duration is zero is passed on, not its length. In mode 0 a following view
    // ignores the call.
    if (!IsFollowingPosition(true))
        SetViewAngle(angle, durationMs != 0);
    else if (m_trackingMode != 0)
        SetFollowPositionViewAngle(angle, durationMs != 0);
}

void CMapViewV2::SetMapHeadingAngle(double angle, int durationMs)
{
    Rotate(qor::XyType<int>{0, 0}, angle, static_cast<qor::EAnimation>(1), {}, durationMs);
}

qor::EMapViewPerspective CMapViewV2::GetMapPerspective()
{
    return static_cast<qor::EMapViewPerspective>(std::fabs(GetMapTiltAngle()) < kFlatBelowDegrees ? 0 : 1);
}

void CMapViewV2::SetMapPerspective(qor::EMapViewPerspective perspective, int durationMs)
{
    SetMapTiltAngle(static_cast<int>(perspective) == 1 ? kTiltedViewAngle : 0.0, durationMs);
}

// Takes a zoom level to a camera distance and back: the altitude for the level is scaled by the
// view's aspect, adjusted for the camera's pitch, and turned by the sphere into a level again.
// Without a view, camera or sphere the level is returned unchanged.
int CMapViewV2::ConvertToTrackingZoomLevel(int zoomLevel)
{
    if (!m_view)
        return zoomLevel;
    const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
    CSphere* sphere = camera ? camera->GetSphere() : nullptr;
    if (!sphere)
        return zoomLevel;
    const float aspect = m_view->GetTrackingZoomAspect();
    const float level = zoomLevel >= 0 && zoomLevel <= kMaxZoomLevel ? SceneZoomOfApi(zoomLevel) : -1.0f;
    double distance = double(m_view->GetAltitudeForZoomLevel(level, true)) * double(aspect);
    if (const pz::shared_ptr<C3DCameraView> cameraView = CameraView())
        cameraView->AdjustDistanceToTrackingObject(distance, cameraView->GetPitchDeg(), true);
    // The sphere's level is scaled by 98/20 to the API's: 10 gives 49.
    const float tracked = sphere->GetZoomLevelForAltitude(distance, true);
    // Saturated: a globe may answer no finite level for the distance.
    return RoundHalfAway(tracked * 98.0f / 20.0f);
}

int CMapViewV2::StartTrackingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                      qor::ETrackingPositionMode mode, int durationMs, qor::IMapSceneObject* sceneObject,
                                      std::function<void(double&, std::tuple<double, double, double>&)> positionFunction)
{
    // Runs before the tilt and zoom are read, so both are the values left after the restore. The
    // listener is passed as it is here and moved on only in the last call, which still needs it.
    RestoreFollowingPosition(animation, listener, durationMs);
    double angle = 0.0;
    // Stays null, and zoomLevel stays -1, when the mode keeps neither. Otherwise it points to the
    // local angle, so it must not be used after this method returns.
    double* viewAngle = nullptr;
    int zoomLevel = -1;
    const int m = static_cast<int>(mode);
    if (m == kKeepTilt || m == kKeepTiltAndZoom) {
        angle = GetMapTiltAngle();
        viewAngle = &angle;
    }
    if (m == kKeepTiltAndZoom)
        zoomLevel = ConvertToTrackingZoomLevel(GetMapZoomLevel());
    m_trackingMode = m;
    return StartFollowingPosition(animation, std::move(listener), zoomLevel, viewAngle, durationMs, sceneObject,
                                  std::move(positionFunction));
}

int CMapViewV2::StartTrackingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                      qor::ETrackingPositionMode mode, int durationMs, qor::IMapSceneObject* sceneObject,
                                      qor::PositionAdjustFn adjust)
{
    // Without an adjust function this stays empty, so no wrapper is made around nothing. The
    // wrapper owns a copy of adjust and lets it change just the first two values of the position.
    std::function<void(double&, std::tuple<double, double, double>&)> positionFunction;
    if (adjust)
        positionFunction = [adjust](double&, std::tuple<double, double, double>& position) {
            adjust(std::get<0>(position), std::get<1>(position));
        };
    return StartTrackingPosition(animation, std::move(listener), mode, durationMs, sceneObject,
                                 std::move(positionFunction));
}

} // namespace qorImpl
