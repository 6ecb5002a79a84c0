#pragma once
// A composite whose transformation announces only the records of a fixed list of kinds. Its
// latest records are all the merged ones: only the announcements are filtered.
#include <EventSource/EventSources/CompositeEventSource.h>

namespace esm {
namespace eventsource {

class FilterEventSource : public CompositeEventSource {
public:
    // filteredTypes: the kinds that pass, in catalogue order; none lets nothing pass.
    FilterEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource, const PInputs& inputs,
                      double statusUpdateFrequency, bool synchronous, const PKinds& filteredTypes);

    PKinds ApplyTransformation(const PBatch& batch) override;
    // The filtered kinds some input produces, each with the first such input's description.
    PProducedDataTypes ComputeProducedDataTypesWithDescription(const PKinds& inputKinds) const override;

protected:
    PKinds m_filteredTypes;
};

} // namespace eventsource
} // namespace esm
