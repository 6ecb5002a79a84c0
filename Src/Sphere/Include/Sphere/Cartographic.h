#pragma once
// A position as longitude and latitude in degrees and altitude above the sphere in metres, with
// its conversions to and from the world frame. Static functions only; callable from any thread.
#include <Sphere/Cartesian3.h>

#include <Platform/Math/Vectors/Vector2.h>

class Cartographic {
public:
    double longitude = 0.0;
    double latitude = 0.0;
    double altitude = 0.0;

    // (longitude, latitude, altitude) from and to a vector.
    static void fromLongitudeLatitudeDegreesAltMeters(const pz::Vec3<double>& v, Cartographic& out);
    static void toLongitudeLatitudeDegreesAltMeters(const Cartographic& c, pz::Vec3<double>& out);
    // Altitude 0.
    static void fromLongitudeLatitudeDegrees(const pz::Vec2<double>& lonLat, Cartographic& out);
    static void toLongitudeLatitudeDegrees(const Cartographic& c, pz::Vec2<double>& out);
    static void fromRadians(double lon, double lat, double altitude, Cartographic& out);
    // Longitude in (-180, 180].
    static void fromCartesian(const Cartesian3& c, Cartographic& out);
    static void toCartesian(const Cartographic& c, Cartesian3& out);
    // Exact equality of the three fields.
    static bool equals(const Cartographic& a, const Cartographic& b);
};
