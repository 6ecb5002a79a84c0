#pragma once
// A live sensor as its users see it, and the listener it tells of samples, interruptions,
// preference and state changes. Sensors are shared through pz::shared_ptr and hold their
// listeners weakly.
#include <API/Parameter.h>
#include <EventSource/DataSource/InterruptionReasons.h>
#include <EventSource/DataTypes/IData.h>
#include <EventSource/LiveSensors/SensorTypes.h>
#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace livesensors {

class ISensor : public pzAlloc {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // The new record is read back with sensor->GetData().
        virtual void OnNewData(ISensor*) {}
        virtual void OnInterruptionEvent(ISensor*, EInterruptionReason, bool) {}
        virtual void OnConfigurationChanged(ISensor*) {}
        virtual void OnStateChanged(ISensor*, RunningObject::EState) {}
    };

    virtual ~ISensor() = default;
    // 0 added, 1 already registered, 5 the sensor is gone, -1 null; else the start's code.
    virtual int AddListener(pz::shared_ptr<Listener> listener) = 0;
    // 0 removed, 3 not registered (or null).
    virtual int RemoveListener(Listener* listener) = 0;
    virtual int SetPreferences(const qor::List<qor::Parameter>& preferences) = 0;
    virtual qor::SearchableParameterList GetPreferences() const = 0;
    // Empty before the first record.
    virtual pz::shared_ptr<datatypes::IData> GetData() const = 0;
    virtual ESensorType GetType() const = 0;
    virtual datatypes::EDataType GetProducedType() const = 0;
    virtual RunningObject::EState GetSensorState() const = 0;
    virtual EPermissionStatus GetPermission() const = 0;
};

} // namespace livesensors
} // namespace esm
