/*
 * Converts a position held as longitude and latitude in degrees and altitude in metres to and from
 * vectors, radians and Cartesian3. The conversions into it end in
 * fromLongitudeLatitudeDegreesAltMeters, which copies the numbers without wrapping or clamping
 * them. Results go to an out parameter, and nothing reports failure.
 */
#include <Sphere/Cartographic.h>

#include <Sphere/CameraUtils.h>

void Cartographic::fromLongitudeLatitudeDegreesAltMeters(const pz::Vec3<double>& v, Cartographic& out)
{
    out.longitude = v.x;
    out.latitude = v.y;
    out.altitude = v.z;
}

void Cartographic::toLongitudeLatitudeDegreesAltMeters(const Cartographic& c, pz::Vec3<double>& out)
{
    out = pz::Vec3<double>(c.longitude, c.latitude, c.altitude);
}

void Cartographic::fromLongitudeLatitudeDegrees(const pz::Vec2<double>& lonLat, Cartographic& out)
{
    fromLongitudeLatitudeDegreesAltMeters(pz::Vec3<double>(lonLat.x, lonLat.y, 0.0), out);
}

void Cartographic::toLongitudeLatitudeDegrees(const Cartographic& c, pz::Vec2<double>& out)
{
    out = pz::Vec2<double>(c.longitude, c.latitude);
}

void Cartographic::fromRadians(double lon, double lat, double altitude, Cartographic& out)
{
    const double radToDeg = 57.29577951308232;
    // Only the angles are scaled; the altitude is already in metres.
    fromLongitudeLatitudeDegreesAltMeters(pz::Vec3<double>(lon * radToDeg, lat * radToDeg, altitude), out);
}

void Cartographic::fromCartesian(const Cartesian3& c, Cartographic& out)
{
    pz::Vec3<double> v;
    Cartesian3::toElements(c, v);
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(v, false);
    // The length is in sphere radii, so 1.0 gives altitude 0 and a shorter vector a negative one.
    fromLongitudeLatitudeDegreesAltMeters(pz::Vec3<double>(lonLat.x, lonLat.y, CameraUtils::sphereRadiiToMeters(v.Length() - 1.0)), out);
}

void Cartographic::toCartesian(const Cartographic& c, Cartesian3& out)
{
    Cartesian3::fromDegreesAndAltitude(c.longitude, c.latitude, c.altitude, out);
}

bool Cartographic::equals(const Cartographic& a, const Cartographic& b)
{
    // Exact comparison: longitudes 180 and -180 count as different.
    return a.longitude == b.longitude && a.latitude == b.latitude && a.altitude == b.altitude;
}
