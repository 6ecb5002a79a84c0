// The GGA and RMC sentences of the NMEA export of track points: the values read from an NMEA
// source are copied back, absent ones left empty.
#include <Engine/Navigation/GPSLogGenerator.h>
#include "NmeaText.h"

#include <cstdio>
#include <cstring>

namespace {

// Engine units per degree.
constexpr double kExportUnitsPerDegree = 3200000.0;
constexpr double kKnotsPerMetreSecond = 1.94384;

bool Given(double v) { return v != geoparser::kNotSetDouble; }
bool Given(int32 v) { return v != INT_MAX; }

// A character that would end a field, the sentence or the line, or forge a checksum.
bool Breaks(char c)
{
    return c == '$' || c == '*' || c == ',' || uint8(c) < 0x20 || c == 0x7F;
}

// Texts come from imported files: one that could break the sentence is left empty.
void AppendText(pz::StringA& out, const pz::StringA& text)
{
    out.Append(",");
    for (const char* c = text.GetString(); *c; ++c)
        if (Breaks(*c))
            return;
    out.Append(text.GetString());
}

void AppendChar(pz::StringA& out, char c)
{
    out.Append(",");
    if (c != 0 && !Breaks(c)) {
        const char text[2] = {c, 0};
        out.Append(text);
    }
}

void AppendNumber(pz::StringA& out, double v)
{
    out.Append(",");
    AppendNmeaNumber(out, "%.3f", v);
}

void AppendOptional(pz::StringA& out, double v)
{
    if (Given(v))
        AppendNumber(out, v);
    else
        out.Append(",");
}

void AppendOptional(pz::StringA& out, int32 v)
{
    out.Append(",");
    if (Given(v)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", v);
        out.Append(text);
    }
}

void AppendPosition(pz::StringA& out, const geoparser::TCoordinate& point)
{
    const std::pair<pz::StringA, pz::StringA> texts = geoparser::ConvertDecimalToDegreesAndMinutes(
        double(point.m_position.y) / kExportUnitsPerDegree, double(point.m_position.x) / kExportUnitsPerDegree);
    out.Append(",");
    out.Append(texts.first.GetString());
    out.Append(",");
    out.Append(texts.second.GetString());
}

// The checksum over the body after "$", then "*HH\n", onto the stream.
void Emit(const pz::StringA& body, pz::Stream& stream)
{
    const char* text = body.GetString() + 1;
    const char* star = std::strchr(text, '*');
    const int length = int(star ? star - text : std::strlen(text));
    char tail[8];
    const uint8 sum = length > 0 ? uint8(GPSLogGenerator::byteChecksum(text, length)) : 0;
    std::snprintf(tail, sizeof tail, "*%02X\n", unsigned(sum));
    stream.Write(body.GetString());
    stream.Write(tail);
}

} // namespace

void GPSLogGenerator::GPGGA_MsgToStream(geoparser::TCoordinate point, pz::Stream& stream)
{
    if (!point.m_extraData)
        return;
    const geoparser::ExtraData& extra = *point.m_extraData;
    pz::StringA body("$GPGGA");
    AppendText(body, extra.m_utcTime);
    AppendPosition(body, point);
    AppendOptional(body, extra.m_fixQuality);
    AppendOptional(body, extra.m_satellitesCount);
    AppendOptional(body, point.m_dilution ? point.m_dilution->m_hdop : geoparser::kNotSetDouble);
    AppendOptional(body, extra.m_altitude);
    AppendText(body, extra.m_altitudeUnit);
    AppendOptional(body, extra.m_geoidSeparation);
    AppendText(body, extra.m_geoidSeparationUnit);
    body.Append(",,0000");
    Emit(body, stream);
}

void GPSLogGenerator::GPRMC_MsgToStream(geoparser::TCoordinate point, pz::Stream& stream)
{
    if (!point.m_extraData)
        return;
    const geoparser::ExtraData& extra = *point.m_extraData;
    pz::StringA body("$GPRMC");
    AppendText(body, extra.m_utcTime);
    AppendChar(body, extra.m_status);
    AppendPosition(body, point);
    if (Given(extra.m_speed))
        AppendNumber(body, extra.m_speed * kKnotsPerMetreSecond);
    else
        body.Append(",");
    AppendOptional(body, extra.m_course);
    AppendText(body, extra.m_date);
    if (Given(extra.m_magneticVariation) && extra.m_magneticVariationDirection != 0 &&
        !Breaks(extra.m_magneticVariationDirection)) {
        AppendNumber(body, extra.m_magneticVariation);
        AppendChar(body, extra.m_magneticVariationDirection);
    } else {
        body.Append(",,");
    }
    Emit(body, stream);
}
