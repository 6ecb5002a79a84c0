/*
 * Writes coordinates back out as NMEA sentences. NmeaEncoder::Write goes through the coordinate
 * lists and picks the sentence kind from a point's stored sentence id or, without one, alternates
 * between GGA and RMC. The builders start a body with the sentence id and add fields through the
 * Append helpers, which put the comma before the value, so an unset value still holds its place.
 * Emit then adds the checksum and the line end. NmeaChecksum is shared with the decoder, which
 * verifies lines with it.
 */
#include <EventSource/GeoParser/NmeaEncoder.h>

#include <Platform/DateTime/Time.h>

#include <cstdio>
#include <cstring>

namespace geoparser {

namespace {

constexpr double kUnitsPerDegree = 3200000.0;
constexpr double kKnotsPerMetreSecond = 1.94384;

// Absence is marked by kNotSetDouble or INT_MAX, so zero stays a real value that gets written.
bool Given(double v) { return v != kNotSetDouble; }
bool Given(int32 v) { return v != INT_MAX; }

// A character that would end a field, the sentence or the line, or forge a checksum.
bool Breaks(char c)
{
    // The cast to uint8 matters where char is signed: without it, bytes from 0x80 up, as in UTF-8
    // text, would be negative and count as control characters.
    return c == '$' || c == '*' || c == ',' || uint8(c) < 0x20 || c == 0x7F;
}

// Text with a breaking character is dropped whole rather than cut. The comma is already out by
// then, so the field is merely empty and later ones keep their index.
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

// "%.3f" with a decimal point whatever the C locale says: a decimal comma would split the field.
void AppendNumber(pz::StringA& out, double v)
{
    // The largest double has 309 digits before the point, so 512 bytes hold it with comma, sign
    // and decimals.
    char text[512];
    std::snprintf(text, sizeof text, ",%.3f", v);
    // Starts after the first character, which is the field separator and must stay a comma:
    // ",545,400" becomes ",545.400".
    for (char* c = text + 1; *c; ++c)
        if (*c == ',')
            *c = '.';
    out.Append(text);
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

void AppendPosition(pz::StringA& out, const TCoordinate& point)
{
    // Latitude is in y and goes first, because NMEA puts latitude before longitude.
    const std::pair<pz::StringA, pz::StringA> texts = ConvertDecimalToDegreesAndMinutes(
        double(point.m_position.y) / kUnitsPerDegree, double(point.m_position.x) / kUnitsPerDegree);
    out.Append(",");
    out.Append(texts.first.GetString());
    out.Append(",");
    out.Append(texts.second.GetString());
}

// The line with its "*HH\n" onto the stream.
void Emit(const pz::StringA& body, pz::Stream& stream)
{
    // The body must not contain a "*" yet, since NmeaChecksum stops at the first one and would
    // leave the rest out of the sum.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\n", NmeaChecksum(body.GetString()));
    stream.Write(body.GetString());
    stream.Write(tail);
}

void GsvToStream(const TCoordinate& point, pz::Stream& stream)
{
    if (point.m_satellitesInView.empty())
        return;
    pz::StringA body("$GPGSV");
    const PointDescription* d = point.m_pointDescription.get();
    AppendOptional(body, d ? d->m_gsvMessagesCount : INT_MAX);
    AppendOptional(body, d ? d->m_gsvMessageNumber : INT_MAX);
    for (const pz::shared_ptr<GPGSVFields>& s : point.m_satellitesInView) {
        // A null entry is replaced by a default one, so it still takes up its four fields and the
        // satellites after it stay aligned.
        const GPGSVFields entry = s ? *s : GPGSVFields();
        AppendOptional(body, entry.m_satelliteId);
        AppendOptional(body, entry.m_elevation);
        AppendOptional(body, entry.m_azimuth);
        AppendOptional(body, entry.m_snr);
    }
    Emit(body, stream);
}

void GsaToStream(const TCoordinate& point, pz::Stream& stream)
{
    pz::StringA body("$GPGSA");
    const PointDescription* d = point.m_pointDescription.get();
    AppendChar(body, d ? d->m_selectionMode : 0);
    AppendOptional(body, d ? d->m_fixType : INT_MAX);
    // An id of 0 is written as an empty field.
    for (int id : point.m_satellitesUsed)
        AppendOptional(body, id == 0 ? INT_MAX : int32(id));
    if (point.m_dilution) {
        AppendOptional(body, point.m_dilution->m_pdop);
        AppendOptional(body, point.m_dilution->m_hdop);
        AppendOptional(body, point.m_dilution->m_vdop);
    }
    Emit(body, stream);
}

} // namespace

// XOR of the bytes between a leading "$" and the first "*" or the end, so it takes both an
// unfinished body and a complete line. For "$GP*" that is 0x47 ^ 0x50 = 0x17. The text must not be
// null.
unsigned NmeaChecksum(const char* text)
{
    if (*text == '$')
        ++text;
    unsigned sum = 0;
    for (; *text && *text != '*'; ++text)
        sum ^= uint8(*text);
    return sum;
}

void GPGGA_MsgToStream(const TCoordinate& point, pz::Stream& stream)
{
    // Time, fix quality and altitude come from the extra data, so without it no sentence is
    // written. The dilution may be absent on its own and then leaves one empty field.
    if (!point.m_extraData)
        return;
    const ExtraData& extra = *point.m_extraData;
    pz::StringA body("$GPGGA");
    AppendText(body, extra.m_utcTime);
    AppendPosition(body, point);
    AppendOptional(body, extra.m_fixQuality);
    AppendOptional(body, extra.m_satellitesCount);
    AppendOptional(body, point.m_dilution ? point.m_dilution->m_hdop : kNotSetDouble);
    AppendOptional(body, extra.m_altitude);
    AppendText(body, extra.m_altitudeUnit);
    AppendOptional(body, extra.m_geoidSeparation);
    AppendText(body, extra.m_geoidSeparationUnit);
    // Ends the sentence with an empty field and a fixed "0000"; the decoder's GPGGA function reads
    // neither.
    body.Append(",,0000");
    Emit(body, stream);
}

void GPRMC_MsgToStream(const TCoordinate& point, pz::Stream& stream)
{
    if (!point.m_extraData)
        return;
    const ExtraData& extra = *point.m_extraData;
    pz::StringA body("$GPRMC");
    AppendText(body, extra.m_utcTime);
    AppendChar(body, extra.m_status);
    AppendPosition(body, point);
    // The stored speed is in metres per second. A decoded 22.4 knots comes back as "22.400",
    // because the small mismatch of the two factors vanishes at three decimals. The unset marker
    // must be tested before multiplying, or it would no longer be recognised.
    if (Given(extra.m_speed))
        AppendNumber(body, extra.m_speed * kKnotsPerMetreSecond);
    else
        body.Append(",");
    AppendOptional(body, extra.m_course);
    AppendText(body, extra.m_date);
    // The variation and its direction are written together or not at all; both branches add two
    // fields, so the count stays the same.
    if (Given(extra.m_magneticVariation) && extra.m_magneticVariationDirection != 0 &&
        !Breaks(extra.m_magneticVariationDirection)) {
        AppendNumber(body, extra.m_magneticVariation);
        AppendChar(body, extra.m_magneticVariationDirection);
    } else {
        body.Append(",,");
    }
    Emit(body, stream);
}

// The last metadata item decides the creator, and an empty one means neither header line is
// written. Write calls this before any point, so the header comes first.
void NmeaEncoder::AddXqHeader(pz::Stream& stream, const pz::vector<pz::shared_ptr<TGenericType>>& items)
{
    pz::StringA creator;
    for (const pz::shared_ptr<TGenericType>& item : items)
        if (item && item->m_type == Metadata)
            creator = static_cast<const TMetadata&>(*item).m_creator;
    if (creator.IsEmpty())
        return;
    pz::Time now;
    now.SetLocalTime();
    const pz::StringA date(now.Format(pz::Time::eDate));
    pz::StringA line;
    line.Format_("$PZ_LOG, Generated by %s on %s ", date.GetString(), creator.GetString());
    Emit(line, stream);
    Emit(pz::StringA("$GPMAP, World, from Dep to Dest "), stream);
}

void NmeaEncoder::GenericDataToStream(const TCoordinate& coordinate, pz::Stream& stream, bool& wasGprmcMsg)
{
    if (!coordinate.m_extraData)
        return;
    // The flag says which kind is due now: true writes RMC, false GGA. Three points with extra
    // data in a row give GGA, RMC, GGA. A point without extra data returns above and does not use
    // up a turn.
    if (wasGprmcMsg)
        GPRMC_MsgToStream(coordinate, stream);
    else
        GPGGA_MsgToStream(coordinate, stream);
    wasGprmcMsg = !wasGprmcMsg;
}

bool NmeaEncoder::Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& stream)
{
    if (items.empty())
        return false;
    stream.SeekStart();
    AddXqHeader(stream, items);
    // Declared outside the loops, so the alternation carries on from one coordinate list to the
    // next.
    bool wasGprmcMsg = false;
    for (const pz::shared_ptr<TGenericType>& item : items) {
        // Points and tracks outside a coordinate list are passed over, and the result is true even
        // if no sentence comes out.
        if (!item || item->m_type != CoordinateList)
            continue;
        for (const TCoordinate& c : static_cast<const TCoordinateList&>(*item).m_coordinates) {
            if (c.m_position.x == INT_MAX && c.m_position.y == INT_MAX)
                continue;
            if (!c.m_pointDescription || c.m_pointDescription->m_sentenceId.IsEmpty()) {
                GenericDataToStream(c, stream, wasGprmcMsg);
                continue;
            }
            // The stored id includes the "$", as the decoder keeps the first field unchanged. A
            // point with an id of some other kind writes nothing.
            const char* id = c.m_pointDescription->m_sentenceId.GetString();
            if (std::strncmp(id, "$GPGGA", 6) == 0)
                GPGGA_MsgToStream(c, stream);
            else if (std::strncmp(id, "$GPRMC", 6) == 0)
                GPRMC_MsgToStream(c, stream);
            else if (std::strncmp(id, "$GPGSV", 6) == 0)
                GsvToStream(c, stream);
            else if (std::strncmp(id, "$GPGSA", 6) == 0)
                GsaToStream(c, stream);
        }
    }
    return true;
}

} // namespace geoparser
