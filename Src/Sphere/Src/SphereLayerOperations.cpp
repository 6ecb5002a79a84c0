// The globe's operations on a view's layers, and its picking and surface queries, answered by the
// view's state and its layer factory.
#include <Sphere/CSphere.h>

#include <Platform/Math/SaturatingCast.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Layers/CLayerFactory.h>

#include <algorithm>
#include <cmath>

namespace {
namespace slo {

// Null when the view has no state or its state has no factory, so one check in each caller covers
// both. The pointer is borrowed: the state's shared pointer keeps the factory alive.
CLayerFactory* FactoryOf(CSphereDataCameraSpecific* state) { return state ? state->GetLayerFactory().get() : nullptr; }

// Degrees to shifted units, truncated toward zero.
pz::Vec2<int> Shifted(const pz::Vec2<double>& lonLat)
{
    // A saturating cast instead of a plain one: out-of-range products hold at the int limits and
    // NaN becomes 0, as in the globe's own TransformLatLonToShifted.
    return pz::Vec2<int>(pz::SaturateToInt32(lonLat.x * CSphere::kShiftedPerDegree),
                         pz::SaturateToInt32(lonLat.y * CSphere::kShiftedPerDegree));
}

} // namespace slo
} // namespace

bool CSphere::RemoveLayer(unsigned long id, C3DCameraView* view)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory && factory->RemoveLayer(long(id));
}

bool CSphere::MoveLayer(unsigned long id, unsigned long before, C3DCameraView* view)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory && factory->MoveLayer(id, before);
}

bool CSphere::HideLayer(bool hide, unsigned long id, C3DCameraView* view)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory && factory->HideLayer(hide, id);
}

// False covers a missing factory too, so it does not prove that the layer exists and is shown.
bool CSphere::IsElementFromObjectHidden(unsigned long id, C3DCameraView* view)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory && factory->IsLayerHidden(id);
}

long CSphere::CreateCustomElement(const ILayerCustomization& customization, C3DCameraView* view, long customId)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory ? factory->CreateCustomLayer(customization, customId) : -1;
}

IGraphicObject::TCustomElementsMap* CSphere::GetCustomElementsMap(C3DCameraView* view)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory ? factory->GetCustomLayersMap() : nullptr;
}

bool CSphere::GetLayersByType(const char16_t* type, pz::vector<unsigned long>& ids, C3DCameraView* view)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    return factory && factory->GetLayersByType(type, ids);
}

bool CSphere::ProjectScreenPointToObjectMesh(pz::Vec2<int>& pixel, C3DCameraView* view, Camera* camera,
                                             pz::Vec3<double>& out)
{
    // The result is true in every case, and out stays untouched without a state. A miss has to be
    // read from the point itself, as SetMapZoomRange does by testing x against -10.
    if (CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view))
        out = state->ProjectScreenPointToSphere(pixel, view, camera);
    return true;
}

// DrawFreeze uses this to shorten the frustum's edges. False, also given when there is no state,
// means that out holds no hit.
bool CSphere::CalcIntersectionWithMesh(const pz::Vec3<double>& p0, const pz::Vec3<double>& p1, pz::Vec3<double>& out,
                                       C3DCameraView* view)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    return state && state->CalcIntersectionWithSphere(p0, p1, out);
}

void CSphere::ProjectLongLatOnObjectSurface(C3DCameraView* view, const pz::Vec2<double>& lonLat,
                                            pz::Vec3<double>& out, eElevationOnPointMode mode)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    const int height = factory ? factory->GetElevationOnPoint(slo::Shifted(lonLat), mode, false, false) : 0;
    out = TransformLatLonToCartesian(lonLat);
    // Radius 1 + h around the origin; ground below sea level is drawn on the sphere.
    const double length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    // Dividing by length leaves the direction, then the height sets the radius: 2038720 gives 1 +
    // 0.01 = 1.01, while -500 is raised to 0 and gives 1. A zero vector has no direction and is
    // left as it is.
    if (length != 0.0)
        out = out * ((1.0 + std::max(height, 0) / 203872000.0) / length);
}

int CSphere::GetAltitudeForCoordinates(C3DCameraView* view, const pz::Vec2<double>& lonLat, bool bilinear, bool flag)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    // 0 is also a valid height, so callers cannot tell a missing factory from ground at sea level.
    if (!factory)
        return 0;
    const eElevationOnPointMode mode = bilinear ? eElevationOnPointBilinear : eElevationOnPointPlanarTriangle;
    // Negative heights are returned as they come, unlike in ProjectLongLatOnObjectSurface, which
    // raises them to 0.
    return factory->GetElevationOnPoint(slo::Shifted(lonLat), mode, false, flag);
}

int CSphere::GetCollisionOffset(C3DCameraView* view, const pz::Vec3<double>* position, const pz::Vec3<double>* axes)
{
    CLayerFactory* factory = slo::FactoryOf(GetSphereDataCameraSpecific(view));
    // Only position is required; axes is handed on even when null.
    if (!factory || !position)
        return kNoCollision;
    // The directions must have been filled by ComputeCollisionSphere, which Init calls: one pole
    // and rings of 6, 12 and 18, 37 in all.
    return factory->GetCollisionOffset(*position, axes, m_collisionDirections, CameraUtils::GetMinimumAltitude());
}
