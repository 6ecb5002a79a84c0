#pragma once
// The sensor manager: the fixed table between sensor types and record kinds, the process-wide
// instance and the shared sensor of each type. The base manager knows no sensor; a device port
// derives one that lists the device's types and keeps its sensors in m_sensors.
//
// Locks: m_sensorsLock is never held while a sensor's lock is taken; the instance is made under a
// process-wide lock of its own.
#include <EventSource/LiveSensors/BasicSensor.h>
#include <Platform/STL/map.h>

namespace esm {
namespace livesensors {

class ISensorsManager {
public:
    virtual ~ISensorsManager() = default;
    virtual pz::vector<ESensorType> GetAvailableSensorsTypes() = 0;
    virtual pz::vector<datatypes::EDataType> GetAvailableDataTypes() = 0;
    virtual pz::shared_ptr<ISensor> GetSensor(ESensorType type, const qor::List<qor::Parameter>& preferences) = 0;
    virtual pz::shared_ptr<ISensor> GetSensor(datatypes::EDataType kind,
                                              const qor::List<qor::Parameter>& preferences) = 0;
    static pz::shared_ptr<ISensorsManager> GetInstance();
};

class SensorsManager : public ISensorsManager, public pzAlloc {
public:
    SensorsManager() = default;
    ~SensorsManager() override;

    pz::vector<ESensorType> GetAvailableSensorsTypes() override { return {}; }
    pz::vector<datatypes::EDataType> GetAvailableDataTypes() override;
    // The camera (type 10) comes in a new CameraWrap per call.
    pz::shared_ptr<ISensor> GetSensor(ESensorType type, const qor::List<qor::Parameter>& preferences) override;
    pz::shared_ptr<ISensor> GetSensor(datatypes::EDataType kind, const qor::List<qor::Parameter>& preferences) override;

    // The live manager, or a new one that becomes the instance.
    static pz::shared_ptr<SensorsManager> GetInstance();
    // The type's sensor while it lives. The base manager never creates one: create and the
    // preferences are for a device port.
    pz::shared_ptr<BasicSensor> GetBasicSensor(ESensorType type, bool create, const qor::List<qor::Parameter>& preferences);

    // True with the converted value when the table has the row; the output is untouched otherwise.
    static bool convertToEDataType(ESensorType type, datatypes::EDataType& kind);
    static bool convertToSensorType(datatypes::EDataType kind, ESensorType& type);

protected:
    // A device port installs its manager as the process-wide one (held weakly, like any instance).
    static void InstallInstance(const pz::shared_ptr<SensorsManager>& manager);

    pz::map<ESensorType, pz::weak_ptr<BasicSensor>> m_sensors;
    pz::ThreadSync m_sensorsLock;

private:
    static pz::weak_ptr<SensorsManager> mInstance;
};

} // namespace livesensors
} // namespace esm
