#include <EventSource/LogConverter/ILogExporter.h>

namespace esm {
namespace logconverter {

// No exporter kind is built yet: every kind is answered as one without an exporter.
pz::shared_ptr<ILogExporter> ILogExporter::CreateExporter(const pz::StringW&, EConverterType) { return {}; }

} // namespace logconverter
} // namespace esm
