#pragma once
// The common sensor: the weak listener registry, preferences, latest record and running state,
// and the five callbacks through which a device sensor reports. A device port derives its
// sensors from it, owns them through pz::shared_ptr (so that the callbacks get installed) and
// reports only through the callbacks, from any thread.
//
// Locks: m_listenersLock guards the registry and the fields the callbacks write; AddListener holds
// it through the start and the registration with the permissions hub. No listener is ever called
// under it, so a listener may add or remove registrations from inside its call.
#include <EventSource/LiveSensors/ISensor.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

namespace esm {
namespace livesensors {

class BasicSensor : public ISensor,
                    public pz::enable_shared_ready<BasicSensor>,
                    public pz::enable_shared_from_this<BasicSensor> {
public:
    BasicSensor(ESensorType type, datatypes::EDataType producedType, const qor::List<qor::Parameter>& preferences);
    ~BasicSensor() override;

    int AddListener(pz::shared_ptr<Listener> listener) override;
    int RemoveListener(Listener* listener) override;
    int SetPreferences(const qor::List<qor::Parameter>& preferences) override;
    qor::SearchableParameterList GetPreferences() const override;
    pz::shared_ptr<datatypes::IData> GetData() const override;
    ESensorType GetType() const override { return m_type; }
    datatypes::EDataType GetProducedType() const override { return m_producedType; }
    RunningObject::EState GetSensorState() const override;
    EPermissionStatus GetPermission() const override { return PermissionGranted; }

    // Answers 1 at once, on the calling thread.
    virtual void RequestPermission(pz::function<void, EPermissionResponse> callback);
    // 3 without a registration, 6 without permission; else the preferences are kept and 0. The
    // running state is only ever changed by m_onState.
    virtual int Start(const qor::List<qor::Parameter>& preferences);
    virtual int Resume();
    virtual int Pause();
    virtual int Stop();
    // Installs the callbacks, each holding the sensor weakly, then CallbacksReady.
    void shared_ready(pz::shared_ptr<BasicSensor> self) override;
    // Where a device sensor connects to the device.
    virtual void CallbacksReady() {}

    bool HasPermissions() const;
    int InternalRemoveListener(Listener* listener);

    // A sample of the sensor: false for an empty record and for a sensor that is gone (logged).
    static bool NotifyNewData(pz::weak_ptr<BasicSensor> sensor, const pz::shared_ptr<datatypes::IData>& record);

protected:
    pz::function<void, const pz::shared_ptr<datatypes::IData>&> m_onData;
    pz::function<void, qor::SearchableParameterList> m_onConfiguration;
    pz::function<void, RunningObject::EState> m_onState;
    pz::function<void, EPermissionStatus> m_onPermission;
    pz::function<void, EInterruptionReason, bool> m_onInterruption;

    pz::shared_ptr<datatypes::IData> m_data;
    qor::SearchableParameterList m_preferences;
    ESensorType m_type;
    datatypes::EDataType m_producedType;
    RunningObject::EState m_state = RunningObject::Idle;
    pz::vector<pz::weak_ptr<Listener>> m_listeners;
    mutable pz::ThreadSync m_listenersLock;

private:
    // The live registrations, copied under the lock; called without it.
    pz::vector<pz::shared_ptr<Listener>> ListenerSnapshot();
    // One callback's report: update the sensor under the lock, then tell each live listener.
    template <class Update, class Tell>
    static void Report(const pz::weak_ptr<BasicSensor>& weak, const Update& update, const Tell& tell);
    // The one hub listener of the sensor's life, registered by the first deferred start.
    void DeferStartToPermissionChange();

    bool m_permissionsListenerRegistered = false;
};

} // namespace livesensors
} // namespace esm
