#pragma once
// The common model of the geographic file codecs (GPX, NMEA, KML, GeoJSON), their interfaces and
// their two factories. Decoders hand each item to the caller's callback while they read.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

namespace geoparser {

// The unset double of the records: 1e-5 as a float, widened.
constexpr double kNotSetDouble = static_cast<double>(1e-5f);

// Latitude and longitude in degrees as the two-field NMEA texts "DDMM.mmmm,N" and
// "DDDMM.mmmm,E": minutes to 1/10,000, rounded (so never "60.0000"); "S" and "W" for 0 and below.
// A value that is no number is written as 0.
inline std::pair<pz::StringA, pz::StringA> ConvertDecimalToDegreesAndMinutes(double latitude, double longitude)
{
    const auto text = [](double degrees, bool isLatitude) {
        double a = std::fabs(degrees);
        if (!(a < 1e9))
            a = 0.0;
        // In 1/10,000 minute: rounding once keeps degrees, minutes and decimals consistent.
        const long long units = std::llround(a * 600000.0);
        const long long d = units / 600000, m = (units % 600000) / 10000, f = units % 10000;
        const char hemisphere = degrees > 0.0 ? (isLatitude ? 'N' : 'E') : (isLatitude ? 'S' : 'W');
        char out[48];
        std::snprintf(out, sizeof out, isLatitude ? "%02lld%02lld.%04lld,%c" : "%03lld%02lld.%04lld,%c", d, m, f,
                      hemisphere);
        return pz::StringA(out);
    };
    return std::make_pair(text(latitude, true), text(longitude, false));
}

// Degrees to engine units (1/3,200,000 degree), halves away from zero; out of the integer's range
// (or no number) the nearest bound rather than undefined behaviour.
inline int DegreesToUnits(double degrees)
{
    const double v = std::round(degrees * 3200000.0);
    if (!(v > -2147483648.0))
        return INT_MIN;
    if (!(v < 2147483647.0))
        return INT_MAX;
    return static_cast<int>(v);
}

struct PointOfDillution {
    double m_hdop = kNotSetDouble;
    double m_vdop = kNotSetDouble;
    double m_pdop = kNotSetDouble;
};

struct ExtraData {
    double m_magneticVariation = kNotSetDouble;
    // The one double that starts at 0: every point with extra data carries an altitude.
    double m_altitude = 0.0;
    double m_speed = kNotSetDouble;
    pz::StringA m_speedUnit{"m/s"};
    double m_course = kNotSetDouble;
    pz::StringA m_utcTime;
    pz::StringA m_date;
    pz::StringA m_isoTime;
    pz::StringA m_altitudeUnit;
    pz::StringA m_geoidSeparationUnit{"M"};
    int32 m_fixQuality = INT_MAX;
    char m_status = 0;
    double m_geoidSeparation = kNotSetDouble;
    char m_magneticVariationDirection = 0;
    int32 m_satellitesCount = INT_MAX;
};

struct PointDescription {
    pz::StringA m_name;
    pz::StringA m_source;
    pz::StringA m_link;
    pz::StringA m_symbol;
    pz::StringA m_description;
    // First field of the NMEA sentence that filled the point.
    pz::StringA m_sentenceId;
    int32 m_gsvMessagesCount = INT_MAX;
    int32 m_gsvMessageNumber = INT_MAX;
    char m_selectionMode = 0;
    int32 m_fixType = INT_MAX;
};

// One satellite in view.
struct GPGSVFields {
    int32 m_satelliteId = INT_MAX;
    int32 m_elevation = INT_MAX;
    int32 m_azimuth = INT_MAX;
    int32 m_snr = INT_MAX;
};

// One point of a track, route or waypoint list. Copies share the three optional parts and the
// satellite entries (the pointers are copied, not what they point to); a move empties the source.
struct TCoordinate {
    // Engine units, x longitude; (INT_MAX, INT_MAX) is a point without position.
    pz::Vec2<int> m_position{INT_MAX, INT_MAX};
    pz::vector<int> m_satellitesUsed;
    pz::vector<pz::shared_ptr<GPGSVFields>> m_satellitesInView;
    pz::shared_ptr<PointOfDillution> m_dilution;
    pz::shared_ptr<ExtraData> m_extraData;
    pz::shared_ptr<PointDescription> m_pointDescription;
};

enum EGenericType : int32 {
    Metadata = 0,
    CoordinateList = 1,
    Point = 2,
    Track = 3,
    Route = 4,
    Description = 5,
    RoutePoint = 6
};

enum EFileType : int32 { GPX = 0, NMEA = 1, KML = 2, GeoJSON = 3 };

// The head of every item; the item is read as the class of its m_type.
struct TGenericType {
    explicit TGenericType(EGenericType type) : m_type(type) {}
    EGenericType m_type;
};

// Kinds 2 (Point) and 6 (RoutePoint).
struct TPoint : TGenericType {
    TPoint() : TGenericType(Point) {}
    TCoordinate m_coordinate;
    // 0 a track or route point, 1 a waypoint.
    int32 m_pointKind = 0;
};

struct TCoordinateList : TGenericType {
    TCoordinateList() : TGenericType(CoordinateList) {}
    pz::vector<TCoordinate> m_coordinates;
};

struct TTrack : TGenericType {
    TTrack() : TGenericType(Track) {}
    pz::StringA m_name;
    pz::vector<TCoordinate> m_coordinates;
    // All bits set: absent.
    uint32 m_travelTime = 4294967295u;
    uint32 m_travelDistance = 4294967295u;
};

// A planned route: its points in travel order, each with its description.
struct TRoute : TGenericType {
    TRoute() : TGenericType(Route) {}
    pz::vector<TCoordinate> m_coordinates;
};

// File metadata (encoders only).
struct TMetadata : TGenericType {
    TMetadata() : TGenericType(Metadata) {}
    pz::StringA m_creator;
};

// Name and description of a placemark (decoders only).
struct TDescription : TGenericType {
    TDescription() : TGenericType(Description) {}
    pz::StringW m_name;
    pz::StringW m_description;
};

// What a decoder reads and reports; callers set all six.
struct DecoderSettings {
    bool m_readExtraData = false;
    bool m_tracksAsList = false;
    bool m_waypointsAsPoints = false;
    bool m_trackPointsAsPoints = false;
    bool m_waypointsAsList = false;
    bool m_routes = false;
};

// Receives each decoded item (owned by the decoder, alive for the call) and the input consumed
// in percent; false asks the decoder to stop.
using TDecodeCallback = pz::function<bool, EGenericType, void*, int>;

class IGeographicFileEncoder : public pzAlloc {
public:
    // Owned by a shared pointer made for the concrete class, hence no virtual destructor.
    // Writes the whole file from the stream's start; false, with nothing written, for an empty list.
    virtual bool Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& stream) = 0;

    using TMaker = std::function<pz::shared_ptr<IGeographicFileEncoder>(EFileType)>;
    // The encoder of a type 0..3; empty for any other type.
    static pz::shared_ptr<IGeographicFileEncoder> CreateEncoder(EFileType type);
    // A maker set here answers in place of the codecs (tests stand their fakes in with it).
    static void SetMaker(TMaker maker) { Maker() = std::move(maker); }

protected:
    ~IGeographicFileEncoder() = default;

private:
    static TMaker& Maker()
    {
        static TMaker maker;
        return maker;
    }
};

class AbstractGeographicFileEncoder : public IGeographicFileEncoder {
protected:
    ~AbstractGeographicFileEncoder() = default;
};

class IGeographicFileDecoder : public pzAlloc {
public:
    virtual ~IGeographicFileDecoder() = default;
    // Reports the stream's items through the callback; false when the stream is not open, empty or
    // cannot be parsed, or the callback stopped it (error, when given, then gets the parser's text).
    virtual bool Decode(pz::Stream& stream, pz::StringA* error) = 0;

    using TMaker =
        std::function<pz::shared_ptr<IGeographicFileDecoder>(TDecodeCallback, EFileType, const DecoderSettings&)>;
    // The decoder of a type 0..3 holding copies of callback and settings; empty for any other type.
    static pz::shared_ptr<IGeographicFileDecoder> CreateDecoder(TDecodeCallback callback, EFileType type,
                                                                 const DecoderSettings& settings);
    // A maker set here answers in place of the codecs (tests stand their fakes in with it).
    static void SetMaker(TMaker maker) { Maker() = std::move(maker); }

private:
    static TMaker& Maker()
    {
        static TMaker maker;
        return maker;
    }
};

class AbstractGeographicFileDecoder : public IGeographicFileDecoder {
public:
    AbstractGeographicFileDecoder(TDecodeCallback callback, const DecoderSettings& settings)
        : m_callback(std::move(callback)), m_settings(settings)
    {
    }

    const TDecodeCallback& GetCallback() const { return m_callback; }
    const DecoderSettings& GetSettings() const { return m_settings; }

protected:
    TDecodeCallback m_callback;
    DecoderSettings m_settings;
};

} // namespace geoparser
