#pragma once
// WGS84 points and ordered point lists of the map-matching result, in degrees. The order of the
// virtual operations is part of each interface, destructor last.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace datatypes {

class IGeoCoordinate : public pzAlloc {
public:
    virtual double GetLatitude() const = 0;
    virtual double GetLongitude() const = 0;
    virtual ~IGeoCoordinate() = default;
};

// A copyable value; lists hold it inline.
class GeoCoordinate : public IGeoCoordinate {
public:
    GeoCoordinate(double latitude, double longitude) : m_latitude(latitude), m_longitude(longitude) {}
    double GetLatitude() const override { return m_latitude; }
    double GetLongitude() const override { return m_longitude; }

    double m_latitude;
    double m_longitude;
};

class IGeoPolyline : public pzAlloc {
public:
    virtual int GetNumberOfCoordinates() const = 0;
    // Borrowed from the list; index 0 to count - 1, unchecked.
    virtual const IGeoCoordinate& GetCoords(int index) const = 0;
    virtual ~IGeoPolyline() = default;
};

class GeoPolyline : public IGeoPolyline {
public:
    int GetNumberOfCoordinates() const override { return int(m_points.size()); }
    const IGeoCoordinate& GetCoords(int index) const override { return m_points[size_t(index)]; }

    pz::vector<GeoCoordinate> m_points;
};

} // namespace datatypes
} // namespace esm
