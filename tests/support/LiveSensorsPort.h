#pragma once
// A device port for tests of live sensors: a manager derived from SensorsManager that lists the
// chosen sensor types and hands out one shared sensor per type, sensors whose permission the test
// sets and whose starts it counts or refuses, a thread of the port that reports samples, states
// and interruptions through the sensors' callbacks, and the permissions hub's trigger.
#include <Engine/ApiImpl/PermissionsHelperImpl.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/LiveSensors/SensorsManager.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <thread>
#include <utility>

namespace qortest {

class PortSensor : public esm::livesensors::BasicSensor {
public:
    PortSensor(esm::livesensors::ESensorType type, esm::datatypes::EDataType kind,
               const qor::List<qor::Parameter>& preferences = qor::List<qor::Parameter>())
        : BasicSensor(type, kind, preferences)
    {
    }

    esm::EPermissionStatus GetPermission() const override { return m_permission.load(); }
    void SetPermission(int status) { m_permission = static_cast<esm::EPermissionStatus>(status); }

    // Counted; a refusal code set by the test is returned before the base's checks.
    int Start(const qor::List<qor::Parameter>& preferences) override
    {
        ++m_starts;
        if (const int refusal = m_refusal.load())
            return refusal;
        return BasicSensor::Start(preferences);
    }
    int Stop() override
    {
        ++m_stops;
        return 0;
    }
    void RefuseStarts(int code) { m_refusal = code; }
    int Starts() const { return m_starts.load(); }
    int Stops() const { return m_stops.load(); }
    // Every registration, also those whose listener is gone.
    int Registrations()
    {
        pz::ThreadSyncLock lock(m_listenersLock);
        return static_cast<int>(m_listeners.size());
    }
    int LiveRegistrations()
    {
        pz::ThreadSyncLock lock(m_listenersLock);
        int live = 0;
        for (const pz::weak_ptr<Listener>& registration : m_listeners)
            live += registration.lock() ? 1 : 0;
        return live;
    }

    // What the device reports, through the callbacks only.
    bool Sample(const pz::shared_ptr<esm::datatypes::IData>& record) { return NotifyNewData(weak_from_this(), record); }
    void ReportState(int state) { m_onState(static_cast<esm::livesensors::RunningObject::EState>(state)); }
    void ReportConfiguration(const qor::SearchableParameterList& preferences) { m_onConfiguration(preferences); }
    void ReportPermission(int status) { m_onPermission(static_cast<esm::EPermissionStatus>(status)); }
    void ReportInterruption(int reason, bool flag) { m_onInterruption(static_cast<esm::EInterruptionReason>(reason), flag); }

    // Runs report on a thread of the port and waits for it.
    void FromPortThread(const std::function<void(PortSensor&)>& report)
    {
        std::thread port([this, &report]() { report(*this); });
        port.join();
    }

private:
    std::atomic<esm::EPermissionStatus> m_permission{esm::PermissionGranted};
    std::atomic<int> m_refusal{0};
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
};

class PortSensorsManager : public esm::livesensors::SensorsManager {
public:
    explicit PortSensorsManager(std::initializer_list<esm::livesensors::ESensorType> types) : m_types(types) {}

    pz::vector<esm::livesensors::ESensorType> GetAvailableSensorsTypes() override { return m_types; }

    // The type's shared sensor; the manager keeps it weakly, the caller strongly.
    pz::shared_ptr<PortSensor> Provide(esm::livesensors::ESensorType type)
    {
        esm::datatypes::EDataType kind = esm::datatypes::DT_Unknown;
        convertToEDataType(type, kind);
        pz::shared_ptr<PortSensor> sensor = pz::make_shared<PortSensor>(type, kind);
        pz::ThreadSyncLock lock(m_sensorsLock);
        m_sensors[type] = sensor;
        return sensor;
    }
    static void Install(const pz::shared_ptr<SensorsManager>& manager) { InstallInstance(manager); }

private:
    pz::vector<esm::livesensors::ESensorType> m_types;
};

// The operating system telling of a changed permission status.
inline void TriggerPermissionsHub() { qorImpl::PermissionsHelperImpl::GetInstance()->NotifyOnPermissionsStatusChanged(); }

inline pz::shared_ptr<esm::datatypes::IData> PositionRecord(long acquiredMs, int provider, double latitude = 48.0)
{
    return pz::make_shared<esm::datatypes::Position>(acquiredMs, acquiredMs, static_cast<esm::datatypes::ELocationProvider>(provider),
                                                     latitude, 11.0, 500.0, 90.0, 10.0, 5.0, 5.0, 1.0, 1.0,
                                                     static_cast<esm::datatypes::EFixQuality>(0));
}

} // namespace qortest
