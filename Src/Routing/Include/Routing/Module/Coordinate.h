#pragma once
// The routing layer's coordinate: WGS84 degrees with an optional altitude in metres, and flags
// telling which of the three were ever given. The forms ending in N read and write engine units
// (1/3,200,000 degree, x longitude, y latitude). Flags are only ever added: a coordinate loses
// them only by being made anew.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class ICoordinate : public pzAlloc {
public:
    // A new default coordinate (not valid, no altitude); empty when the heap is exhausted.
    static pz::shared_ptr<ICoordinate> Produce();
    // Set at these degrees, without altitude (-32640) or at altitude metres; or at an engine
    // point without altitude. Empty when the heap is exhausted.
    static pz::shared_ptr<ICoordinate> Produce(double latitude, double longitude);
    static pz::shared_ptr<ICoordinate> Produce(double latitude, double longitude, double altitude);
    static pz::shared_ptr<ICoordinate> Produce(const pz::Vec2<int>& units);

    virtual ~ICoordinate() = default;
    virtual double GetLatitude() const = 0;
    // Stores the value as given; outside [-90, 90] it is reported, never clamped.
    virtual void SetLatitude(double latitude) = 0;
    virtual double GetLongitude() const = 0;
    // Stores the value as given; outside [-180, 180] it is reported, never clamped.
    virtual void SetLongitude(double longitude) = 0;
    virtual double GetAltitude() const = 0;
    virtual void SetAltitude(double altitude) = 0;
    // Engine units, rounded half away from zero; beyond the int range they saturate, NaN gives 0.
    virtual pz::Vec2<int> Vec2iN() const = 0;
    // Vec2iN with the altitude truncated to whole metres as z.
    virtual pz::Vec3<int> Vec3iN() const = 0;
    // Engine units, not rounded.
    virtual pz::Vec2<double> Vec2dN() const = 0;
    // Degrees as (longitude, latitude).
    virtual pz::Vec2<double> Vec2d() const = 0;
    // Latitude and longitude were both given.
    virtual bool IsValid() const = 0;
    virtual bool HasAltitude() const = 0;
    // Copies the three numbers of c and adds c's validity and altitude flags.
    virtual void Assign(const ICoordinate& c) = 0;
    // c's position; the target's own altitude stays when it has one.
    virtual void AssignAtAltitude(const ICoordinate& c) = 0;
    // Degrees as (longitude, latitude); the altitude stays.
    virtual void Assign(const pz::Vec2<double>& degrees) = 0;
    // Engine units; the altitude stays.
    virtual void AssignN(const pz::Vec2<int>& units) = 0;
    virtual void AssignN(const pz::Vec2<double>& units) = 0;
    // The three numbers exactly equal; flags are not compared and NaN never equals.
    virtual bool operator==(const ICoordinate& c) const = 0;
    virtual bool operator!=(const ICoordinate& c) const = 0;
};

class CCoordinate : public ICoordinate {
public:
    CCoordinate() = default;
    // A copy keeps the flags exactly; the assignments below only add them.
    CCoordinate(const CCoordinate& other) = default;
    CCoordinate& operator=(const CCoordinate& other);
    CCoordinate& operator=(const ICoordinate& other);

    inline double GetLatitude() const override;
    inline void SetLatitude(double latitude) override;
    inline double GetLongitude() const override;
    inline void SetLongitude(double longitude) override;
    inline double GetAltitude() const override;
    inline void SetAltitude(double altitude) override;
    inline pz::Vec2<int> Vec2iN() const override;
    inline pz::Vec3<int> Vec3iN() const override;
    inline pz::Vec2<double> Vec2dN() const override;
    inline pz::Vec2<double> Vec2d() const override;
    inline bool IsValid() const override;
    inline bool HasAltitude() const override;
    void Assign(const ICoordinate& c) override;
    void AssignAtAltitude(const ICoordinate& c) override;
    inline void Assign(const pz::Vec2<double>& degrees) override;
    inline void AssignN(const pz::Vec2<int>& units) override;
    inline void AssignN(const pz::Vec2<double>& units) override;
    bool operator==(const ICoordinate& c) const override;
    bool operator!=(const ICoordinate& c) const override;

    // The point of segment a-b nearest to p, measured in a local metric frame; the altitude is
    // interpolated when both ends have one, else the target's stays.
    void AssignOnSegment(const ICoordinate& a, const ICoordinate& b, const ICoordinate& p);
    // The point at distance d from a toward b on a segment of the given length (same unit, length
    // > 0 when a and b differ); d is not clamped, so outside [0, length] it extrapolates.
    void AssignOnSegment(const ICoordinate& a, const ICoordinate& b, double d, double length);

private:
    // The online answer's decoder writes the flags as the service sent them.
    friend class CRouteAnswerAccess;

    enum : uint8 { kLatitudeSet = 0x1, kLongitudeSet = 0x2, kAltitudeSet = 0x4 };

    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_altitude = -32640.0;
    uint8 m_flags = 0;
};

#include <Routing/Helpers/RoutingHelpers.h>
