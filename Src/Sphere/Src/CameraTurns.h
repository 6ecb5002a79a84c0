#pragma once
// Turns shared by the camera view's rotations, orbit drive, piloted flight and auto-centring: unit
// quaternions of a turn about an axis, the normalisation the quaternion class leaves to its
// callers, and the distance a speed covers.
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>

#include <cmath>

namespace camturn {

const double kDegToRad = 0.017453292519943295;
const double kRadToDeg = 57.29577951308232;

inline pz::Vec3<double> Unit(pz::Vec3<double> v)
{
    v.Normalize();
    return v;
}

inline pz::Quat<double> Unit(const pz::Quat<double>& q)
{
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(n > 0))
        return q;
    return pz::Quat<double>(q.x / n, q.y / n, q.z / n, q.w / n);
}

// The right-handed turn by angleRad about the axis (normalised here).
inline pz::Quat<double> AboutAxisRad(double angleRad, const pz::Vec3<double>& axis)
{
    pz::Quat<double> q;
    q.FromAxisAngle(angleRad, Unit(axis));
    return q;
}

inline pz::Quat<double> AboutAxisDeg(double angleDeg, const pz::Vec3<double>& axis)
{
    return AboutAxisRad(angleDeg * kDegToRad, axis);
}

// Degrees into [-180, 180] by one turn at most.
inline double Wrap180(double d)
{
    if (d > 180)
        return d - 360;
    if (d < -180)
        return d + 360;
    return d;
}

// Below this sine of the angle between a direction from a target and the target's radial axis,
// the direction has no horizontal part to take a bearing or a pitch axis from (float noise at
// most, which would point anywhere).
const double kOnRadialAxisSine = 1e-12;

inline bool OnRadialAxis(const pz::Vec3<double>& fromTarget, const pz::Vec3<double>& target)
{
    return Unit(fromTarget).CrossProduct(Unit(target)).Length() < kOnRadialAxisSine;
}

// The axis a rotation about the target pitches the start about. Straight above the target it is
// the local west, the axis a start due south of the target (bearing 0) has; at a pole, where
// east is not defined, that of longitude 0.
inline pz::Vec3<double> PitchAxis(const pz::Vec3<double>& start, const pz::Vec3<double>& target)
{
    const pz::Vec3<double> zenith = Unit(target);
    if (!OnRadialAxis(start - target, target))
        return Unit(Unit(start - target).CrossProduct(zenith));
    const pz::Vec3<double> east = pz::Vec3<double>(0.0, 0.0, 1.0).CrossProduct(zenith);
    if (!(east.Length() > kOnRadialAxisSine))
        return pz::Vec3<double>(0.0, -1.0, 0.0);
    return -Unit(east);
}

// Metres covered at a speed in km/h in ms milliseconds (1000 m x 1/3600 h/s x 1/1000 s/ms).
inline double MetersCovered(double kmh, uint64 ms) { return 1000.0 * kmh * 0.0002777777 * 0.001 * double(ms); }

inline double Clamp01(double u)
{
    if (!(u >= 0))
        return 0;
    return u > 1 ? 1 : u;
}

} // namespace camturn
