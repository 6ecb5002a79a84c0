// The globe's coordinate transforms, front-facing test, cos-arc median and collision directions.
#include <Sphere/CSphere.h>

#include <Platform/Math/Geometry3D.h>
#include <Platform/Math/SaturatingCast.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>
#include <cmath>

namespace {

const double kDegToRad = 0.017453292519943295;
const double kRadToDeg = 57.29577951308232;

// d(lambda, theta) with theta the colatitude.
pz::Vec3<double> UnitDirection(double lonDeg, double latDeg)
{
    const double lambda = lonDeg * kDegToRad;
    const double theta = (90.0 - latDeg) * kDegToRad;
    return pz::Vec3<double>(std::sin(theta) * std::cos(lambda), std::sin(theta) * std::sin(lambda), std::cos(theta));
}

// Latitude of v's direction. Off-sphere points (the culler hands in camera positions) would give
// acos of |z| > 1, NaN; the clamp keeps them on the poles' range.
double LatitudeOf(const pz::Vec3<double>& v)
{
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double z = len > 0.0 ? v.z / len : v.z;
    return 90.0 - std::acos(std::min(1.0, std::max(-1.0, z))) * kRadToDeg;
}

// Truncated toward zero; NaN (a longitude of a NaN point) gives 0 and angles beyond about 671
// degrees hold at the int limits, where a plain cast is undefined.
int ToShifted(double degrees)
{
    return pz::SaturateToInt32(degrees * CSphere::kShiftedPerDegree);
}

} // namespace

CSphere::CSphere(long id) : IGraphicObject(id)
{
    m_qOrientation = pz::Quat<double>(0, 0, 0, 0);
}

CSphere::CSphere(long id, ISceneUpdateNotifier* notifier, pz::Vec3<double>& centre, double radius)
    : IGraphicObject(id), m_center(centre), m_radius(radius)
{
    // The scene's form; the notifier that counts is the one the scene stores later.
    (void)notifier;
    m_qOrientation = pz::Quat<double>(0, 0, 0, 0);
    m_vPosition = centre;
}

bool CSphere::InitWithProperties(IStyleContainer* style)
{
    // Style values come from a file: a non-finite centre, or a radius that is not a finite
    // positive number (every transform divides by it or turns inside out), counts as missing.
    double x = 0, y = 0, z = 0, radius = 0;
    if (style && style->GetDoubleValue(41, x) && style->GetDoubleValue(42, y) && style->GetDoubleValue(43, z) &&
        style->GetDoubleValue(12, radius) && std::isfinite(x) && std::isfinite(y) && std::isfinite(z) &&
        std::isfinite(radius) && radius > 0.0) {
        m_center = pz::Vec3<double>(x, y, z);
        SetCenter(m_center);
        m_radius = radius;
    }
    return true;
}

pz::Vec3<double> CSphere::TransformLatLonToCartesian(const pz::Vec2<float>& lonLat) const
{
    return TransformLatLonToCartesian(pz::Vec2<double>(lonLat.x, lonLat.y));
}

pz::Vec3<double> CSphere::TransformLatLonToCartesian(const pz::Vec2<double>& lonLat) const
{
    return m_center + UnitDirection(lonLat.x, lonLat.y) * m_radius;
}

pz::Vec3<double> CSphere::TransformSpherePointToCartesian(const pz::Vec3<double>& point) const
{
    return m_center + UnitDirection(point.x, point.y) * (m_radius * (1.0 + point.z * kHeightScale));
}

pz::Vec3<double> CSphere::TransformShiftedToCartesian(const pz::Vec2<int>& shifted) const
{
    return TransformLatLonToCartesian(TransformShiftedToLatLon(shifted));
}

pz::Vec3<double> CSphere::TransformShiftedToCartesian(const pz::Vec3<int>& shifted) const
{
    const pz::Vec2<double> lonLat = TransformShiftedToLatLon(pz::Vec2<int>(shifted.x, shifted.y));
    return TransformSpherePointToCartesian(pz::Vec3<double>(lonLat.x, lonLat.y, shifted.z));
}

pz::Vec2<double> CSphere::TransformShiftedToLatLon(const pz::Vec2<int>& shifted) const
{
    return pz::Vec2<double>(shifted.x / kShiftedPerDegree, shifted.y / kShiftedPerDegree);
}

pz::Vec2<int> CSphere::TransformLatLonToShifted(const pz::Vec2<double>& lonLat) const
{
    return pz::Vec2<int>(ToShifted(lonLat.x), ToShifted(lonLat.y));
}

pz::Vec2<double> CSphere::TransformCartesianToLatLon(const pz::Vec3<double>& p) const
{
    const pz::Vec3<double> v = (p - m_center) * (1.0 / m_radius);
    return pz::Vec2<double>(std::atan2(v.y, v.x) * kRadToDeg, LatitudeOf(v));
}

pz::Vec2<int> CSphere::TransformCartesianToShifted(const pz::Vec3<double>& p) const
{
    const pz::Vec2<double> lonLat = TransformCartesianToLatLon(p);
    return pz::Vec2<int>(ToShifted(lonLat.x), ToShifted(lonLat.y));
}

pz::Vec2<double> CSphere::ProjectLatLonPointToScreen(const pz::Vec2<double>& lonLat, C3DCameraView* view) const
{
    return view->TransformToScreen(TransformLatLonToCartesian(lonLat), nullptr);
}

pz::Vec2<double> CSphere::ProjectShiftedPointToScreen(const pz::Vec2<int>& shifted, C3DCameraView* view) const
{
    return view->TransformToScreen(TransformShiftedToCartesian(shifted), nullptr);
}

pz::Vec2<double> CSphere::ProjectShiftedElevationPointToScreen(const pz::Vec3<int>& shifted, C3DCameraView* view) const
{
    pz::Vec3<double> p = TransformShiftedToCartesian(pz::Vec2<int>(shifted.x, shifted.y));
    const double len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (len != 0.0)
        p = p * (m_radius * (1.0 + shifted.z * kHeightScale) / len);
    return view->TransformToScreen(p, nullptr);
}

bool CSphere::IsNormalFrontFacing(pz::Vec3<double>& p, Camera* camera) const
{
    // The view direction runs from the surface point itself, not from its centre-relative normal:
    // the two agree only while the centre is at the origin.
    pz::Vec3<double> n = p - m_center;
    pz::Vec3<double> v = camera->GetPosition() - p;
    n.Normalize();
    v.Normalize();
    return n.DotProduct(v) >= 0.0;
}

void CSphere::SetCosArcMedian(Camera* camera)
{
    const pz::Vec3<double> pos = camera->GetPosition();
    pz::Vec3<double> hits[2];
    int count = 0;
    pz::Vec3<double> q(0, 0, 0);
    if (pz::Geometry3D<double>::RaySphereIntersection(pos, pos * -1.0, pz::Vec3<double>(0, 0, 0), 1.0, count, hits) &&
        count > 0)
        q = hits[0];
    const double latitude = LatitudeOf((q - m_center) * (1.0 / m_radius));
    m_cosArcMedian = static_cast<float>(std::cos(latitude * kDegToRad));
}

void CSphere::ComputeCollisionSphere()
{
    int index = 0;
    m_collisionDirections[index++] = pz::Vec3<double>(0, 0, 1);
    for (int k = 1; k <= 3; ++k) {
        // Single precision on purpose: the layer framework's collision test was tuned on these values.
        const float r = static_cast<float>(k) / 3.0f;
        const float y = std::sqrt(1.0f - r * r);
        const int n = 6 * k;
        const float step = static_cast<float>(2.0 * 3.14159265358979323846 / n);
        for (int j = 0; j < n; ++j) {
            const float a = static_cast<float>(j) * step;
            m_collisionDirections[index++] =
                pz::Vec3<double>(double(r) * std::sin(double(a)), double(y), double(r) * std::cos(double(a)));
        }
    }
}

double CSphere::GetCameraAltitude(Camera* camera) const
{
    const pz::Vec3<double> d = camera->GetPosition() - m_center;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - m_radius;
}
