/*
 * Hands out event sources by id and data source, builds them with their inputs on demand, and
 * updates the live ones from a timer. A request goes through GetEventSource to the registry and,
 * on a miss, to CreateEventSource, which reads the metadata entry and calls GetEventSource again
 * for the dependencies. The registry and the instance pointer hold weak references, so callers own
 * what they get, and a dropped source leaves the registry on a later tick. m_lock covers ticks and
 * requests alike and is taken again by the same thread during the recursion.
 */
#include <EventSource/EventSourceManager/EventSourceManager.h>

#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/EventSources/FilterEventSource.h>
#include <EventSource/EventSources/MMEventSource.h>
#include <EventSource/EventSources/SFEventSource.h>
#include <EventSource/EventSources/SimpleEventSource.h>

#include <cstdint>

namespace esm {
namespace eventsource {

namespace {

// Guards mInstance: callers on several threads may ask for the manager.
pz::ThreadSync& InstanceLock()
{
    static pz::ThreadSync lock;
    return lock;
}

// Both ids have the same inputs and frequency in the metadata table; GetEventSource serves 17 with
// the source of 16.
constexpr int kHighPrecisionFusion = 17;
constexpr int kFusion = 16;

} // namespace

pz::weak_ptr<EventSourceManager> EventSourceManager::mInstance;

pz::shared_ptr<IEventSourceManager> IEventSourceManager::GetInstance()
{
    // Held over both the check and the creation, or two threads could each find nothing and make a
    // manager of their own.
    pz::ThreadSyncLock lock(InstanceLock());
    if (pz::shared_ptr<EventSourceManager> alive = EventSourceManager::mInstance.lock())
        return alive;
    pz::shared_ptr<EventSourceManager> manager = pz::make_shared<EventSourceManager>();
    EventSourceManager::mInstance = manager;
    return manager;
}

bool EventSourceManager::EventSourceKey::operator<(const EventSourceKey& other) const
{
    // The built-in < gives no guaranteed order for unrelated pointers, so the addresses are
    // compared as integers. Within one data source the ids ascend: 16 comes before 19, which reads
    // from it.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(dataSource);
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(other.dataSource);
    if (a != b)
        return a < b;
    return static_cast<int32>(id) < static_cast<int32>(other.id);
}

EventSourceManager::EventSourceManager() = default;

EventSourceManager::~EventSourceManager()
{
    m_timer.reset();
    pz::ThreadSyncLock lock(InstanceLock());
    // The weak pointer expires before this destructor runs, so GetInstance may already have stored
    // a successor; only an expired pointer is cleared.
    if (!mInstance.lock())
        mInstance.reset();
}

void EventSourceManager::shared_ready(pz::shared_ptr<EventSourceManager> self)
{
    // A strong reference in the callback would close a cycle from manager to timer to callback,
    // and the manager would never be destroyed.
    pz::weak_ptr<EventSourceManager> weak(self);
    m_timer = pz::make_shared<Timer>(pz::function<void>([weak] {
        // Held for the whole tick: the manager outlives it.
        if (pz::shared_ptr<EventSourceManager> manager = weak.lock())
            manager->Execute();
    }));
    m_timer->Start(TIMER_INTERVAL_MILLIS);
}

void EventSourceManager::Execute()
{
    pz::ThreadSyncLock lock(m_lock);
    if (m_eventSources.empty())
        return;
    for (auto entry = m_eventSources.begin(); entry != m_eventSources.end();) {
        pz::shared_ptr<EventSource> source = entry->second.lock();
        if (!source) {
            entry = m_eventSources.erase(entry);
            continue;
        }
        // Read for each entry, so a Suspend during a tick stops the remaining updates while
        // expired entries are still erased.
        if (!m_suspended.load())
            source->UpdateState();
        ++entry;
    }
}

void EventSourceManager::Suspend()
{
    if (m_suspended.exchange(true))
        return;
    if (m_timer)
        m_timer->Stop();
}

void EventSourceManager::Resume()
{
    if (!m_suspended.load())
        return;
    if (m_timer)
        m_timer->Start(TIMER_INTERVAL_MILLIS);
    // Cleared after the timer has started: a tick that slips in between only erases expired
    // entries.
    m_suspended.store(false);
}

IEventSourceManager::PCatalogue EventSourceManager::GetAvailableEventSources()
{
    return m_metadata.GetAvailableEventSources();
}

IEventSourceManager::PResult EventSourceManager::GetEventSource(EEventSourceID id,
                                                                pz::shared_ptr<datasource::IDataSource> dataSource)
{
    pz::ThreadSyncLock lock(m_lock);
    const bool promote = static_cast<int>(id) == kHighPrecisionFusion;
    // Rewritten before the lookup, so both ids share one registry entry: a holder of 16 sees its
    // own object promoted when someone asks for 17.
    if (promote)
        id = static_cast<EEventSourceID>(kFusion);
    PResult result;
    auto found = m_eventSources.find(EventSourceKey{dataSource.get(), id});
    pz::shared_ptr<EventSource> alive = found != m_eventSources.end() ? found->second.lock() : pz::shared_ptr<EventSource>();
    if (alive)
        result = PResult(alive, 0);
    else
        result = CreateEventSource(id, std::move(dataSource));
    if (promote && result.first)
        result.first->PromoteToHighPrecision();
    return result;
}

IEventSourceManager::PResult EventSourceManager::CreateEventSource(EEventSourceID id,
                                                                   pz::shared_ptr<datasource::IDataSource> dataSource)
{
    pz::ThreadSyncLock lock(m_lock);
    const EventSourceIdMetadata* entry = m_metadata.GetEventSourceTypeMetadata(id);
    if (!entry || !dataSource)
        return PResult(pz::shared_ptr<IEventSource>(), 3);
    const EventSourceIdMetadata::InputDependency& input = entry->m_inputDependency;
    pz::shared_ptr<EventSource> source;
    if (entry->m_transformation == Transformation_Composite && input.IsRawDependency()) {
        if (!dataSource->IsDataTypeAvailable(input.GetDataType()))
            return PResult(pz::shared_ptr<IEventSource>(), 3);
        source = pz::make_shared<SimpleEventSource>(id, dataSource, input.GetDataType());
    } else {
        CompositeEventSource::PInputs inputs;
        bool missing = false;
        for (const pz::pair<EEventSourceID, bool>& dependency : input.GetDependencies()) {
            // Example: for id 19 this asks for 16, which asks for 0. If the data source lacks the
            // kind of 0, that call gives 3, the one for 16 gives 1, and 19 ends with 1 without
            // asking for 18.
            PResult obtained = GetEventSource(dependency.first, dataSource);
            if (obtained.second == 0 && obtained.first) {
                inputs.push_back(obtained.first);
            } else if (dependency.second) {
                missing = true;
                break;
            }
        }
        const int frequency = entry->m_statusUpdateFrequency;
        switch (entry->m_transformation) {
        case Transformation_Composite:
            if (!missing)
                source = pz::make_shared<CompositeEventSource>(id, dataSource, inputs, frequency, true);
            break;
        case Transformation_Filter:
            if (!missing)
                source = pz::make_shared<FilterEventSource>(id, dataSource, inputs, frequency, true,
                                                            entry->m_producedDataTypes);
            break;
        case Transformation_SensorFusion:
            if (!missing)
                source = pz::make_shared<SFEventSource>(id, dataSource, inputs, frequency);
            break;
        case Transformation_MapMatching:
            if (!missing)
                source = pz::make_shared<MMEventSource>(id, dataSource, frequency, inputs);
            break;
        default:
            return PResult(pz::shared_ptr<IEventSource>(), 3);
        }
        if (missing)
            return PResult(pz::shared_ptr<IEventSource>(), 1);
    }
    // Must follow make_shared, since a composite calls shared_from_this here to register with the
    // data source.
    const int verdict = source->Init();
    // A source that fails Init is still returned, with code 2 or 3, but stays out of the registry:
    // no tick reaches it, and the next request builds another.
    if (verdict == 0)
        return PResult(source, 2);
    if (verdict != 1 && verdict != 2)
        return PResult(source, 3);
    m_eventSources[EventSourceKey{dataSource.get(), id}] = source;
    return PResult(source, 0);
}

} // namespace eventsource
} // namespace esm
