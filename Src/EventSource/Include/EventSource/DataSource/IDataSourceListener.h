#pragma once
// The playing status of a data source and the listener interface its consumers implement. A
// listener is always held weakly by the sources it is registered with: its owner keeps it alive.
#include <EventSource/DataSource/InterruptionReasons.h>
#include <EventSource/DataTypes/DataType.h>
#include <Platform/Alloc/MemMgr.h>

namespace esm {
namespace datasource {

enum EPlayingStatus : int32 {
    Playing = 0,
    Seeking = 1,  // the status before the seek comes back when it ends
    Fetching = 2, // entered from and left to Playing
    Paused = 3,
    Stopped = 4, // the status of a new source
};

class IDataSource;

class IDataSourceListener : public pzAlloc {
public:
    virtual ~IDataSourceListener() = default;
    virtual void OnPlayingStatusChanged(EPlayingStatus status) = 0;
    virtual void OnDataInterruptionEvent(datatypes::EDataType kind, EDataInterruptionReason reason, bool flag) = 0;
    // A new latest record of kind: read it back with source->GetLatestData(kind).
    virtual void OnNewData(IDataSource* source, datatypes::EDataType kind) = 0;
    // Playback progress, an offset in milliseconds.
    virtual void OnProgressChanged(long offset) = 0;
};

} // namespace datasource
} // namespace esm
