/*
 * Passes one kind of data from the data source straight through. Init subscribes to the kind, each
 * OnNewData call then fetches the latest record into its slot in m_latestData and announces it,
 * and the destructor unsubscribes.
 */
#include <EventSource/EventSources/SimpleEventSource.h>

#include <API/Parameter.h>

namespace esm {
namespace eventsource {

using datatypes::EDataType;
using datatypes::IData;

SimpleEventSource::SimpleEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                                     EDataType kind)
    : EventSource(id, std::move(dataSource), 0), m_dataType(kind)
{
}

SimpleEventSource::~SimpleEventSource()
{
    if (pz::shared_ptr<datasource::IDataSource> source = GetDataSource())
        (void)source->RemoveListener(this, m_dataType);
}

// The arguments are ignored, since the subscription covers m_dataType alone. The lock is held
// through the announcement, so no other call of this method can replace the record before it is
// announced.
void SimpleEventSource::OnNewData(datasource::IDataSource*, EDataType)
{
    pz::ThreadSyncLock lock(m_dataLock);
    pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    // A kind without a slot is neither stored nor announced.
    if (!source || !IsSlotKind(m_dataType))
        return;
    pz::shared_ptr<IData> record = source->GetLatestData(m_dataType);
    if (!record)
        return;
    // Has to come before the move, which leaves record empty.
    m_lastUpdateTime = record->GetAcquisitionTimestamp();
    m_latestData[m_dataType] = std::move(record);
    NotifyNewData(m_dataType);
}

int SimpleEventSource::Init()
{
    pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    if (!source)
        return 0;
    // Shares the ownership count of this object, so the listener reference expires with it.
    // shared_from_this needs an owning shared pointer, hence Init cannot be called from the
    // constructor.
    pz::weak_ptr<datasource::IDataSourceListener> self(pz::shared_ptr<datasource::IDataSourceListener>(
        shared_from_this(), static_cast<datasource::IDataSourceListener*>(this)));
    // Here 0 means success, unlike the result of Init.
    if (source->AddListener(self, m_dataType, datasource::PParameters()) != 0)
        return 0;
    const pz::StringA description = source->GetDataTypeDescription(m_dataType);
    PProducedDataTypes produced;
    produced.push_back(pz::pair<EDataType, pz::StringA>(m_dataType, description));
    m_metadata.SetProducedDataTypesWithDescription(produced);
    m_metadata.SetDescription(description);
    return 2;
}

} // namespace eventsource
} // namespace esm
