/*
 * Converts points between Cartesian coordinates and longitude and latitude in degrees with a
 * radius in meters.
 */
#include <Sphere/Spherical.h>

#include <Sphere/CameraUtils.h>

double Spherical::radiusUnitsToMeters(double units, double metersPerUnit, double scale) { return units * metersPerUnit * scale; }

// Scale multiplies here too, so undoing radiusUnitsToMeters takes the reciprocal scale: 2 units at
// 10 meters per unit and scale 3 give 60, and 60 / 10 * 1/3 gives 2 again.
double Spherical::metersToRadiusUnits(double meters, double metersPerUnit, double scale) { return meters / metersPerUnit * scale; }

void Spherical::fromLongitudeLatitudeDegreesRadiusMeters(const pz::Vec3<double>& v, Spherical& out)
{
    out.longitude = v.x;
    out.latitude = v.y;
    out.radius = v.z;
}

void Spherical::toLongitudeLatitudeDegreesRadiusMeters(const Spherical& s, pz::Vec3<double>& out)
{
    out = pz::Vec3<double>(s.longitude, s.latitude, s.radius);
}

void Spherical::fromCartesian(const Cartesian3& c, Spherical& out, double metersPerUnit, double scale)
{
    pz::Vec3<double> v;
    Cartesian3::toElements(c, v);
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(v, false);
    fromLongitudeLatitudeDegreesRadiusMeters(pz::Vec3<double>(lonLat.x, lonLat.y, metersPerUnit * v.Length() * scale), out);
}

void Spherical::toCartesian(const Spherical& s, Cartesian3& out, double metersPerUnit, double scale)
{
    Cartesian3::fromDegreesAndRadius(s.longitude, s.latitude, scale * (s.radius / metersPerUnit), out);
}

// Exact comparison without wrapping: longitudes 180 and -180 differ, and a NaN field makes a value
// unequal to itself.
bool Spherical::equals(const Spherical& a, const Spherical& b)
{
    return a.longitude == b.longitude && a.latitude == b.latitude && a.radius == b.radius;
}
