// Stand-in for the camera view's intersection and altitude queries until they land here: the
// scene core is stored but not asked yet, so there is no object in front of the camera and no
// elevated altitude (the projection then takes the camera's altitude above the sphere). Their
// owner replaces these bodies; the projection does not change.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>

void C3DCameraView::InitIntersection(ISceneCore* sceneCore)
{
    m_sceneCore = sceneCore;
    m_intersectionReady = true;
}

double C3DCameraView::GetCollisionMetersToNearestObjectFromCameraPosition() const
{
    return 0;
}

double C3DCameraView::GetElevatedAltitude() const
{
    return 0;
}

// Without a scene to intersect, no point is looked at and no terrain is known.
double C3DCameraView::GetViewedPitchDeg() const
{
    return 0;
}

double C3DCameraView::GetTopographyAltitudeMeters(const Cartographic&)
{
    return 0;
}

void C3DCameraView::SetCameraPositionAboveTopography(const Cartographic&) {}

bool C3DCameraView::GetCenterHorizonIntersection(pz::Vec3<double>&)
{
    return false;
}

double C3DCameraView::GetAltitudeMetersToSphereSurface() const
{
    return m_camera->GetAltitudeMetersToFocusedSphereSurface();
}
