#pragma once
// A node of the event-source graph: typed outputs over one data source, the latest record of each
// kind, and weakly held listeners told of each new output.
#include <EventSource/EventSources/IEventSourceListener.h>
#include <EventSource/EventSources/IEventSourceMetadata.h>

namespace esm {
namespace mm {
class IMapMatch;
}

namespace eventsource {

class IEventSource : public pzAlloc {
public:
    virtual ~IEventSource() = default;
    virtual const IEventSourceMetadata* GetMetadata() const = 0;
    // 0 added, 1 listener gone or null, 2 already registered.
    virtual int AddListener(pz::weak_ptr<IEventSourceListener> listener) = 0;
    // 0 removed, 1 null, 3 not registered.
    virtual int RemoveListener(IEventSourceListener* listener) = 0;
    // The latest record of kind; empty when none. Sources that use the time (ms) read 0 as now.
    virtual pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, int64 timestamp) const = 0;
    // 7: preferences are not supported.
    virtual int SetPreferences(datatypes::EDataType kind, const datasource::PParameters& preferences);
    // The shared empty list.
    virtual datasource::PParameters GetPreferences(datatypes::EDataType kind);
    virtual void PromoteToHighPrecision() {}
    // The map matching behind the source; empty for every source but the matching one.
    virtual pz::shared_ptr<mm::IMapMatch> GetMMPtr() const { return pz::shared_ptr<mm::IMapMatch>(); }
};

} // namespace eventsource
} // namespace esm
