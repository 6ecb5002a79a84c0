/*
 * Vector arithmetic on a plain x, y, z triple, done by copying into pz::Vec3 and storing the
 * result through fromElements. Positions built from longitude, latitude and altitude are in sphere
 * radii, with the surface at 1. The arithmetic is finished before out is written, so out may be
 * one of the inputs.
 */
#include <Sphere/Cartesian3.h>

#include <Sphere/CameraUtils.h>

namespace {

pz::Vec3<double> Elements(const Cartesian3& c) { return pz::Vec3<double>(c.x, c.y, c.z); }

// The direction comes by value, so setting its length leaves the caller's vector alone.
void FromDirectionAtLength(pz::Vec3<double> direction, double length, Cartesian3& out)
{
    // A zero direction stays zero.
    direction.SetLength(length);
    Cartesian3::fromElements(direction, out);
}

// Altitude in metres above the unit sphere as a distance from the centre in sphere radii.
double RadiusAtAltitude(double altitude) { return CameraUtils::metersToSphereRadii(altitude) + 1.0; }

} // namespace

void Cartesian3::fromElements(const pz::Vec3<double>& v, Cartesian3& out) { fromElements(v.x, v.y, v.z, out); }

void Cartesian3::fromElements(double x, double y, double z, Cartesian3& out)
{
    out.x = x;
    out.y = y;
    out.z = z;
}

void Cartesian3::toElements(const Cartesian3& c, pz::Vec3<double>& out) { out = Elements(c); }

// Degrees and metres: an altitude of 6371 m gives a radius of about 1.001.
void Cartesian3::fromDegreesAndAltitude(double lon, double lat, double altitude, Cartesian3& out)
{
    fromDegreesAndRadius(lon, lat, RadiusAtAltitude(altitude), out);
}

void Cartesian3::fromRadiansAndAltitude(double lon, double lat, double altitude, Cartesian3& out)
{
    fromRadiansAndRadius(lon, lat, RadiusAtAltitude(altitude), out);
}

// The radius is already in sphere radii and is not converted.
void Cartesian3::fromDegreesAndRadius(double lon, double lat, double radius, Cartesian3& out)
{
    FromDirectionAtLength(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat)), radius, out);
}

void Cartesian3::fromRadiansAndRadius(double lon, double lat, double radius, Cartesian3& out)
{
    FromDirectionAtLength(CameraUtils::LonLatRadToXYZUnitVec(pz::Vec2<double>(lon, lat)), radius, out);
}

// Exact comparison without tolerance; a triple holding a NaN is not equal even to itself.
bool Cartesian3::equals(Cartesian3 a, Cartesian3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

double Cartesian3::magnitude(const Cartesian3& a) { return Elements(a).Length(); }

// The straight line, not the way over the surface: surface points 90 degrees apart are 1.414 radii
// apart, while angleBetween gives 1.571.
double Cartesian3::distance(const Cartesian3& a, const Cartesian3& b) { return Elements(a).Distance(Elements(b)); }

double Cartesian3::angleBetween(const Cartesian3& a, const Cartesian3& b)
{
    return CameraUtils::getAngleRadBetweenVectors(Elements(a), Elements(b));
}

double Cartesian3::dot(const Cartesian3& a, const Cartesian3& b) { return Elements(a).DotProduct(Elements(b)); }

void Cartesian3::normalize(const Cartesian3& a, Cartesian3& out)
{
    pz::Vec3<double> v = Elements(a);
    v.Normalize();
    fromElements(v, out);
}

void Cartesian3::negate(const Cartesian3& a, Cartesian3& out) { fromElements(-Elements(a), out); }

void Cartesian3::add(const Cartesian3& a, const Cartesian3& b, Cartesian3& out) { fromElements(Elements(a) + Elements(b), out); }

void Cartesian3::subtract(const Cartesian3& a, const Cartesian3& b, Cartesian3& out)
{
    fromElements(Elements(a) - Elements(b), out);
}

void Cartesian3::multiplyByScalar(const Cartesian3& a, double s, Cartesian3& out) { fromElements(Elements(a) * s, out); }

// The order matters: swapping a and b reverses the result.
void Cartesian3::cross(const Cartesian3& a, const Cartesian3& b, Cartesian3& out)
{
    fromElements(Elements(a).CrossProduct(Elements(b)), out);
}

// With a = (1, 0, 0), b = (3, 0, 0) and t = 0.5 this stores (1, 0, 0), and the caller's addition
// of a makes the midpoint (2, 0, 0). t is not clamped.
void Cartesian3::lerp(const Cartesian3& a, const Cartesian3& b, double t, Cartesian3& out)
{
    // The offset, as the flight code has always read it: it adds a itself.
    fromElements((Elements(b) - Elements(a)) * t, out);
}
