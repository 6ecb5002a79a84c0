/*
 * Narrows a composite to a given list of kinds: the base class merges and sorts the input records,
 * and only listed kinds are announced and described as output.
 */
#include <EventSource/EventSources/FilterEventSource.h>

#include <algorithm>

namespace esm {
namespace eventsource {

using datatypes::EDataType;
using datatypes::IData;

FilterEventSource::FilterEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                                     const PInputs& inputs, double statusUpdateFrequency, bool synchronous,
                                     const PKinds& filteredTypes)
    : CompositeEventSource(id, std::move(dataSource), inputs, statusUpdateFrequency, synchronous),
      m_filteredTypes(filteredTypes)
{
}

FilterEventSource::PKinds FilterEventSource::ApplyTransformation(const PBatch& batch)
{
    PKinds passed;
    for (const pz::shared_ptr<IData>& record : batch) {
        const EDataType kind = record->GetType();
        // The slot check comes first because kind indexes m_latestData below.
        if (!IsSlotKind(kind) || std::find(m_filteredTypes.begin(), m_filteredTypes.end(), kind) == m_filteredTypes.end())
            continue;
        // The batch is sorted by time, so of two records of one kind the later one stays in the
        // slot, while listeners are told twice.
        m_latestData[kind] = record;
        passed.push_back(kind);
    }
    return passed;
}

FilterEventSource::PProducedDataTypes FilterEventSource::ComputeProducedDataTypesWithDescription(const PKinds&) const
{
    PProducedDataTypes produced;
    for (EDataType kind : m_filteredTypes) {
        for (const pz::shared_ptr<IEventSource>& input : m_inputs) {
            pz::StringA description = input->GetMetadata()->GetOutputDataTypeDescription(kind);
            // The first input that describes the kind supplies the text; a kind no input describes
            // is left out.
            if (description.GetLength() > 0) {
                produced.push_back(pz::pair<EDataType, pz::StringA>(kind, description));
                break;
            }
        }
    }
    return produced;
}

} // namespace eventsource
} // namespace esm
