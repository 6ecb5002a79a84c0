/*
 * Provides what event sources have in common: the description of their output kinds, the latest
 * record of each kind, the update interval and the listener registry. Events from the data source
 * and new data from derived classes go to the listeners through snapshots of strong references,
 * taken under m_listenersLock and called after its release. Listeners are registered weakly, and
 * each walk of the registry drops the expired ones. m_listenersChanges counts every change to the
 * registry, so that a run of announcements can reuse one snapshot while nothing has changed.
 */
#include <EventSource/EventSources/EventSource.h>

#include <cstdint>

namespace esm {
namespace eventsource {

using datatypes::EDataType;
using datatypes::IData;

EventSource::EventSourceMetadata::EventSourceMetadata(EEventSourceID id,
                                                      pz::shared_ptr<datasource::IDataSource> dataSource,
                                                      int statusUpdateFrequency)
    : m_eventSourceId(id), m_inputDataSource(std::move(dataSource)), m_statusUpdateFrequency(statusUpdateFrequency)
{
}

int EventSource::EventSourceMetadata::GetDataTypeIndex(EDataType kind) const
{
    // The count must fit a signed byte. With 128 entries it would turn into -128, the loop would
    // not run and no kind would be found; SetProducedDataTypesWithDescription caps the list for
    // this reason. If a kind occurs twice, the first entry wins.
    const std::int8_t count = static_cast<std::int8_t>(m_producedDataTypes.size());
    for (std::int8_t i = 0; i < count; ++i)
        if (m_producedDataTypes[i].first == kind)
            return i;
    return -1;
}

pz::StringA EventSource::EventSourceMetadata::GetOutputDataTypeDescription(EDataType kind) const
{
    int index = GetDataTypeIndex(kind);
    // An unknown kind gives an empty text, which FilterEventSource takes as a sign that this input
    // does not offer the kind.
    return index < 0 ? pz::StringA() : m_producedDataTypes[index].second;
}

bool EventSource::EventSourceMetadata::HasOutputDataType(EDataType kind) const
{
    return GetDataTypeIndex(kind) >= 0;
}

pz::vector<EDataType> EventSource::EventSourceMetadata::GetOutputDataTypes() const
{
    pz::vector<EDataType> kinds;
    kinds.reserve(m_producedDataTypes.size());
    for (const auto& entry : m_producedDataTypes)
        kinds.push_back(entry.first);
    return kinds;
}

void EventSource::EventSourceMetadata::SetProducedDataTypesWithDescription(const PProducedDataTypes& produced)
{
    // Entries past the signed byte's reach could never be found again.
    const std::size_t count = produced.size() < static_cast<std::size_t>(kMaxProducedDataTypes)
                                  ? produced.size()
                                  : static_cast<std::size_t>(kMaxProducedDataTypes);
    m_producedDataTypes.assign(produced.begin(), produced.begin() + count);
}

EventSource::EventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                         int statusUpdateFrequency)
    : m_metadata(id, std::move(dataSource), statusUpdateFrequency)
{
    // Slots are indexed directly by kind and stay null until a record arrives, so a kind has to
    // pass IsSlotKind before it is used as an index.
    m_latestData.resize(kKindSlots);
}

EventSource::~EventSource() = default;

bool EventSource::NeedsUpdate(int64 now)
{
    const int64 elapsed = now - m_lastUpdateTime;
    // A negative value means the clock was set back; updating at once avoids waiting until it
    // catches up. With frequency 10 and a last update at 1000, 1005 is too early, while 1010 and
    // 990 both pass.
    return elapsed < 0 || elapsed >= static_cast<int64>(m_metadata.GetStatusUpdateFrequency());
}

int EventSource::AddListener(pz::weak_ptr<IEventSourceListener> listener)
{
    pz::ThreadSyncLock lock(m_listenersLock);
    pz::shared_ptr<IEventSourceListener> strong = listener.lock();
    if (!strong)
        return 1;
    // An expired entry yields null here and cannot match, as strong is not null. Listeners stay in
    // the order of registration, which is also the order of the calls.
    for (const pz::weak_ptr<IEventSourceListener>& entry : m_listeners)
        if (entry.lock().get() == strong.get())
            return 2;
    m_listeners.push_back(listener);
    ++m_listenersChanges;
    return 0;
}

// Does not wait for announcements in progress: a snapshot taken earlier may still call the
// listener after this returns.
int EventSource::RemoveListener(IEventSourceListener* listener)
{
    pz::ThreadSyncLock lock(m_listenersLock);
    // Without this check a null argument would match the first expired entry, whose lock() also
    // gives null.
    if (!listener)
        return 1;
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].lock().get() == listener) {
            m_listeners.erase(m_listeners.begin() + i);
            ++m_listenersChanges;
            return 0;
        }
    }
    return 3;
}

namespace {

// Strong references of a snapshot: the usual few in place, more on the heap.
class PListenerSnapshot {
public:
    explicit PListenerSnapshot(std::size_t registered) { Reserve(registered); }
    PListenerSnapshot(const PListenerSnapshot&) = delete;
    PListenerSnapshot& operator=(const PListenerSnapshot&) = delete;

    void Reserve(std::size_t registered)
    {
        // The test also keeps the unsigned subtraction from wrapping: 10 registered reserve 2 on
        // the heap, while 3 would otherwise ask for an enormous block.
        if (registered > kInPlace)
            m_more.reserve(registered - kInPlace);
    }
    void Add(pz::shared_ptr<IEventSourceListener>&& listener)
    {
        if (m_count < kInPlace)
            m_inPlace[m_count++] = std::move(listener);
        else
            m_more.push_back(std::move(listener));
    }
    template <class F> void Call(F& call) const
    {
        for (std::size_t i = 0; i < m_count; ++i)
            call(*m_inPlace[i]);
        for (const pz::shared_ptr<IEventSourceListener>& listener : m_more)
            call(*listener);
    }
    // Lets go of the references that nobody else holds, as the release of a snapshot after its
    // announcement would, so that their listeners go at the same moment; true when there was one.
    bool ReleaseSoleHolds()
    {
        bool released = false;
        auto release = [&released](pz::shared_ptr<IEventSourceListener>& listener) {
            if (listener.use_count() == 1) {
                // Leaves an empty slot and an unchanged m_count, so Call must not run again before
                // the snapshot is refilled. The listener's destructor may run right here, outside
                // the registry lock.
                listener = pz::shared_ptr<IEventSourceListener>();
                released = true;
            }
        };
        for (std::size_t i = 0; i < m_count; ++i)
            release(m_inPlace[i]);
        for (pz::shared_ptr<IEventSourceListener>& listener : m_more)
            release(listener);
        return released;
    }
    void Swap(PListenerSnapshot& other)
    {
        // Slots past the larger count are empty on both sides. With 3 and 5 entries, five swaps
        // exchange everything, and no reference is released.
        const std::size_t count = m_count > other.m_count ? m_count : other.m_count;
        for (std::size_t i = 0; i < count; ++i)
            m_inPlace[i].swap(other.m_inPlace[i]);
        std::swap(m_count, other.m_count);
        m_more.swap(other.m_more);
    }

private:
    static constexpr std::size_t kInPlace = 8;
    pz::shared_ptr<IEventSourceListener> m_inPlace[kInPlace];
    std::size_t m_count = 0;
    pz::vector<pz::shared_ptr<IEventSourceListener>> m_more;
};

// The caller must hold the lock that guards the registry. Each erased entry counts as a change, so
// a snapshot taken before it is recognised as outdated.
template <class Sink>
void TakeLiveListeners(pz::vector<pz::weak_ptr<IEventSourceListener>>& listeners, uint64& changes, Sink& sink)
{
    // Entries whose owner has gone are erased; the walk goes on at the same place.
    for (std::size_t i = 0; i < listeners.size();) {
        if (pz::shared_ptr<IEventSourceListener> strong = listeners[i].lock()) {
            sink(std::move(strong));
            ++i;
        } else {
            listeners.erase(listeners.begin() + i);
            ++changes;
        }
    }
}

} // namespace

pz::vector<pz::shared_ptr<IEventSourceListener>> EventSource::GetListeners()
{
    pz::vector<pz::shared_ptr<IEventSourceListener>> live;
    pz::ThreadSyncLock lock(m_listenersLock);
    live.reserve(m_listeners.size());
    auto sink = [&live](pz::shared_ptr<IEventSourceListener>&& listener) { live.push_back(std::move(listener)); };
    TakeLiveListeners(m_listeners, m_listenersChanges, sink);
    return live;
}

template <class F> void EventSource::ForEachListener(F call)
{
    m_listenersLock.StartSync();
    PListenerSnapshot snapshot(m_listeners.size());
    auto sink = [&snapshot](pz::shared_ptr<IEventSourceListener>&& listener) { snapshot.Add(std::move(listener)); };
    TakeLiveListeners(m_listeners, m_listenersChanges, sink);
    // Released before the calls, so that a listener can add or remove listeners, or wait for a
    // thread that does, without blocking on this lock. The snapshot keeps the listeners alive
    // meanwhile.
    m_listenersLock.StopSync();
    snapshot.Call(call);
}

void EventSource::NotifyNewData(EDataType kind)
{
    ForEachListener([this, kind](IEventSourceListener& listener) { listener.OnNewOutputData(this, kind); });
}

// Every listener hears of one kind before any hears of the next: for kinds A, B and listeners 1, 2
// the calls are 1A, 2A, 1B, 2B. A listener added during A already receives B, because the changed
// counter forces a new walk.
void EventSource::NotifyNewDataInOrder(const pz::vector<EDataType>& kinds)
{
    PListenerSnapshot snapshot(0);
    PListenerSnapshot previous(0);
    bool held = false;
    uint64 heldChanges = 0;
    for (EDataType kind : kinds) {
        m_listenersLock.StartSync();
        // An unchanged registry holds the entries of the snapshot, all alive while it holds
        // them: a new walk would take the same references again.
        const bool walk = !held || heldChanges != m_listenersChanges;
        if (walk) {
            // previous is empty at this point, so the swap clears snapshot for the walk and parks
            // the old references without destroying a listener under the lock.
            snapshot.Swap(previous);
            snapshot.Reserve(m_listeners.size());
            auto sink = [&snapshot](pz::shared_ptr<IEventSourceListener>&& listener) {
                snapshot.Add(std::move(listener));
            };
            TakeLiveListeners(m_listeners, m_listenersChanges, sink);
            // Read after the walk, so that the entries it erased itself do not count as a later
            // change.
            heldChanges = m_listenersChanges;
            held = true;
        }
        m_listenersLock.StopSync();
        if (walk) {
            // The references of the previous announcement go outside the lock.
            PListenerSnapshot gone(0);
            gone.Swap(previous);
        }
        auto call = [this, kind](IEventSourceListener& listener) { listener.OnNewOutputData(this, kind); };
        snapshot.Call(call);
        // A listener only this snapshot still holds would have gone with it: its entry then
        // has expired, and the next announcement walks the registry again.
        if (snapshot.ReleaseSoleHolds())
            held = false;
    }
}

void EventSource::OnPlayingStatusChanged(datasource::EPlayingStatus status)
{
    ForEachListener([status](IEventSourceListener& listener) { listener.OnInputDataSourcePlayingStatusChanged(status); });
}

void EventSource::OnDataInterruptionEvent(EDataType kind, datasource::EDataInterruptionReason reason, bool flag)
{
    ForEachListener([kind, reason, flag](IEventSourceListener& listener) {
        listener.OnOutputDataTypeInterruption(kind, reason, flag);
    });
}

void EventSource::OnProgressChanged(long progress)
{
    // Keeps the low 32 bits whatever the width of long: 4294967301 becomes 5, and -1 stays -1.
    const int low = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(progress)));
    ForEachListener([low](IEventSourceListener& listener) { listener.OnOutputDataProgressChanged(low); });
}

// The second argument is ignored: the answer is the latest record, or null if there is none. A
// listener may ask from within a synchronous composite's announcement, when this thread already
// holds m_dataLock, so the lock has to allow re-entry.
pz::shared_ptr<IData> EventSource::GetData(EDataType kind, int64) const
{
    if (!IsSlotKind(kind))
        return pz::shared_ptr<IData>();
    pz::ThreadSyncLock lock(m_dataLock);
    return m_latestData[kind];
}

} // namespace eventsource
} // namespace esm
