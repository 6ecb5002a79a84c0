#include <EventSource/LogConverter/ILogExporter.h>

#include <EventSource/LogConverter/GpxExporter.h>

namespace esm {
namespace logconverter {

// Only the GPX exporter is built so far; the other kinds are answered as kinds without one.
pz::shared_ptr<ILogExporter> ILogExporter::CreateExporter(const pz::StringW& logPath, EConverterType type)
{
    if (type == CT_Gpx)
        return pz::make_shared<GpxExporter>(logPath, type);
    return {};
}

} // namespace logconverter
} // namespace esm
