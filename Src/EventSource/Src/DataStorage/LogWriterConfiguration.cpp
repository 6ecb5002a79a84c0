// The log writer configuration's conversions from the recorder's settings.
#include <EventSource/DataStorage/LogWriterConfiguration.h>

namespace esm {
namespace datastorage {

uint32 TLogWriterConfiguration::MinDurationSeconds(uint64 seconds)
{
    return seconds > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(seconds);
}

pz::StringW TLogWriterConfiguration::DataSourceDescription(bool liveSource)
{
    return pz::StringW(liveSource ? "Sensors DS" : "Log DS");
}

} // namespace datastorage
} // namespace esm
