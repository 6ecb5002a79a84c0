#pragma once
// The engine's coordinates: three doubles and nothing else. Engine positions are pz::Vec2<int> in
// units of 1/3,200,000 degree (x longitude, y latitude); the stream form is three little-endian
// int32 of 1e-7 degree (and 1e-7 metre for the altitude).
#include <API/Coordinates.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamSerializable.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace qorImpl {

// Engine units per degree.
constexpr double kUnitsPerDegree = 3200000.0;
// The latitude and longitude of a position that is not set.
constexpr double kNoPosition = 2147483647.0;
// Streams carry degrees as whole 1e-7 steps.
constexpr double kCoordinateStreamScale = 10000000.0;

// Rounded half away from zero into 32 bits, held at the limits; NaN gives 0.
int RoundToInt32(double v);
// The stream form of a degree or metre value: v x 1e7 rounded half away from zero. A value
// beyond +-214.7483647 (the no-position angles among them) and NaN become INT_MIN, the marker
// every stored file of the format holds for them; it reads back as -214.7483648.
int ToScaledValue(double v);
inline double FromScaledValue(int stored) { return stored / kCoordinateStreamScale; }
// Degrees to engine units, rounded half away from zero and held at the 32-bit limits (the
// no-position value saturates instead of overflowing).
int DegreesToUnits(double degrees);
inline double UnitsToDegrees(int units) { return units / kUnitsPerDegree; }

class CCoordinates : public qor::ICoordinates, public pz::IStreamSerializable, public pzAlloc {
public:
    CCoordinates() = default;
    CCoordinates(double latitude, double longitude, double altitude)
        : m_Latitude(latitude), m_Longitude(longitude), m_Altitude(altitude)
    {
    }
    CCoordinates(const pz::Vec2<int>& units, double altitude)
        : m_Latitude(UnitsToDegrees(units.y)), m_Longitude(UnitsToDegrees(units.x)), m_Altitude(altitude)
    {
    }
    CCoordinates(const qor::ICoordinates& other);
    CCoordinates(const CCoordinates& other);
    CCoordinates(CCoordinates&& other) : CCoordinates(static_cast<const CCoordinates&>(other)) {}
    CCoordinates& operator=(const qor::ICoordinates& other)
    {
        Assign(other);
        return *this;
    }
    CCoordinates& operator=(const CCoordinates& other)
    {
        Assign(other);
        return *this;
    }
    CCoordinates& operator=(CCoordinates&& other)
    {
        Assign(other);
        return *this;
    }

    void Set(double latitude, double longitude, double altitude)
    {
        m_Latitude = latitude;
        m_Longitude = longitude;
        m_Altitude = altitude;
    }

    // Assign writes every member: lists copy into the coordinates they hold.
    static constexpr bool kAssignsWhole = true;
    int Assign(const qor::ICoordinates& other) override;
    int Assign(double latitude, double longitude, double altitude, int) override
    {
        Set(latitude, longitude, altitude);
        return 0;
    }
    bool Equals(const qor::ICoordinates& other) const override;
    double GetLatitude() const override { return m_Latitude; }
    void SetLatitude(double latitude) override { m_Latitude = latitude; }
    double GetLongitude() const override { return m_Longitude; }
    void SetLongitude(double longitude) override { m_Longitude = longitude; }
    double GetAltitude() const override { return m_Altitude; }
    void SetAltitude(double altitude) override { m_Altitude = altitude; }
    bool HasCoordinates() const override;
    double GetDistance(const qor::ICoordinates& other) const override;
    double GetAzimuth(const qor::ICoordinates& other) const override;
    int GetSceneObject() const override { return 0; }
    void SetSceneObject(int) override {}
    int SetFromPositionInList(const qor::IList<qor::ICoordinates>& list, double fraction) override;
    void Reset() override { Clear(); }

    bool LoadFrom(pz::Stream& stream) override;
    bool SaveTo(pz::Stream& stream) const override;
    virtual void Clear() { Set(kNoPosition, kNoPosition, 0.0); }

    bool operator==(const qor::ICoordinates& other) const { return Equals(other); }
    bool operator!=(const qor::ICoordinates& other) const { return !Equals(other); }

    pz::Vec2<int> ToVec2i() const { return pz::Vec2<int>(DegreesToUnits(m_Longitude), DegreesToUnits(m_Latitude)); }

private:
    double m_Latitude = kNoPosition;
    double m_Longitude = kNoPosition;
    double m_Altitude = 0.0;
};

} // namespace qorImpl
