/*
 * Reads an NMEA log and hands its GGA, RMC, GSA and GSV sentences to a callback as coordinates.
 * NMEADecoder::Decode first reads the whole stream into lines, each with the progress reached,
 * then dispatches them by prefix to InternalNMEADecoder. There one shared routine splits the line,
 * checks field count and checksum, converts the position, lets a sentence-specific function fill
 * in extra data and reports the point. The settings decide whether points go out one at a time, as
 * a list at the end, or both. A line that fails a check is skipped without failing the file.
 */
#include <EventSource/GeoParser/NmeaDecoder.h>
#include <EventSource/GeoParser/NmeaEncoder.h>

#include <cstdio>
#include <cstring>

namespace geoparser {

namespace {

constexpr double kMinutesToDegrees = 0.0166666666666667;
constexpr double kKnotsToMetresPerSecond = 0.514444;

// The two characters after the last "*" must be the checksum of the line, in either case.
bool VerifyCheckSum(const pz::StringA& line)
{
    const char* text = line.GetString();
    const char* star = std::strrchr(text, '*');
    // Exactly two characters must follow the star, so a line that still ends in a carriage return
    // is rejected here.
    if (!star || std::strlen(star + 1) != 2)
        return false;
    char digits[4];
    // An XOR of bytes stays within 0xFF, so %02x gives two digits, and four bytes hold them with
    // the terminator.
    std::snprintf(digits, sizeof digits, "%02x", NmeaChecksum(text));
    return pz::StringA(star + 1, 2).FindNoCase(digits, 0) == 0;
}

// ddmm.mmmm (or dddmm.mmmm) in engine units as text; negative for the given letter.
pz::StringA ToUnitsText(const pz::StringA& value, const pz::StringA& hemisphere, char negative)
{
    // Empty text tells Decode that the position is missing; a number such as 0 could not, being a
    // valid coordinate.
    if (value.IsEmpty() || hemisphere.IsEmpty())
        return pz::StringA();
    const double a = value.ToFloat(0, 0);
    // Out of the integer's range (or no number) the cast below would be undefined.
    const double whole = std::trunc(a);
    const long long d = (whole > -9e15 && whole < 9e15) ? static_cast<long long>(whole) / 100 : 0;
    // For 4807.038, d is 48 and the remaining 7.038 minutes make 0.1173, so the result is 48.1173
    // degrees.
    double degrees = (a - double(d) * 100.0) * kMinutesToDegrees + double(d);
    if (hemisphere.GetString()[0] == negative)
        degrees = -degrees;
    // A 32-bit integer takes at most 11 characters with its sign, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", DegreesToUnits(degrees));
    return pz::StringA(text);
}

// This helper and the three after it leave the target untouched when the field is empty, so the
// structure keeps its initial value and a missing field is not mistaken for a zero.
void Number(const pz::StringA& field, double& out)
{
    if (!field.IsEmpty())
        out = field.ToFloat(0, 0);
}
void Integer(const pz::StringA& field, int32& out)
{
    if (!field.IsEmpty())
        out = field.ToInt(0, 0);
}
void Text(const pz::StringA& field, pz::StringA& out)
{
    if (!field.IsEmpty())
        out = field;
}
void Letter(const pz::StringA& field, char& out)
{
    if (!field.IsEmpty())
        out = field.GetString()[0];
}

} // namespace

NMEADecoder::NMEADecoder(TDecodeCallback callback, const DecoderSettings& settings)
    : AbstractGeographicFileDecoder(std::move(callback), settings)
{
}

NMEADecoder::~NMEADecoder() = default;

bool NMEADecoder::Decode(pz::Stream& stream, pz::StringA* /*error*/)
{
    // An empty stream is refused before its size becomes the divisor of the progress.
    if (!stream.IsOpen() || stream.GetSize() == 0)
        return false;
    const double size = double(stream.GetSize());
    stream.SeekStart();
    // A deque, since a vector grows by at most 1000 elements a time, copying all lines each time.
    pz::deque<InternalNMEADecoder::TLine> lines;
    size_t sentences = 0;
    for (pz::StringA line; stream.ReadLine(line); line = pz::StringA()) {
        m_progress = double(stream.Tell()) * 100.0 / size;
        // Counts the $GP lines of kinds that are not decoded too. A decoded line yields at most
        // one point, so the sum is an upper bound that suits Reserve.
        sentences += std::strncmp(line.GetString(), "$GP", 3) == 0;
        lines.push_back(InternalNMEADecoder::TLine(line, m_progress));
    }
    InternalNMEADecoder decoder(m_callback, m_settings);
    if (m_settings.m_waypointsAsList)
        decoder.Reserve(sentences);
    // The results of the line decoders are ignored: a bad line just adds no point, and Decode
    // still returns true.
    for (const InternalNMEADecoder::TLine& line : lines) {
        const char* text = line.first.GetString();
        if (std::strncmp(text, "$GPGGA", 6) == 0)
            decoder.DecodeGPGGALine(line);
        else if (std::strncmp(text, "$GPRMC", 6) == 0)
            decoder.DecodeGPRMCLine(line);
        else if (std::strncmp(text, "$GPGSV", 6) == 0)
            decoder.DecodeGPGSVLine(line);
        else if (std::strncmp(text, "$GPGSA", 6) == 0)
            decoder.DecodeGPGSALine(line);
    }
    if (m_settings.m_waypointsAsList && m_callback) {
        // Sent even when no point was decoded, so the receiver gets a last call at 100 with a list
        // that may be empty.
        TCoordinateList all = decoder.GetCoordinatesList();
        m_callback(CoordinateList, &all, 100);
    }
    return true;
}

InternalNMEADecoder::InternalNMEADecoder(TDecodeCallback callback, const DecoderSettings& settings)
    : m_callback(std::move(callback)), m_settings(settings)
{
}

// Splitting at "*" as well as "," makes the checksum a field of its own: the 15 data fields of a
// GPGGA sentence count as 16. The lower bound also protects the fixed indices used by the
// extra-field functions.
bool InternalNMEADecoder::Fields(const TLine& line, size_t least, size_t most, TFields& fields)
{
    line.first.Split(&fields, ",*", false);
    return fields.size() >= least && fields.size() <= most && VerifyCheckSum(line.first);
}

void InternalNMEADecoder::Report(TCoordinate&& point, double progress)
{
    if (m_settings.m_waypointsAsPoints && m_callback) {
        // The item lives on the stack, so the pointer is valid only during the callback and the
        // receiver must copy what it wants to keep.
        TPoint item;
        item.m_coordinate = point;
        item.m_pointKind = 1;
        // Rounded to the nearest percent but not below 1: 0.4 becomes 1 and 42.5 becomes 43.
        m_callback(Point, &item, progress < 1.0 ? 1 : int(progress + 0.5));
    }
    // Moving has to come last, because the item above is copied from the same point.
    if (m_settings.m_waypointsAsList)
        m_points.m_coordinates.push_back(std::move(point));
}

// The position is expected in four fields in a row: latitude, its hemisphere, longitude, its
// hemisphere. A latitudeField of 0 means the sentence has none, and the point keeps its initial
// position; index 0 is free for this because it holds the sentence id.
bool InternalNMEADecoder::Decode(const TLine& line, size_t least, size_t most, int latitudeField,
                                 void (*extra)(TFields, TCoordinate&))
{
    TFields fields;
    if (!Fields(line, least, most, fields))
        return false;
    TCoordinate point;
    if (latitudeField > 0) {
        const pz::StringA lat = ConvertNmeaLatToStrLat(fields[latitudeField], fields[latitudeField + 1]);
        const pz::StringA lon = ConvertNmeaLonToStrLon(fields[latitudeField + 2], fields[latitudeField + 3]);
        if (lat.IsEmpty() || lon.IsEmpty())
            return false;
        // Longitude goes into x and latitude into y, the reverse of their order in the sentence.
        point.m_position = pz::Vec2<int>(lon.ToInt(0, 0), lat.ToInt(0, 0));
    }
    if (m_settings.m_readExtraData)
        extra(fields, point);
    Report(std::move(point), line.second);
    return true;
}

bool InternalNMEADecoder::DecodeGPGGALine(const TLine& line) { return Decode(line, 16, 16, 2, &GPGGAExtraFields); }
bool InternalNMEADecoder::DecodeGPRMCLine(const TLine& line) { return Decode(line, 12, 15, 3, &GPRMCExtraFields); }
// Satellite sentences carry no position.
bool InternalNMEADecoder::DecodeGPGSALine(const TLine& line) { return Decode(line, 19, 19, 0, &GPGSAExtraFields); }
// Four leading fields, four satellites of four fields each and the checksum make 21, so a sentence
// listing fewer satellites without empty fields is skipped.
bool InternalNMEADecoder::DecodeGPGSVLine(const TLine& line) { return Decode(line, 21, 21, 0, &GPGSVExtraFields); }

void InternalNMEADecoder::GPGGAExtraFields(TFields fields, TCoordinate& point)
{
    // These parts are created only when extra data is wanted; otherwise the point keeps its
    // initial pointers, which is why the encoders test them before use.
    point.m_pointDescription = pz::make_shared<PointDescription>();
    point.m_dilution = pz::make_shared<PointOfDillution>();
    point.m_extraData = pz::make_shared<ExtraData>();
    ExtraData& extra = *point.m_extraData;
    Text(fields[0], point.m_pointDescription->m_sentenceId);
    Text(fields[1], extra.m_utcTime);
    Integer(fields[6], extra.m_fixQuality);
    Integer(fields[7], extra.m_satellitesCount);
    Number(fields[8], point.m_dilution->m_hdop);
    Number(fields[9], extra.m_altitude);
    // Any unit text is stored as "M"; the field only decides whether a unit is set at all.
    if (!fields[10].IsEmpty())
        extra.m_altitudeUnit = "M";
    Number(fields[11], extra.m_geoidSeparation);
    Text(fields[12], extra.m_geoidSeparationUnit);
}

void InternalNMEADecoder::GPRMCExtraFields(TFields fields, TCoordinate& point)
{
    point.m_pointDescription = pz::make_shared<PointDescription>();
    point.m_extraData = pz::make_shared<ExtraData>();
    ExtraData& extra = *point.m_extraData;
    Text(fields[0], point.m_pointDescription->m_sentenceId);
    Text(fields[1], extra.m_utcTime);
    Letter(fields[2], extra.m_status);
    // Speed is kept in metres per second, so 22.4 knots become about 11.52. GPRMC_MsgToStream
    // converts it back.
    if (!fields[7].IsEmpty())
        extra.m_speed = fields[7].ToFloat(0, 0) * kKnotsToMetresPerSecond;
    Number(fields[8], extra.m_course);
    Text(fields[9], extra.m_date);
    Number(fields[10], extra.m_magneticVariation);
    Letter(fields[11], extra.m_magneticVariationDirection);
}

void InternalNMEADecoder::GPGSAExtraFields(TFields fields, TCoordinate& point)
{
    point.m_dilution = pz::make_shared<PointOfDillution>();
    point.m_pointDescription = pz::make_shared<PointDescription>();
    PointDescription& d = *point.m_pointDescription;
    Text(fields[0], d.m_sentenceId);
    Letter(fields[1], d.m_selectionMode);
    Integer(fields[2], d.m_fixType);
    // Fields 3 to 14 are the twelve satellite slots. Empty ones are skipped, so the list holds
    // just the ids present and not their slot numbers.
    for (size_t i = 3; i <= 14; ++i)
        if (!fields[i].IsEmpty())
            point.m_satellitesUsed.push_back(fields[i].ToInt(0, 0));
    Number(fields[15], point.m_dilution->m_pdop);
    Number(fields[16], point.m_dilution->m_hdop);
    Number(fields[17], point.m_dilution->m_vdop);
}

void InternalNMEADecoder::GPGSVExtraFields(TFields fields, TCoordinate& point)
{
    point.m_pointDescription = pz::make_shared<PointDescription>();
    PointDescription& d = *point.m_pointDescription;
    Text(fields[0], d.m_sentenceId);
    Integer(fields[1], d.m_gsvMessagesCount);
    Integer(fields[2], d.m_gsvMessageNumber);
    // Satellite k starts at field 4 + 4 * k, so the last one takes fields 16 to 19 and the
    // checksum at 20 is not touched. The four values are assigned without the empty test that
    // Integer makes.
    for (size_t k = 0; k < 4; ++k) {
        pz::shared_ptr<GPGSVFields> s = pz::make_shared<GPGSVFields>();
        s->m_satelliteId = fields[4 + 4 * k].ToInt(0, 0);
        s->m_elevation = fields[5 + 4 * k].ToInt(0, 0);
        s->m_azimuth = fields[6 + 4 * k].ToInt(0, 0);
        s->m_snr = fields[7 + 4 * k].ToInt(0, 0);
        point.m_satellitesInView.push_back(s);
    }
}

// Only a capital "S" makes the latitude negative; any other letter leaves it positive.
pz::StringA InternalNMEADecoder::ConvertNmeaLatToStrLat(const pz::StringA& value, const pz::StringA& hemisphere)
{
    return ToUnitsText(value, hemisphere, 'S');
}

pz::StringA InternalNMEADecoder::ConvertNmeaLonToStrLon(const pz::StringA& value, const pz::StringA& hemisphere)
{
    return ToUnitsText(value, hemisphere, 'W');
}

} // namespace geoparser
