/*
 * Stateless conversions behind the camera, on a sphere whose radius counts as 1: lengths, height
 * and pitch triangles, angle folding, longitude and latitude to vectors and back, orientations and
 * a view matrix. Degree entry points scale their input and pass it to the radian ones, so the
 * geometry sits in one place per conversion. Vectors become orientations through the ZXZ angles,
 * which are multiplied into quaternions. Nothing is kept between calls; failures are reported by a
 * false return or a fallback value.
 */
#include <Sphere/CameraUtils.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraClock.h>

#include <cmath>

namespace {

const double kHalfTurn = 3.14159265358979323846;
const double kDegToRad = 0.017453292519943295;
const double kRadToDeg = 57.29577951308232;
const double kEarthRadiusKm = 6371.0;
const double kEarthRadiusM = 6371000.0;
// Stored reciprocals of the radius, used as factors (multiplying is what callers were tuned on).
const double kKmToRadii = 0.0001569612305760477;
const double kMToRadii = 1.5696123057604772e-7;
// In sphere radii: 3.924e-6 x 6371000 m is 25 m.
const double kMinimumAltitude = 3.924030764401193e-6;

// The heading turns about this fixed axis, whatever the camera's forward vector is.
const pz::Vec3<double> kHeadingAxis(0.0, 0.0, -1.0);
const pz::Vec3<double> kAxisX(1.0, 0.0, 0.0);
const pz::Vec3<double> kAxisZ(0.0, 0.0, 1.0);

// The angle is in radians and the axis is passed on as given, so callers here hand in unit axes.
pz::Quat<double> AxisAngle(double angle, const pz::Vec3<double>& axis)
{
    pz::Quat<double> q;
    q.FromAxisAngle(angle, axis);
    return q;
}

// fmod of |x| carrying the sign of x. Headings are mostly in range already, and fmod is an exact
// library call; "+ 0.0" gives -0 back as +0, as fmod of |x| does.
double SignedRemainder(double x, double period)
{
    if (std::fabs(x) < period)
        return x + 0.0;
    // -370 over 360 takes fmod(370, 360) = 10 and returns -10. A NaN fails the range test above
    // and comes out of fmod as NaN.
    const double r = std::fmod(std::fabs(x), period);
    return x < 0.0 ? -r : r;
}

// Normalising after the turn keeps rounding in q from changing the length of the direction handed
// back.
pz::Vec3<double> Turned(const pz::Quat<double>& q, const pz::Vec3<double>& v)
{
    pz::Vec3<double> out;
    q.Rotate(v, out, false);
    out.Normalize();
    return out;
}

} // namespace

uint64 CameraUtils::GetTime() { return CameraClock::Now(); }

// One NaN component is enough for true in the overloads below. Infinities are not NaN and give
// false.
bool CameraUtils::isNaN(float v) { return std::isnan(v); }
bool CameraUtils::isNaN(double v) { return std::isnan(v); }
bool CameraUtils::isNaN(const pz::Vec2<float>& v) { return std::isnan(v.x) || std::isnan(v.y); }
bool CameraUtils::isNaN(const pz::Vec2<double>& v) { return std::isnan(v.x) || std::isnan(v.y); }
bool CameraUtils::isNaN(const pz::Vec3<float>& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
bool CameraUtils::isNaN(const pz::Vec3<double>& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
bool CameraUtils::isNaN(const pz::Vec4<float>& v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w);
}
bool CameraUtils::isNaN(const pz::Vec4<double>& v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w);
}
bool CameraUtils::isNaN(const pz::Quat<float>& q)
{
    return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w);
}
bool CameraUtils::isNaN(const pz::Quat<double>& q)
{
    return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w);
}

// The factors to radii are rounded reciprocals while the way back multiplies by the radius itself,
// so a round trip can differ in the last bits; do not compare the result exactly.
double CameraUtils::kilometersToSphereRadii(double km) { return km * kKmToRadii; }
double CameraUtils::sphereRadiiToKilometers(double radii) { return radii * kEarthRadiusKm; }
double CameraUtils::metersToSphereRadii(double m) { return m * kMToRadii; }
double CameraUtils::sphereRadiiToMeters(double radii) { return radii * kEarthRadiusM; }
double CameraUtils::GetMinimumAltitude() { return kMinimumAltitude; }

// Pitch is measured from the vertical, so the height is the side next to it and the slant distance
// the hypotenuse. Height 100 at pitch 60 gives 100 / sin(30) = 200. A pitch of 90 is refused
// because the sine would be zero; on false neither output is written.
bool CameraUtils::HeightAndPitchAngleToRadialDistAndPitchAngle(double height, double pitch, double& radialDist, double& outPitch)
{
    if (!(pitch >= 0.0 && pitch < 90.0))
        return false;
    radialDist = height / std::sin((90.0 - pitch) * kDegToRad);
    outPitch = pitch;
    return true;
}

// The inverse: 200 at pitch 60 gives sin(30) x 200 = 100. It multiplies instead of dividing, so 90
// is allowed here and gives height 0. On false the height keeps its old value.
bool CameraUtils::RadialDistAndPitchAngleToHeightAndPitchAngle(double radialDist, double pitch, double& height, double& outPitch)
{
    // Callers read the pitch back even when the conversion fails.
    outPitch = pitch;
    if (pitch == 0.0) {
        height = radialDist;
        return true;
    }
    if (!(pitch > 0.0 && pitch <= 90.0))
        return false;
    height = std::sin((90.0 - pitch) * kDegToRad) * radialDist;
    return true;
}

bool CameraUtils::GroundDistAndHeightToRadialDistAndPitchAngle(double groundDist, double height, double& radialDist, double& pitch)
{
    radialDist = std::sqrt(groundDist * groundDist + height * height);
    // Ground distance 3 and height 4 give a slant of 5 and a pitch of 90 - 53.13 = 36.87. With no
    // ground distance the view is vertical, and the test avoids dividing by zero.
    pitch = groundDist > 0.0 ? 90.0 - std::atan(height / groundDist) * kRadToDeg : 0.0;
    return true;
}

bool CameraUtils::RadialDistAndPitchAngleToGroundDistAndHeight(double radialDist, double pitch, double& groundDist, double& height)
{
    // Folding first lets a pitch past the horizontal through: 120 becomes 60, so a slant of 200
    // gives a height of 100 and a ground distance of about 173.2. A pitch that folds to a negative
    // value, such as -30, is refused with the outputs untouched.
    const double folded = GetShortestPitchAngle90(pitch);
    if (!(folded >= 0.0 && folded <= 90.0))
        return false;
    const double a = (90.0 - folded) * kDegToRad;
    groundDist = radialDist * std::cos(a);
    height = radialDist * std::sin(a);
    return true;
}

// The result lies in [-180, 180] with both ends kept: 190 gives -170, 180 stays 180 and -180 stays
// -180. The remainder is already within one turn, so a single correction is enough.
double CameraUtils::GetShortestTurnAngle180(double angle)
{
    double r = SignedRemainder(angle, 360.0);
    if (r < -180.0)
        r += 360.0;
    else if (r > 180.0)
        r -= 360.0;
    return r;
}

// Past 90 the angle is mirrored back, not wrapped: 100 gives 80 and -100 gives -80. The result
// lies in [-90, 90].
double CameraUtils::GetShortestPitchAngle90(double angle)
{
    double r = SignedRemainder(angle, 180.0);
    if (r < -90.0)
        r = -180.0 - r;
    else if (r > 90.0)
        r = 180.0 - r;
    return r;
}

double CameraUtils::GetShortestTurnRotationAngle180(double from, double to)
{
    // Both headings are folded first, so the difference is within 360 either way and one
    // correction suffices. From 170 to -170 the raw difference is -340, which becomes 20. An exact
    // half turn keeps its sign: 0 to 180 gives 180, 180 to 0 gives -180.
    double d = GetShortestTurnAngle180(to) - GetShortestTurnAngle180(from);
    if (d < -180.0)
        d += 360.0;
    else if (d > 180.0)
        d -= 360.0;
    return d;
}

// The angle is in radians and turns x towards y: (1, 0) by a quarter turn gives (0, 1).
pz::Vec2<double> CameraUtils::rotate2D(const pz::Vec2<double>& v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return pz::Vec2<double>(v.x * c - v.y * s, v.y * c + v.x * s);
}

// The angle in radians from segment a0-a1 to segment b0-b1. Both directions are brought to a full
// positive turn before subtracting, and the difference is not folded: it can be anywhere between
// about -2 pi and 2 pi, so 350 degrees to 10 degrees gives -340 degrees' worth.
float CameraUtils::getRotationAngle2Vectors2D(const pz::Vec2<float>& a0, const pz::Vec2<float>& a1, const pz::Vec2<float>& b0,
                                              const pz::Vec2<float>& b1, const pz::Vec2<float>& scale)
{
    if (scale.x < 1.0f || scale.y < 1.0f)
        return 0.0f;
    // A segment of no length has no direction to measure.
    if ((a0.x == a1.x && a0.y == a1.y) || (b0.x == b1.x && b0.y == b1.y))
        return 0.0f;
    pz::Vec2<float> u = a1 - a0;
    pz::Vec2<float> v = b1 - b0;
    // Each component is divided by its own scale, which changes the direction when the two scales
    // differ: (200, 100) with scale (200, 100) becomes (1, 1), at 45 degrees.
    u.x /= scale.x;
    u.y /= scale.y;
    v.x /= scale.x;
    v.y /= scale.y;
    u.Normalize();
    v.Normalize();
    const float twoPi = 6.2831855f;
    // atan2 in double, then rounded: atan2f differs from it by an ulp on many inputs.
    float alpha = static_cast<float>(std::atan2(static_cast<double>(u.y), static_cast<double>(u.x)));
    const float beta = static_cast<float>(std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)));
    if (alpha < 0.0f)
        alpha += twoPi;
    return beta >= 0.0f ? beta - alpha : beta + twoPi - alpha;
}

double CameraUtils::getAngleRadBetweenVectors(const pz::Vec3<double>& a, const pz::Vec3<double>& b)
{
    pz::Vec3<double> na = a;
    pz::Vec3<double> nb = b;
    na.Normalize();
    nb.Normalize();
    double d = na.DotProduct(nb);
    // Rounding takes the dot product of nearly parallel vectors past 1, where acos gives NaN.
    if (d > 1.0)
        d = 1.0;
    else if (!(d >= -1.0))
        d = -1.0;
    // The negated test above also turns a NaN dot product into -1, so such input yields pi here
    // and not NaN.
    return std::acos(d);
}

// The angle is unsigned, from 0 to pi: swapping a and b changes nothing.
double CameraUtils::getAngleRadBetweenVectors(const pz::Vec2<double>& a, const pz::Vec2<double>& b)
{
    return getAngleRadBetweenVectors(pz::Vec3<double>(a.x, a.y, 0.0), pz::Vec3<double>(b.x, b.y, 0.0));
}

// The result is in the unit of the circumference: directions 90 degrees apart on a circumference
// of 40000 are 10000 apart. The lengths of p and q do not matter.
double CameraUtils::GetGreatCircleSphereFlightDist(const pz::Vec3<double>& p, const pz::Vec3<double>& q, double circumference)
{
    return getAngleRadBetweenVectors(p, q) * kRadToDeg * circumference / 360.0;
}

double CameraUtils::GetGreatCircleSphereFlightDist(const pz::Vec2<double>& p, const pz::Vec2<double>& q, double circumference)
{
    return GetGreatCircleSphereFlightDist(LonLatDegToXYZUnitVec(p), LonLatDegToXYZUnitVec(q), circumference);
}

// The shifts make both cosines of the plain form negative, and the signs cancel: x is cos(lon)
// cos(lat), y is sin(lon) cos(lat), z is sin(lat). Longitude 0, latitude 0 is therefore +X and the
// north pole +Z.
pz::Vec3<double> CameraUtils::LonLatRadToXYZUnitVec(const pz::Vec2<double>& lonLat)
{
    // The shifted angles are what the rest of the camera was tuned on; they leave ~1e-16 residues
    // where the plain form gives exact zeros.
    const double s1 = std::sin(lonLat.x - kHalfTurn);
    const double c1 = std::cos(lonLat.x - kHalfTurn);
    const double s2 = std::sin(lonLat.y - kHalfTurn / 2.0);
    const double c2 = std::cos(lonLat.y - kHalfTurn / 2.0);
    return pz::Vec3<double>(c1 * s2, s2 * s1, c2);
}

pz::Vec3<double> CameraUtils::LonLatDegToXYZUnitVec(const pz::Vec2<double>& lonLat)
{
    return LonLatRadToXYZUnitVec(pz::Vec2<double>(lonLat.x * kHalfTurn / 180.0, lonLat.y * kHalfTurn / 180.0));
}

pz::Vec2<double> CameraUtils::XYZUnitVecToLonLatRad(const pz::Vec3<double>& v)
{
    pz::Vec3<double> n = v;
    n.Normalize();
    // atan2 gives -pi to pi; negative values move up a turn, so (0, -1, 0) reads as 3 pi / 2 and
    // not -pi / 2.
    double lon = std::atan2(n.y, n.x);
    if (lon < 0.0)
        lon += 2.0 * kHalfTurn;
    return pz::Vec2<double>(lon, kHalfTurn / 2.0 - std::acos(n.z));
}

pz::Vec2<double> CameraUtils::XYZUnitVecToLonLatDeg(const pz::Vec3<double>& v, bool positiveLongitude)
{
    const pz::Vec2<double> rad = XYZUnitVecToLonLatRad(v);
    pz::Vec2<double> deg(rad.x * kRadToDeg, rad.y * kRadToDeg);
    // Without positiveLongitude, 270 becomes -90 while 180 stays 180.
    if (!positiveLongitude && deg.x > 180.0)
        deg.x -= 360.0;
    return deg;
}

pz::Vec3<double> CameraUtils::GetEarthpointingZXZRotationForLonLatRad(const pz::Vec2<double>& lonLat)
{
    // In short (lon + 90, 90 - lat, 0) degrees, but in radians. The sky-pointing angles below are
    // (lon - 90, lat + 90, 0).
    return pz::Vec3<double>((lonLat.x - kHalfTurn / 2.0) + kHalfTurn, kHalfTurn - (lonLat.y + kHalfTurn / 2.0), 0.0);
}

pz::Vec3<double> CameraUtils::GetEarthpointingZXZRotationForLonLatDeg(const pz::Vec2<double>& lonLat)
{
    return GetEarthpointingZXZRotationForLonLatRad(pz::Vec2<double>(lonLat.x * kDegToRad, lonLat.y * kDegToRad));
}

pz::Vec3<double> CameraUtils::GetSkypointingZXZRotationForLonLatRad(const pz::Vec2<double>& lonLat)
{
    return pz::Vec3<double>(lonLat.x - kHalfTurn / 2.0, lonLat.y + kHalfTurn / 2.0, 0.0);
}

pz::Vec3<double> CameraUtils::GetSkypointingZXZRotationForLonLatDeg(const pz::Vec2<double>& lonLat)
{
    return GetSkypointingZXZRotationForLonLatRad(pz::Vec2<double>(lonLat.x * kDegToRad, lonLat.y * kDegToRad));
}

pz::Quat<double> CameraUtils::GetSpherePointingQuatForLonLatRad(const pz::Vec2<double>& lonLat)
{
    const pz::Vec3<double> zxz = GetEarthpointingZXZRotationForLonLatRad(lonLat);
    pz::Quat<double> q;
    // The product builds on the default-constructed q, so that has to be the identity. The third
    // ZXZ angle is zero in the triple used, which is why two factors are enough.
    q = q * AxisAngle(zxz.x, kAxisZ);
    q = q * AxisAngle(zxz.y, kAxisX);
    return q;
}

pz::Quat<double> CameraUtils::GetSpherePointingQuatForLonLatDeg(const pz::Vec2<double>& lonLat)
{
    return GetSpherePointingQuatForLonLatRad(pz::Vec2<double>(lonLat.x * kDegToRad, lonLat.y * kDegToRad));
}

pz::Quat<double> CameraUtils::GetSpherePointingQuatForLonLatRadWithHeading(const pz::Vec2<double>& lonLat, double heading)
{
    // Quaternion products do not commute: the heading has to stay the right-hand factor.
    return GetSpherePointingQuatForLonLatRad(lonLat) * AxisAngle(heading, kHeadingAxis);
}

pz::Quat<double> CameraUtils::GetSpherePointingQuatForLonLatDegWithHeading(const pz::Vec2<double>& lonLat, double heading)
{
    return GetSpherePointingQuatForLonLatRadWithHeading(pz::Vec2<double>(lonLat.x * kDegToRad, lonLat.y * kDegToRad),
                                                        heading * kDegToRad);
}

pz::Quat<double> CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(const pz::Vec2<double>& lonLat, double heading, double tilt)
{
    // Turning by -heading about +Z equals turning by heading about -Z, so with tilt 0 this matches
    // the orientation of the heading variant above.
    return GetSpherePointingQuatForLonLatDeg(lonLat) * AxisAngle(-heading * kDegToRad, kAxisZ) *
           AxisAngle(tilt * kDegToRad, kAxisX);
}

// Turns a towards b by half the angle between them, about their common perpendicular: +X and +Y
// give (0.707, 0.707, 0). The two directions must be neither equal nor opposite, as their cross
// product supplies the axis. The input lengths are dropped, and the same unit vector is both
// stored and returned.
pz::Vec3<double> CameraUtils::GetCenterPointBetween2SurfacePoints(const pz::Vec3<double>& a, const pz::Vec3<double>& b,
                                                                  pz::Vec3<double>& out)
{
    pz::Vec3<double> na = a;
    pz::Vec3<double> nb = b;
    na.Normalize();
    nb.Normalize();
    pz::Vec3<double> axis = na.CrossProduct(nb);
    axis.Normalize();
    const double theta = getAngleRadBetweenVectors(na, nb);
    pz::Vec3<double> mid;
    AxisAngle(theta / 2.0, axis).Rotate(na, mid, false);
    mid.Normalize();
    out = mid;
    return mid;
}

pz::Vec3<double> CameraUtils::GetCenterPointBetween2SurfacePoints(const pz::Vec2<double>& a, const pz::Vec2<double>& b,
                                                                  pz::Vec2<double>& out)
{
    pz::Vec3<double> mid;
    GetCenterPointBetween2SurfacePoints(LonLatDegToXYZUnitVec(a), LonLatDegToXYZUnitVec(b), mid);
    // The stored point is in degrees with west longitudes negative; the returned one is the unit
    // vector.
    out = XYZUnitVecToLonLatDeg(mid, false);
    return mid;
}

pz::Vec3<double> CameraUtils::GetForwardVector(const pz::Quat<double>& q) { return Turned(q, Camera::GetDefaultForwardVector()); }
pz::Vec3<double> CameraUtils::GetUpVector(const pz::Quat<double>& q) { return Turned(q, Camera::GetDefaultUpVector()); }
pz::Vec3<double> CameraUtils::GetRightVector(const pz::Quat<double>& q) { return Turned(q, Camera::GetDefaultRightVector()); }

void CameraUtils::gluLookAtMatrix(pz::Mat4<double>& out, const pz::Vec3<double>& eye, const pz::Vec3<double>& centre,
                                  const pz::Vec3<double>& up)
{
    pz::Vec3<double> f = centre - eye;
    f.Normalize();
    // The given up vector need not be at right angles to the view, only not parallel to it, so
    // this product can be shorter than 1 and is normalised. The product of s and f below is
    // already of unit length.
    pz::Vec3<double> s = f.CrossProduct(up);
    s.Normalize();
    const pz::Vec3<double> u = s.CrossProduct(f);
    // Fills the bottom row and the corner element, which the assignments below leave alone.
    out.Identity();
    // Column-major: element column * 4 + row.
    out.m[0] = s.x, out.m[4] = s.y, out.m[8] = s.z;
    out.m[1] = u.x, out.m[5] = u.y, out.m[9] = u.z;
    out.m[2] = -f.x, out.m[6] = -f.y, out.m[10] = -f.z;
    // The translation moves the eye to the origin. The third row holds -f, hence the plain sign on
    // its term: an eye at (0, 0, 5) looking at the origin has f = (0, 0, -1), and m[14] is -5.
    out.m[12] = -s.DotProduct(eye);
    out.m[13] = -u.DotProduct(eye);
    out.m[14] = f.DotProduct(eye);
}
