/*
 * Hands out one shared sensor manager and looks up sensors by sensor type or by the kind of record
 * they produce. The manager is held weakly, so it lives as long as some caller keeps it, and a
 * later request creates a new one. A request by kind is first turned into a type through
 * kTypeTable, then served from the weak entries in m_sensors.
 */
#include <EventSource/LiveSensors/SensorsManager.h>

#include <EventSource/LiveSensors/CameraSensor.h>

namespace esm {
namespace livesensors {

namespace {

// Guards mInstance: two threads asking at once share one manager.
pz::ThreadSync& InstanceLock()
{
    static pz::ThreadSync lock;
    return lock;
}

// The table is searched in both directions and the first match wins, so a type or a kind must not
// appear twice. SensorMagnetometer gives 6 and 6 gives SensorMagnetometer; 4 and 5 have no row, so
// their lookup fails.
struct TypeRow {
    ESensorType type;
    int kind;
};

// The sensor types and the record kinds they produce, one row each way.
constexpr TypeRow kTypeTable[] = {
    {SensorLocation, 1},     {SensorAccelerometer, 2}, {SensorMagnetometer, 6}, {SensorGyroscope, 3},
    {SensorAttitude, 7},     {SensorOrientation, 8},   {SensorBattery, 9},      {SensorActivity, 10},
    {SensorTemperature, 11}, {SensorCamera, 12},       {SensorCompass, 13},
};

} // namespace

pz::weak_ptr<SensorsManager> SensorsManager::mInstance;

pz::shared_ptr<ISensorsManager> ISensorsManager::GetInstance() { return SensorsManager::GetInstance(); }

pz::shared_ptr<SensorsManager> SensorsManager::GetInstance()
{
    pz::ThreadSyncLock lock(InstanceLock());
    if (pz::shared_ptr<SensorsManager> alive = mInstance.lock())
        return alive;
    pz::shared_ptr<SensorsManager> manager = pz::make_shared<SensorsManager>();
    mInstance = manager;
    return manager;
}

// Only a weak reference is kept. The caller must hold on to the manager, or the next GetInstance
// creates another one. Holders of an earlier manager keep using that one.
void SensorsManager::InstallInstance(const pz::shared_ptr<SensorsManager>& manager)
{
    pz::ThreadSyncLock lock(InstanceLock());
    mInstance = manager;
}

SensorsManager::~SensorsManager()
{
    // Only a gone instance is forgotten: another manager may have been installed meanwhile.
    pz::ThreadSyncLock lock(InstanceLock());
    if (!mInstance.lock())
        mInstance.reset();
}

// Types without a row in the table are left out, so the result can be shorter than the list of
// sensor types.
pz::vector<datatypes::EDataType> SensorsManager::GetAvailableDataTypes()
{
    pz::vector<datatypes::EDataType> kinds;
    for (ESensorType type : GetAvailableSensorsTypes()) {
        datatypes::EDataType kind;
        if (convertToEDataType(type, kind))
            kinds.push_back(kind);
    }
    return kinds;
}

pz::shared_ptr<ISensor> SensorsManager::GetSensor(datatypes::EDataType kind,
                                                  const qor::List<qor::Parameter>& preferences)
{
    ESensorType type;
    if (!convertToSensorType(kind, type))
        return pz::shared_ptr<ISensor>();
    return GetSensor(type, preferences);
}

pz::shared_ptr<ISensor> SensorsManager::GetSensor(ESensorType type, const qor::List<qor::Parameter>& preferences)
{
    pz::shared_ptr<BasicSensor> sensor = GetBasicSensor(type, true, preferences);
    if (type != SensorCamera || !sensor)
        return sensor;
    // The wrapper is new at each call while the sensor inside is shared, so two camera results
    // must not be compared by pointer.
    return pz::make_shared<CameraWrap>(std::move(sensor));
}

// This version only looks up: it creates nothing, ignores the flag and the preferences, and
// returns null when no live sensor of the type is registered.
pz::shared_ptr<BasicSensor> SensorsManager::GetBasicSensor(ESensorType type, bool, const qor::List<qor::Parameter>&)
{
    pz::ThreadSyncLock lock(m_sensorsLock);
    return m_sensors[type].lock();
}

// On false the output is left untouched, so callers may read it only after true.
bool SensorsManager::convertToEDataType(ESensorType type, datatypes::EDataType& kind)
{
    for (const TypeRow& row : kTypeTable)
        if (row.type == type) {
            kind = static_cast<datatypes::EDataType>(row.kind);
            return true;
        }
    return false;
}

bool SensorsManager::convertToSensorType(datatypes::EDataType kind, ESensorType& type)
{
    for (const TypeRow& row : kTypeTable)
        if (row.kind == static_cast<int>(kind)) {
            type = row.type;
            return true;
        }
    return false;
}

} // namespace livesensors
} // namespace esm
