#pragma once
// The shared vocabulary of the camera, its views, the gestures and the globe for positions and
// angles on the globe: camera time, NaN tests, unit conversions, camera distance and pitch
// conversions, angle normalisation, unit vectors and the quaternions that point at a place.
// World frame: a unit sphere, x to (0, 0), y to (90 E, 0), z to the north pole; one unit is
// 6,371 km. Stateless; callable from any thread.
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Math/Vectors/Vector4.h>

class CameraUtils {
public:
    // UTC milliseconds since 1970 that never jump with the wall clock (see CameraClock): the clock
    // of every camera animation, gesture threshold and timer.
    static uint64 GetTime();

    static bool isNaN(float v);
    static bool isNaN(double v);
    static bool isNaN(const pz::Vec2<float>& v);
    static bool isNaN(const pz::Vec2<double>& v);
    static bool isNaN(const pz::Vec3<float>& v);
    static bool isNaN(const pz::Vec3<double>& v);
    static bool isNaN(const pz::Vec4<float>& v);
    static bool isNaN(const pz::Vec4<double>& v);
    static bool isNaN(const pz::Quat<float>& q);
    static bool isNaN(const pz::Quat<double>& q);

    static double kilometersToSphereRadii(double km);
    static double sphereRadiiToKilometers(double radii);
    static double metersToSphereRadii(double m);
    static double sphereRadiiToMeters(double radii);
    // 25 m in sphere radii: the lowest the camera goes.
    static double GetMinimumAltitude();

    // Pitch from the vertical in degrees (0 looks down, 90 at the horizon); the radial distance runs
    // along the view line. Each returns false for a pitch outside its domain (see the sources for
    // which outputs are written then).
    static bool HeightAndPitchAngleToRadialDistAndPitchAngle(double height, double pitch, double& radialDist, double& outPitch);
    static bool RadialDistAndPitchAngleToHeightAndPitchAngle(double radialDist, double pitch, double& height, double& outPitch);
    static bool GroundDistAndHeightToRadialDistAndPitchAngle(double groundDist, double height, double& radialDist, double& pitch);
    static bool RadialDistAndPitchAngleToGroundDistAndHeight(double radialDist, double pitch, double& groundDist, double& height);

    // Degrees into [-180, 180] / a pitch into [-90, 90] (beyond the vertical folds back).
    static double GetShortestTurnAngle180(double angle);
    static double GetShortestPitchAngle90(double angle);
    // The signed shorter turn from one heading to another, in [-180, 180].
    static double GetShortestTurnRotationAngle180(double from, double to);

    // Counter-clockwise rotation by angle radians.
    static pz::Vec2<double> rotate2D(const pz::Vec2<double>& v, double angle);
    // Radians from segment a0->a1 to segment b0->b1 after dividing by scale, in (-2pi, 2pi); 0 for a
    // scale below 1 or a degenerate segment.
    static float getRotationAngle2Vectors2D(const pz::Vec2<float>& a0, const pz::Vec2<float>& a1, const pz::Vec2<float>& b0,
                                            const pz::Vec2<float>& b1, const pz::Vec2<float>& scale);
    // Radians in [0, pi]; a NaN component gives pi.
    static double getAngleRadBetweenVectors(const pz::Vec3<double>& a, const pz::Vec3<double>& b);
    static double getAngleRadBetweenVectors(const pz::Vec2<double>& a, const pz::Vec2<double>& b);

    static double GetGreatCircleSphereFlightDist(const pz::Vec3<double>& p, const pz::Vec3<double>& q, double circumference);
    // p and q as (longitude, latitude) in degrees.
    static double GetGreatCircleSphereFlightDist(const pz::Vec2<double>& p, const pz::Vec2<double>& q, double circumference);

    static pz::Vec3<double> LonLatRadToXYZUnitVec(const pz::Vec2<double>& lonLat);
    static pz::Vec3<double> LonLatDegToXYZUnitVec(const pz::Vec2<double>& lonLat);
    // Longitude in [0, 2pi).
    static pz::Vec2<double> XYZUnitVecToLonLatRad(const pz::Vec3<double>& v);
    // Longitude in [0, 360) with positiveLongitude, else in (-180, 180].
    static pz::Vec2<double> XYZUnitVecToLonLatDeg(const pz::Vec3<double>& v, bool positiveLongitude);

    // Z-X-Z Euler angles in radians.
    static pz::Vec3<double> GetEarthpointingZXZRotationForLonLatRad(const pz::Vec2<double>& lonLat);
    static pz::Vec3<double> GetEarthpointingZXZRotationForLonLatDeg(const pz::Vec2<double>& lonLat);
    static pz::Vec3<double> GetSkypointingZXZRotationForLonLatRad(const pz::Vec2<double>& lonLat);
    static pz::Vec3<double> GetSkypointingZXZRotationForLonLatDeg(const pz::Vec2<double>& lonLat);

    // The camera orientation above (lon, lat) looking at the centre, up towards north.
    static pz::Quat<double> GetSpherePointingQuatForLonLatRad(const pz::Vec2<double>& lonLat);
    static pz::Quat<double> GetSpherePointingQuatForLonLatDeg(const pz::Vec2<double>& lonLat);
    // The same turned by heading about the view axis.
    static pz::Quat<double> GetSpherePointingQuatForLonLatRadWithHeading(const pz::Vec2<double>& lonLat, double heading);
    static pz::Quat<double> GetSpherePointingQuatForLonLatDegWithHeading(const pz::Vec2<double>& lonLat, double heading);
    // The orientation of an object standing on the surface.
    static pz::Quat<double> GetSurfaceObjQuatForLonLatHeadingTiltDeg(const pz::Vec2<double>& lonLat, double heading, double tilt);

    // The point halfway along the great circle from a to b, as a unit vector (also written to out).
    static pz::Vec3<double> GetCenterPointBetween2SurfacePoints(const pz::Vec3<double>& a, const pz::Vec3<double>& b,
                                                                pz::Vec3<double>& out);
    // The same for (lon, lat) degrees; out gets the halfway (lon, lat), longitude in (-180, 180].
    static pz::Vec3<double> GetCenterPointBetween2SurfacePoints(const pz::Vec2<double>& a, const pz::Vec2<double>& b,
                                                                pz::Vec2<double>& out);

    // The camera's default vectors turned by the orientation, normalised.
    static pz::Vec3<double> GetForwardVector(const pz::Quat<double>& q);
    static pz::Vec3<double> GetUpVector(const pz::Quat<double>& q);
    static pz::Vec3<double> GetRightVector(const pz::Quat<double>& q);

    // The classic look-at view matrix, column-major.
    static void gluLookAtMatrix(pz::Mat4<double>& out, const pz::Vec3<double>& eye, const pz::Vec3<double>& centre,
                                const pz::Vec3<double>& up);
};
