#pragma once
// The position record (kind 1): one fix with its provider, WGS84 coordinates, speed, course,
// their accuracies (-1 when absent), a fix quality and the satellite time, with the map-matching
// result that map matching attaches in memory (never written).
//
//   kind block:  03 | 08 provider code | 11 lat | 19 lon | 21 alt | 29 course | 31 speed
//                   | 39 h.acc | 41 v.acc | 49 speed acc | 51 course acc | 58 satellite time | 04
#include <EventSource/DataTypes/AbstractData.h>

namespace esm {
namespace datatypes {

class IMapMatchPosition;

// 0 unknown; the file readers give 1, the public sensor API 1 or 2, sensor fusion 3, the route
// simulator 5.
enum ELocationProvider : int32 {
    LP_Unknown = 0,
    LP_Provider1 = 1,
    LP_Provider2 = 2,
    LP_Provider3 = 3,
    LP_Provider4 = 4,
    LP_Provider5 = 5,
};

// 0 when the quality is not known.
enum EFixQuality : int32 {
    FQ_Unknown = 0,
    FQ_Quality1 = 1,
    FQ_Quality2 = 2,
    FQ_Quality3 = 3,
};

class IPosition : public AbstractData, public OfType<DT_Position> {
public:
    virtual long GetSatelliteTime() const = 0;
    virtual ELocationProvider GetProvider() const = 0;
    virtual double GetLatitude() const = 0;
    virtual double GetLongitude() const = 0;
    virtual double GetAltitude() const = 0;
    virtual double GetSpeed() const = 0;
    virtual double GetSpeedAccuracy() const = 0;
    virtual double GetCourse() const = 0;
    virtual double GetCourseAccuracy() const = 0;
    virtual double GetHorizontalAccuracy() const = 0;
    virtual double GetVerticalAccuracy() const = 0;
    virtual EFixQuality GetFixQuality() const = 0;
    virtual bool HasAltitude() const = 0;
    virtual bool HasSpeed() const = 0;
    virtual bool HasSpeedAccuracy() const = 0;
    virtual bool HasCourse() const = 0;
    virtual bool HasCourseAccuracy() const = 0;
    virtual bool HasHorizontalAccuracy() const = 0;
    virtual bool HasVerticalAccuracy() const = 0;
    // Empty when map matching attached nothing.
    virtual pz::shared_ptr<IMapMatchPosition> GetMapMatchPosition() = 0;

protected:
    using AbstractData::AbstractData;
};

class Position : public IPosition {
public:
    // The empty record: provider code 255, accuracies -1, everything else 0.
    Position();
    // The producers' record: the provider goes through the code table, the fix quality is kept.
    Position(long acquisitionTimestamp, long satelliteTime, ELocationProvider provider, double latitude,
             double longitude, double altitude, double course, double speed, double horizontalAccuracy,
             double verticalAccuracy, double speedAccuracy, double courseAccuracy, EFixQuality fixQuality);
    // From a stored provider code, kept as it is; the fix quality is derived from it.
    Position(long acquisitionTimestamp, long satelliteTime, signed char providerCode, double latitude,
             double longitude, double altitude, double course, double speed, double horizontalAccuracy,
             double verticalAccuracy, double speedAccuracy, double courseAccuracy);
    ~Position() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;
    // The fix quality derived from the decoded provider.
    bool end() override;

    long GetSatelliteTime() const override { return m_satelliteTime; }
    ELocationProvider GetProvider() const override;
    double GetLatitude() const override { return m_latitude; }
    double GetLongitude() const override { return m_longitude; }
    double GetAltitude() const override { return m_altitude; }
    double GetSpeed() const override { return m_speed; }
    double GetSpeedAccuracy() const override { return m_speedAccuracy; }
    double GetCourse() const override { return m_course; }
    double GetCourseAccuracy() const override { return m_courseAccuracy; }
    double GetHorizontalAccuracy() const override { return m_horizontalAccuracy; }
    double GetVerticalAccuracy() const override { return m_verticalAccuracy; }
    EFixQuality GetFixQuality() const override { return m_fixQuality; }
    bool HasAltitude() const override { return true; }
    bool HasSpeed() const override;
    bool HasSpeedAccuracy() const override { return m_speedAccuracy >= 0.0; }
    bool HasCourse() const override;
    bool HasCourseAccuracy() const override { return m_courseAccuracy >= 0.0; }
    bool HasHorizontalAccuracy() const override { return m_horizontalAccuracy >= 0.0; }
    bool HasVerticalAccuracy() const override { return m_verticalAccuracy >= 0.0; }
    pz::shared_ptr<IMapMatchPosition> GetMapMatchPosition() override { return m_mapMatchPosition; }

    void SetFixQuality(EFixQuality quality) { m_fixQuality = quality; }
    // The quality derived from GetProvider().
    void SetFixQuality();
    void SetMapMatchPosition(pz::shared_ptr<IMapMatchPosition> result) { m_mapMatchPosition = result; }

    // The fix quality, and the coordinates within 1e-9 and altitude, course, speed, speed and
    // horizontal accuracy within 9.999999747378752e-6 (a NaN passes); nothing else.
    bool operator==(const Position& other) const;
    bool operator!=(const Position& other) const { return !(*this == other); }

    // The code stored for a provider, and the provider a code stands for.
    static signed char ProviderCode(ELocationProvider provider);
    static ELocationProvider ProviderOf(signed char code);
    // Provider 1 gives 3, provider 2 gives 2, any other 0.
    static EFixQuality DerivedFixQuality(ELocationProvider provider);

private:
    signed char m_providerCode = -1; // the unknown code 255
    long m_satelliteTime = 0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_altitude = 0.0;
    double m_course = 0.0;
    double m_speed = 0.0;
    double m_speedAccuracy = -1.0;
    double m_horizontalAccuracy = -1.0;
    double m_verticalAccuracy = -1.0;
    double m_courseAccuracy = -1.0;
    EFixQuality m_fixQuality = FQ_Unknown;
    pz::shared_ptr<IMapMatchPosition> m_mapMatchPosition;
};

} // namespace datatypes
} // namespace esm
