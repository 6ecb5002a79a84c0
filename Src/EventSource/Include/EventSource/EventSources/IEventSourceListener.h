#pragma once
// What consumers of an event source implement. Event sources hold their listeners weakly: the
// listener's owner keeps it alive.
#include <EventSource/DataSource/IDataSourceListener.h>
#include <EventSource/DataTypes/DataType.h>
#include <Platform/Alloc/MemMgr.h>

namespace esm {
namespace eventsource {

class IEventSource;

class IEventSourceListener : public pzAlloc {
public:
    virtual ~IEventSourceListener() = default;
    // New output of kind: read it back with source->GetData(kind, 0).
    virtual void OnNewOutputData(IEventSource* source, datatypes::EDataType kind) = 0;
    virtual void OnInputDataSourcePlayingStatusChanged(datasource::EPlayingStatus status) = 0;
    virtual void OnOutputDataTypeInterruption(datatypes::EDataType kind, datasource::EDataInterruptionReason reason,
                                              bool flag) = 0;
    virtual void OnOutputDataProgressChanged(int progress) = 0;
};

} // namespace eventsource
} // namespace esm
