/*
 * Keeps a position in degrees with one flag bit for each part that has been set, and converts it
 * to and from whole units. The setters add their bit, while assignment rewrites the flags from the
 * source's own answers.
 */
#include <Routing/Module/Coordinate.h>

namespace {

int ToUnits(double degrees)
{
    const double v = degrees * CCoordinate::kUnitsPerDegree;
    // The cast truncates towards zero, so half a unit is added away from zero first: 2.5 becomes 3
    // and -2.5 becomes -3.
    return int(v >= 0 ? v + 0.5 : v - 0.5);
}

} // namespace

CCoordinate::CCoordinate(double latitude, double longitude)
{
    SetLatitude(latitude);
    SetLongitude(longitude);
}

CCoordinate::CCoordinate(const ICoordinate& other)
{
    *this = other;
}

CCoordinate& CCoordinate::operator=(const ICoordinate& other)
{
    m_latitude = other.GetLatitude();
    m_longitude = other.GetLongitude();
    m_altitude = other.GetAltitude();
    m_flags = uint8((other.IsValid() ? 0x3 : 0) | (other.HasAltitude() ? 0x4 : 0));
    return *this;
}

void CCoordinate::SetLatitude(double latitude)
{
    m_latitude = latitude;
    m_flags |= 0x1;
}

void CCoordinate::SetLongitude(double longitude)
{
    m_longitude = longitude;
    m_flags |= 0x2;
}

void CCoordinate::SetAltitude(double altitude)
{
    m_altitude = altitude;
    m_flags |= 0x4;
}

pz::Vec2<int> CCoordinate::Vec2iN() const
{
    return pz::Vec2<int>(ToUnits(m_longitude), ToUnits(m_latitude));
}

void CCoordinate::SetVec2iN(const pz::Vec2<int>& units)
{
    SetLatitude(units.y / kUnitsPerDegree);
    SetLongitude(units.x / kUnitsPerDegree);
}
