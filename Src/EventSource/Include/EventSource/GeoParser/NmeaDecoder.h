#pragma once
// Reads the GGA, RMC, GSA and GSV sentences of the GPS talker from an NMEA 0183 file: one waypoint
// per accepted sentence (never merged), and, if asked, all of them as one CoordinateList at the end.
// Every other line is ignored.
#include <EventSource/GeoParser/GeographicFile.h>

#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>

namespace geoparser {

class NMEADecoder : public AbstractGeographicFileDecoder {
public:
    NMEADecoder(TDecodeCallback callback, const DecoderSettings& settings);
    ~NMEADecoder() override;
    // The callback's answer is not heeded: every point is reported.
    bool Decode(pz::Stream& stream, pz::StringA* error) override;

private:
    // In percent, of the last line read.
    double m_progress = 0.0;
};

// The points of one Decode.
class InternalNMEADecoder {
public:
    using TLine = pz::pair<pz::StringA, double>;
    using TFields = pz::deque<pz::StringA>;

    InternalNMEADecoder(TDecodeCallback callback, const DecoderSettings& settings);

    // True when the line gave a point.
    bool DecodeGPGGALine(const TLine& line);
    bool DecodeGPRMCLine(const TLine& line);
    bool DecodeGPGSALine(const TLine& line);
    bool DecodeGPGSVLine(const TLine& line);

    static void GPGGAExtraFields(TFields fields, TCoordinate& point);
    static void GPRMCExtraFields(TFields fields, TCoordinate& point);
    static void GPGSAExtraFields(TFields fields, TCoordinate& point);
    static void GPGSVExtraFields(TFields fields, TCoordinate& point);

    // The engine coordinate as decimal text; empty when value or hemisphere is empty.
    static pz::StringA ConvertNmeaLatToStrLat(const pz::StringA& value, const pz::StringA& hemisphere);
    static pz::StringA ConvertNmeaLonToStrLon(const pz::StringA& value, const pz::StringA& hemisphere);

    TCoordinateList GetCoordinatesList() const { return m_points; }
    // Room for that many points in one step.
    void Reserve(size_t points) { m_points.m_coordinates.reserve(points); }

private:
    // The fields of a line of an accepted count with a sound checksum, else false.
    static bool Fields(const TLine& line, size_t least, size_t most, TFields& fields);
    // A line of least to most fields into a point, its position from the four fields from
    // latitudeField on (none for 0), its extra fields by extra.
    bool Decode(const TLine& line, size_t least, size_t most, int latitudeField, void (*extra)(TFields, TCoordinate&));
    void Report(TCoordinate&& point, double progress);

    TCoordinateList m_points;
    TDecodeCallback m_callback;
    DecoderSettings m_settings;
};

} // namespace geoparser
