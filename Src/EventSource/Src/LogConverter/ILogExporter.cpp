/*
 * Creates the exporter that matches a converter type.
 */
#include <EventSource/LogConverter/ILogExporter.h>

#include <EventSource/LogConverter/LogExporters.h>

namespace esm {
namespace logconverter {

// An unknown type gives an empty pointer, which the caller must check for. GPX, KML and GeoJSON
// exporters already write their document head while being constructed here.
pz::shared_ptr<ILogExporter> ILogExporter::CreateExporter(const pz::StringW& logPath, EConverterType type)
{
    switch (type) {
    case CT_Nmea:
        return pz::make_shared<NmeaExporter>(logPath, type);
    case CT_Gpx:
        return pz::make_shared<GpxExporter>(logPath, type);
    case CT_Kml:
        return pz::make_shared<KmlExporter>(logPath, type);
    case CT_GeoJson:
        return pz::make_shared<GeoJsonExporter>(logPath, type);
    case CT_Csv:
        return pz::make_shared<CSVExporter>(logPath, type);
    default:
        return {};
    }
}

} // namespace logconverter
} // namespace esm
