#pragma once
// A point or direction of the world frame in sphere radii (one radius is 6,371 km), with the
// vector operations the camera code writes in terms of it. Static functions only; callable from
// any thread.
#include <Platform/Math/Vectors/Vector3.h>

class Cartesian3 {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static void fromElements(const pz::Vec3<double>& v, Cartesian3& out);
    static void fromElements(double x, double y, double z, Cartesian3& out);
    static void toElements(const Cartesian3& c, pz::Vec3<double>& out);
    // The point at altitude metres above (lon, lat).
    static void fromDegreesAndAltitude(double lon, double lat, double altitude, Cartesian3& out);
    static void fromRadiansAndAltitude(double lon, double lat, double altitude, Cartesian3& out);
    // The direction of (lon, lat) at length radius, in sphere radii.
    static void fromDegreesAndRadius(double lon, double lat, double radius, Cartesian3& out);
    static void fromRadiansAndRadius(double lon, double lat, double radius, Cartesian3& out);

    // Exact equality of the three fields.
    static bool equals(Cartesian3 a, Cartesian3 b);
    static double magnitude(const Cartesian3& a);
    static double distance(const Cartesian3& a, const Cartesian3& b);
    // Radians in [0, pi].
    static double angleBetween(const Cartesian3& a, const Cartesian3& b);
    static double dot(const Cartesian3& a, const Cartesian3& b);
    static void normalize(const Cartesian3& a, Cartesian3& out);
    static void negate(const Cartesian3& a, Cartesian3& out);
    static void add(const Cartesian3& a, const Cartesian3& b, Cartesian3& out);
    // a - b.
    static void subtract(const Cartesian3& a, const Cartesian3& b, Cartesian3& out);
    static void multiplyByScalar(const Cartesian3& a, double s, Cartesian3& out);
    // a x b.
    static void cross(const Cartesian3& a, const Cartesian3& b, Cartesian3& out);
    // Writes (b - a) * t: the offset from a, not the point a + (b - a) * t; callers add a.
    static void lerp(const Cartesian3& a, const Cartesian3& b, double t, Cartesian3& out);
};
