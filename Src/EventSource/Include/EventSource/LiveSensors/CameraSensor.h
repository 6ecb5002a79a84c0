/*
 * Adds permission and run control to the plain sensor interface and implements it by delegation.
 * The wrapper keeps no state besides its pointer, so wrappers around one sensor share its
 * listeners, preferences, latest record and running state. A listener has to be registered before
 * a start, which otherwise answers 3.
 */
#pragma once
// The camera as a sensor with its own start: the manager hands the shared camera sensor out
// wrapped, one wrapper per request.
#include <EventSource/LiveSensors/BasicSensor.h>

namespace esm {
namespace livesensors {

class ICameraSensor : public ISensor {
public:
    virtual bool HasPermissions() const = 0;
    virtual void RequestPermission(pz::function<void, EPermissionResponse> callback) = 0;
    // Takes no preferences, unlike the common sensor's start; set them beforehand with
    // SetPreferences.
    virtual int Start() = 0;
    virtual int Resume() = 0;
    virtual int Pause() = 0;
    virtual int Stop() = 0;
};

// Forwards everything to the held sensor; Start starts it with its own current preferences.
class CameraWrap : public ICameraSensor {
public:
    // The sensor must not be empty: the forwarding calls dereference it unchecked.
    explicit CameraWrap(pz::shared_ptr<BasicSensor> sensor) : m_sensor(std::move(sensor)) {}

    int AddListener(pz::shared_ptr<Listener> listener) override { return m_sensor->AddListener(std::move(listener)); }
    int RemoveListener(Listener* listener) override { return m_sensor->RemoveListener(listener); }
    int SetPreferences(const qor::List<qor::Parameter>& preferences) override
    {
        return m_sensor->SetPreferences(preferences);
    }
    qor::SearchableParameterList GetPreferences() const override { return m_sensor->GetPreferences(); }
    pz::shared_ptr<datatypes::IData> GetData() const override { return m_sensor->GetData(); }
    ESensorType GetType() const override { return m_sensor->GetType(); }
    datatypes::EDataType GetProducedType() const override { return m_sensor->GetProducedType(); }
    RunningObject::EState GetSensorState() const override { return m_sensor->GetSensorState(); }
    EPermissionStatus GetPermission() const override { return m_sensor->GetPermission(); }

    bool HasPermissions() const override { return m_sensor->HasPermissions(); }
    void RequestPermission(pz::function<void, EPermissionResponse> callback) override
    {
        m_sensor->RequestPermission(std::move(callback));
    }
    // GetPreferences answers by value, so Start reads a temporary list that lives until the call
    // returns, not the sensor's own field.
    int Start() override { return m_sensor->Start(m_sensor->GetPreferences()); }
    int Resume() override { return m_sensor->Resume(); }
    int Pause() override { return m_sensor->Pause(); }
    int Stop() override { return m_sensor->Stop(); }

    // The reference is valid only as long as this wrapper; copy the pointer to keep the sensor
    // longer.
    const pz::shared_ptr<BasicSensor>& GetWrappedSensor() const { return m_sensor; }

private:
    // Shared ownership: the sensor outlives the wrapper while others hold it.
    pz::shared_ptr<BasicSensor> m_sensor;
};

} // namespace livesensors
} // namespace esm
