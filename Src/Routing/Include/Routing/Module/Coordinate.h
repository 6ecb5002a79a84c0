#pragma once
// The routing layer's coordinate: WGS84 degrees with an optional altitude in metres, and flags
// telling which of the three were ever given. The forms ending in N read and write engine units
// (1/3,200,000 degree, x longitude, y latitude).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

class ICoordinate : public pzAlloc {
public:
    virtual ~ICoordinate() = default;
    virtual double GetLatitude() const = 0;
    virtual void SetLatitude(double latitude) = 0;
    virtual double GetLongitude() const = 0;
    virtual void SetLongitude(double longitude) = 0;
    virtual double GetAltitude() const = 0;
    virtual void SetAltitude(double altitude) = 0;
    // Latitude and longitude were both given.
    virtual bool IsValid() const = 0;
    virtual bool HasAltitude() const = 0;
};

class CCoordinate : public ICoordinate {
public:
    static constexpr double kUnitsPerDegree = 3200000.0;
    static constexpr double kNoAltitude = -32640.0;

    CCoordinate() = default;
    CCoordinate(double latitude, double longitude);
    CCoordinate(const ICoordinate& other);
    CCoordinate& operator=(const ICoordinate& other);
    CCoordinate(const CCoordinate& other) = default;
    CCoordinate& operator=(const CCoordinate& other) = default;

    double GetLatitude() const override { return m_latitude; }
    void SetLatitude(double latitude) override;
    double GetLongitude() const override { return m_longitude; }
    void SetLongitude(double longitude) override;
    double GetAltitude() const override { return m_altitude; }
    void SetAltitude(double altitude) override;
    bool IsValid() const override { return (m_flags & 0x3) == 0x3; }
    bool HasAltitude() const override { return (m_flags & 0x4) != 0; }

    // Degrees as (longitude, latitude).
    pz::Vec2<double> Vec2d() const { return pz::Vec2<double>(m_longitude, m_latitude); }
    // Engine units, rounded half away from zero.
    pz::Vec2<int> Vec2iN() const;
    // Sets latitude and longitude from engine units.
    void SetVec2iN(const pz::Vec2<int>& units);

private:
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_altitude = kNoAltitude;
    uint8 m_flags = 0;
};
