#pragma once
// What an event source tells about itself: its id, data source, description and produced kinds.
// The metadata lives inside its event source and is never deleted through this interface, hence
// no virtual destructor.
#include <EventSource/DataSource/IDataSource.h>
#include <EventSource/EventSources/EventSourceID.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace eventsource {

class IEventSourceMetadata : public pzAlloc {
public:
    virtual EEventSourceID GetEventSourceId() const = 0;
    // A new reference.
    virtual pz::shared_ptr<datasource::IDataSource> GetInputDataSource() const = 0;
    virtual pz::StringA GetEventSourceDescription() const = 0;
    // Empty when the kind is not produced.
    virtual pz::StringA GetOutputDataTypeDescription(datatypes::EDataType kind) const = 0;
    virtual bool HasOutputDataType(datatypes::EDataType kind) const = 0;
    // In production order, duplicates included.
    virtual pz::vector<datatypes::EDataType> GetOutputDataTypes() const = 0;
};

} // namespace eventsource
} // namespace esm
