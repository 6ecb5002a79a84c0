/*
 * Keeps the listeners, preferences, state and last data record of a sensor and passes changes on
 * to the listeners. Adding a listener also tries to start the sensor, or puts the start off until
 * a permission change. Changes arrive through the m_on callbacks, which shared_ready has to set up
 * first; Report then stores the new value under m_listenersLock and calls the listeners after
 * releasing it. Methods that hold this lock call others that take it again, so it must be
 * re-entrant. Listeners are held weakly, so their owners decide how long they live.
 */
#include <EventSource/LiveSensors/BasicSensor.h>

#include <Engine/ApiImpl/PermissionsHelperImpl.h>
#include <Platform/IO/Log.h>

namespace esm {
namespace livesensors {

namespace {

// The list part of a searchable list takes the new list's contents.
void AssignList(qor::SearchableParameterList& target, const qor::List<qor::Parameter>& source)
{
    static_cast<qor::List<qor::Parameter>&>(target) = source;
}

bool Allows(EPermissionStatus status) { return status == PermissionGranted || status == PermissionGrantedWhileInUse; }

} // namespace

BasicSensor::BasicSensor(ESensorType type, datatypes::EDataType producedType,
                         const qor::List<qor::Parameter>& preferences)
    : m_type(type), m_producedType(producedType)
{
    AssignList(m_preferences, preferences);
}

BasicSensor::~BasicSensor() = default;

// Returns -1 for a null listener. With a running sensor, or one still without permission, the
// result is 0 for a new listener and 1 for one already registered. Otherwise the result of the
// start is returned, and a failed start undoes a registration made by this call.
int BasicSensor::AddListener(pz::shared_ptr<Listener> listener)
{
    if (!listener)
        return -1;
    pz::ThreadSyncLock lock(m_listenersLock);
    int result = 0;
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        pz::shared_ptr<Listener> held = it->lock();
        // Expired entries are dropped on the way. The scan stops at a match, so those behind it
        // stay until a later call.
        if (!held) {
            it = m_listeners.erase(it);
            continue;
        }
        if (held.get() == listener.get()) {
            result = 1;
            break;
        }
        ++it;
    }
    const bool added = result == 0;
    if (added)
        m_listeners.push_back(listener);
    if (GetSensorState() == RunningObject::Running)
        return result;
    if (!HasPermissions()) {
        DeferStartToPermissionChange();
        return result;
    }
    pz::shared_ptr<BasicSensor> self = shared_from_this();
    if (!self) {
        if (added)
            InternalRemoveListener(listener.get());
        return 5;
    }
    if (self->GetSensorState() == RunningObject::Running)
        return 0;
    // Start assigns its argument to m_preferences, so it gets a copy and not a reference to that
    // same list.
    const qor::List<qor::Parameter> preferences = m_preferences;
    const int started = Start(preferences);
    // A registration the listener had before this call is not this call's to take back.
    if (started != 0 && added)
        InternalRemoveListener(listener.get());
    return started;
}

void BasicSensor::DeferStartToPermissionChange()
{
    // One hub listener serves every deferred start: the hub keeps what it is given for the life
    // of the process, and each entry would start the sensor again at every change.
    if (m_permissionsListenerRegistered)
        return;
    // The hub outlives the sensor, so the callback holds it weakly; a strong pointer here would
    // keep the sensor alive for as long as the hub keeps the entry.
    pz::weak_ptr<BasicSensor> weak = weak_from_this();
    pz::function<void> onChanged = [weak]() {
        pz::shared_ptr<BasicSensor> sensor = weak.lock();
        if (!sensor)
            return;
        pz::ThreadSyncLock sensorLock(sensor->m_listenersLock);
        if (sensor->GetSensorState() == RunningObject::Running)
            return;
        // Permission is not checked here: the base Start refuses with 6 while it is still missing,
        // and the next change tries again.
        const qor::List<qor::Parameter> preferences = sensor->m_preferences;
        sensor->Start(preferences);
    };
    pz::shared_ptr<qor::IPermissionsListener> hubListener =
        pz::make_shared<qorImpl::PermissionsListenerImplLambda>(onChanged);
    // The flag is set only after the hub has accepted the listener, so a failed registration is
    // tried again at the next deferred start.
    if (hubListener && qorImpl::PermissionsHelperImpl::GetInstance()->AddListener(hubListener) == 0)
        m_permissionsListenerRegistered = true;
}

int BasicSensor::RemoveListener(Listener* listener)
{
    pz::ThreadSyncLock lock(m_listenersLock);
    return InternalRemoveListener(listener);
}

// Returns 0 when the listener was found and 3 when it is null or unknown. It takes the lock
// itself, so it works both from RemoveListener and from AddListener, which already hold it.
int BasicSensor::InternalRemoveListener(Listener* listener)
{
    if (!listener)
        return 3;
    pz::ThreadSyncLock lock(m_listenersLock);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        pz::shared_ptr<Listener> held = it->lock();
        if (held && held.get() == listener) {
            m_listeners.erase(it);
            return 0;
        }
    }
    return 3;
}

// A sensor that is not running just stores the list and tells no one. A running one is stopped and
// started with the new list; if that start fails, its code is returned and listeners get no
// configuration event.
int BasicSensor::SetPreferences(const qor::List<qor::Parameter>& preferences)
{
    {
        pz::ThreadSyncLock lock(m_listenersLock);
        if (GetSensorState() != RunningObject::Running) {
            AssignList(m_preferences, preferences);
            return 0;
        }
        Stop();
        const int restarted = Start(preferences);
        if (restarted != 0)
            return restarted;
        AssignList(m_preferences, preferences);
    }
    // Called outside the block above, so this method no longer holds the lock while listeners run.
    if (m_onConfiguration)
        m_onConfiguration(GetPreferences());
    return 0;
}

qor::SearchableParameterList BasicSensor::GetPreferences() const
{
    pz::ThreadSyncLock lock(m_listenersLock);
    return m_preferences;
}

pz::shared_ptr<datatypes::IData> BasicSensor::GetData() const
{
    pz::ThreadSyncLock lock(m_listenersLock);
    return m_data;
}

RunningObject::EState BasicSensor::GetSensorState() const
{
    pz::ThreadSyncLock lock(m_listenersLock);
    return m_state;
}

bool BasicSensor::HasPermissions() const { return Allows(GetPermission()); }

// The base asks nobody and answers with a grant before returning, so a caller must be ready for
// its callback to run inside this call.
void BasicSensor::RequestPermission(pz::function<void, EPermissionResponse> callback)
{
    if (callback)
        callback(PermissionResponseGranted);
}

// The listener check comes first: with neither listener nor permission the result is 3, not 6.
// Success stores the preferences but leaves m_state alone; that field is written through
// m_onState.
int BasicSensor::Start(const qor::List<qor::Parameter>& preferences)
{
    pz::ThreadSyncLock lock(m_listenersLock);
    if (m_listeners.empty())
        return 3;
    if (!HasPermissions())
        return 6;
    AssignList(m_preferences, preferences);
    return 0;
}

int BasicSensor::Resume()
{
    const qor::List<qor::Parameter> preferences = GetPreferences();
    return Start(preferences);
}

int BasicSensor::Pause() { return Stop(); }

int BasicSensor::Stop() { return 0; }

// Turns the weak registrations into strong pointers, leaving out expired ones. The caller can then
// walk the list without the lock: a listener removed meanwhile may still get this one call, but it
// cannot be destroyed during it.
pz::vector<pz::shared_ptr<ISensor::Listener>> BasicSensor::ListenerSnapshot()
{
    pz::vector<pz::weak_ptr<Listener>> registrations;
    {
        pz::ThreadSyncLock lock(m_listenersLock);
        registrations = m_listeners;
    }
    pz::vector<pz::shared_ptr<Listener>> live;
    live.reserve(registrations.size());
    for (const pz::weak_ptr<Listener>& registration : registrations)
        if (pz::shared_ptr<Listener> listener = registration.lock())
            live.push_back(std::move(listener));
    return live;
}

// The strong pointer taken at the start keeps the sensor alive until the last listener has
// returned. The update comes before the calls, so a listener that asks the sensor for its data or
// state finds the new value.
template <class Update, class Tell>
void BasicSensor::Report(const pz::weak_ptr<BasicSensor>& weak, const Update& update, const Tell& tell)
{
    pz::shared_ptr<BasicSensor> sensor = weak.lock();
    if (!sensor)
        return;
    {
        pz::ThreadSyncLock lock(sensor->m_listenersLock);
        update(*sensor);
    }
    for (const pz::shared_ptr<Listener>& listener : sensor->ListenerSnapshot())
        tell(*listener, sensor.get());
}

// The callbacks are members of the sensor, so they capture it weakly; a strong capture would make
// the sensor own itself and never go away. CallbacksReady comes last, when all of them are set.
void BasicSensor::shared_ready(pz::shared_ptr<BasicSensor> self)
{
    const pz::weak_ptr<BasicSensor> weak = self;
    m_onData = [weak](const pz::shared_ptr<datatypes::IData>& record) {
        Report(
            weak, [&record](BasicSensor& sensor) { sensor.m_data = record; },
            [](Listener& listener, BasicSensor* sensor) { listener.OnNewData(sensor); });
    };
    m_onConfiguration = [weak](qor::SearchableParameterList preferences) {
        Report(
            weak, [&preferences](BasicSensor& sensor) { sensor.m_preferences = preferences; },
            [](Listener& listener, BasicSensor* sensor) { listener.OnConfigurationChanged(sensor); });
    };
    m_onState = [weak](RunningObject::EState state) {
        Report(
            weak, [state](BasicSensor& sensor) { sensor.m_state = state; },
            [state](Listener& listener, BasicSensor* sensor) { listener.OnStateChanged(sensor, state); });
    };
    // A permission status changes nothing here: a device sensor reads it through GetPermission.
    m_onPermission = [](EPermissionStatus) {};
    // Nothing is stored for an interruption, hence the empty update; Report is still used for its
    // lifetime check and listener snapshot.
    m_onInterruption = [weak](EInterruptionReason reason, bool flag) {
        Report(
            weak, [](BasicSensor&) {},
            [reason, flag](Listener& listener, BasicSensor* sensor) { listener.OnInterruptionEvent(sensor, reason, flag); });
    };
    CallbacksReady();
}

// False means a null record or a sensor that is gone. True only says the sensor was alive: it is
// also returned with no listeners or before m_onData is set.
bool BasicSensor::NotifyNewData(pz::weak_ptr<BasicSensor> sensor, const pz::shared_ptr<datatypes::IData>& record)
{
    if (!record)
        return false;
    pz::shared_ptr<BasicSensor> alive = sensor.lock();
    if (!alive) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> NO SENSOR TO NOTIFY for %d !!", "EventSource", "BasicSensor::NotifyNewData",
                   static_cast<int>(record->GetType()));
        return false;
    }
    if (alive->m_onData)
        alive->m_onData(record);
    return true;
}

} // namespace livesensors
} // namespace esm
