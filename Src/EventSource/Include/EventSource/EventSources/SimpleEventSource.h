#pragma once
// A leaf of the event-source graph: re-announces every record of one kind as soon as its data
// source reports it. Driven by the data source, not by ticks.
#include <EventSource/EventSources/EventSource.h>

namespace esm {
namespace eventsource {

class SimpleEventSource : public EventSource {
public:
    SimpleEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource, datatypes::EDataType kind);
    // Unregisters from the data source first.
    ~SimpleEventSource() override;

    // Stores and announces the data source's latest record of the source's kind, under
    // m_dataLock; the arguments are not used.
    void OnNewData(datasource::IDataSource* source, datatypes::EDataType kind) override;
    // 2 registered, 0 refused (produced kinds stay empty).
    int Init() override;
    void UpdateState() override {}

protected:
    datatypes::EDataType m_dataType;
};

} // namespace eventsource
} // namespace esm
