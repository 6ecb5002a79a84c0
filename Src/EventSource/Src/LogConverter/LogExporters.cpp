/*
 * Writes recorded positions as NMEA sentences, KML or GeoJSON, and positions, device motion and
 * camera frames as semicolon-separated lines. An Export method gives ExportRecords the output,
 * m_buffer, a function for a record and one for the end of the document. KML and GeoJSON write
 * their opening text in the constructor and their closing text in the end function, so the two
 * must stay matched. The NMEA and semicolon formats have no closing text.
 */
#include <EventSource/LogConverter/LogExporters.h>

#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Platform/DateTime/Time.h>

#include <string>
#include <utility>

namespace esm {
namespace logconverter {

namespace log_exporters {

constexpr int32 kLineStringPoints = 15000;
// A speed of 10 m/s becomes 19.438 in the RMC sentence.
constexpr double kKnotsPerMetrePerSecond = 1.94384;

// "*%02X\n" of the XOR of the bytes after a leading '$' up to the first '*' or the end: the
// NMEA 0183 checksum with the line's end.
pz::StringA GetStringCheckSum(const pz::StringA& sentence)
{
    const char* c = sentence.GetString();
    if (*c == '$')
        ++c;
    // For "$AB" this is 0x41 ^ 0x42 = 0x03, so the result is "*03" and a newline.
    unsigned sum = 0;
    for (; *c && *c != '*'; ++c)
        sum ^= static_cast<unsigned char>(*c);
    pz::StringA text;
    text.Format_("*%02X\n", sum & 0xFF);
    return text;
}

// Returns an owning string, so callers can pass its c_str to PutF after the temporary platform
// strings are gone.
std::string Utf8Time(long timestampMs) { return pz::StringA(ConvertTimeToISO8601(timestampMs)).GetPtr(); }

} // namespace log_exporters

// Writes two sentences for a position: GGA with altitude and accuracy, then RMC with speed and
// date. The position must not be null.
void NmeaExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    const pz::Time time = LongTimestampToTime(position->GetAcquisitionTimestamp());
    pz::Time::PDateTime at;
    time.GetDateTime(at);
    pz::StringA clock, date, sentence;
    // The width 6 covers the point and three decimals, so 5 s and 70 ms give "05.070" and
    // 12:34:05.070 becomes "123405.070".
    clock.Format_("%02d%02d%06.3f", at.hour, at.minute, at.second + at.millisecond / 1000.0);
    date.Format_("%02d%02d%02d", at.day, at.month, at.year % 100);
    // Minutes rounded to four decimals with 60 carried into the degrees.
    const std::pair<pz::StringA, pz::StringA> angles =
        geoparser::ConvertDecimalToDegreesAndMinutes(position->GetLatitude(), position->GetLongitude());
    // The fix quality 1 and the satellite count 03 are constants, not values from the position.
    sentence.Format_("$GPGGA,%s,%s,%s,1,03,%.1f,%.1f,M,,,,0000", clock.GetString(), angles.first.GetString(),
                     angles.second.GetString(), position->GetHorizontalAccuracy() / 5, position->GetAltitude());
    // The checksum is taken over the finished sentence and appended after it; a field changed
    // later would no longer match.
    sentence.Append(log_exporters::GetStringCheckSum(sentence).GetString(), -1);
    Put(m_buffer, sentence.GetString());
    // The field between speed and date is the course; it is left empty here.
    sentence.Format_("$GPRMC,%s,A,%s,%s,%.3f,,%s,,", clock.GetString(), angles.first.GetString(),
                     angles.second.GetString(), position->GetSpeed() * log_exporters::kKnotsPerMetrePerSecond,
                     date.GetString());
    sentence.Append(log_exporters::GetStringCheckSum(sentence).GetString(), -1);
    Put(m_buffer, sentence.GetString());
}

int NmeaExporter::Export(pz::Stream& output)
{
    return ExportRecords(
        output, m_buffer, [this](const datatypes::IData& record) { TakePosition(*this, record); }, [] {});
}

KmlExporter::KmlExporter(const pz::StringW& logPath, EConverterType type) : AbstractLogExporter(logPath, type)
{
    InitKml();
}

namespace log_exporters {
// These three pieces are shared by the head, the split in AddPosition and the closing text. A line
// is open, coordinates open, points, close; a tag added to one piece needs its partner in another.
const char* const kLineStringOpen = "      <LineString>\n      <extrude>false</extrude>\n      <tessellate>true</tessellate>\n";
const char* const kCoordinatesOpen = "        <altitudeMode>clampToGround</altitudeMode>\n      <coordinates>\n";
const char* const kLineStringClose = "        </coordinates>\n      </LineString>\n";
} // namespace log_exporters

void KmlExporter::InitKml()
{
    m_pointCount = 0;
    pz::Time now;
    now.SetUniversalTime();
    const std::string time = log_exporters::Utf8Time(long(now.GetLongTimeStamp()));
    Put(m_buffer, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Put(m_buffer, "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n");
    Put(m_buffer, "  <Document>\n    <name>Tracks</name>\n    <open>1</open>\n");
    Put(m_buffer, "  <description>\n");
    // The HTML table sits in a CDATA section, so the XML parser takes its tags as plain text and
    // not as KML elements.
    Put(m_buffer, "  <![CDATA[<TABLE>\n");
    Put(m_buffer, "    <TR><TD><B>Created By:</B>Pellucor Navigation &amp; Maps</TD></TR>\n");
    PutF(m_buffer, "    <TR><TD><B>Creation Date: %s</B></TD></TR>\n", time.c_str());
    const pz::StringA address = GetInformationAddress();
    PutF(m_buffer, "    <TR><TD><B>For More Information:</B><a href = \"%s\">%s</a></TD></TR></TABLE>]]>\n",
         address.GetString(), address.GetString());
    Put(m_buffer, "  </description>\n");
    Put(m_buffer, "  <Folder>\n    <name>GPS data</name>\n    <open>1</open>\n");
    Put(m_buffer, "    <Placemark>\n      <name>Track</name>\n      <visibility>1</visibility>\n");
    Put(m_buffer, "      <Style>\n      <LineStyle>\n");
    // KML orders colour bytes as alpha, blue, green, red: alpha C0, blue FF, green A0, red 40.
    Put(m_buffer, "        <color>C0FFA040</color>\n        <width>5.0</width>\n");
    Put(m_buffer, "      </LineStyle>\n      </Style>\n");
    // MultiGeometry lets one placemark hold several line strings, which the split in AddPosition
    // relies on.
    Put(m_buffer, "      <MultiGeometry>\n");
    Put(m_buffer, log_exporters::kLineStringOpen);
    Put(m_buffer, log_exporters::kCoordinatesOpen);
}

void KmlExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    // KML wants the longitude first.
    PutF(m_buffer, "        %.8f,%.8f,%.8f\n", position->GetLongitude(), position->GetLatitude(), position->GetAltitude());
    // The point is already written when the count is checked, so a line string is closed after
    // 15001 points and a new one is opened at once. CloseKml can therefore count on an open line
    // string.
    if (++m_pointCount > log_exporters::kLineStringPoints) {
        Put(m_buffer, log_exporters::kLineStringClose);
        Put(m_buffer, log_exporters::kLineStringOpen);
        Put(m_buffer, log_exporters::kCoordinatesOpen);
        m_pointCount = 0;
    }
}

void KmlExporter::CloseKml()
{
    // Ends the elements from the inside out, in the reverse order of InitKml.
    Put(m_buffer, log_exporters::kLineStringClose);
    Put(m_buffer, "      </MultiGeometry>\n    </Placemark>\n");
    Put(m_buffer, "  </Folder>\n  </Document>\n</kml>\n");
}

int KmlExporter::Export(pz::Stream& output)
{
    return ExportRecords(
        output, m_buffer, [this](const datatypes::IData& record) { TakePosition(*this, record); },
        [this] { CloseKml(); });
}

GeoJsonExporter::GeoJsonExporter(const pz::StringW& logPath, EConverterType type) : AbstractLogExporter(logPath, type)
{
    InitGeoJson();
}

void GeoJsonExporter::InitGeoJson()
{
    // The count starts at 1 because it doubles as the point id in the output.
    m_pointCount = 1;
    Put(m_buffer, "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n");
}

void GeoJsonExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    // The comma goes before a feature and not after it, since JSON allows none behind the last
    // element. The first feature has count 1 and gets no comma.
    if (m_pointCount > 1)
        Put(m_buffer, ",\n");
    const std::string time = log_exporters::Utf8Time(position->GetAcquisitionTimestamp());
    // Speed and accuracies are written as the position gives them, without the division by 5 or
    // the knot conversion used for NMEA.
    PutF(m_buffer,
         "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, \"track_seg_point_id\" "
         ": %d, \"ele\" : %.5f, \"time\" : \"%s\", \"speed\" : %.5f, \"speedUnit\" : \"m/s\", ",
         m_pointCount, position->GetAltitude(), time.c_str(), position->GetSpeed());
    PutF(m_buffer,
         "\"course\" : %.5f, \"courseAcc\" : %.5f, \"fixQuality\" : %d, \"horizontalAcc\" : %.5f, \"speedAcc\" : "
         "%.5f, \"verticalAcc\" : %.5f },",
         position->GetCourse(), position->GetCourseAccuracy(), int(position->GetFixQuality()),
         position->GetHorizontalAccuracy(), position->GetSpeedAccuracy(), position->GetVerticalAccuracy());
    // GeoJSON also puts the longitude first; the altitude is only in the "ele" property.
    PutF(m_buffer, "\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [%.10f,%.10f] } }",
         position->GetLongitude(), position->GetLatitude());
    ++m_pointCount;
}

// Closes the features array and the outer object opened in InitGeoJson.
void GeoJsonExporter::CloseGeoJson() { Put(m_buffer, "\n]\n}\n"); }

int GeoJsonExporter::Export(pz::Stream& output)
{
    return ExportRecords(
        output, m_buffer, [this](const datatypes::IData& record) { TakePosition(*this, record); },
        [this] { CloseGeoJson(); });
}

// Uses its own function for records, because it handles more kinds than positions. Other kinds add
// no line, and neither does a record whose cast gives null.
int CSVExporter::Export(pz::Stream& output)
{
    const auto line = [this](const datatypes::IData& record) {
        // By kind: the vehicle's acceleration and rotation rate are other kinds and give no line.
        const long long at = record.GetAcquisitionTimestamp();
        switch (record.GetType()) {
        case datatypes::DT_Position:
            if (auto p = record.CastPtr<datatypes::IPosition>())
                PutF(m_buffer, "POSITION;timestamp=%lld;lat=%0.5lf;lon=%0.5lf;alt=%0.5lf;speed=%0.2lf\n", at,
                     p->GetLatitude(), p->GetLongitude(), p->GetAltitude(), p->GetSpeed() * 3.6);
            break;
        case datatypes::DT_DeviceAcceleration:
            if (auto a = record.CastPtr<datatypes::IDeviceAcceleration>())
                PutF(m_buffer, "ACCELERATION;timestamp=%lld;x=%0.5lf;y=%0.5lf;z=%0.5lf\n", at, a->GetX(), a->GetY(),
                     a->GetZ());
            break;
        case datatypes::DT_DeviceRotationRate:
            if (auto r = record.CastPtr<datatypes::IDeviceRotationRate>())
                PutF(m_buffer, "ROTATION;timestamp=%lld;x=%0.5lf;y=%0.5lf;z=%0.5lf\n", at, r->GetX(), r->GetY(),
                     r->GetZ());
            break;
        case datatypes::DT_CameraFrame:
            // Only the timestamp is written, so no cast to the frame type is needed.
            PutF(m_buffer, "FRAME;timestamp=%lld;\n", at);
            break;
        default:
            break;
        }
    };
    return ExportRecords(output, m_buffer, line, [] {});
}

} // namespace logconverter
} // namespace esm
