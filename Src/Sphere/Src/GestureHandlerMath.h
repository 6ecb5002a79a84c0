#pragma once
// Small vector helpers of the gesture handler's one- and two-finger steps.
#include <Sphere/CameraUtils.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneNode.h>

#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>

#include <cmath>

namespace gesture {

inline double Rad(double deg) { return deg * M_PI / 180.0; }
inline double Deg(double rad) { return rad * 180.0 / M_PI; }
inline double Angle(const pz::Vec3<double>& a, const pz::Vec3<double>& b)
{
    return CameraUtils::getAngleRadBetweenVectors(a, b);
}
inline pz::Vec3<double> Unit(pz::Vec3<double> v)
{
    v.Normalize();
    return v;
}
inline pz::Quat<double> UnitQuat(const pz::Quat<double>& q)
{
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0 ? pz::Quat<double>(q.x / n, q.y / n, q.z / n, q.w / n) : q;
}
inline pz::Vec2<float> ToFloat(const pz::Vec2<int>& p) { return pz::Vec2<float>(float(p.x), float(p.y)); }
// The pan aims at the pixel's centre.
inline pz::Vec2<float> PixelCentre(const pz::Vec2<int>& p) { return pz::Vec2<float>(p.x + 0.5f, p.y + 0.5f); }
inline pz::Vec2<int> Truncated(const pz::Vec2<float>& p) { return pz::Vec2<int>(int(p.x), int(p.y)); }
// Into [-180, 180], for the difference of two longitudes in (-180, 180].
inline double WrapDeg(double d)
{
    if (d < -180)
        return d + 360;
    if (d > 180)
        return d - 360;
    return d;
}
// The north pole's direction less the globe centre: the axis of the north-fixed turns.
inline pz::Vec3<double> PoleAxis(const pz::Vec3<double>& centre)
{
    return Unit(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 90))) - centre;
}
// A scene object's centre: the graphic object's own, else its node position.
inline pz::Vec3<double> CentreOf(ISceneNode* node)
{
    if (IGraphicObject* object = dynamic_cast<IGraphicObject*>(node))
        return object->GetCenter();
    return node ? node->GetPosition() : pz::Vec3<double>();
}

} // namespace gesture
