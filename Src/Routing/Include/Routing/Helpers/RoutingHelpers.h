#pragma once
// The inline part of the routing coordinate: field access, the range checks of latitude and
// longitude, and the conversions between degrees and engine units.
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/Coordinate.h>

namespace RoutingHelpers {

constexpr double kUnitsPerDegree = 3200000.0;

// Engine units rounded half away from zero. Positions decoded from outside bytes may be NaN or
// far off the globe, where a plain cast is undefined: those saturate at the int limits, NaN gives 0.
inline int32 RoundUnits(double units) { return pz::SaturateToInt32(units >= 0 ? units + 0.5 : units - 0.5); }

} // namespace RoutingHelpers

inline double CCoordinate::GetLatitude() const { return m_latitude; }

inline void CCoordinate::SetLatitude(double latitude)
{
    PZ_ASSERT(latitude >= -90 && latitude <= 90);
    m_latitude = latitude;
    m_flags |= kLatitudeSet;
}

inline double CCoordinate::GetLongitude() const { return m_longitude; }

inline void CCoordinate::SetLongitude(double longitude)
{
    PZ_ASSERT(longitude >= -180 && longitude <= 180);
    m_longitude = longitude;
    m_flags |= kLongitudeSet;
}

inline double CCoordinate::GetAltitude() const { return m_altitude; }

inline void CCoordinate::SetAltitude(double altitude)
{
    m_altitude = altitude;
    m_flags |= kAltitudeSet;
}

inline pz::Vec2<int> CCoordinate::Vec2iN() const
{
    return pz::Vec2<int>(RoutingHelpers::RoundUnits(m_longitude * RoutingHelpers::kUnitsPerDegree),
                         RoutingHelpers::RoundUnits(m_latitude * RoutingHelpers::kUnitsPerDegree));
}

inline pz::Vec3<int> CCoordinate::Vec3iN() const
{
    const pz::Vec2<int> v = Vec2iN();
    return pz::Vec3<int>(v.x, v.y, pz::SaturateToInt32(m_altitude));
}

inline pz::Vec2<double> CCoordinate::Vec2dN() const
{
    return pz::Vec2<double>(m_longitude * RoutingHelpers::kUnitsPerDegree, m_latitude * RoutingHelpers::kUnitsPerDegree);
}

inline pz::Vec2<double> CCoordinate::Vec2d() const { return pz::Vec2<double>(m_longitude, m_latitude); }

inline bool CCoordinate::IsValid() const
{
    return (m_flags & (kLatitudeSet | kLongitudeSet)) == (kLatitudeSet | kLongitudeSet);
}

inline bool CCoordinate::HasAltitude() const { return (m_flags & kAltitudeSet) != 0; }

inline void CCoordinate::Assign(const pz::Vec2<double>& degrees)
{
    m_latitude = degrees.y;
    m_longitude = degrees.x;
    m_flags |= kLatitudeSet | kLongitudeSet;
}

inline void CCoordinate::AssignN(const pz::Vec2<int>& units)
{
    Assign(pz::Vec2<double>(units.x / RoutingHelpers::kUnitsPerDegree, units.y / RoutingHelpers::kUnitsPerDegree));
}

inline void CCoordinate::AssignN(const pz::Vec2<double>& units)
{
    Assign(pz::Vec2<double>(units.x / RoutingHelpers::kUnitsPerDegree, units.y / RoutingHelpers::kUnitsPerDegree));
}
