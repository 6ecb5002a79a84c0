#pragma once
// A position as longitude and latitude in degrees and distance from the centre in metres, for
// callers that measure the world in their own radius units (m metres per unit, scaled by k).
// Static functions only; callable from any thread.
#include <Sphere/Cartesian3.h>

class Spherical {
public:
    double longitude = 0.0;
    double latitude = 0.0;
    double radius = 0.0;

    // units * metersPerUnit * scale.
    static double radiusUnitsToMeters(double units, double metersPerUnit, double scale);
    // meters / metersPerUnit * scale.
    static double metersToRadiusUnits(double meters, double metersPerUnit, double scale);
    // (longitude, latitude, radius) from and to a vector.
    static void fromLongitudeLatitudeDegreesRadiusMeters(const pz::Vec3<double>& v, Spherical& out);
    static void toLongitudeLatitudeDegreesRadiusMeters(const Spherical& s, pz::Vec3<double>& out);
    // Radius metersPerUnit * |c| * scale; longitude in (-180, 180].
    static void fromCartesian(const Cartesian3& c, Spherical& out, double metersPerUnit, double scale);
    // The direction of (longitude, latitude) at length scale * radius / metersPerUnit.
    static void toCartesian(const Spherical& s, Cartesian3& out, double metersPerUnit, double scale);
    // Exact equality of the three fields.
    static bool equals(const Spherical& a, const Spherical& b);
};
