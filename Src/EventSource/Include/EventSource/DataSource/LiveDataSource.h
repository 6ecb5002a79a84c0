#pragma once
// The data source over the device's live sensors: while it plays, every record kind with
// listeners is joined to its sensor through one sensor listener, and each sample becomes the
// kind's latest record. Positions of provider 2 give way to a provider-1 position for 30 s.
//
// Locks, in this order: the registry lock of DataSource, m_sensorListenersLock, the manager's
// lock, a sensor's listener lock. RemoveListener releases the registry lock before taking
// m_sensorListenersLock.
#include <EventSource/DataSource/DataSource.h>
#include <EventSource/LiveSensors/SensorsManager.h>

namespace esm {
namespace datasource {

class ILiveDataSource : public virtual IDataSource {
public:
    ~ILiveDataSource() override = default;
};

class LiveDataSource;

// Joins one sensor to one live source: holds the sensor, is held by the source and leaves the
// sensor when released.
class SensorListenerImpl : public livesensors::ISensor::Listener,
                           public pzAlloc,
                           public pz::enable_shared_from_this<SensorListenerImpl>,
                           public pz::enable_shared_ready<SensorListenerImpl> {
public:
    SensorListenerImpl(pz::shared_ptr<livesensors::ISensor> sensor, pz::weak_ptr<LiveDataSource> dataSource);
    ~SensorListenerImpl() override;

    void OnNewData(livesensors::ISensor* sensor) override;
    void OnInterruptionEvent(livesensors::ISensor* sensor, EInterruptionReason reason, bool flag) override;
    // Registers with the sensor; a refusal leaves the listener silent.
    void shared_ready(pz::shared_ptr<SensorListenerImpl> self) override;

    // Empty for an empty sensor.
    static pz::shared_ptr<SensorListenerImpl> Produce(pz::shared_ptr<livesensors::ISensor> sensor,
                                                      pz::weak_ptr<LiveDataSource> dataSource);
    pz::shared_ptr<livesensors::ISensor> GetSensor() const { return m_sensor; }
    pz::shared_ptr<datatypes::IData> GetData() const { return m_sensor->GetData(); }

private:
    pz::shared_ptr<livesensors::ISensor> m_sensor;
    pz::weak_ptr<LiveDataSource> m_dataSource;
};

class LiveDataSource : public ILiveDataSource, public DataSource, public pz::enable_shared_from_this<LiveDataSource> {
public:
    explicit LiveDataSource(pz::shared_ptr<livesensors::ISensorsManager> manager);
    ~LiveDataSource() override;

    int GetDataSourceType() override { return 0; }
    pz::StringA GetDataTypeDescription(datatypes::EDataType kind) override;
    int64 GetCurrentTimestampInMillis() override;

    int AddListener(pz::weak_ptr<IDataSourceListener> listener, datatypes::EDataType kind,
                    const PParameters& preferences) override;
    int RemoveListener(IDataSourceListener* listener, datatypes::EDataType kind) override;
    bool StartSource() override;
    bool StopSource() override;
    // 2 for a kind without a sensor, else the sensor's code.
    int SetPreferences(datatypes::EDataType kind, const PParameters& preferences) override;
    // Empty for a kind without a sensor.
    PParameters GetPreferences(datatypes::EDataType kind) override;

    pz::shared_ptr<SensorListenerImpl> GetSensorListener(datatypes::EDataType kind) const;
    // Empty when the manager has no sensor for the kind.
    pz::shared_ptr<SensorListenerImpl> AddNewSensorListener(datatypes::EDataType kind, const PParameters& preferences);

private:
    friend class SensorListenerImpl;

    pz::shared_ptr<livesensors::ISensorsManager> m_sensorsManager;
    pz::map<datatypes::EDataType, pz::shared_ptr<SensorListenerImpl>> m_sensorListeners;
    mutable pz::ThreadSync m_sensorListenersLock;
};

} // namespace datasource
} // namespace esm
