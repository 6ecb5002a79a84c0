#include <EventSource/EventSources/IEventSource.h>

#include <API/Parameter.h>

namespace esm {
namespace eventsource {

int IEventSource::SetPreferences(datatypes::EDataType, const datasource::PParameters&)
{
    return 7;
}

datasource::PParameters IEventSource::GetPreferences(datatypes::EDataType)
{
    // An empty handle holds the list's shared default instance of the moment: no handle is kept
    // here, as one would outlive the SDK that made the instance.
    return datasource::PParameters();
}

} // namespace eventsource
} // namespace esm
