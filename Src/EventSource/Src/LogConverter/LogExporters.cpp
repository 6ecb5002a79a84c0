#include <EventSource/LogConverter/LogExporters.h>

#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <Platform/DateTime/Time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace esm {
namespace logconverter {

namespace log_exporters {

constexpr int32 kLineStringPoints = 15000;
constexpr double kKnotsPerMetrePerSecond = 1.94384;

// "*%02X\n" of the XOR of the bytes after a leading '$' up to the first '*' or the end.
void AppendCheckSum(char* sentence, size_t size)
{
    const char* c = sentence[0] == '$' ? sentence + 1 : sentence;
    unsigned sum = 0;
    for (; *c && *c != '*'; ++c)
        sum ^= static_cast<unsigned char>(*c);
    const size_t used = std::strlen(sentence);
    std::snprintf(sentence + used, size - used, "*%02X\n", sum & 0xFF);
}

// ddmm.mmmm,H: two (latitude) or three (longitude) degree digits, the minutes, the hemisphere.
void Angle(char* out, size_t size, double value, int degreeDigits, char positive, char negative)
{
    const int whole = std::abs(int(value));
    const double minutes = (std::fabs(value) - whole) * 60;
    std::snprintf(out, size, "%0*d%07.4f,%c", degreeDigits, whole, minutes, value > 0 ? positive : negative);
}

std::string Utf8Time(long timestampMs) { return pz::StringA(ConvertTimeToISO8601(timestampMs)).GetPtr(); }

} // namespace log_exporters

void NmeaExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    pz::Time time;
    time.FromLongTimeStamp(int64(position->GetAcquisitionTimestamp()));
    pz::Time::PDateTime at;
    time.GetDateTime(at);
    char clock[32], lat[32], lon[32], date[16], sentence[256];
    std::snprintf(clock, sizeof clock, "%02d%02d%06.3f", at.hour, at.minute, at.second + at.millisecond / 1000.0);
    log_exporters::Angle(lat, sizeof lat, position->GetLatitude(), 2, 'N', 'S');
    log_exporters::Angle(lon, sizeof lon, position->GetLongitude(), 3, 'E', 'W');
    std::snprintf(date, sizeof date, "%02d%02d%02d", at.day, at.month, at.year % 100);
    std::snprintf(sentence, sizeof sentence - 8, "$GPGGA,%s,%s,%s,1,03,%.1f,%.1f,M,,,,0000", clock, lat, lon,
                  position->GetHorizontalAccuracy() / 5, position->GetAltitude());
    log_exporters::AppendCheckSum(sentence, sizeof sentence);
    Put(m_buffer, sentence);
    std::snprintf(sentence, sizeof sentence - 8, "$GPRMC,%s,A,%s,%s,%.3f,,%s,,", clock, lat, lon,
                  position->GetSpeed() * log_exporters::kKnotsPerMetrePerSecond, date);
    log_exporters::AppendCheckSum(sentence, sizeof sentence);
    Put(m_buffer, sentence);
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
    Put(m_buffer, "  <![CDATA[<TABLE>\n");
    Put(m_buffer, "    <TR><TD><B>Created By:</B>Pellucor Navigation &amp; Maps</TD></TR>\n");
    PutF(m_buffer, "    <TR><TD><B>Creation Date: %s</B></TD></TR>\n", time.c_str());
    PutF(m_buffer, "    <TR><TD><B>For More Information:</B><a href = \"%s\">%s</a></TD></TR></TABLE>]]>\n",
         InformationAddress(), InformationAddress());
    Put(m_buffer, "  </description>\n");
    Put(m_buffer, "  <Folder>\n    <name>GPS data</name>\n    <open>1</open>\n");
    Put(m_buffer, "    <Placemark>\n      <name>Track</name>\n      <visibility>1</visibility>\n");
    Put(m_buffer, "      <Style>\n      <LineStyle>\n");
    Put(m_buffer, "        <color>C0FFA040</color>\n        <width>5.0</width>\n");
    Put(m_buffer, "      </LineStyle>\n      </Style>\n");
    Put(m_buffer, "      <MultiGeometry>\n");
    Put(m_buffer, log_exporters::kLineStringOpen);
    Put(m_buffer, log_exporters::kCoordinatesOpen);
}

void KmlExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    PutF(m_buffer, "        %.8f,%.8f,%.8f\n", position->GetLongitude(), position->GetLatitude(), position->GetAltitude());
    if (++m_pointCount > log_exporters::kLineStringPoints) {
        Put(m_buffer, log_exporters::kLineStringClose);
        Put(m_buffer, log_exporters::kLineStringOpen);
        Put(m_buffer, log_exporters::kCoordinatesOpen);
        m_pointCount = 0;
    }
}

void KmlExporter::CloseKml()
{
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
    m_pointCount = 1;
    Put(m_buffer, "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n");
}

void GeoJsonExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    if (m_pointCount > 1)
        Put(m_buffer, ",\n");
    const std::string time = log_exporters::Utf8Time(position->GetAcquisitionTimestamp());
    PutF(m_buffer,
         "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, \"track_seg_point_id\" "
         ": %d, \"ele\" : %.5f, \"time\" : \"%s\", \"speed\" : %.5f, \"speedUnit\" : \"m/s\", ",
         m_pointCount, position->GetAltitude(), time.c_str(), position->GetSpeed());
    PutF(m_buffer,
         "\"course\" : %.5f, \"courseAcc\" : %.5f, \"fixQuality\" : %d, \"horizontalAcc\" : %.5f, \"speedAcc\" : "
         "%.5f, \"verticalAcc\" : %.5f },",
         position->GetCourse(), position->GetCourseAccuracy(), int(position->GetFixQuality()),
         position->GetHorizontalAccuracy(), position->GetSpeedAccuracy(), position->GetVerticalAccuracy());
    PutF(m_buffer, "\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [%.10f,%.10f] } }",
         position->GetLongitude(), position->GetLatitude());
    ++m_pointCount;
}

void GeoJsonExporter::CloseGeoJson() { Put(m_buffer, "\n]\n}\n"); }

int GeoJsonExporter::Export(pz::Stream& output)
{
    return ExportRecords(
        output, m_buffer, [this](const datatypes::IData& record) { TakePosition(*this, record); },
        [this] { CloseGeoJson(); });
}

int CSVExporter::Export(pz::Stream& output)
{
    const auto line = [this](const datatypes::IData& record) {
        const long long at = record.GetAcquisitionTimestamp();
        if (auto p = record.CastPtr<datatypes::IPosition>())
            PutF(m_buffer, "POSITION;timestamp=%lld;lat=%0.5lf;lon=%0.5lf;alt=%0.5lf;speed=%0.2lf\n", at,
                 p->GetLatitude(), p->GetLongitude(), p->GetAltitude(), p->GetSpeed() * 3.6);
        else if (auto a = record.CastPtr<datatypes::IDeviceAcceleration>())
            PutF(m_buffer, "ACCELERATION;timestamp=%lld;x=%0.5lf;y=%0.5lf;z=%0.5lf\n", at, a->GetX(), a->GetY(),
                 a->GetZ());
        else if (auto r = record.CastPtr<datatypes::IDeviceRotationRate>())
            PutF(m_buffer, "ROTATION;timestamp=%lld;x=%0.5lf;y=%0.5lf;z=%0.5lf\n", at, r->GetX(), r->GetY(), r->GetZ());
        else if (record.GetType() == datatypes::DT_CameraFrame)
            PutF(m_buffer, "FRAME;timestamp=%lld;\n", at);
    };
    return ExportRecords(output, m_buffer, line, [] {});
}

} // namespace logconverter
} // namespace esm
