/*
 * Feeds sensor data to the listeners of a live source. A SensorListenerImpl registers with the
 * sensor of one data kind, stores what arrives in the source and announces it. The source owns
 * these objects in m_sensorListeners, while they refer back to it weakly, so the two do not keep
 * each other alive. StartSource makes them for the registered kinds, and AddListener makes a
 * missing one during play. Removing the last live listener of a kind drops its sensor listener,
 * and StopSource drops them all.
 */
#include <EventSource/DataSource/LiveDataSource.h>

#include <EventSource/DataTypes/Position.h>
#include <Platform/DateTime/Time.h>

namespace esm {
namespace datasource {

namespace {

constexpr int kProviderPrimary = 1;
constexpr int kProviderSecondary = 2;
// A provider-2 position gives way to a provider-1 one for this long after the latter's acquisition.
constexpr long kPrimaryHoldMs = 30000;

// Whether a provider-2 position must give way to the provider-1 position the source holds.
bool YieldsToHeldPosition(const pz::shared_ptr<datatypes::IData>& record, const pz::shared_ptr<datatypes::IData>& held)
{
    // The rule applies when the new record is a position from provider 2 and the held one a
    // position from provider 1; in other cases the new record goes through.
    pz::shared_ptr<datatypes::IPosition> position = record->CastPtr<datatypes::IPosition>();
    if (!position || static_cast<int>(position->GetProvider()) != kProviderSecondary || !held)
        return false;
    pz::shared_ptr<datatypes::IPosition> primary = held->CastPtr<datatypes::IPosition>();
    if (!primary || static_cast<int>(primary->GetProvider()) != kProviderPrimary)
        return false;
    // With the held position acquired at 100000, one from 129999 still gives way and one from
    // 130000 is taken. Once taken it is the held one, and further provider-2 positions pass
    // without delay.
    return record->GetAcquisitionTimestamp() < held->GetAcquisitionTimestamp() + kPrimaryHoldMs;
}

} // namespace

SensorListenerImpl::SensorListenerImpl(pz::shared_ptr<livesensors::ISensor> sensor,
                                       pz::weak_ptr<LiveDataSource> dataSource)
    : m_sensor(std::move(sensor)), m_dataSource(std::move(dataSource))
{
}

SensorListenerImpl::~SensorListenerImpl()
{
    if (m_sensor)
        m_sensor->RemoveListener(this);
}

// Registration needs a shared pointer to this object, which does not exist yet while the
// constructor runs. m_sensor must be set, as Produce ensures.
void SensorListenerImpl::shared_ready(pz::shared_ptr<SensorListenerImpl> self)
{
    m_sensor->AddListener(self);
}

pz::shared_ptr<SensorListenerImpl> SensorListenerImpl::Produce(pz::shared_ptr<livesensors::ISensor> sensor,
                                                               pz::weak_ptr<LiveDataSource> dataSource)
{
    if (!sensor)
        return pz::shared_ptr<SensorListenerImpl>();
    return pz::make_shared<SensorListenerImpl>(std::move(sensor), std::move(dataSource));
}

void SensorListenerImpl::OnNewData(livesensors::ISensor* sensor)
{
    // The strong pointer keeps the source alive until the record is delivered.
    pz::shared_ptr<LiveDataSource> source = m_dataSource.lock();
    if (!source || !sensor)
        return;
    pz::shared_ptr<datatypes::IData> record = sensor->GetData();
    if (!record)
        return;
    if (record->GetType() == datatypes::DT_Position) {
        IDataSource& reader = *source;
        if (YieldsToHeldPosition(record, reader.GetLatestData(datatypes::DT_Position)))
            return;
    }
    // The kind is read first because the record is moved away on the next line.
    const datatypes::EDataType kind = record->GetType();
    source->UpdateData(std::move(record));
    source->NotifyNewData(kind);
}

void SensorListenerImpl::OnInterruptionEvent(livesensors::ISensor*, EInterruptionReason reason, bool flag)
{
    pz::shared_ptr<LiveDataSource> source = m_dataSource.lock();
    if (!source)
        return;
    source->NotifyDataInterruptionEvent(m_sensor->GetProducedType(), DataSource::Convert(reason), flag);
}

// The base is built before the members, so manager can still be read for its kinds before it is
// moved into m_sensorsManager.
LiveDataSource::LiveDataSource(pz::shared_ptr<livesensors::ISensorsManager> manager)
    : DataSource(manager ? manager->GetAvailableDataTypes() : pz::vector<datatypes::EDataType>()),
      m_sensorsManager(std::move(manager))
{
}

LiveDataSource::~LiveDataSource() = default;

pz::StringA LiveDataSource::GetDataTypeDescription(datatypes::EDataType) { return pz::StringA("yes"); }

int64 LiveDataSource::GetCurrentTimestampInMillis()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetLongTimeStamp();
}

int LiveDataSource::AddListener(pz::weak_ptr<IDataSourceListener> listener, datatypes::EDataType kind,
                                const PParameters& preferences)
{
    const int result = DataSource::AddListener(std::move(listener), kind, preferences);
    if (result != 0 || GetState() != Playing)
        return result;
    pz::ThreadSyncLock lock(m_sensorListenersLock);
    // Listeners of one kind share a sensor listener, so preferences reach GetSensor just when one
    // has to be made.
    if (!m_sensorListeners.count(kind) || !m_sensorListeners[kind])
        AddNewSensorListener(kind, preferences);
    return result;
}

int LiveDataSource::RemoveListener(IDataSourceListener* listener, datatypes::EDataType kind)
{
    const int result = DataSource::RemoveListener(listener, kind);
    // The count covers live listeners, so dead registrations do not keep the sensor in use.
    if (result != 0 || GetNumberOfListenerForDataType(kind) != 0)
        return result;
    // Declared before the lock and so destroyed after it: the sensor listener's destructor, which
    // calls the sensor, then runs with the lock released.
    pz::shared_ptr<SensorListenerImpl> released;
    pz::ThreadSyncLock lock(m_sensorListenersLock);
    auto it = m_sensorListeners.find(kind);
    if (it != m_sensorListeners.end()) {
        released = std::move(it->second);
        m_sensorListeners.erase(it);
    }
    return result;
}

// Callers may hold m_sensorListenersLock already, so one thread has to be able to take it twice. A
// kind without a sensor leaves the map untouched, and a later call tries again.
pz::shared_ptr<SensorListenerImpl> LiveDataSource::AddNewSensorListener(datatypes::EDataType kind,
                                                                        const PParameters& preferences)
{
    pz::ThreadSyncLock lock(m_sensorListenersLock);
    pz::shared_ptr<SensorListenerImpl> listener =
        SensorListenerImpl::Produce(m_sensorsManager ? m_sensorsManager->GetSensor(kind, preferences)
                                                     : pz::shared_ptr<livesensors::ISensor>(),
                                    weak_from_this());
    if (listener)
        m_sensorListeners[kind] = listener;
    return listener;
}

pz::shared_ptr<SensorListenerImpl> LiveDataSource::GetSensorListener(datatypes::EDataType kind) const
{
    pz::ThreadSyncLock lock(m_sensorListenersLock);
    auto it = m_sensorListeners.find(kind);
    return it == m_sensorListeners.end() ? pz::shared_ptr<SensorListenerImpl>() : it->second;
}

bool LiveDataSource::StartSource()
{
    // The status changes first, so a listener added from here on sees Playing and may make its own
    // sensor listener; the test in the loop then leaves that one in place.
    if (!DoTransition(Start))
        return false;
    {
        pz::ThreadSyncLock registryLock(GetListenerLock());
        const PListenerMap registry = ExportAllListeners();
        pz::ThreadSyncLock lock(m_sensorListenersLock);
        for (const auto& entry : registry) {
            auto it = m_sensorListeners.find(entry.first);
            if (it == m_sensorListeners.end() || !it->second)
                AddNewSensorListener(entry.first, PParameters());
        }
    }
    NotifyPlayingStatusChanged(GetState());
    return true;
}

bool LiveDataSource::StopSource()
{
    if (!DoTransition(Stop))
        return false;
    {
        pz::ThreadSyncLock lock(m_sensorListenersLock);
        // A destroyed sensor listener removes itself from its sensor. The registered listeners
        // stay, so the next StartSource connects them again.
        m_sensorListeners.clear();
    }
    NotifyPlayingStatusChanged(GetState());
    return true;
}

// Returns 2 when the kind has no sensor listener, for instance before the source is started.
int LiveDataSource::SetPreferences(datatypes::EDataType kind, const PParameters& preferences)
{
    pz::ThreadSyncLock lock(m_sensorListenersLock);
    auto it = m_sensorListeners.find(kind);
    if (it == m_sensorListeners.end() || !it->second)
        return 2;
    return it->second->GetSensor()->SetPreferences(preferences);
}

PParameters LiveDataSource::GetPreferences(datatypes::EDataType kind)
{
    pz::ThreadSyncLock lock(m_sensorListenersLock);
    auto it = m_sensorListeners.find(kind);
    if (it == m_sensorListeners.end() || !it->second)
        return PParameters();
    return it->second->GetSensor()->GetPreferences();
}

} // namespace datasource
} // namespace esm
