/*
 * Lets a data source supplied by the application act as an engine data source. Calls from the
 * engine are translated and passed to m_source; events come back through a bridge listener, which
 * holds the adapter weakly and forwards to its Push methods, and these convert them and notify the
 * engine's listeners. The bridge is created at the first AddListener and registered with the
 * source per data kind, while m_registrations counts the engine listeners that still need it.
 * m_registrationLock covers that bookkeeping, and m_lock covers the two times used to extrapolate
 * the source's clock.
 */
#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <Platform/DateTime/Time.h>

#include <string>
#include <utility>

namespace qorImpl {

using qor::sense::EDataType;
namespace ds = esm::datasource;
namespace dt = esm::datatypes;

// Kinds without an engine counterpart are dropped, so the result can be shorter than the input; a
// null list gives an empty one.
pz::vector<dt::EDataType> ConvertToEsmType(const qor::List<EDataType>& kinds)
{
    pz::vector<dt::EDataType> out;
    const auto* list = kinds.getConst();
    if (!list)
        return out;
    for (const EDataType kind : list->ToStd()) {
        dt::EDataType engine;
        if (qor2esm::EsmKindOf(kind, engine))
            out.push_back(engine);
    }
    return out;
}

// The two status enumerations are numbered differently: 2 means Paused on this side, but an engine
// 2 becomes Playing in ToQorPlayingStatus. A plain cast between them would be wrong. Values other
// than 2 and 3 count as stopped.
ds::EPlayingStatus ToEsmPlayingStatus(qor::sense::EPlayingStatus status)
{
    switch (int(status)) {
    case 2:
        return ds::Paused;
    case 3:
        return ds::Playing;
    default:
        return ds::Stopped;
    }
}

qor::sense::EPlayingStatus ToQorPlayingStatus(ds::EPlayingStatus status)
{
    switch (int(status)) {
    case 0:
    case 2:
        return qor::sense::Playing;
    case 1:
        return qor::sense::Unknown;
    case 3:
        return qor::sense::Paused;
    case 4:
        return qor::sense::Stopped;
    default:
        return qor::sense::Unknown;
    }
}

// Reasons 1 to 11 keep their number and all others become 0. The way back accepts only 1 to 9, so
// a 10 passes here but returns as 0.
ds::EDataInterruptionReason ToEsmInterruption(qor::sense::EDataInterruptionReason reason)
{
    return ds::EDataInterruptionReason(int(reason) >= 1 && int(reason) <= 11 ? int(reason) : 0);
}

qor::sense::EDataInterruptionReason ToQorInterruption(ds::EDataInterruptionReason reason)
{
    return qor::sense::EDataInterruptionReason(int(reason) >= 1 && int(reason) <= 9 ? int(reason) : 0);
}

// Only the public type 2 maps to 1; unknown values end up as 0 with the rest.
int ToEsmDataSourceType(int publicType) { return publicType == 2 ? 1 : 0; }

// Bridge -------------------------------------------------------------------------------------

void ExternalDataSourceListener::onPlayingStatusChanged(EDataType, qor::sense::EPlayingStatus status)
{
    // The lock yields null once the adapter is gone, and the event is then dropped. While the call
    // runs, the temporary pointer keeps the adapter alive. The other events work the same way.
    if (const pz::shared_ptr<DataSourceAdapter> adapter = m_adapter.lock())
        adapter->PushPlayingStatusChange(status);
}

void ExternalDataSourceListener::onDataInterruptionEvent(EDataType kind, qor::sense::EDataInterruptionReason reason,
                                                         bool flag)
{
    if (const pz::shared_ptr<DataSourceAdapter> adapter = m_adapter.lock())
        adapter->PushDataInterruptionEvent(kind, reason, flag);
}

void ExternalDataSourceListener::onNewData(std::shared_ptr<qor::sense::IData> data)
{
    if (const pz::shared_ptr<DataSourceAdapter> adapter = m_adapter.lock())
        adapter->PushData(std::move(data));
}

void ExternalDataSourceListener::onNewData(std::weak_ptr<qor::sense::IDataSource>,
                                           std::shared_ptr<qor::sense::IData> data)
{
    // The source is ignored because a bridge belongs to one adapter and so to one source.
    onNewData(std::move(data));
}

void ExternalDataSourceListener::onProgressChanged(long progress)
{
    if (const pz::shared_ptr<DataSourceAdapter> adapter = m_adapter.lock())
        adapter->PushProgress(progress);
}

// Adapter ------------------------------------------------------------------------------------

pz::shared_ptr<DataSourceAdapter> DataSourceAdapter::ProduceDataSourceAdapter(TSource source)
{
    // A null source is stopped here because the constructor dereferences it. The adapter must be
    // owned by a shared pointer, since AddListener calls shared_from_this.
    if (!source)
        return pz::shared_ptr<DataSourceAdapter>();
    return pz::make_shared<DataSourceAdapter>(std::move(source));
}

pz::shared_ptr<dt::IData> DataSourceAdapter::ProduceDataAdapter(std::shared_ptr<qor::sense::IData> data)
{
    return DataAdapter::produce(std::move(data));
}

// Adds the time since reception to the acquisition time; an acquisition of 0 means no data yet and
// stays 0. The difference is taken on the low 32 bits, so it survives their wrap: with 1000,
// 4294967290 and 4294967300 the low parts are 4294967290 and 4, the difference is 10 and the
// result 1010. It holds for gaps below 2^31 milliseconds, about 24 days.
int64 DataSourceAdapter::Extrapolate(int64 acquisition, int64 received, int64 now)
{
    if (acquisition == 0)
        return 0;
    const int32 elapsed = int32(uint32(uint64(now)) - uint32(uint64(received)));
    return acquisition + int64(elapsed);
}

DataSourceAdapter::DataSourceAdapter(TSource source)
    : DataSource(ConvertToEsmType(source->getAvailableDataTypes())), m_source(std::move(source))
{
}

DataSourceAdapter::~DataSourceAdapter()
{
    // There is a bridge only if AddListener ran at least once; otherwise the source knows nothing
    // of this adapter.
    if (m_bridge && m_source)
        m_source->removeListener(BridgeHandle());
}

qor::Listener<qor::sense::IDataSourceListener> DataSourceAdapter::BridgeHandle() const
{
    // Weak only: the application source never keeps the bridge, nor through it the adapter.
    return qor::Listener<qor::sense::IDataSourceListener>(m_bridge, false);
}

int DataSourceAdapter::GetDataSourceType() { return ToEsmDataSourceType(m_source->getDataSourceType()); }

// The source is asked only whether it is stopped, so a paused one is reported as Playing.
ds::EPlayingStatus DataSourceAdapter::GetState() const { return m_source->isStopped() ? ds::Stopped : ds::Playing; }

pz::StringA DataSourceAdapter::GetDataTypeDescription(dt::EDataType kind)
{
    const qor::String text = m_source->getDataTypeDescription(qor2esm::QorKindOf(kind));
    if (!text.getConst())
        return pz::StringA();
    return pz::StringA(text->ConvertToString(0, -1).c_str());
}

int DataSourceAdapter::SetPreferences(dt::EDataType kind, const ds::PParameters& parameters)
{
    return m_source->setPreferences(qor2esm::QorKindOf(kind), parameters);
}

ds::PParameters DataSourceAdapter::GetPreferences(dt::EDataType kind)
{
    ds::PParameters list;
    const std::shared_ptr<std::map<qor::String, qor::String>> configuration =
        m_source->getConfiguration(qor2esm::QorKindOf(kind));
    // A source without a configuration for the kind yields an empty list.
    if (configuration)
        for (const auto& entry : *configuration)
            list.push_back(qor::Parameter(entry.first, entry.second));
    return list;
}

int DataSourceAdapter::AddListener(pz::weak_ptr<ds::IDataSourceListener> listener, dt::EDataType kind,
                                   const ds::PParameters& parameters)
{
    // Held over both registrations, so a concurrent RemoveListener cannot take the bridge off
    // between its registration and the counting.
    pz::ThreadSyncLock hold(m_registrationLock);
    // Created here and not in the constructor, where shared_from_this cannot be used yet.
    if (!m_bridge)
        m_bridge = std::make_shared<ExternalDataSourceListener>(pz::weak_ptr<DataSourceAdapter>(shared_from_this()));
    const EDataType publicKind = qor2esm::QorKindOf(kind);
    // A second registration of the bridge for the kind is refused there and does no harm.
    m_source->addListener(BridgeHandle(), publicKind, parameters, false);
    const int result = DataSource::AddListener(std::move(listener), kind, parameters);
    // Only listeners the base class accepted are counted, which keeps the count in step with
    // successful removals.
    if (result == 0)
        ++m_registrations[int(publicKind)];
    return result;
}

// Takes the bridge off the source with the last engine listener of the kind. With two registered,
// the first removal lowers the count to 1 and returns early; the second brings it to 0, erases the
// entry and removes the bridge for that kind.
int DataSourceAdapter::RemoveListener(ds::IDataSourceListener* listener, dt::EDataType kind)
{
    pz::ThreadSyncLock hold(m_registrationLock);
    const int result = DataSource::RemoveListener(listener, kind);
    const EDataType publicKind = qor2esm::QorKindOf(kind);
    const auto count = m_registrations.find(int(publicKind));
    if (result == 0 && count != m_registrations.end() && count->second > 0)
        --count->second;
    // Other engine listeners of the kind keep hearing the application source.
    if (count != m_registrations.end() && count->second > 0)
        return result;
    if (count != m_registrations.end())
        m_registrations.erase(count);
    if (m_bridge)
        m_source->removeListener(BridgeHandle(), publicKind);
    return result;
}

bool DataSourceAdapter::StartSource() { return m_source->start() == 0; }

bool DataSourceAdapter::StopSource() { return m_source->stop() == 0; }

// Estimates the source's present time from the last record, and returns 0 until one with a nonzero
// acquisition time has arrived.
int64 DataSourceAdapter::GetCurrentTimestampInMillis()
{
    pz::ThreadSyncLock hold(m_lock);
    if (m_lastAcquisitionTimestamp == 0)
        return 0;
    pz::Time now;
    now.SetUniversalTime();
    return Extrapolate(m_lastAcquisitionTimestamp, m_lastReceiveTime, now.GetLongTimeStamp());
}

void DataSourceAdapter::PushData(std::shared_ptr<qor::sense::IData> data)
{
    if (!data)
        return;
    {
        pz::Time now;
        now.SetUniversalTime();
        // Both times are written under one lock so that GetCurrentTimestampInMillis never pairs
        // values of different records. The block ends before the listeners are notified, so they
        // run without m_lock held by this method.
        pz::ThreadSyncLock hold(m_lock);
        m_lastReceiveTime = now.GetLongTimeStamp();
        m_lastAcquisitionTimestamp = data->getAcquisitionTimestamp();
    }
    // The acquisition time had to be read above because data is moved from here. Data that cannot
    // be converted has still updated the times, but reaches no listener.
    pz::shared_ptr<dt::IData> record = DataAdapter::produce(std::move(data));
    if (!record)
        return;
    // The kind is read before record is moved away, and the data is stored before the notification
    // so that listeners find the new record.
    const dt::EDataType kind = record->GetType();
    UpdateData(std::move(record));
    NotifyNewData(kind);
}

void DataSourceAdapter::PushPlayingStatusChange(qor::sense::EPlayingStatus status)
{
    // The status applies to the source as a whole; the bridge has already dropped the kind it came
    // with.
    NotifyPlayingStatusChanged(ToEsmPlayingStatus(status));
}

void DataSourceAdapter::PushDataInterruptionEvent(EDataType kind, qor::sense::EDataInterruptionReason reason, bool flag)
{
    NotifyDataInterruptionEvent(qor2esm::EsmKindOf(kind), ToEsmInterruption(reason), flag);
}

void DataSourceAdapter::PushProgress(long progress) { NotifyNewProgress(progress); }

} // namespace qorImpl
