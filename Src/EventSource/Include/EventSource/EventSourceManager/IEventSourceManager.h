#pragma once
// The graph of event sources of the whole process: any catalogue id over any data source, built
// on request with its inputs and shared among its requesters.
#include <EventSource/EventSources/IEventSource.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace eventsource {

class IEventSourceManager : public pzAlloc {
public:
    using PResult = pz::pair<pz::shared_ptr<IEventSource>, int>;
    using PCatalogue = pz::vector<pz::pair<EEventSourceID, pz::StringA>>;

    // The process-wide manager, built on first use and after its last holder let go.
    static pz::shared_ptr<IEventSourceManager> GetInstance();

    virtual ~IEventSourceManager() = default;
    // Status 0 done; 1 a mandatory input missing; 2 the source refused to initialise; 3 not
    // available. Only with 0 is the source shared and ticked.
    virtual PResult GetEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource) = 0;
    // All catalogue ids with their descriptions, in id order.
    virtual PCatalogue GetAvailableEventSources() = 0;
    // Stops updating the sources; requests are still served.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
};

} // namespace eventsource
} // namespace esm
